// @vitest-environment node
// The sign-in client against the stand-in server: real requests, real tokens. The stand-in starts under
// Node's own globals (it reads its SQL files by file URL); the page's window comes after it.
import { afterAll, afterEach, beforeEach, describe, expect, it } from 'vitest';
import { builtinEnvironments } from 'vitest/environments';
import { startServer } from '../../tests/server/server';
import { PEOPLE, SEEDED_ACCOUNT } from '../../tests/server/fixtures';

const server = await startServer({ pacingMs: 1 });
const page = await builtinEnvironments.jsdom.setup(globalThis, { jsdom: { url: 'http://127.0.0.1:5173/' } });

const { PublicError, accessToken, refreshToken, setServer, setSession } = await import('./api');
const {
  SSO_FLOW_KEY,
  changePassword,
  currentSessionId,
  finishSso,
  loadSsoOption,
  parseSsoReturn,
  pkceVerifier,
  resetPassword,
  startSso,
  loadMe,
  loadSessions,
  loginWithPassword,
  logout,
  revokeSession,
  sendMagicLink,
  validateMagicLink,
} = await import('./signin');

afterAll(async () => {
  await page.teardown(globalThis);
  await server.close();
});
beforeEach(() => {
  localStorage.clear();
  setServer(server.url);
  setSession(null);
  server.settings.accessTtlSeconds = 900;
});

const signIn = (email: string = SEEDED_ACCOUNT.email) => loginWithPassword(email, server.settings.password);

async function linkSentTo(email: string): Promise<string> {
  const answer = await fetch(`${server.url}/__test__/magic-link?email=${encodeURIComponent(email)}`);
  return ((await answer.json()) as { secret: string }).secret;
}

const refreshRefused = async (token: string) =>
  (
    await fetch(`${server.url}/api/auth/refresh`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ refresh_token: token }),
    })
  ).status === 401;

describe('password sign-in', () => {
  it('opens a session whose user the server recognises', async () => {
    expect(await signIn()).toBe(true);
    expect(localStorage.getItem('kelvo.sessionServer')).toBe(server.url);
    expect(await loadMe()).toMatchObject({ id: SEEDED_ACCOUNT.id, email: SEEDED_ACCOUNT.email });
  });

  it('gives the server’s own words for a wrong password, and keeps no session', async () => {
    const refused = loginWithPassword(SEEDED_ACCOUNT.email, 'pas-le-bon');
    await expect(refused).rejects.toBeInstanceOf(PublicError);
    await expect(refused).rejects.toMatchObject({ code: 'login_refused', message: 'Adresse ou mot de passe incorrect.', status: 401 });
    expect(accessToken()).toBeNull();
  });
});

describe('sign-in links', () => {
  it('open a session once; the same secret is then refused in the server’s words', async () => {
    await sendMagicLink(PEOPLE.sophie.email, 'login');
    const secret = await linkSentTo(PEOPLE.sophie.email);
    expect(await validateMagicLink(secret)).toBe('login');
    expect(await loadMe()).toMatchObject({ email: PEOPLE.sophie.email });
    await logout();
    await expect(validateMagicLink(secret)).rejects.toMatchObject({ code: 'expired', message: 'Ce lien de connexion a expiré. Demandez-en un nouveau.' });
    expect(accessToken()).toBeNull();
  });

  it('carry the reset intent of the link', async () => {
    await sendMagicLink(PEOPLE.julien.email, 'reset');
    expect(await validateMagicLink(await linkSentTo(PEOPLE.julien.email))).toBe('reset');
  });
});

