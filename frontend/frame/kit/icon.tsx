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

export type IconComponent = ComponentType<SVGProps<SVGSVGElement> & { size?: number | string; strokeWidth?: number | string }>;

// The icons the application draws itself come with the first screen; the whole set (about 250 KB compressed,
// for names that come from data, such as document types) is fetched once, the first time a name is missing
// or passed over for a later one.
const COMMON: Record<string, IconComponent> = {
  AlertCircle, ArrowLeft, ArrowRight, Bell, BookOpen, Building2, Calendar, Check, ChevronDown, ChevronLeft, ChevronRight, ChevronUp, CircleAlert, CircleCheck, Clock, Copy, Download, EllipsisVertical, ExternalLink, Eye, EyeOff, File, FilePlus2, FileText, Folder, FolderOpen, FolderOpenDot, Globe, Heart, Info, KeyRound, Layers, LayoutList, Leaf, LibraryBig, Lightbulb, Link, Loader2, LoaderCircle, Lock, LogOut, Mail, MessageCircle, Mic, MoreHorizontal, PanelLeftClose, PanelLeftOpen, Paperclip, Pencil, Plus, RefreshCw, Search, Send, SendHorizontal, Settings, Sparkles, SquareCheck, Star, Table, Trash2, TriangleAlert, User, UsersRound, Wrench, X, Zap,
};

interface FullSet {
  namespace: Record<string, unknown>;
  icons: Set<unknown>;
}

/** Icons a screen's own chunk brings, so that names from its data need not fetch the whole set. */
export function registerIcons(icons: Record<string, IconComponent>): void {
  Object.assign(COMMON, icons);
}

let fullSet: FullSet | null = null;
let fullSetRequest: Promise<void> | null = null;
const fullSetListeners = new Set<() => void>();

function loadFullSet(): void {
  fullSetRequest ??= import('lucide-react').then(
    (lucide) => {
      // The namespace also holds the library's helpers; only the values of its icon map are icons. Looking names
      // up in the whole namespace keeps the older names (AlertCircle for CircleAlert) working.
      fullSet = { namespace: lucide as unknown as Record<string, unknown>, icons: new Set<unknown>(Object.values(lucide.icons)) };
      for (const listener of fullSetListeners) listener();
    },
    () => {
      // Left to the next missing name; the placeholder keeps the layout meanwhile.
      fullSetRequest = null;
    },
  );
}

function subscribeFullSet(listener: () => void): () => void {
  fullSetListeners.add(listener);
  return () => fullSetListeners.delete(listener);
}

const hasFullSet = () => fullSet !== null;

/** "circle-alert" → "CircleAlert", "loader-2" → "Loader2"; a name already in that form is unchanged. */
export function iconKey(name: string): string {
  return name
    .split('-')
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1))
    .join('');
}

/** The icon of a name, or null when it is unknown (or not fetched yet: see `loadFullSet`). */
export function findIcon(name: string): IconComponent | null {
  const key = iconKey(name);
  const common = COMMON[key];
  if (common) return common;
  const found = fullSet?.namespace[key];
  return fullSet?.icons.has(found) ? (found as IconComponent) : null;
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
  const complete = useSyncExternalStore(subscribeFullSet, hasFullSet, hasFullSet);
  let Found: IconComponent | null = null;
  let passedOver = false;
  for (const candidate of names) {
    Found = findIcon(candidate);
    if (Found) break;
    passedOver = true;
  }
  // A name passed over may be in the whole set: fetch it, drawing the later name (or the placeholder) meanwhile.
  const fetchWanted = passedOver && !complete;
  useEffect(() => {
    if (fetchWanted) loadFullSet();
  }, [fetchWanted]);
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
