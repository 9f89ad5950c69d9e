// The application root: settles who the user is (a single sign-on return, a sign-in link, a stored session),
// runs the first-run onboarding of a new device, shows the sign-in screens, then loads the reference data and
// mounts the signed-in frame. Every screen behind it is loaded on demand.
import { lazy, Suspense, useCallback, useEffect, useState } from 'react';
import { failure, hasSession, sessionVersion, whenExpired, type Failure } from '../core/api';
import { loadReference } from '../core/data/reference';
import type { ReferenceData } from '../core/data/records';
import { decodePiece, takePublicationPath } from '../core/router';
import { NOTIFICATIONS_READY, SESSION_STATE, SSO_RETURN, takeDesktopSsoReturn } from '../core/shell';
import {
  MCP_CONSENT_PATH,
  clearShareKey,
  clearSiriKey,
  clearWidgetKey,
  finishSso,
  isKnownDevice,
  loadMe,
  loadNotificationIdentity,
  markDeviceKnown,
  mcpConsentUrl,
  mobileBridge,
  parseSsoReturn,
  pendingMcpConsent,
  storeShareKey,
  storeSiriKey,
  storeWidgetKey,
  takeAuthIntent,
  takeHashSecret,
  takeMobileSsoReturn,
  takeSsoInvite,
  takeSsoReturn,
  validateMagicLink,
  type AuthIntent,
  type Me,
  type SsoReturn,
} from '../core/signin';
import { SHARE_SIGN_IN_NOTICE, clearSharedContacts } from '../core/sharedContacts';
import { useSharedContactsNotice } from './SharedContacts';
import { Panne } from './errors';
import { Boot } from './Boot';
import { hasSignInSecret } from './boot/ybug';

const SignInPage = lazy(() => import('../signin/SignInPage').then((module) => ({ default: module.SignInPage })));
const OnboardingBeforeSignIn = lazy(() =>
  import('../signin/Onboarding').then((module) => ({ default: module.OnboardingBeforeSignIn })),
);
const SignedIn = lazy(() => import('./SignedIn'));
const McpConsentPage = lazy(() => import('../signin/McpConsentPage').then((module) => ({ default: module.McpConsentPage })));

