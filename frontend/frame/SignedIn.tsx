// The signed-in frame: the application context around the screen the route names, laid out for the phone or
// the desktop, with the toasts. Each screen is its own module, fetched when first shown.
import { lazy, Suspense, useEffect, useRef, useState, type ComponentType, type ReactNode } from 'react';
import { AppProvider, useApp, useNavigation, type AppContext } from '../core/app';
import { isBottomNavRoute } from '../core/bottomNav';
import { assistantReviews, markWelcomed } from '../core/data/admin';
import { publicLinkAddress, publicationProof } from '../core/data/publications';
import type { ReferenceData } from '../core/data/records';
import type { Route } from '../core/router';
import { isSettingsRoute, settingsTitle } from '../core/settingsMenu';
import { applyOnboardingChoice } from '../core/signin';
import { SharedContactsImport } from './SharedContacts';
import { introScreen, pendingIntro, welcomePageNode } from '../core/startPages';
import { isReviewDue } from '../admin/settings/reviewDue';
import { useNewsOnIdle } from './useNewsOnIdle';
import { useAppParts } from './appParts';
import { Boot } from './Boot';
import { DocumentTitle } from './DocumentTitle';
import { useLoad } from './errors';
import { Alert, Button, LoadingState, Toast, ToastViewport } from './kit';
import { Composer, showsComposer } from '../conversations/Composer';
import { startConversation } from '../core/conversation';
import { composerContext, composerPlaceholder, sendFromComposer } from '../core/composerSend';
import { CALL_MESSAGE, reportCallListenerReady } from '../core/shell';
import { routeHash } from '../core/router';
import { hasCapability } from '../core/rules';
import { NavDataProvider } from './NavData';
import { Sidebar } from './Sidebar';
import { MobileHeader, MobileSheetHeader, MobileTitleHeader, TopBar } from './TopBar';
import { BottomNav, NavSheet } from './MobileNav';
import { SearchButton, usePalette, type PaletteControl } from './palette/palette';
import { settingsContext } from '../core/runs';

const ScreenPlaceholder = lazy(() => import('./ScreenPlaceholder').then((module) => ({ default: module.ScreenPlaceholder })));
const OnboardingReplay = lazy(() => import('./OnboardingReplay'));
const HomePage = lazy(() => import('../conversations/HomePage'));
/** Fetched at the palette's first opening, never with the first screen. */
const CommandPalette = lazy(() => import('./palette/CommandPalette'));
const CallPage = lazy(() => import('../conversations/call/CallPage'));
const CapturePage = lazy(() => import('../conversations/capture/CapturePage'));
const DocumentScreen = lazy(() => import('../documents/page/DocumentScreen'));
const ReviewSheet = lazy(() => import('../admin/settings/ReviewSheet'));
const SettingsPage = lazy(() => import('../admin/settings/SettingsPage'));
/** What the frame gives every screen. */
interface ScreenPageProps {
  /** Plays the first-day presentation again. */
  onReplay: () => void;
}
const ProfilePage = lazy(() => import('../personal/profile/ProfilePage'));
/** The screens whose own modules have landed, each in its own chunk. */
const SCREEN_PAGES: Readonly<Record<string, ComponentType<ScreenPageProps>>> = {
  projects: lazy(() => import('../documents/lists/ProjectsPage')),
  tasks: lazy(() => import('../documents/tasks/TasksPage')),
  automations: lazy(() => import('../documents/lists/AutomationsPage')),
  docs: lazy(() => import('../documents/library/DocsPage')),
  favorites: lazy(() => import('../documents/library/FavoritesPage')),
  notifs: lazy(() => import('../documents/lists/NotifsPage')),
  welcome: lazy(() => import('../documents/page/WelcomePage')),
  graph: lazy(() => import('../documents/graph/Graph')),
  settings: SettingsPage,
  outils: SettingsPage,
  types: lazy(() => import('../admin/types/TypesPage')),
  mail: lazy(() => import('../admin/mail/MailPage')),
  type: lazy(() => import('../admin/types/TypePage')),
  users: lazy(() => import('../admin/accounts/AccountsAdmin')),
  workspaces: lazy(() => import('../admin/accounts/WorkspacesPage')),
  company: lazy(() => import('../admin/CompanyScreen')),
  profile: ProfilePage,
  connexion: ProfilePage,
  about: lazy(() => import('../personal/about/AboutPage')),
  preferences: lazy(() => import('../personal/profile/PreferencesPage')),
  bottomNav: lazy(() => import('../personal/profile/BottomNavPage')),
};
const NodeLinksPage = lazy(() => import('../documents/page/NodeLinksPage'));
const SettingsChat = lazy(() => import('../conversations/SettingsChat'));

