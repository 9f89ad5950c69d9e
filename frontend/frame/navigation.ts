// The navigation's rules: destinations, which one a route highlights, default crumbs, run-state labels, the
// tagline of the day, where a document or favorite opens, the credit indicator and the mobile apps' badge.
import type { AppContext } from '../core/app';
import type { FavoriteNode } from '../core/data/conversations';
import type { User } from '../core/data/records';
import { documentRoute, type Route } from '../core/router';
import type { ConversationRunState } from '../core/runs';
import { newsVisible, startPageKey, welcomeWindow } from '../core/startPages';
import type { Phase } from './kit';
import { RUN_STATES } from './runStates';

type Settings = Record<string, unknown>;

export interface NavItem {
  key: string;
  icon: string;
  label: string;
  separatorBefore?: boolean;
}

export const NAV_ITEMS: readonly NavItem[] = [
  { key: 'home', icon: 'message-circle', label: 'Chat' },
  { key: 'docs', icon: 'library-big', label: 'Bibliothèque', separatorBefore: true },
  { key: 'projects', icon: 'folder-open-dot', label: 'Projets' },
  { key: 'tasks', icon: 'square-check', label: 'Tâches' },
  { key: 'automations', icon: 'refresh-cw', label: 'Automatisations', separatorBefore: true },
  { key: 'notifs', icon: 'bell', label: 'Notifications' },
];

const FAVORITES_ITEM: NavItem = { key: 'favorites', icon: 'star', label: 'Favoris' };

export const MOBILE_NAV_ITEMS: readonly NavItem[] = NAV_ITEMS.flatMap((item) => (item.key === 'tasks' ? [item, FAVORITES_ITEM] : [item]));

/** Start, welcome and news pages, placed before the destinations when they apply to the person. */
export function extraNavItems(me: User, userSettings: Settings | undefined, companySettings: Settings, now: number): NavItem[] {
  const items: NavItem[] = [];
  if (startPageKey(userSettings)) items.push({ key: 'start', icon: 'house', label: 'Accueil' });
  if (welcomeWindow(me, companySettings, now)) items.push({ key: 'welcome', icon: 'door-open', label: 'Bienvenue' });
  if (newsVisible(me, companySettings, now)) items.push({ key: 'news', icon: 'newspaper', label: 'Actualité' });
  return items;
}

export function navRoute(key: string): Route {
  if (key === 'welcome' || key === 'news') return { screen: 'welcome', key };
  return { screen: key as Route['screen'] };
}

const NAV_KEY_OF_SCREEN: Readonly<Record<string, string>> = {
  home: 'home', homeEmpty: 'home', conv: 'home',
  projects: 'projects', tasks: 'tasks', automations: 'automations', docs: 'docs', favorites: 'favorites', notifs: 'notifs',
  fiche: 'docs',
  profile: 'profile', connexion: 'profile', bottomNav: 'profile',
  welcome: 'welcome', start: 'start',
};

/** The destination a route highlights on its own. */
export function navKeyOfRoute(route: Pick<Route, 'screen' | 'key'>): string | undefined {
  if (route.screen === 'welcome' && route.key === 'news') return 'news';
  return NAV_KEY_OF_SCREEN[route.screen];
}

/** The highlighted destination: none while one of the recent conversations is the open one. */
export function activeNavKey(route: Pick<Route, 'screen' | 'key'>, recentOpen: boolean): string | undefined {
  return recentOpen ? undefined : navKeyOfRoute(route);
}

const DEFAULT_CRUMBS: Readonly<Record<string, string>> = {
  home: 'Chat', homeEmpty: 'Chat', projects: 'Projets', tasks: 'Tâches', automations: 'Automatisations', docs: 'Bibliothèque',
  favorites: 'Favoris', notifs: 'Notifications', about: 'À propos', graph: 'Graphe',
};

export function defaultCrumb(screen: string): string {
  return DEFAULT_CRUMBS[screen] ?? 'Chat';
}

export type RunPhase = Phase;

/** The states of a conversation's run that the navigation marks; a finished or stopped run gets no mark. */
const NAVIGATION_RUN_STATES: ReadonlySet<string> = new Set<NonNullable<ConversationRunState>>(['pending', 'streaming', 'cancelling', 'question', 'ready', 'error']);