describe('session life', () => {
  it('refreshes an expired access token before the request, with the rotated refresh token kept', async () => {
    server.settings.accessTtlSeconds = 1;
    await signIn();
    const [firstAccess, firstRefresh] = [accessToken(), refreshToken()];
    await new Promise((resolve) => setTimeout(resolve, 1_100));
    // The renewed token lives long enough to be used on a busy machine.
    server.settings.accessTtlSeconds = 3_600;
    expect(await loadMe()).toMatchObject({ id: SEEDED_ACCOUNT.id });
    expect(accessToken()).not.toBe(firstAccess);
    expect(refreshToken()).not.toBe(firstRefresh);
    expect(localStorage.getItem('kelvo.refresh')).toBe(refreshToken());
    expect(await refreshRefused(firstRefresh!)).toBe(true);
  });

  it('signs out everywhere the session was held: memory, storage and the server', async () => {
    await signIn();
    const [sid, refresh] = [currentSessionId(), refreshToken()!];
    expect(await loadSessions()).toContainEqual(expect.objectContaining({ id: sid, current: true }));
    await logout();
    expect([accessToken(), refreshToken(), currentSessionId()]).toEqual([null, null, null]);
    expect(['kelvo.access', 'kelvo.refresh', 'kelvo.sessionServer'].map((key) => localStorage.getItem(key))).toEqual([null, null, null]);
    expect(await refreshRefused(refresh)).toBe(true);
    expect(await loadMe()).toBeNull();
  });

  it('lists the user’s devices and revokes another one', async () => {
    await signIn(PEOPLE.chloe.email);
    const other = currentSessionId();
    const otherAccess = accessToken()!;
    setSession(null);
    await signIn(PEOPLE.chloe.email);
    const devices = await loadSessions();
    expect(devices.map((device) => device.id)).toEqual(expect.arrayContaining([other, currentSessionId()]));
    await revokeSession(other!);
    expect((await loadSessions()).map((device) => device.id)).not.toContain(other);
    const revoked = await fetch(`${server.url}/api/auth/me`, { headers: { authorization: `Bearer ${otherAccess}` } });
    expect(revoked.status).toBe(401);
  });
});

describe('single sign-on with the stand-in’s identity provider', () => {
  const shellWindow = window as unknown as Record<string, unknown>;
  let opened: string[];
  beforeEach(() => {
    opened = [];
    shellWindow.__KELVO_SHELL__ = {
      invoke: async (command: string, args: { url: string }) => {
        if (command === 'open_oauth') opened.push(args.url);
        return null;
      },
    };
  });
  afterEach(() => {
    delete shellWindow.__KELVO_SHELL__;
  });

  /** What the provider sends the system browser back to, after signing the person in (or not). */
  async function providerAnswer(extra = ''): Promise<string> {
    const answer = await fetch(`${opened[0]!}${extra}`, { redirect: 'manual' });
    expect(answer.status).toBe(302);
    return answer.headers.get('location')!;
  }

  it('goes round: the code comes back to the application and opens a session with the kept verifier', async () => {
    expect(await loadSsoOption()).toEqual({ provider: 'microsoft', label: 'Microsoft' });
    await startSso();
    const back = await providerAnswer();
    expect(back).toMatch(/^kelvo:\/\/sso-return\?sso_code=/);
    expect(await finishSso(parseSsoReturn(new URL(back).search)!)).toBe('ok');
    expect(await loadMe()).toMatchObject({ id: SEEDED_ACCOUNT.id });
  });

  it('refuses the code with any other verifier, in the server’s words, and the code is then used up', async () => {
    await startSso();
    const back = parseSsoReturn(new URL(await providerAnswer()).search)!;
    const flow = JSON.parse(sessionStorage.getItem(SSO_FLOW_KEY)!) as { verifier: string; server: string };
    sessionStorage.setItem(SSO_FLOW_KEY, JSON.stringify({ ...flow, verifier: pkceVerifier() }));
    expect(await finishSso(back)).toEqual({ code: 'sso_verifier_mismatch', message: 'La vérification de la connexion a échoué. Recommencez.', retry: false });
    sessionStorage.setItem(SSO_FLOW_KEY, JSON.stringify(flow));
    expect(await finishSso(back)).toMatchObject({ code: 'sso_code_used' });
    expect(accessToken()).toBeNull();
  });

  it('brings the provider’s refusal back as its result code', async () => {
    await startSso();
    const back = await providerAnswer('&error=cancelled');
    expect(await finishSso(parseSsoReturn(new URL(back).search)!)).toBe('cancelled');
  });
});

describe('passwords', () => {
  it('a first password follows the server’s rules', async () => {
    await signIn(PEOPLE.sophie.email);
    await expect(changePassword('court')).rejects.toMatchObject({ code: 'password_rules', status: 422 });
    await expect(changePassword('une phrase facile à retenir')).resolves.toBeUndefined();
  });

  it('a reset closes every session of the person, this one included', async () => {
    await signIn(PEOPLE.lucas.email);
    const refresh = refreshToken()!;
    await resetPassword('une phrase facile à retenir');
    expect(accessToken()).toBeNull();
    expect(await refreshRefused(refresh)).toBe(true);
  });
});
