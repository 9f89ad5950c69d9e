// @vitest-environment node
// The sign-in client against the stand-in server: real requests, real tokens. The stand-in starts under
// Node's own globals (it reads its SQL files by file URL); the page's window comes after it.
import { afterAll, beforeEach, describe, expect, it } from 'vitest';
import { builtinEnvironments } from 'vitest/environments';
import { startServer } from '../../tests/server/server';
import { PEOPLE, SEEDED_ACCOUNT } from '../../tests/server/fixtures';

const server = await startServer({ pacingMs: 1 });
const page = await builtinEnvironments.jsdom.setup(globalThis, { jsdom: { url: 'http://127.0.0.1:5173/' } });

const { PublicError, accessToken, refreshToken, setServer, setSession } = await import('./api');
const {
  currentSessionId,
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
