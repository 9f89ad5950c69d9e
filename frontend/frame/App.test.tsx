import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PublicError } from '../core/errors';
import type { ReferenceData } from '../core/data/records';
import { setSession } from '../core/session';
import { SHARE_SIGN_IN_NOTICE } from '../core/sharedContacts';
import { installFetch, json, makeJwt } from '../../tests/support/fake-fetch';
import { UNTIL_SEEN } from '../../tests/support/waits';

// The root's collaborators that reach the server or belong to other screens are replaced; the session, the
// expiry path and the boundary are the real ones.
const signin = vi.hoisted(() => ({
  loadMe: vi.fn(),
  loadNotificationIdentity: vi.fn(),
  validateMagicLink: vi.fn(),
  finishSso: vi.fn(),
  loadReference: vi.fn(),
  frame: vi.fn(),
}));

// Mocked anew with each fresh module graph: a mocked module outlives `vi.resetModules`, and would keep the
// session module of the first test.
const mockSignin = () =>
  vi.doMock('../core/signin', async (importOriginal) => ({
    ...(await importOriginal<typeof import('../core/signin')>()),
    loadMe: signin.loadMe,
    loadNotificationIdentity: signin.loadNotificationIdentity,
    validateMagicLink: signin.validateMagicLink,
    finishSso: signin.finishSso,
  }));
vi.mock('../signin/Onboarding', () => ({
  OnboardingBeforeSignIn: ({ initialStep }: { initialStep: string }) => <h1>Accueil {initialStep}</h1>,
}));
vi.mock('../core/data/reference', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../core/data/reference')>()),
  loadReference: signin.loadReference,
}));
vi.mock('../signin/SignInPage', () => ({
  SignInPage: ({ notice, pane, onResetDone }: { notice?: unknown; pane?: string; onResetDone?: (changed: boolean) => void }) => (
    <main>
      <h1>Connexion {pane ?? 'signin'}</h1>
      <p data-testid="notice">{typeof notice === 'string' ? notice : notice ? JSON.stringify(notice) : ''}</p>
      {onResetDone && <button onClick={() => onResetDone(true)}>Mot de passe changé</button>}
    </main>
  ),
}));
vi.mock('./SignedIn', () => ({ default: (props: { reference: ReferenceData }) => signin.frame(props) }));

const ME = { id: 'u1', email: 'camille@example.fr' };
const REFERENCE = {
  me: { id: 'u1', email: 'camille@example.fr', name: 'Camille' },
  settings: {},
  userSettings: {},
} as unknown as ReferenceData;

/** A fresh application module (its start values are read when it loads) with the session module it uses. */
async function renderApp() {
  const { App } = await import('./App');
  const { Boundary } = await import('./errors');
  const session = await import('../core/session');
  render(
    <Boundary>
      <App />
    </Boundary>,
  );
  return session;
}

beforeEach(() => {
  vi.resetModules();
  mockSignin();
  signin.loadMe.mockReset();
  signin.loadReference.mockReset();
  signin.loadNotificationIdentity.mockReset();
  signin.validateMagicLink.mockReset();
  signin.finishSso.mockReset();
  signin.frame.mockReset();
  localStorage.setItem('kelvo.device', '1');
  setSession({ access_token: 'a.b.c', refresh_token: 'r' });
  signin.loadMe.mockResolvedValue(ME);
  signin.loadReference.mockResolvedValue(REFERENCE);
  signin.frame.mockImplementation(() => <h1>Cadre</h1>);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  localStorage.clear();
  setSession(null);
  window.history.replaceState(null, '', '/');
});

