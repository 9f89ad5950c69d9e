// The route grammar: which screen a URL fragment names, and the fragment of a route.
import type { ReferenceData, Role } from './data/records';
import { hasCapability } from './rules';

export const SCREENS = [
  'home', 'homeEmpty', 'projects', 'tasks', 'automations', 'docs', 'favorites', 'notifs', 'fiche', 'conv',
  'settings', 'profile', 'connexion', 'outils', 'about', 'company', 'workspaces', 'users', 'types', 'type',
  'graph', 'call', 'capture', 'bottomNav', 'welcome', 'start', 'mail', 'preferences',
] as const;

export type Screen = (typeof SCREENS)[number];
export type View = 'content' | 'edit' | 'document' | 'reader' | 'links' | 'all' | 'voice';
export type ComposeMode = 'text' | 'voice';

export interface Route {
  screen: Screen | 'pub';
  key?: string;
  view?: View;
  /** Only with the view `links`. */
  linkType?: string;
  /** Print once the page shows; carried by the route object only, never written in the fragment. */
  print?: boolean;
}

export const PUBLICATION_STORAGE_KEY = 'kelvo.publication';

const SCREEN_SET: ReadonlySet<string> = new Set(SCREENS);
const TEMPORARY_CHAT_FILE = /^tmp_[0-9a-f]{16}$/;

/** Decodes one piece of an address; a malformed escape gives null instead of throwing. */
export function decodePiece(text: string): string | null {
  try {
    return decodeURIComponent(text);
  } catch {
    return null;
  }
}

function isScreen(text: string): text is Screen {
  return SCREEN_SET.has(text);
}

/** The view a screen keeps; any other view text is ignored. */
function keptView(screen: Route['screen'], view: string | undefined, linkType: string | undefined): Pick<Route, 'view' | 'linkType'> {
  switch (view) {
    case 'content':
    case 'edit':
    case 'document':
      return { view };
    case 'reader':
      return screen === 'fiche' ? { view } : {};
    case 'all':
      return screen === 'tasks' ? { view } : {};
    case 'voice':
      // The call panel opened by the voice shortcut dictates at once.
      return screen === 'call' ? { view } : {};
    case 'links':
      return linkType ? { view, linkType } : {};
    default:
      return {};
  }
}

function withoutHash(fragment: string): string {
  return fragment.startsWith('#') ? fragment.slice(1) : fragment;
}

/**
 * Parses a fragment as it appears in the address (still percent-encoded). The raw text is split
 * first and each piece decoded on its own, so an encoded `/`, `:` or `#` inside a key stays in the key.
 */
export function parseRoute(fragment: string): Route | null {
  const raw = withoutHash(fragment);
  if (raw.startsWith('pub:')) {
    const path = decodePiece(raw.slice(4));
    return path ? { screen: 'pub', key: path } : null;
  }
  const [head = '', viewText, linkTypeText] = raw.split('/');
  const [screenText = '', keyText = ''] = head.split(':');
  const screen = decodePiece(screenText);
  if (screen === null || !isScreen(screen)) return null;
  const key = decodePiece(keyText);
  const view = viewText === undefined ? undefined : decodePiece(viewText);
  const linkType = linkTypeText === undefined ? undefined : decodePiece(linkTypeText);
  if (key === null || view === null || linkType === null) return null;
  return { screen, ...(key ? { key } : {}), ...keptView(screen, view, linkType) };
}

/** The fragment text of a route, without `#`; parsing it gives the route back. */
export function routeHash(route: Route): string {
  if (route.screen === 'pub') return `pub:${(route.key ?? '').split('/').map(encodeURIComponent).join('/')}`;
  let text = route.screen;
  if (route.key) text += `:${encodeURIComponent(route.key)}`;
  const { view, linkType } = keptView(route.screen, route.view, route.linkType);
  if (view === 'links' && linkType) text += `/links/${encodeURIComponent(linkType)}`;
  else if (view) text += `/${view}`;
  return text;
}

/** What the route of a document reads of it. */
export interface RoutedDocument {
  key: string;
  type?: string | null;
  content?: string | null;
  content_html?: string | null;
}

/** `body` opens HTML as a document and Markdown as content; `print` prints the body on arrival. */
export type DocumentOpening = 'body' | 'print' | View;

/**
 * The route that opens a document: by default a conversation in its thread and any other document on its
 * page; an opening asks for its body, its printing or one view of its page.
 */
export function documentRoute(document: RoutedDocument, opening?: DocumentOpening): Route {
  const { key } = document;
  switch (opening) {
    case undefined:
      return { screen: document.type === 'conversation' ? 'conv' : 'fiche', key };
    case 'body':
      if (document.type === 'conversation') return { screen: 'conv', key };
      if (document.content_html) return { screen: 'fiche', key, view: 'document' };
      if (document.content === null || document.content === undefined) return { screen: 'fiche', key };
      return { screen: 'fiche', key, view: 'content' };
    case 'print':
      return { screen: 'fiche', key, view: document.content_html ? 'document' : 'content', print: true };
    default:
      return { screen: 'fiche', key, view: opening };
  }
}

/** `home/text` and `home/voice` open home with the composer in that mode. */
export function composeModeOf(fragment: string): ComposeMode | undefined {
  const match = /^home\/(text|voice)$/.exec(withoutHash(fragment));
  return match ? (match[1] as ComposeMode) : undefined;
}

/** `kelvo://node/<key>` or `kelvo://node/<type>/<key>`. */
export function parseNodeUrl(url: string): Route | null {
  const match = /^kelvo:\/\/node\/([^?#]+)/i.exec(url.trim());
  if (!match?.[1]) return null;
  const segments = match[1].replace(/\/+$/, '').split('/').map(decodePiece);
  if (segments.some((segment) => !segment)) return null;
  if (segments.length === 1) return { screen: 'fiche', key: segments[0]! };
  if (segments.length === 2) return { screen: segments[0] === 'conversation' ? 'conv' : 'fiche', key: segments[1]! };
  return null;
}

/** The route a link inside content opens, or null when it is not one of ours. */
export function contentLinkRoute(target: string | null | undefined): Route | null {
  if (!target) return null;
  if (/^node:/i.test(target)) {
    const key = decodePiece(target.slice(5));
    if (!key || TEMPORARY_CHAT_FILE.test(key)) return null;
    return { screen: 'fiche', key };
  }
  return parseNodeUrl(target);
}

/** Screens a role may not see fall back to home. */
export function guardRoute(route: Route, role: Role | string | undefined): Route {
  if (route.screen === 'users' && !hasCapability(role, 'administer')) return { screen: 'home' };
  return route;
}

/** The note the user chose as start page, if any. */
export function startPageKey(reference: ReferenceData, userId: string): string | null {
  const startPage = reference.userSettings[userId]?.['ui.startPage'];
  const key = startPage && typeof startPage === 'object' ? (startPage as { key?: unknown }).key : undefined;
  return typeof key === 'string' && key ? key : null;
}

export function startRoute(reference: ReferenceData, userId: string): Route {
  return startPageKey(reference, userId) ? { screen: 'start' } : { screen: 'home' };
}

/** Keeps a public link's path in the tab's storage so that it survives the sign-in screens. */
export function takePublicationPath(): string | undefined {
  try {
    const route = parseRoute(window.location.hash);
    if (route?.screen === 'pub' && route.key) window.sessionStorage.setItem(PUBLICATION_STORAGE_KEY, route.key);
    return window.sessionStorage.getItem(PUBLICATION_STORAGE_KEY) ?? undefined;
  } catch {
    return undefined;
  }
}