/** Titles of the screens, by route screen. */
export const SCREEN_TITLES: Readonly<Record<string, string>> = {
  home: 'Chat',
  homeEmpty: 'Chat',
  projects: 'Projets',
  tasks: 'Tâches',
  automations: 'Automatisations',
  docs: 'Bibliothèque',
  favorites: 'Favoris',
  notifs: 'Notifications',
  settings: 'Réglages',
  profile: 'Profil',
  connexion: 'Connexion',
  about: 'À propos',
  company: 'Entreprise',
  workspaces: 'Espaces',
  users: 'Comptes',
  types: 'Types',
  graph: 'Graphe',
  bottomNav: 'Barre du bas',
  welcome: 'Bienvenue',
  mail: 'Courrier',
  preferences: 'Préférences',
};

export function screenTitle(route: Route, reference: ReferenceData): string {
  if (route.screen === 'type') return reference.types.find((type) => type.type === route.key)?.label_plural || 'Type';
  if (route.screen === 'welcome' && route.key === 'news') return 'Actualité';
  return SCREEN_TITLES[route.screen] ?? '';
}

/** Opens a public link: a proof for the path, then the publication's public address. */
export function PublicLinkPage({ path }: { path: string }) {
  const { back } = useNavigation();
  const proof = useLoad(() => publicationProof(path), [path]);
  useEffect(() => {
    if (proof.data === null) return;
    window.location.replace(publicLinkAddress(path, proof.data));
  }, [proof.data, path]);
  if (proof.failed) {
    return (
      <div style={{ display: 'flex', flexDirection: 'column', gap: 16, maxWidth: 480, margin: '80px auto', padding: '0 24px' }}>
        <Alert>{proof.failed.message}</Alert>
        <Button variant="plain" onClick={back}>
          Ouvrir Kelvo
        </Button>
      </div>
    );
  }
  return <Boot />;
}

/** A screen whose own module has not landed: its title on an empty page. */
function Screen({ title }: { title: string }) {
  return <ScreenPlaceholder title={title} />;
}

const DOCUMENT_SCREENS = new Set(['fiche', 'conv', 'start']);
const LIST_SCREENS = new Set(['home', 'homeEmpty', 'projects', 'tasks', 'automations', 'docs', 'favorites', 'notifs']);

function isListScreen(app: AppContext): boolean {
  const { route } = app;
  if (route.screen === 'tasks' && (route.key || route.view)) return false;
  return LIST_SCREENS.has(route.screen) || (app.mobile && isBottomNavRoute(route, app.depth, app.bottomNav));
}

/**
 * The screen of a route inside the frame. A screen whose chunk is still on its way leaves the frame around
 * it (sidebar, bars, composer) shown, rather than hiding the whole window until it comes.
 */
function FrameScreen({ app, onReplay }: { app: AppContext; onReplay: () => void }) {
  return (
    <Suspense fallback={<LoadingState />}>
      <RouteScreen app={app} onReplay={onReplay} />
    </Suspense>
  );
}

function RouteScreen({ app, onReplay }: { app: AppContext; onReplay: () => void }) {
  const { route, reference } = app;
  if (DOCUMENT_SCREENS.has(route.screen)) return <DocumentScreen />;
  const title = screenTitle(route, reference);
  const hidden = route.screen === 'mail' && !reference.mailScreen;
  const home = route.screen === 'home' || route.screen === 'homeEmpty';
  // The phone's settings menu has no place on a wide window, whose sidebar holds it: the profile stands in.
  const ScreenPage = route.screen === 'preferences' && !app.mobile ? ProfilePage : SCREEN_PAGES[route.screen];
  return (
    <>
      <DocumentTitle where={title} assistantName={app.assistantName} companyName={app.companyName} />
      {home ? (
        <HomePage />
      ) : hidden ? null : ScreenPage ? (
        <ScreenPage key={`${route.screen}:${route.key ?? ''}:${route.view ?? ''}`} onReplay={onReplay} />
      ) : (
        <Screen key={`${route.screen}:${route.key ?? ''}`} title={title} />
      )}
    </>
  );
}

/** The composer of the frame's own screens: each message starts a conversation. */
function FrameComposer({ app }: { app: AppContext }) {
  if (DOCUMENT_SCREENS.has(app.route.screen) || !showsComposer(app.route.screen, app.mobile)) return null;
  const settingsChat = settingsContext(app.route) && (
    <Suspense fallback={null}>
      <SettingsChat />
    </Suspense>
  );
  return <Composer placeholder={composerPlaceholder(app)} context={composerContext(app)} above={settingsChat} onSend={(text, files, contextIds) => sendFromComposer(app, text, files, contextIds)} />;
}