describe('App', () => {
  it('mounts the frame once the user and the reference data are known', async () => {
    await renderApp();
    expect(await screen.findByRole('heading', { name: 'Cadre' })).toBeInTheDocument();
    expect(signin.loadReference).toHaveBeenCalledWith('u1');
    expect(signin.frame).toHaveBeenLastCalledWith(expect.objectContaining({ reference: REFERENCE }));
  });

  it('shows the sign-in page without a stored session', async () => {
    setSession(null);
    await renderApp();
    expect(await screen.findByRole('heading', { name: 'Connexion signin' })).toBeInTheDocument();
    expect(signin.loadMe).not.toHaveBeenCalled();
    expect(signin.loadReference).not.toHaveBeenCalled();
  });

  it('starts a new device without a session on the onboarding', async () => {
    setSession(null);
    localStorage.removeItem('kelvo.device');
    await renderApp();
    expect(await screen.findByRole('heading', { name: 'Accueil A' })).toBeInTheDocument();
  });

  it('skips the onboarding of a new device and shows the refusal when its sign-in link fails', async () => {
    setSession(null);
    localStorage.removeItem('kelvo.device');
    window.history.replaceState(null, '', '/connexion#secret=abcdefghijklmnopqrstuvwxyz');
    signin.validateMagicLink.mockRejectedValue(new PublicError('expired', 'Ce lien de connexion a expiré.', false, 'error', 401));
    await renderApp();
    expect(await screen.findByRole('heading', { name: 'Connexion signin' })).toBeInTheDocument();
    expect(screen.getByTestId('notice')).toHaveTextContent('Ce lien de connexion a expiré.');
    expect(signin.validateMagicLink).toHaveBeenCalledWith('abcdefghijklmnopqrstuvwxyz');
    expect(window.location.hash).toBe('');
    expect(localStorage.getItem('kelvo.device')).toBe('1');
  });

  it('returns to the sign-in page with its notice when the session ends', async () => {
    const sessions: boolean[] = [];
    const onSession = (event: Event) => sessions.push((event as CustomEvent<boolean>).detail);
    window.addEventListener('kelvo-session', onSession);
    const session = await renderApp();
    await screen.findByRole('heading', { name: 'Cadre' });
    window.location.hash = '#tasks';

    act(() => session.expire('sso_reauth'));

    expect(await screen.findByRole('heading', { name: 'Connexion signin' })).toBeInTheDocument();
    expect(screen.getByTestId('notice')).toHaveTextContent('sso_reauth');
    expect(screen.queryByRole('heading', { name: 'Cadre' })).not.toBeInTheDocument();
    expect(window.location.hash).toBe('');
    expect(sessions).toEqual([true, false]);
    window.removeEventListener('kelvo-session', onSession);
  });

  it('shows the failure screen when a screen fails to render', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    signin.frame.mockImplementation(() => {
      throw new TypeError('lecture impossible');
    });
    await renderApp();
    expect(await screen.findByRole('heading', { name: 'L’application a rencontré une erreur.' })).toBeInTheDocument();
    expect(screen.getByText('lecture impossible')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Réessayer' })).toBeInTheDocument();
  });

  it.each([
    ['the user', () => signin.loadMe.mockRejectedValue(new TypeError('Failed to fetch'))],
    ['the reference data', () => signin.loadReference.mockRejectedValue(new TypeError('Failed to fetch'))],
  ])('shows the failure page when %s cannot be loaded', async (_case, fail) => {
    fail();
    await renderApp();
    expect(await screen.findByText('La connexion au serveur a échoué.')).toBeInTheDocument();
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Le serveur IA est en panne. Réessayez plus tard.');
    expect(signin.frame).not.toHaveBeenCalled();
  });
});