function navigationRunState(state: ConversationRunState | string | null | undefined) {
  return state && NAVIGATION_RUN_STATES.has(state) ? RUN_STATES[state] : undefined;
}

export function runStatePhase(state: ConversationRunState | string | null | undefined): RunPhase | undefined {
  return navigationRunState(state)?.phase;
}

/** The pill's text, without its ellipsis: a label read in a list says the state, not that it goes on. */
export function runStateLabel(state: ConversationRunState | string | null | undefined): string | undefined {
  return navigationRunState(state)?.text.replace(/…$/, '');
}

export const TAGLINES = [
  'votre renfort au quotidien',
  'à vos côtés, chaque jour',
  'avance pendant que vous décidez',
  'vous décidez, je fais',
  'fait avancer vos dossiers',
  'travaille pour vous la nuit',
  'n’oublie rien',
  'apprend tous les jours',
  'toujours là le lundi matin',
  'la paperasse, c’est pour moi',
  'zéro café, zéro oubli',
  'toujours sur le pont',
  'ne dit jamais « on en reparle lundi »',
] as const;

const DAY_MS = 86_400_000;

/** One tagline per local calendar day, the next one at local midnight. */
export function taglineOfDay(now: number = Date.now()): string {
  const today = new Date(now);
  const days = Math.floor(Date.UTC(today.getFullYear(), today.getMonth(), today.getDate()) / DAY_MS);
  return TAGLINES[((days % TAGLINES.length) + TAGLINES.length) % TAGLINES.length]!;
}

export function favoriteRoute(favorite: Pick<FavoriteNode, 'key' | 'type' | 'content_only'>): Route {
  return documentRoute(favorite, favorite.content_only ? 'reader' : undefined);
}

export type CreditTone = 'neutral' | 'warning' | 'danger';

export interface CreditIndicator {
  text: string;
  tone: CreditTone;
}

const GROUPED = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 0 });

function numberOf(value: unknown): number {
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && value.trim() !== '') return Number(value);
  return NaN;
}

/**
 * The administrators' credit indicator for the company's envelope (quota `monthly`, use `used`). A quota of 0
 * or less counts as used up; numbers that cannot be read give no indicator rather than a text with "NaN".
 */
export function creditIndicator(envelope: { monthly?: unknown; used?: unknown } | null | undefined): CreditIndicator | null {
  if (!envelope) return null;
  const quota = numberOf(envelope.monthly);
  const used = numberOf(envelope.used);
  if (!Number.isFinite(quota) || !Number.isFinite(used)) return null;
  const remaining = quota - used;
  const plural = Math.round(remaining) > 1 ? 's' : '';
  const text = remaining < 0 ? 'Enveloppe dépassée' : `${GROUPED.format(remaining)} crédit${plural} restant${plural}`;
  const share = quota > 0 ? used / quota : Infinity;
  const tone: CreditTone = share >= 1 ? 'danger' : share >= 0.8 ? 'warning' : 'neutral';
  return { text, tone };
}

export const HELP_PROMPT = 'J’ai besoin que tu m’aides sur le sujet suivant : ';

interface NotificationBridge {
  setBadge?: (count: number) => unknown;
  clearBadge?: () => unknown;
  permission?: () => unknown;
}

function notificationBridge(): NotificationBridge | undefined {
  const bridge = (window as unknown as { kelvoNotifications?: unknown }).kelvoNotifications;
  return typeof bridge === 'object' && bridge !== null ? (bridge as NotificationBridge) : undefined;
}

/** Puts the unread count on the mobile app's icon; outside the mobile apps nothing happens. */
export async function setAppBadge(count: number): Promise<void> {
  const bridge = notificationBridge();
  if (!bridge) return;
  try {
    if (count > 0) await bridge.setBadge?.(count);
    else await bridge.clearBadge?.();
  } catch (error) {
    console.warn('[Kelvo notifications] badge non synchronisé', error);
  }
}

/** The mobile app's notification permission ("granted", "denied"…), or null without the app or when it cannot tell. */
export async function notificationPermission(): Promise<string | null> {
  const bridge = notificationBridge();
  if (!bridge?.permission) return null;
  try {
    const state = await bridge.permission();
    return typeof state === 'string' ? state : null;
  } catch (error) {
    console.warn('[Kelvo notifications] autorisation illisible', error);
    return null;
  }
}
