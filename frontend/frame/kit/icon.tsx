import { useEffect, useSyncExternalStore, type CSSProperties, type ComponentType, type SVGProps } from 'react';
// One module per icon: the package's entry point would bring the whole set into the first screen.
import AlertCircle from 'lucide-react/icons/alert-circle';
import ArrowLeft from 'lucide-react/icons/arrow-left';
import ArrowRight from 'lucide-react/icons/arrow-right';
import Bell from 'lucide-react/icons/bell';
import BookOpen from 'lucide-react/icons/book-open';
import Building2 from 'lucide-react/icons/building-2';
import Calendar from 'lucide-react/icons/calendar';
import Check from 'lucide-react/icons/check';
import ChevronDown from 'lucide-react/icons/chevron-down';
import ChevronLeft from 'lucide-react/icons/chevron-left';
import ChevronRight from 'lucide-react/icons/chevron-right';
import ChevronUp from 'lucide-react/icons/chevron-up';
import CircleAlert from 'lucide-react/icons/circle-alert';
import CircleCheck from 'lucide-react/icons/circle-check';
import Clock from 'lucide-react/icons/clock';
import Copy from 'lucide-react/icons/copy';
import Download from 'lucide-react/icons/download';
import EllipsisVertical from 'lucide-react/icons/ellipsis-vertical';
import ExternalLink from 'lucide-react/icons/external-link';
import Eye from 'lucide-react/icons/eye';
import EyeOff from 'lucide-react/icons/eye-off';
import File from 'lucide-react/icons/file';
import FilePlus2 from 'lucide-react/icons/file-plus-2';
import FileText from 'lucide-react/icons/file-text';
import Folder from 'lucide-react/icons/folder';
import FolderOpen from 'lucide-react/icons/folder-open';
import FolderOpenDot from 'lucide-react/icons/folder-open-dot';
import Globe from 'lucide-react/icons/globe';
import Heart from 'lucide-react/icons/heart';
import Info from 'lucide-react/icons/info';
import KeyRound from 'lucide-react/icons/key-round';
import Layers from 'lucide-react/icons/layers';
import LayoutList from 'lucide-react/icons/layout-list';
import Leaf from 'lucide-react/icons/leaf';
import LibraryBig from 'lucide-react/icons/library-big';
import Lightbulb from 'lucide-react/icons/lightbulb';
import Link from 'lucide-react/icons/link';
import Loader2 from 'lucide-react/icons/loader-2';
import LoaderCircle from 'lucide-react/icons/loader-circle';
import Lock from 'lucide-react/icons/lock';
import LogOut from 'lucide-react/icons/log-out';
import Mail from 'lucide-react/icons/mail';
import MessageCircle from 'lucide-react/icons/message-circle';
import Mic from 'lucide-react/icons/mic';
import MoreHorizontal from 'lucide-react/icons/more-horizontal';
import PanelLeftClose from 'lucide-react/icons/panel-left-close';
import PanelLeftOpen from 'lucide-react/icons/panel-left-open';
import Paperclip from 'lucide-react/icons/paperclip';
import Pencil from 'lucide-react/icons/pencil';
import Plus from 'lucide-react/icons/plus';
import RefreshCw from 'lucide-react/icons/refresh-cw';
import Search from 'lucide-react/icons/search';
import Send from 'lucide-react/icons/send';
import SendHorizontal from 'lucide-react/icons/send-horizontal';
import Settings from 'lucide-react/icons/settings';
import Sparkles from 'lucide-react/icons/sparkles';
import SquareCheck from 'lucide-react/icons/square-check';
import Star from 'lucide-react/icons/star';
import Table from 'lucide-react/icons/table';
import Trash2 from 'lucide-react/icons/trash-2';
import TriangleAlert from 'lucide-react/icons/triangle-alert';
import User from 'lucide-react/icons/user';
import UsersRound from 'lucide-react/icons/users-round';
import Wrench from 'lucide-react/icons/wrench';
import X from 'lucide-react/icons/x';
import Zap from 'lucide-react/icons/zap';
import { iconGroup, iconKey } from './iconNames';

export type IconComponent = ComponentType<SVGProps<SVGSVGElement> & { size?: number | string; strokeWidth?: number | string }>;

// The icons the application draws itself come with the first screen; the rest of the set (names that come
// from data, such as document types) is fetched in small groups, the first time one of a group's names is
// missing or passed over for a later one.
const KNOWN: Record<string, IconComponent> = {
  AlertCircle, ArrowLeft, ArrowRight, Bell, BookOpen, Building2, Calendar, Check, ChevronDown, ChevronLeft, ChevronRight, ChevronUp, CircleAlert, CircleCheck, Clock, Copy, Download, EllipsisVertical, ExternalLink, Eye, EyeOff, File, FilePlus2, FileText, Folder, FolderOpen, FolderOpenDot, Globe, Heart, Info, KeyRound, Layers, LayoutList, Leaf, LibraryBig, Lightbulb, Link, Loader2, LoaderCircle, Lock, LogOut, Mail, MessageCircle, Mic, MoreHorizontal, PanelLeftClose, PanelLeftOpen, Paperclip, Pencil, Plus, RefreshCw, Search, Send, SendHorizontal, Settings, Sparkles, SquareCheck, Star, Table, Trash2, TriangleAlert, User, UsersRound, Wrench, X, Zap,
};