describe('push notifications of the mobile apps', () => {
  function stubBridge() {
    const bridge = { connect: vi.fn().mockResolvedValue(undefined), disable: vi.fn().mockResolvedValue(undefined), disconnect: vi.fn().mockResolvedValue(undefined) };
    vi.stubGlobal('kelvoNotifications', bridge);
    return bridge;
  }
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['nobody chose', {}, {}, 'connect'],
    ['the company turned them off', { 'notifications.push.immediate': false }, {}, 'disable'],
    ['the user turned them on against the company', { 'notifications.push.immediate': false }, { 'notifications.push.immediate': true }, 'connect'],
    ['the user turned them off', {}, { 'notifications.push.immediate': false }, 'disable'],
    ['a value that is not a yes or no', { 'notifications.push.immediate': 'non' }, {}, 'connect'],
  ] as const)('when %s', async (_case, company, own, expected) => {
    const bridge = stubBridge();
    signin.loadNotificationIdentity.mockResolvedValue({ user: 'u1' });
    signin.loadReference.mockResolvedValue({ ...REFERENCE, settings: company, userSettings: { u1: own } });
    await renderApp();
    await screen.findByRole('heading', { name: 'Cadre' });
    await vi.waitFor(() => expect(bridge[expected]).toHaveBeenCalled(), UNTIL_SEEN);
    if (expected === 'connect') expect(bridge.connect).toHaveBeenCalledWith({ user: 'u1' });
    expect(bridge[expected === 'connect' ? 'disable' : 'connect']).not.toHaveBeenCalled();
    expect(bridge.disconnect).not.toHaveBeenCalled();
  });

  it('disconnects when signed out, and again when the app says it is ready', async () => {
    setSession(null);
    const bridge = stubBridge();
    await renderApp();
    await screen.findByRole('heading', { name: 'Connexion signin' });
    expect(bridge.disconnect).toHaveBeenCalledTimes(1);
    act(() => void window.dispatchEvent(new Event('kelvo-notifications-ready')));
    expect(bridge.disconnect).toHaveBeenCalledTimes(2);
    expect(bridge.connect).not.toHaveBeenCalled();
  });
});

