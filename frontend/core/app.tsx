// The application context every signed-in screen reads with useApp: the route and navigation,
// the reference data, interface state shared between screens, and the assistant's identity. Parts that change
// at their own pace have contexts of their own, so that their readers render only when they change: the
// session (useSession), the route and its moves (useNavigation), the composer's draft (useDraft) and the list
// screens' filters (useScreenFilters).
import {
  createContext,
  startTransition,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ComponentType,
  type ReactNode,
} from 'react';
import { failure, type Failure } from './api';
import { DraftProvider, EMPTY_DRAFT, createDraftStore, type DraftState } from './draft';
import { INITIAL_FILTERS, ScreenFiltersProvider, createScreenFilters, type ScreenFilters } from './screenFilters';
import { splitPatch } from './store';
import { NARROW_QUERY } from './narrow';
import { listFavorites, type FavoriteNode } from './data/conversations';
import type { ReferenceData, User } from './data/records';
import { settingValue } from './data/reference';
import { ASSISTANT_AVATAR } from './shell';
import {
  PUBLICATION_STORAGE_KEY,
  composeModeOf,
  contentLinkRoute,
  guardRoute,
  parseRoute,
  routeHash,
  startRoute,
  type ComposeMode,
  type Route,
} from './router';

declare global {
  interface Window {
    /** Face id → picture URL, set at boot. */
    ASSISTANT_FACES?: Record<string, string>;
  }
}

export interface UiState {
  sheet: boolean;
  typing: boolean;
  adding: boolean;
  editing: boolean;
  source: boolean;
  pane: boolean;
  chatOpen: boolean;
  chatTall: boolean;
  review: boolean;
  deposited: number;
  publishing: unknown;
  menu: string | null;
  edit: unknown;
  toast: unknown;
  spaceMenu: string;
  actionMenu: string;
}

export const INITIAL_UI: UiState = {
  sheet: false,
  typing: false,
  adding: false,
  editing: false,
  source: false,
  pane: false,
  chatOpen: false,
  chatTall: false,
  review: false,
  deposited: 0,
  publishing: null,
  menu: null,
  edit: null,
  toast: null,
  spaceMenu: '',
  actionMenu: '',
};

/** Keys that every navigation puts back to their initial values (open menus, dialogs, sheets), besides a send failure. */
export const NAVIGATION_RESET_KEYS = [
  'adding', 'publishing', 'menu', 'spaceMenu', 'actionMenu', 'editing', 'source', 'sheet', 'typing',
  'edit', 'chatOpen', 'review',
] as const satisfies readonly (keyof UiState)[];

const NAVIGATION_RESET: Partial<UiState> = Object.fromEntries(NAVIGATION_RESET_KEYS.map((key) => [key, INITIAL_UI[key]]));

/**
 * A click listener that runs only for clicks made after `since`: the click that opened a menu is still on its way
 * up to the document when the menu's listener is added, and must not close it again.
 */
function clickAfter(since: number, run: () => void): (event: MouseEvent) => void {
  return (event) => {
    if (event.timeStamp >= since) run();
  };
}

export type ThemePreference = 'light' | 'dark' | 'system';

/** The theme model of the settings (its hook lives with the settings menu). */
export interface ThemeModel {
  preference: ThemePreference;
  theme: 'light' | 'dark';
  /** The resolved theme's colour, also the page's `theme-color`. */
  color: string;
  setPreference: (preference: ThemePreference) => Promise<void>;
}

export interface BottomNavModel {
  bar: string[];
  setBar: (bar: string[]) => Promise<void>;
}

/** What the provider takes from the settings model, the integrations client and the error boundary. */
export interface AppParts {
  theme: ThemeModel;
  bottomNav: BottomNavModel;
  loadSources: () => Promise<unknown>;
  isSettingsRoute: (route: Route) => boolean;
  Boundary: ComponentType<{ screen: string; view?: string; children: ReactNode }>;
}

/** Who is signed in, what the company holds, and who the assistant is: changes only on a refresh. */
export interface SessionContext {
  reference: ReferenceData;
  me: User;
  assistantName: string;
  avatar: string;
  companyName: string;
  refresh: () => void;
}

/** The route shown, the layout it is shown in, and the moves to another. */
export interface NavigationContext {
  route: Route;
  depth: number;
  mobile: boolean;
  composeMode: ComposeMode | undefined;
  clearComposeMode: () => void;
  go: (route: Route) => void;
  goRoot: (route: Route) => void;
  back: () => void;
  leavePreferences: () => void;
}