/** The call panel's text starts a conversation in this window. */
function useCallMessages(app: AppContext): void {
  const current = useRef(app);
  current.current = app;
  useEffect(() => {
    const onCall = (event: Event) => {
      const text = (event as CustomEvent<unknown>).detail;
      if (typeof text === 'string' && text.trim()) void startConversation(current.current, text.trim());
    };
    window.addEventListener(CALL_MESSAGE, onCall);
    // Until now the shell keeps the call panel's text rather than dispatch it to a page still booting.
    reportCallListenerReady();
    return () => window.removeEventListener(CALL_MESSAGE, onCall);
  }, []);
}

function Toasts() {
  const { toast, set } = useApp();
  const shown = toast as { id?: string; title?: ReactNode; body?: ReactNode; duration?: number } | null;
  return (
    <ToastViewport>
      {shown && (
        <Toast key={shown.id} tone="info" title={shown.title} duration={shown.duration} onClose={() => set({ toast: null })}>
          {shown.body}
        </Toast>
      )}
    </ToastViewport>
  );
}

export const ONBOARDING_NOT_SAVED = 'Le nom ou le visage choisis n’ont pas été enregistrés.';
export const ONBOARDING_RETRIED = 'Nouvel essai au prochain démarrage.';

interface AppFrameProps {
  /** The user went through a sign-in during this page load. */
  signedIn: boolean;
  initialScreen: string;
}

export function AppFrame({ signedIn, initialScreen }: AppFrameProps) {
  const app = useApp();
  const { route, reference, me, refresh, goRoot } = app;
  const [replay, setReplay] = useState<'A' | null>(initialScreen === 'onbA' ? 'A' : null);
  const started = useRef(false);
  useCallMessages(app);
  const palette = usePalette(route.screen !== 'call' && replay === null);
  const routeText = routeHash(route);
  const closePalette = palette.setOpen;
  useEffect(() => closePalette(false), [routeText, closePalette]);
  useNewsOnIdle(app, replay !== null);

  // Once at mount: the choices of the onboarding before sign-in, and the welcome or news page.
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void applyOnboardingChoice(me.id, reference.userSettings[me.id]).then(({ saved, failed }) => {
      if (saved) refresh();
      if (failed) {
        app.set({ toast: { title: ONBOARDING_NOT_SAVED, body: `${failed.message} ${ONBOARDING_RETRIED}`, duration: 0 } });
      }
    });
    const introduced =
      replay !== null || app.composeMode || !['home', 'homeEmpty', 'start'].includes(route.screen)
        ? Promise.resolve()
        : (async () => {
            if (!me.welcomed_at) {
              await markWelcomed();
              refresh();
            }
            const intro = signedIn ? introScreen(me, reference.settings, Date.now()) : pendingIntro(me, reference.settings);
            if (intro === 'news' || (intro === 'welcome' && welcomePageNode(reference.settings))) goRoot({ screen: 'welcome', key: intro });
          })().catch((error: unknown) => console.warn('[Kelvo] accueil indisponible', error));
    // The monthly review opens after the introduction, whose navigation would close it; never in the call panel.
    if (route.screen === 'call') return;
    void Promise.all([assistantReviews(me.id), introduced]).then(
      ([reviews]) => {
        if (isReviewDue(reviews, me.created_at)) app.set({ review: true });
      },
      (error: unknown) => console.warn('[Kelvo] bilan mensuel non vérifié', error),
    );
    // Runs once for the user this frame was mounted for.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  if (route.screen === 'fiche' && (route.view === 'content' || route.view === 'edit' || route.view === 'document' || route.view === 'links')) {
    return (
      <NavDataProvider>
        {route.view === 'links' ? <NodeLinksPage key={`${route.key ?? ''}/${route.linkType ?? ''}`} /> : <DocumentScreen />}
        <Palette app={app} palette={palette} />
      </NavDataProvider>
    );
  }
  if (route.screen === 'call') return <CallPage />;
  if (route.screen === 'pub' && route.key) return <PublicLinkPage path={route.key} />;
  if (route.screen === 'capture' && route.key) {
    return (
      <>
        <DocumentTitle where="Capture" assistantName={app.assistantName} companyName={app.companyName} />
        <CapturePage key={route.key} captureKey={route.key} />
      </>
    );
  }
  const startReplay = () => setReplay('A');
  const reviewSheet = app.review && (
    <Suspense fallback={null}>
      <ReviewSheet />
    </Suspense>
  );
  if (replay !== null) {
    return (
      <OnboardingReplay
        onDone={() => {
          setReplay(null);
          goRoot({ screen: 'home' });
        }}
      />
    );
  }

  const list = isListScreen(app);
  const settings = isSettingsRoute(route);
  const documentScreen = DOCUMENT_SCREENS.has(route.screen);
  const news = route.screen === 'welcome' && route.key === 'news';
  const mobile = app.mobile;
  const reader = (route.screen === 'fiche' && route.view === 'reader') || route.screen === 'start';
  const mobileHeader =
    reader || (route.screen === 'welcome' && !news) || (!documentScreen && list) ? (
      <MobileHeader onSearch={palette.openSearch} />
    ) : documentScreen ? null : (
      <MobileSheetOrTitleHeader app={app} />
    );
  const bottomBar = (list || reader || route.screen === 'bottomNav') && !app.typing;
  const searchButton = (!documentScreen || route.screen === 'start') && !news;
  const topBar = !documentScreen && !list && route.screen !== 'welcome' && !settings;
  // One tree for both layouts, each part at the same place: crossing the narrow width keeps the screen, the
  // palette and what they hold (a home grown by "Afficher plus", a typed search) instead of building them again.
  return (
    <NavDataProvider>
      <div
        className={mobile ? undefined : 'frame-with-sidebar'}
        style={
          mobile
            ? { display: 'flex', flexDirection: 'column', width: '100%', maxWidth: 900, margin: '0 auto', minHeight: '100%' }
            : { display: 'flex', flex: 1, minWidth: 0, minHeight: '100%' }
        }
      >
        {!mobile && <Sidebar />}
        {mobile && mobileHeader}
        <main
          style={
            mobile
              ? { display: 'contents' }
              : {
                  position: 'relative',
                  flex: 1,
                  minWidth: 0,
                  display: 'flex',
                  flexDirection: 'column',
                  paddingTop: !documentScreen && (list || settings) ? 56 : 0,
                  marginRight: app.pane ? 'var(--pane-w)' : 0,
                }
          }
        >
          {!mobile && searchButton && (
            <div style={{ position: 'absolute', top: 12, right: 20, zIndex: 6 }}>
              <SearchButton onClick={palette.openSearch} />
            </div>
          )}
          {!mobile && topBar && <TopBar />}
          <FrameScreen app={app} onReplay={startReplay} />
          <FrameComposer app={app} />
        </main>
        {mobile && bottomBar && <BottomNav />}
        {mobile && <NavSheet />}
        <Palette app={app} palette={palette} />
        {reviewSheet}
        <Toasts />
      </div>
    </NavDataProvider>
  );
}