// Read once, when the module loads, before any screen changes the address.
/** The first segment of the fragment at load, up to its first colon; "onbA" replays the onboarding. */
export const initialScreen = decodePiece(window.location.hash.replace(/^#/, '').split('/')[0]!.split(':')[0]!) ?? '';
const hasHashSecret = hasSignInSecret(window.location.hash);
const initialSsoInvite = takeSsoInvite();
const initialSsoReturn = takeSsoReturn();
const initialMcpConsent = pendingMcpConsent(hasHashSecret || initialSsoReturn !== null);
const isMcpConsentBoot = window.location.pathname === MCP_CONSENT_PATH || initialMcpConsent !== null;
takePublicationPath();

/** A message for the sign-in page: a result code such as "expired", or a failure. */
export type Notice = string | Failure;

type OnboardingStep = 'A' | 'B' | 'face' | 'ai';

function initialOnboarding(): OnboardingStep | null {
  if (isMcpConsentBoot || isKnownDevice()) return null;
  return hasHashSecret || initialSsoReturn !== null || !hasSession() ? 'A' : null;
}

interface NotificationsBridge {
  connect(identity: unknown): unknown;
  disable(): unknown;
  disconnect(): unknown;
}

/** The keys the mobile app's extensions hold, each with the tag of its log lines. */
const DEVICE_KEYS = [
  { tag: '[Kelvo Siri]', store: storeSiriKey, clear: clearSiriKey },
  { tag: '[Kelvo widget]', store: storeWidgetKey, clear: clearWidgetKey },
  { tag: '[Kelvo partage]', store: storeShareKey, clear: clearShareKey },
];

/** Drops the contacts waiting in the mobile app; true when there were some. */
function dropSharedContacts(): Promise<boolean> {
  return clearSharedContacts().catch((error: unknown) => {
    console.warn('[Kelvo partage] contacts non effacés', error);
    return false;
  });
}

function dropFragment(): void {
  window.history.replaceState(window.history.state, '', window.location.pathname + window.location.search);
}

function messageOf(error: unknown): string {
  return failure(error).message;
}

export function App() {
  const [me, setMe] = useState<Me | null | undefined>(undefined);
  const [welcomePane, setWelcomePane] = useState(false);
  const [resetPane, setResetPane] = useState(false);
  const [notice, setNotice] = useState<Notice | undefined>(undefined);
  const [noticeSeq, setNoticeSeq] = useState(0);
  const [ssoInvite, setSsoInvite] = useState(initialSsoInvite);
  const [reference, setReference] = useState<ReferenceData | null>(null);
  const [fatal, setFatal] = useState<string | null>(null);
  const [onboardingStep, setOnboardingStep] = useState<OnboardingStep | null>(initialOnboarding);
  const [signedInHere, setSignedInHere] = useState(false);

  const tell = useCallback((value: Notice | undefined) => {
    setNotice(value);
    setNoticeSeq((seq) => seq + 1);
  }, []);

  const reloadMe = useCallback(() => {
    loadMe().then(setMe, (error: unknown) => setFatal(messageOf(error)));
  }, []);

  // Start: the end of the session, then who the user is.
  useEffect(() => {
    whenExpired((code) => {
      setMe(null);
      setReference(null);
      setResetPane(false);
      if (code) tell(code);
      // Contacts shared for this session go with it: say so, unless the end of the session has its own word.
      void dropSharedContacts().then((waiting) => {
        if (waiting && !code) tell({ message: SHARE_SIGN_IN_NOTICE, retry: false });
      });
    });
    let live = true;
    (async () => {
      const secret = takeHashSecret();
      const storedIntent = secret === null ? takeAuthIntent() : null;
      if (initialMcpConsent !== null && window.location.pathname !== MCP_CONSENT_PATH) {
        window.history.replaceState(window.history.state, '', mcpConsentUrl(initialMcpConsent));
      }
      let signedIn = false;
      let error: Notice | undefined;
      let linkIntent: AuthIntent | null = null;
      if (initialSsoReturn) {
        const result = await finishSso(initialSsoReturn);
        setSsoInvite(takeSsoInvite());
        if (result === 'ok') signedIn = true;
        else error = result;
      } else if (secret !== null) {
        try {
          linkIntent = await validateMagicLink(secret);
          signedIn = true;
        } catch (failed) {
          error = failure(failed);
        }
      } else {
        signedIn = hasSession();
      }
      if (!live) return;
      const fromSignIn = secret !== null || initialSsoReturn !== null || storedIntent !== null;
      if (signedIn) {
        const intent = linkIntent ?? storedIntent ?? 'login';
        if (!isMcpConsentBoot && intent === 'invitation') setWelcomePane(true);
        if (!isMcpConsentBoot && intent === 'reset') setResetPane(true);
        if (fromSignIn) {
          dropFragment();
          setSignedInHere(true);
        }
      } else if (secret !== null || initialSsoReturn !== null) {
        setOnboardingStep(null);
        if (secret !== null && error === undefined) error = 'expired';
      }
      if (error !== undefined) tell(error);
      const user = signedIn ? await loadMe() : null;
      if (live) setMe(user);
    })().catch((error: unknown) => {
      if (live) setFatal(messageOf(error));
    });
    return () => {
      live = false;
    };
  }, [tell]);

  // Single sign-on returns that arrive after the start: from the shell, or kept by the desktop shell.
  useEffect(() => {
    const finish = (ssoReturn: SsoReturn) => {
      finishSso(ssoReturn)
        .then((result) => {
          setSsoInvite(takeSsoInvite());
          if (result === 'ok') reloadMe();
          else tell(result);
        })
        .catch((error: unknown) => setFatal(messageOf(error)));
    };
    const onReturn = (event: Event) => {
      const ssoReturn = parseSsoReturn(String((event as CustomEvent).detail ?? ''));
      if (!ssoReturn) return;
      event.preventDefault();
      finish(ssoReturn);
    };
    window.addEventListener(SSO_RETURN, onReturn);
    const replay = (detail: unknown) => {
      if (typeof detail === 'string' && detail) window.dispatchEvent(new CustomEvent(SSO_RETURN, { detail, cancelable: true }));
    };
    // A return the mobile sign-on bridge or the desktop shell kept while the page was not listening yet.
    takeMobileSsoReturn().then(replay, (error: unknown) => console.warn('[Kelvo SSO] retour non relu', error));
    void takeDesktopSsoReturn().then(replay);
    return () => window.removeEventListener(SSO_RETURN, onReturn);
  }, [reloadMe, tell]);

  // Reactions to who the user is.
  useEffect(() => {
    if (me === undefined) return;
    window.dispatchEvent(new CustomEvent(SESSION_STATE, { detail: me !== null }));
    if (me) {
      setNotice(undefined);
    } else {
      dropFragment();
      setSignedInHere(true);
    }
  }, [me]);

  const userId = me?.id;
  const reloadReference = useCallback(async () => {
    if (!userId) return;
    const version = sessionVersion();
    const loaded = await loadReference(userId);
    if (sessionVersion() === version) setReference(loaded);
  }, [userId]);

  useEffect(() => {
    if (!userId || isMcpConsentBoot) return;
    reloadReference().catch((error: unknown) => setFatal(messageOf(error)));
  }, [userId, reloadReference]);

  // Push notifications of the mobile apps follow the session and the user's (else the company's) choice.
  useEffect(() => {
    const bridge = mobileBridge<NotificationsBridge>('kelvoNotifications');
    if (!bridge || me === undefined) return;
    const sync = () => {
      if (me === null) {
        Promise.resolve(bridge.disconnect()).catch((error: unknown) => console.warn('[Kelvo notifications] déconnexion incomplète', error));
        return;
      }
      if (reference === null) return;
      const own = reference.userSettings[me.id];
      const chosen = own && 'notifications.push.immediate' in own ? own['notifications.push.immediate'] : reference.settings['notifications.push.immediate'];
      if (chosen === false) {
        Promise.resolve(bridge.disable()).catch((error: unknown) => console.warn('[Kelvo notifications] désactivation incomplète', error));
        return;
      }
      loadNotificationIdentity()
        .then((identity) => bridge.connect(identity))
        .catch((error: unknown) => console.warn('[Kelvo notifications] enregistrement impossible', error));
    };
    sync();
    window.addEventListener(NOTIFICATIONS_READY, sync);
    return () => window.removeEventListener(NOTIFICATIONS_READY, sync);
  }, [me, reference]);

  // The keys of the mobile app's extensions follow the session: handed over on sign-in, wiped on sign-out.
  const signedInAs = me === undefined ? undefined : (me?.id ?? null);
  useEffect(() => {
    if (signedInAs === undefined) return;
    for (const key of DEVICE_KEYS) {
      if (signedInAs) key.store().catch((error: unknown) => console.warn(`${key.tag} clé non rangée`, error));
      else key.clear().catch((error: unknown) => console.warn(`${key.tag} clé non effacée`, error));
    }
  }, [signedInAs]);

  useSharedContactsNotice(tell, me === null);

  useEffect(() => {
    if (me !== undefined && onboardingStep === null) markDeviceKnown();
  }, [me, onboardingStep]);

  const signedOut = () => {
    setMe(null);
    setReference(null);
  };

  let shown;
  if (fatal !== null) {
    shown = <Panne detail={fatal} onRetry={() => window.location.reload()} />;
  } else if (onboardingStep !== null) {
    shown = <OnboardingBeforeSignIn initialStep={onboardingStep} onDone={() => setOnboardingStep(null)} />;
  } else if (me === undefined) {
    shown = <Boot />;
  } else if (me === null) {
    shown = <SignInPage notice={notice ?? null} noticeSeq={noticeSeq} invitation={ssoInvite} onOpened={reloadMe} />;
  } else if (resetPane) {
    shown = (
      <SignInPage
        pane="reset"
        email={me.email}
        onResetDone={(changed) => {
          setResetPane(false);
          if (changed) tell('reset');
          void dropSharedContacts();
          signedOut();
        }}
      />
    );
  } else if (welcomePane && (!me.sign_in?.sso || me.sign_in.password)) {
    shown = <SignInPage pane="welcome" email={me.email} onDone={() => setWelcomePane(false)} />;
  } else if (isMcpConsentBoot) {
    shown = <McpConsentPage requestId={initialMcpConsent} email={me.email} />;
  } else if (reference === null) {
    shown = <Boot />;
  } else {
    shown = (
      <SignedIn
        key={`${me.id}:${sessionVersion()}`}
        reference={reference}
        reload={reloadReference}
        signedIn={signedInHere}
        initialScreen={initialScreen}
      />
    );
  }
  return <Suspense fallback={<Boot />}>{shown}</Suspense>;
}