/** Icons a screen's own chunk brings, so that names from its data need not fetch their group. */
export function registerIcons(icons: Record<string, IconComponent>): void {
  Object.assign(KNOWN, icons);
}

// The list of groups is itself fetched with the first group wanted: it names every chunk of the set.
let groupLoaders: Record<string, () => Promise<Record<string, IconComponent>>> | null = null;
let groupLoadersRequest: Promise<void> | null = null;
const fetchedGroups = new Set<string>();
const groupRequests = new Set<string>();
const groupsAwaitingLoaders = new Set<string>();
let fetchedCount = 0;
const groupListeners = new Set<() => void>();

function announce(): void {
  fetchedCount += 1;
  for (const listener of groupListeners) listener();
}

function loadGroup(group: string): void {
  if (groupLoaders) {
    fetchGroup(groupLoaders, group);
    return;
  }
  groupsAwaitingLoaders.add(group);
  groupLoadersRequest ??= import('virtual:icon-groups').then(
    (groups) => {
      const loaders = (groupLoaders = groups.default);
      for (const awaiting of groupsAwaitingLoaders) fetchGroup(loaders, awaiting);
      groupsAwaitingLoaders.clear();
      // Names whose group does not exist stop waiting for one.
      announce();
    },
    () => {
      // Left to the next missing name; the placeholder keeps the layout meanwhile.
      groupLoadersRequest = null;
    },
  );
}

function fetchGroup(loaders: NonNullable<typeof groupLoaders>, group: string): void {
  const load = loaders[group];
  if (!load || fetchedGroups.has(group) || groupRequests.has(group)) return;
  groupRequests.add(group);
  load().then(
    (icons) => {
      for (const [key, icon] of Object.entries(icons)) KNOWN[key] ??= icon;
      fetchedGroups.add(group);
      groupRequests.delete(group);
      announce();
    },
    () => {
      // Left to the next icon of the group; the placeholder keeps the layout meanwhile.
      groupRequests.delete(group);
    },
  );
}

function subscribeGroups(listener: () => void): () => void {
  groupListeners.add(listener);
  return () => groupListeners.delete(listener);
}

const groupsFetched = () => fetchedCount;

/** A group that may hold the name and has not arrived yet; null when there is nothing to fetch. */
function groupToFetch(name: string): string | null {
  const group = iconGroup(name);
  if (fetchedGroups.has(group)) return null;
  return !groupLoaders || group in groupLoaders ? group : null;
}

export { iconKey };

/** The icon of a name, or null when it is unknown (or its group has not arrived yet: see `loadGroup`). */
export function findIcon(name: string): IconComponent | null {
  const key = iconKey(name);
  return Object.hasOwn(KNOWN, key) ? KNOWN[key]! : null;
}

export interface IconProps {
  name: string | readonly string[];
  size?: number;
  strokeWidth?: number;
  filled?: boolean;
  color?: string;
  tile?: boolean;
  tileSize?: number;
  radius?: string | number;
  style?: CSSProperties;
}

export function Icon({
  name,
  size = 20,
  strokeWidth = 1.9,
  filled = false,
  color = 'currentColor',
  tile = false,
  tileSize = 34,
  radius = 'var(--radius-tile)',
  style,
}: IconProps) {
  const names = typeof name === 'string' ? [name] : name;
  useSyncExternalStore(subscribeGroups, groupsFetched, groupsFetched);
  let Found: IconComponent | null = null;
  const wanted = new Set<string>();
  for (const candidate of names) {
    Found = findIcon(candidate);
    if (Found) break;
    const group = groupToFetch(candidate);
    if (group) wanted.add(group);
  }
  // A name passed over may be in a group not fetched yet: fetch it, drawing the later name (or the placeholder)
  // meanwhile.
  const groupsWanted = [...wanted].join(' ');
  useEffect(() => {
    for (const group of groupsWanted.split(' ')) if (group) loadGroup(group);
  }, [groupsWanted]);
  const glyph = Found ? (
    <Found
      size={size}
      strokeWidth={strokeWidth}
      stroke={filled ? 'none' : color}
      fill={filled ? color : 'none'}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      style={{ flex: 'none', display: 'inline-block', verticalAlign: 'middle', ...(tile ? null : style) }}
    />
  ) : (
    <span
      aria-hidden="true"
      data-icon-missing=""
      style={{ display: 'inline-block', flex: 'none', width: size, height: size, ...(tile ? null : style) }}
    />
  );
  if (!tile) return glyph;
  return (
    <span
      style={{
        display: 'inline-flex',
        alignItems: 'center',
        justifyContent: 'center',
        flex: 'none',
        width: tileSize,
        height: tileSize,
        borderRadius: radius,
        background: 'var(--surface-sunken)',
        color: 'var(--icon-default)',
        ...style,
      }}
    >
      {glyph}
    </span>
  );
}