describe('the mobile apps’ bridges', () => {
  const SESSION = () => ({ access_token: makeJwt({ sid: 'device-1', exp: Math.floor(Date.now() / 1000) + 3600 }), refresh_token: 'r' });
  const KEYS = [
    ['kelvoSiri', '/auth/siri-key', '[Kelvo Siri]'],
    ['kelvoTasksWidget', '/auth/widget-key', '[Kelvo widget]'],
    ['kelvoShare', '/auth/share-key', '[Kelvo partage]'],
  ] as const;

  /** One extension's bridge that holds nothing yet; `failing` refuses every store and clear. */
  function keyBridges(failing = false) {
    return Object.fromEntries(
      KEYS.map(([name]) => {
        const bridge = {
          info: vi.fn(async () => null),
          store: vi.fn(async () => {
            if (failing) throw new Error('trousseau verrouillé');
          }),
          clear: vi.fn(async () => {
            if (failing) throw new Error('trousseau verrouillé');
          }),
        };
        vi.stubGlobal(name, bridge);
        return [name, bridge];
      }),
    );
  }

  /** The shared-contacts bridge: `waiting` contacts are taken once, and clearing says whether some were left. */
  function contactsBridge(waiting: { name: string; content: string }[]) {
    const bridge = {
      take: vi.fn(async () => waiting.splice(0)),
      clear: vi.fn(async () => waiting.splice(0).length > 0),
    };
    vi.stubGlobal('kelvoSharedContacts', bridge);
    return bridge;
  }

  afterEach(() => vi.unstubAllGlobals());

  it('hands each extension a key of this session on sign-in, and wipes them on sign-out', async () => {
    setSession(SESSION());
    const bridges = keyBridges();
    const requests = installFetch((request) => json({ key: `clé ${request.path}` }));
    const session = await renderApp();
    await screen.findByRole('heading', { name: 'Cadre' });
    for (const [name, path] of KEYS) {
      await vi.waitFor(() => expect(bridges[name]!.store).toHaveBeenCalledWith(expect.objectContaining({ sid: 'device-1', key: `clé /api${path}` })), UNTIL_SEEN);
    }
    expect(requests.map((request) => `${request.method} ${request.path}`).sort()).toEqual(KEYS.map(([, path]) => `POST /api${path}`).sort());
    for (const [name] of KEYS) expect(bridges[name]!.clear).not.toHaveBeenCalled();

    act(() => session.expire(null));

    await screen.findByRole('heading', { name: 'Connexion signin' });
    for (const [name] of KEYS) await vi.waitFor(() => expect(bridges[name]!.clear).toHaveBeenCalledTimes(1), UNTIL_SEEN);
  });

  it('only logs a bridge that refuses a key or its wiping', async () => {
    setSession(SESSION());
    keyBridges(true);
    installFetch(() => json({ key: 'k' }));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const session = await renderApp();
    await screen.findByRole('heading', { name: 'Cadre' });
    for (const [, , tag] of KEYS) await vi.waitFor(() => expect(warn).toHaveBeenCalledWith(`${tag} clé non rangée`, expect.any(Error)), UNTIL_SEEN);

    act(() => session.expire(null));

    expect(await screen.findByRole('heading', { name: 'Connexion signin' })).toBeInTheDocument();
    for (const [, , tag] of KEYS) await vi.waitFor(() => expect(warn).toHaveBeenCalledWith(`${tag} clé non effacée`, expect.any(Error)), UNTIL_SEEN);
  });

  it('signed out, tells the person who shares contacts to sign in first, and leaves them alone once signed in', async () => {
    setSession(null);
    const bridge = contactsBridge([{ name: 'camille.vcf', content: 'BEGIN:VCARD' }]);
    await renderApp();
    await vi.waitFor(() => expect(screen.getByTestId('notice')).toHaveTextContent(SHARE_SIGN_IN_NOTICE), UNTIL_SEEN);
    expect(bridge.take).toHaveBeenCalled();

    cleanup();
    bridge.take.mockClear();
    vi.resetModules();
    mockSignin();
    setSession(SESSION());
    await renderApp();
    await screen.findByRole('heading', { name: 'Cadre' });
    window.dispatchEvent(new Event('kelvo-share-received'));
    expect(bridge.take).not.toHaveBeenCalled();
  });

  it.each([
    ['contacts were waiting', true, null, SHARE_SIGN_IN_NOTICE],
    ['nothing was waiting', false, null, ''],
    ['the session ended with its own word', true, 'sso_reauth', 'sso_reauth'],
  ] as const)('drops the shared contacts when the session ends: %s', async (_case, waiting, code, notice) => {
    setSession(SESSION());
    installFetch(() => json({ key: 'k' }));
    const bridge = contactsBridge(waiting ? [{ name: 'camille.vcf', content: 'BEGIN:VCARD' }] : []);
    // Signed in, the contacts wait for the frame's import, which this test leaves out.
    bridge.take.mockResolvedValue([]);
    const session = await renderApp();
    await screen.findByRole('heading', { name: 'Cadre' });

    act(() => session.expire(code));

    await screen.findByRole('heading', { name: 'Connexion signin' });
    await vi.waitFor(() => expect(bridge.clear).toHaveBeenCalledTimes(1), UNTIL_SEEN);
    await act(async () => void (await bridge.clear.mock.results[0]!.value));
    if (notice) expect(screen.getByTestId('notice')).toHaveTextContent(notice);
    else expect(screen.getByTestId('notice').textContent).toBe('');
  });

  it('drops the shared contacts once a new password is set from a reset link', async () => {
    localStorage.setItem('kelvo.authIntent', 'reset');
    const bridge = contactsBridge([{ name: 'camille.vcf', content: 'BEGIN:VCARD' }]);
    bridge.take.mockResolvedValue([]);
    await renderApp();
    fireEvent.click(await screen.findByRole('button', { name: 'Mot de passe changé' }));
    expect(await screen.findByRole('heading', { name: 'Connexion signin' })).toBeInTheDocument();
    expect(bridge.clear).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId('notice')).toHaveTextContent('reset');
  });

  it.each([
    ['at once', () => 'sso_code=code-1'],
    ['with a promise', async () => 'sso_code=code-1'],
  ])('finishes a single sign-on return the sign-on bridge held, answered %s', async (_case, take) => {
    setSession(null);
    vi.stubGlobal('kelvoSso', { keep: vi.fn(), recall: vi.fn(), open: vi.fn(), take: vi.fn(take) });
    signin.finishSso.mockResolvedValue('ok');
    await renderApp();
    expect(await screen.findByRole('heading', { name: 'Cadre' })).toBeInTheDocument();
    expect(signin.finishSso).toHaveBeenCalledWith({ code: 'code-1' });
  });
});