/** A change to the interface state; the draft's and the filters' keys go to their own stores. */
export type UiPatch = Partial<UiState & DraftState & ScreenFilters>;

/** The draft and the screens' filters are not part of it: see useDraft and useScreenFilters. */
export interface AppContext extends UiState, SessionContext, NavigationContext {
  theme: ThemeModel['theme'];
  themePreference: ThemePreference;
  setThemePreference: ThemeModel['setPreference'];
  bottomNav: string[];
  setBottomNav: BottomNavModel['setBar'];
  favorites: FavoriteNode[] | null;
  favoritesFailed: Failure | null;
  reloadFavorites: () => void;
  sources: unknown;
  sourcesFailed: Failure | null;
  sourcesLoading: boolean;
  reloadSources: () => void;
  set: (patch: UiPatch) => void;
  /** Counts a deposit of files, so that the lists and documents showing them load again. */
  countDeposit: () => void;
  /** Puts a message that could not be sent back into the draft, before whatever was typed meanwhile. */
  restoreDraft: (text: string, failed: Failure | null) => void;
}

const Context = createContext<AppContext | null>(null);
const Session = createContext<SessionContext | null>(null);
const Navigation = createContext<NavigationContext | null>(null);

/** Everything but the draft and the filters at once: renders on any change of the interface state. */
export function useApp(): AppContext {
  const app = useContext(Context);
  if (!app) throw new Error('useApp hors du fournisseur');
  return app;
}

export function useSession(): SessionContext {
  const session = useContext(Session);
  if (!session) throw new Error('useSession hors du fournisseur');
  return session;
}

export function useNavigation(): NavigationContext {
  const navigation = useContext(Navigation);
  if (!navigation) throw new Error('useNavigation hors du fournisseur');
  return navigation;
}

/** Splits a patch between the draft's store, the filters' store and the rest of the interface state. */
function splitUiPatch(patch: UiPatch): { draft: Partial<DraftState>; filters: Partial<ScreenFilters>; rest: Partial<UiState> } {
  const { own: draft, rest: others } = splitPatch<DraftState, UiState & ScreenFilters>(patch, EMPTY_DRAFT);
  const { own: filters, rest } = splitPatch<ScreenFilters, UiState>(others, INITIAL_FILTERS);
  return { draft, filters, rest };
}


export { NARROW_QUERY };

export function useNarrow(): boolean {
  const query = () => (typeof window.matchMedia === 'function' ? window.matchMedia(NARROW_QUERY) : null);
  const [narrow, setNarrow] = useState(() => query()?.matches ?? false);
  useEffect(() => {
    const list = query();
    if (!list) return;
    // Crossing the width redraws the whole frame: in a transition, so a window being resized stays fluid.
    const update = () => startTransition(() => setNarrow(list.matches));
    setNarrow(list.matches);
    list.addEventListener('change', update);
    return () => list.removeEventListener('change', update);
  }, []);
  return narrow;
}

interface Loaded<T> {
  data: T | null;
  failed: Failure | null;
  loading: boolean;
  reload: () => void;
}

/** Loads once on mount and on demand; only the latest answer counts. */
function useLoaded<T>(fetcher: () => Promise<T>): Loaded<T> {
  const [state, setState] = useState<Omit<Loaded<T>, 'reload'>>({ data: null, failed: null, loading: true });
  const counter = useRef(0);
  const fetcherRef = useRef(fetcher);
  fetcherRef.current = fetcher;
  const reload = useCallback(() => {
    const mine = ++counter.current;
    setState((previous) => ({ ...previous, failed: null, loading: true }));
    fetcherRef.current().then(
      (data) => {
        if (counter.current === mine) setState({ data, failed: null, loading: false });
      },
      (error: unknown) => {
        if (counter.current === mine) setState((previous) => ({ ...previous, failed: failure(error), loading: false }));
      },
    );
  }, []);
  useEffect(() => {
    reload();
    return () => {
      counter.current += 1;
    };
  }, [reload]);
  return { ...state, reload };
}

function addressWith(fragment: string): string {
  return `${window.location.pathname}${window.location.search}#${fragment}`;
}

function historyDepth(): number {
  const state = window.history.state as { depth?: unknown } | null;
  return typeof state?.depth === 'number' ? state.depth : 0;
}

function takeKeptPublication(): string | null {
  try {
    const path = window.sessionStorage.getItem(PUBLICATION_STORAGE_KEY);
    window.sessionStorage.removeItem(PUBLICATION_STORAGE_KEY);
    return path;
  } catch {
    return null;
  }
}

