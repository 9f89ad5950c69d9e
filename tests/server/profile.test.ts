// @vitest-environment node
// A person's own account on the stand-in: devices, password change, deactivating oneself.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startServer, type StandIn } from './server';
import { PEOPLE } from './fixtures';
import { signIn } from './testing';

let server: StandIn;

beforeAll(async () => {
  server = await startServer({ pacingMs: 1 });
}, 60_000);
afterAll(() => server.close());

const api = (access: string, path: string, init: RequestInit = {}) =>
  fetch(`${server.url}${path.startsWith('/db/') ? '' : '/api'}${path}`, { ...init, headers: { authorization: `Bearer ${access}`, 'content-type': 'application/json', ...(init.headers ?? {}) } });

async function signInAs(email: string, userAgent: string) {
  const response = await fetch(`${server.url}/api/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json', 'user-agent': userAgent },
    body: JSON.stringify({ email, password: server.settings.password }),
  });
  expect(response.status).toBe(200);
  return (await response.json()) as { access_token: string; refresh_token: string };
}

const sidOf = (jwt: string) => (JSON.parse(Buffer.from(jwt.split('.')[1]!, 'base64url').toString('utf8')) as { sid: string }).sid;

describe('signed-in devices', () => {
  it('lists each session with its user agent, start and address', async () => {
    const phone = await signInAs(PEOPLE.sophie.email, 'Mozilla/5.0 (Linux; Android 14; Pixel 8)');
    const desk = await signInAs(PEOPLE.sophie.email, 'Mozilla/5.0 (X11; Linux x86_64)');
    const sessions = (await (await api(desk.access_token, '/auth/sessions')).json()) as Record<string, unknown>[];
    expect(sessions.map((session) => session.user_agent).sort()).toEqual(['Mozilla/5.0 (Linux; Android 14; Pixel 8)', 'Mozilla/5.0 (X11; Linux x86_64)']);
    for (const session of sessions) {
      expect(Date.parse(String(session.started_at))).not.toBeNaN();
      expect(session.ip).toMatch(/127\.0\.0\.1|::1/);
    }
    expect(sessions.map((session) => session.id)).toEqual(expect.arrayContaining([sidOf(phone.access_token), sidOf(desk.access_token)]));
  });
});

describe('changing one’s password', () => {
  const change = (access: string, body: Record<string, unknown>) => api(access, '/auth/password', { method: 'POST', body: JSON.stringify(body) });

  it('refuses a wrong current password and keeps every device signed in', async () => {
    const other = await signInAs(PEOPLE.julien.email, 'Autre');
    const here = await signInAs(PEOPLE.julien.email, 'Ici');
    const refused = await change(here.access_token, { password: 'nouveau-mot-de-passe', current_password: 'pas-le-bon-mot' });
    expect(refused.status).toBe(403);
    expect(await refused.json()).toMatchObject({ detail: { code: 'current_password_wrong', message: 'Le mot de passe actuel est incorrect.' } });
    expect((await api(other.access_token, '/auth/sessions')).status).toBe(200);
  });

  it('once a password is chosen, changing it needs it', async () => {
    const here = await signInAs(PEOPLE.sophie.email, 'Ici');
    expect((await change(here.access_token, { password: 'premier-mot-de-passe' })).status).toBe(204);
    expect((await change(here.access_token, { password: 'second-mot-de-passe' })).status).toBe(403);
    expect((await change(here.access_token, { password: 'second-mot-de-passe', current_password: 'premier-mot-de-passe' })).status).toBe(204);
  });

  it('with the right current password, signs out the other devices and keeps this one', async () => {
    const other = await signInAs(PEOPLE.chloe.email, 'Autre');
    const here = await signInAs(PEOPLE.chloe.email, 'Ici');
    const changed = await change(here.access_token, { password: 'nouveau-mot-de-passe', current_password: server.settings.password });
    expect(changed.status).toBe(204);
    const left = (await (await api(here.access_token, '/auth/sessions')).json()) as { id: string }[];
    expect(left.map((session) => session.id)).toEqual([sidOf(here.access_token)]);
    const refreshed = await fetch(`${server.url}/api/auth/refresh`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ refresh_token: other.refresh_token }),
    });
    expect(refreshed.status).toBe(401);
    // The new password is now the current one.
    expect((await change(here.access_token, { password: 'encore-un-autre-mot', current_password: 'nouveau-mot-de-passe' })).status).toBe(204);
  });
});

describe('deactivating oneself', () => {
  const deactivate = (access: string) => api(access, '/db/rpc/deactivate_me', { method: 'POST', body: '{}', headers: { prefer: 'return=minimal' } });

  it('refuses the last active administrator with the server’s words, and keeps the account', async () => {
    const camille = await signIn(server);
    const refused = await deactivate(camille.access_token);
    expect(refused.status).toBeGreaterThanOrEqual(400);
    const body = await refused.json();
    const described = await (await fetch(`${server.url}/api/errors/describe`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ status: refused.status, ...body }),
    })).json();
    expect(described.message).toContain('the last active admin cannot be removed');
    const active = await server.db.pg.query<{ active: boolean }>('select active from users where id = $1', [PEOPLE.camille.id]);
    expect(active.rows[0]!.active).toBe(true);
  });

  it('deactivates a member', async () => {
    const lucas = await signIn(server, PEOPLE.lucas.email);
    expect((await deactivate(lucas.access_token)).status).toBeLessThan(300);
    const active = await server.db.pg.query<{ active: boolean }>('select active from users where id = $1', [PEOPLE.lucas.id]);
    expect(active.rows[0]!.active).toBe(false);
  });
});