/** Preferences, "À propos" and settings routes get a sheet header; other screens their title. */
function MobileSheetOrTitleHeader({ app }: { app: AppContext }) {
  const { route } = app;
  if (route.screen === 'preferences') return <MobileSheetHeader title="Préférences" onClose={app.leavePreferences} />;
  if (route.screen === 'about') return <MobileSheetHeader title="À propos" onBack={app.back} />;
  if (isSettingsRoute(route)) {
    return <MobileSheetHeader title={settingsTitle(route, { admin: hasCapability(app.me.role, 'administer'), mailScreen: app.reference.mailScreen })} onBack={app.back} />;
  }
  if (route.screen === 'welcome') return null;
  return <MobileTitleHeader title={screenTitle(route, app.reference)} />;
}

/** The command palette, mounted from its first opening on; its discuss action starts a conversation. */
function Palette({ app, palette }: { app: AppContext; palette: PaletteControl }) {
  const [wanted, setWanted] = useState(false);
  if (palette.open && !wanted) setWanted(true);
  if (!wanted) return null;
  return (
    <Suspense fallback={null}>
      <CommandPalette
        open={palette.open}
        mode={palette.mode}
        onModeChange={palette.setMode}
        onClose={() => palette.setOpen(false)}
        onDiscuss={(text, files, contextIds) => void startConversation(app, text, null, files, contextIds)}
      />
    </Suspense>
  );
}

interface SignedInProps {
  reference: ReferenceData;
  reload: () => Promise<void>;
  signedIn: boolean;
  initialScreen: string;
}

/** The application context for the signed-in user, holding the frame. */
export default function SignedIn({ reference, reload, signedIn, initialScreen }: SignedInProps) {
  const me = reference.me;
  const parts = useAppParts(reference, reload);
  return (
    <AppProvider reference={reference} me={me} refresh={() => void reload().catch((error: unknown) => console.warn('[Kelvo] données de référence non rechargées', error))} parts={parts}>
      <AppFrame signedIn={signedIn} initialScreen={initialScreen} />
      <SharedContactsImport />
    </AppProvider>
  );
}