function trimmedText(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

/** Tells the shell and the page (icon, title, web manifest) who the assistant is. */
function useAssistantIdentity(name: string, avatar: string, themeColor: string): void {
  const manifestUrl = useRef<string | null>(null);
  useEffect(() => {
    window.dispatchEvent(new CustomEvent(ASSISTANT_AVATAR, { detail: { avatar, name } }));
    const face = window.ASSISTANT_FACES?.[avatar];
    if (!face) return;
    const icon = document.querySelector<HTMLLinkElement>('link[rel="icon"]');
    if (icon) {
      icon.href = face;
      icon.type = 'image/png';
    }
    const touchIcon = document.querySelector<HTMLLinkElement>('link[rel="apple-touch-icon"]');
    if (touchIcon) touchIcon.href = face;
    document.querySelector('meta[name="apple-mobile-web-app-title"]')?.setAttribute('content', name);
    const manifest = document.querySelector<HTMLLinkElement>('link[rel="manifest"]');
    if (manifest && typeof URL.createObjectURL === 'function') {
      const origin = window.location.origin;
      const text = JSON.stringify({
        name,
        short_name: name,
        start_url: `${origin}/`,
        scope: `${origin}/`,
        display: 'standalone',
        background_color: themeColor,
        theme_color: themeColor,
        icons: [{ src: new URL(face, window.location.href).href, sizes: '384x384', type: 'image/png', purpose: 'any' }],
      });
      const url = URL.createObjectURL(new Blob([text], { type: 'application/manifest+json' }));
      if (manifestUrl.current) URL.revokeObjectURL(manifestUrl.current);
      manifestUrl.current = url;
      manifest.href = url;
    }
  }, [name, avatar, themeColor]);
}

interface AppProviderProps {
  reference: ReferenceData;
  me: User;
  refresh: () => void;
  parts: AppParts;
  children: ReactNode;
}

export function AppProvider({ reference, me, refresh, parts, children }: AppProviderProps) {
  const guard = useCallback((route: Route) => guardRoute(route, me.role), [me.role]);
  const start = useMemo(() => startRoute(reference, me.id), [reference, me.id]);

  const [route, setRoute] = useState<Route>(() => {
    const parsed = parseRoute(window.location.hash);
    const kept = takeKeptPublication();
    if (parsed) return guard(parsed);
    return kept ? { screen: 'pub', key: kept } : start;
  });
  const [depth, setDepth] = useState(historyDepth);
  const [composeMode, setComposeMode] = useState(() => composeModeOf(window.location.hash));
  const [ui, setUi] = useState<UiState>(INITIAL_UI);
  const [drafts] = useState(createDraftStore);
  const [filters] = useState(createScreenFilters);

  // Mirrors read by history listeners and navigation functions between renders.
  const current = useRef({ route, depth });
  const show = useCallback((next: Route, nextDepth: number) => {
    current.current = { route: next, depth: nextDepth };
    setRoute(next);
    setDepth(nextDepth);
  }, []);
  const jumpingToRoot = useRef(false);
  const beforePreferences = useRef<{ route: Route; depth: number } | null>(null);

  const set = useCallback(
    (patch: UiPatch) => {
      const { draft, filters: filtered, rest } = splitUiPatch(patch);
      drafts.set(draft);
      filters.set(filtered);
      if (Object.keys(rest).length > 0) setUi((previous) => ({ ...previous, ...rest }));
    },
    [drafts, filters],
  );
  const resetNavigation = useCallback(() => set({ ...NAVIGATION_RESET, sendFailed: null }), [set]);
  // From the count as it stands when the deposit ends: two deposits that overlap count twice.
  const countDeposit = useCallback(() => setUi((previous) => ({ ...previous, deposited: previous.deposited + 1 })), []);

  const forgetPreferencesAbove = (nextDepth: number) => {
    if (beforePreferences.current && nextDepth <= beforePreferences.current.depth) beforePreferences.current = null;
  };
  const stepForward = (next: Route) => {
    const { route: from, depth: fromDepth } = current.current;
    if (parts.isSettingsRoute(next) && !parts.isSettingsRoute(from)) beforePreferences.current = { route: from, depth: fromDepth };
    show(next, fromDepth + 1);
  };

  // The address is always the printed form of the current route.
  useEffect(() => {
    window.history.replaceState({ kelvo: true, depth }, '', addressWith(routeHash(route)));
  }, [route, depth]);

  const go = useCallback(
    (target: Route) => {
      const next = guard(target);
      const { route: from, depth: fromDepth } = current.current;
      if (routeHash(next) !== routeHash(from)) {
        window.history.replaceState({ kelvo: true, depth: fromDepth }, '', addressWith(routeHash(from)));
        window.history.pushState({ kelvo: true, depth: fromDepth + 1 }, '', addressWith(routeHash(next)));
        stepForward(next);
      }
      resetNavigation();
    },
    [guard, resetNavigation, parts],
  );

  const goRoot = useCallback(
    (target: Route) => {
      const next = guard(target);
      const { depth: fromDepth } = current.current;
      if (fromDepth > 0) {
        jumpingToRoot.current = true;
        window.history.go(-fromDepth);
      }
      forgetPreferencesAbove(0);
      show(next, 0);
      resetNavigation();
    },
    [guard, resetNavigation, show],
  );

  const back = useCallback(() => {
    if (current.current.depth > 0) window.history.back();
    else goRoot(start);
  }, [goRoot, start]);

  const leavePreferences = useCallback(() => {
    const memory = beforePreferences.current;
    const { depth: fromDepth } = current.current;
    if (memory && memory.depth < fromDepth) window.history.go(memory.depth - fromDepth);
    else goRoot(memory?.route ?? start);
  }, [goRoot, start]);

  useEffect(() => {
    const onPopState = (event: PopStateEvent) => {
      if (jumpingToRoot.current) {
        jumpingToRoot.current = false;
        window.history.replaceState({ kelvo: true, depth: 0 }, '', addressWith(routeHash(current.current.route)));
        return;
      }
      // An entry without state (a fragment typed or followed) is left to the fragment change.
      if (event.state === null || event.state === undefined) return;
      const state = event.state as { depth?: unknown };
      const nextDepth = typeof state.depth === 'number' ? state.depth : 0;
      const next = guard(parseRoute(window.location.hash) ?? { screen: 'home' });
      // Writing the guarded form now lets the fragment change that follows see the route already shown.
      window.history.replaceState({ kelvo: true, depth: nextDepth }, '', addressWith(routeHash(next)));
      forgetPreferencesAbove(nextDepth);
      show(next, nextDepth);
      resetNavigation();
    };
    const onHashChange = () => {
      const fragment = window.location.hash;
      const parsed = parseRoute(fragment);
      if (!parsed) return;
      setComposeMode(composeModeOf(fragment));
      const next = guard(parsed);
      // The address shows the route the guard let through, even when that is the one already shown.
      if (routeHash(next) !== routeHash(parsed)) {
        window.history.replaceState(window.history.state, '', addressWith(routeHash(next)));
      }
      // Also what a fragment change that follows a history step finds: the route is already shown.
      if (routeHash(next) === routeHash(current.current.route)) return;
      stepForward(next);
      resetNavigation();
    };
    window.addEventListener('popstate', onPopState);
    window.addEventListener('hashchange', onHashChange);
    return () => {
      window.removeEventListener('popstate', onPopState);
      window.removeEventListener('hashchange', onHashChange);
    };
  }, [guard, resetNavigation, show, parts]);

  // A user who lost a right leaves the screen it opened.
  useEffect(() => {
    if (routeHash(guard(current.current.route)) !== routeHash(current.current.route)) goRoot({ screen: 'home' });
  }, [guard, goRoot]);

  // Links inside content open in the application.
  useEffect(() => {
    const onClick = (event: MouseEvent) => {
      if (event.defaultPrevented || event.button !== 0) return;
      if (event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
      const anchor = event.target instanceof Element ? event.target.closest('a') : null;
      if (!anchor || anchor.closest('[contenteditable="true"]')) return;
      const next = contentLinkRoute(anchor.getAttribute('data-node') ?? anchor.getAttribute('href'));
      if (!next) return;
      event.preventDefault();
      go(next);
    };
    document.addEventListener('click', onClick, true);
    return () => document.removeEventListener('click', onClick, true);
  }, [go]);

  // Any later click closes an open menu.
  const menuOpen = ui.menu !== null || ui.spaceMenu !== '';
  useEffect(() => {
    if (!menuOpen) return;
    const close = clickAfter(performance.now(), () => set({ menu: INITIAL_UI.menu, spaceMenu: INITIAL_UI.spaceMenu }));
    document.addEventListener('click', close);
    return () => document.removeEventListener('click', close);
  }, [menuOpen, set]);

  const clearComposeMode = useCallback(() => {
    setComposeMode(undefined);
    window.history.replaceState(window.history.state, '', addressWith(routeHash(current.current.route)));
  }, []);

  const favorites = useLoaded(listFavorites);
  const sources = useLoaded(parts.loadSources);

  const assistantName = trimmedText(settingValue(reference, me.id, 'assistant.name')) || 'l’assistant';
  const avatarSetting = settingValue(reference, me.id, 'assistant.avatar');
  const avatar = typeof avatarSetting === 'string' && avatarSetting ? avatarSetting : 'avatar-07';
  const companyName = trimmedText(reference.settings['company.name']);
  const mobile = useNarrow();
  useAssistantIdentity(assistantName, avatar, parts.theme.color);

  const session = useMemo<SessionContext>(
    () => ({ reference, me, assistantName, avatar, companyName, refresh }),
    [reference, me, assistantName, avatar, companyName, refresh],
  );
  const navigation = useMemo<NavigationContext>(
    () => ({ route, depth, mobile, composeMode, clearComposeMode, go, goRoot, back, leavePreferences }),
    [route, depth, mobile, composeMode, clearComposeMode, go, goRoot, back, leavePreferences],
  );
  const value: AppContext = {
    ...ui,
    ...session,
    ...navigation,
    theme: parts.theme.theme,
    themePreference: parts.theme.preference,
    setThemePreference: parts.theme.setPreference,
    bottomNav: parts.bottomNav.bar,
    setBottomNav: parts.bottomNav.setBar,
    favorites: favorites.data,
    favoritesFailed: favorites.failed,
    reloadFavorites: favorites.reload,
    sources: sources.data,
    sourcesFailed: sources.failed,
    sourcesLoading: sources.loading,
    reloadSources: sources.reload,
    set,
    countDeposit,
    restoreDraft: drafts.restore,
  };
  const { Boundary } = parts;
  return (
    <Session.Provider value={session}>
      <Navigation.Provider value={navigation}>
        <DraftProvider value={drafts}>
          <ScreenFiltersProvider value={filters}>
            <Context.Provider value={value}>
              <Boundary screen={route.screen} view={route.view}>
                {children}
              </Boundary>
            </Context.Provider>
          </ScreenFiltersProvider>
        </DraftProvider>
      </Navigation.Provider>
    </Session.Provider>
  );
}

type ScopedKeys = 'menu' | 'editing' | 'actionMenu' | 'spaceMenu';
const SCOPED_INITIAL: Pick<UiState, ScopedKeys> = {
  menu: null,
  editing: false,
  actionMenu: '',
  spaceMenu: '',
};

/** Another route shown inside the page (mobile layout, side panes), with its own menus and draft. */
export function AppScope({ route, children }: { route: Route; children: ReactNode }) {
  const outer = useApp();
  const outerNavigation = useNavigation();
  const [own, setOwn] = useState(SCOPED_INITIAL);
  const [drafts] = useState(createDraftStore);
  const outerSet = outer.set;
  const set = useCallback(
    (patch: UiPatch) => {
      const { own: draft, rest } = splitPatch<DraftState, Omit<UiPatch, keyof DraftState>>(patch, EMPTY_DRAFT);
      drafts.set(draft);
      // What is not the scope's own (the filters among it) is the page's.
      const { own: local, rest: shared } = splitPatch<Pick<UiState, ScopedKeys>, Omit<UiPatch, keyof DraftState | ScopedKeys>>(rest, SCOPED_INITIAL);
      if (Object.keys(local).length > 0) setOwn((previous) => ({ ...previous, ...local }));
      if (Object.keys(shared).length > 0) outerSet(shared);
    },
    [outerSet, drafts],
  );

  const clickCloses = own.menu !== null || own.spaceMenu !== '';
  useEffect(() => {
    if (!clickCloses) return;
    const close = clickAfter(performance.now(), () => setOwn((previous) => ({ ...previous, menu: null, spaceMenu: '' })));
    document.addEventListener('click', close);
    return () => document.removeEventListener('click', close);
  }, [clickCloses]);

  const anyMenu = clickCloses || own.actionMenu !== '';
  useEffect(() => {
    if (!anyMenu) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      event.preventDefault();
      setOwn((previous) => ({ ...previous, menu: null, spaceMenu: '', actionMenu: '' }));
    };
    document.addEventListener('keydown', onKey, true);
    return () => document.removeEventListener('keydown', onKey, true);
  }, [anyMenu]);

  const navigation = useMemo<NavigationContext>(() => ({ ...outerNavigation, route, mobile: true }), [outerNavigation, route]);
  const value = useMemo<AppContext>(
    () => ({ ...outer, ...own, ...navigation, set, restoreDraft: drafts.restore }),
    [outer, own, navigation, set, drafts],
  );
  return (
    <Navigation.Provider value={navigation}>
      <DraftProvider value={drafts}>
        <Context.Provider value={value}>{children}</Context.Provider>
      </DraftProvider>
    </Navigation.Provider>
  );
}
