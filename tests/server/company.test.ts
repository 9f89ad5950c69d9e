// @vitest-environment node
// The company's settings on the stand-in: provider keys, the token issuer, the service's switches, and the
// administration of public links.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startServer, type StandIn } from './server';
import { PEOPLE } from './fixtures';
import { ISSUER, PARTNER_KEY_REFUSED, setServiceSwitch } from './company-routes';
import { signIn } from './testing';

let server: StandIn;
let camille: string;
let julien: string;

beforeAll(async () => {
  server = await startServer({ pacingMs: 1 });
  camille = (await signIn(server, PEOPLE.camille.email)).access_token;
  julien = (await signIn(server, PEOPLE.julien.email)).access_token;
}, 60_000);
afterAll(() => server.close());

const call = (access: string, path: string, method = 'GET', body?: unknown) =>
  fetch(`${server.url}${path.startsWith('/db/') ? '' : '/api'}${path}`, {
    method,
    headers: { authorization: `Bearer ${access}`, 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
const sql = async <T>(text: string, values: unknown[] = []) => (await server.db.pg.query<T>(text, values)).rows;

describe('partner keys', () => {
  afterEach(async () => {
    await sql('delete from partner_keys');
    await setServiceSwitch(server, 'partner_keys_absent', false);
  });

  it('keeps a key the provider accepts, never shows it back, and relays once both are there', async () => {
    expect(await (await call(camille, '/admin/partner-keys')).json()).toEqual({ needed: ['anthropic', 'openai'], keys: {}, relay: false, offer: 'anthropic' });
    expect((await call(camille, '/admin/partner-keys/anthropic', 'PUT', { key: 'sk-ant-abcdefghijklmnop' })).status).toBe(204);
    const one = await (await call(camille, '/admin/partner-keys')).json();
    expect(one).toMatchObject({ keys: { anthropic: expect.any(String) }, relay: false });
    expect(JSON.stringify(one)).not.toContain('sk-ant');
    expect((await call(camille, '/admin/partner-keys/openai', 'PUT', { key: 'sk-abcdefghijklmnopqr' })).status).toBe(204);
    expect(await (await call(camille, '/admin/partner-keys')).json()).toMatchObject({ relay: true });
    // Not even through the data interface.
    expect((await call(camille, '/db/partner_keys?select=secret')).status).toBeGreaterThanOrEqual(400);
    expect((await call(camille, '/admin/partner-keys/openai', 'DELETE')).status).toBe(204);
    expect(await (await call(camille, '/admin/partner-keys')).json()).toMatchObject({ relay: false });
  });

  it.each([
    ['a key of the wrong provider', 'anthropic', 'sk-abcdefghijklmnopqr'],
    ['a short key', 'openai', 'sk-abc'],
    ['a key with a space inside', 'openai', 'sk-abcdefgh ijklmnopqr'],
  ])('refuses %s in French and keeps nothing', async (_case, provider, key) => {
    const refused = await call(camille, `/admin/partner-keys/${provider}`, 'PUT', { key });
    expect(refused.status).toBe(422);
    expect(await refused.json()).toMatchObject({ detail: { code: 'key_refused', message: PARTNER_KEY_REFUSED } });
    expect(await sql('select provider from partner_keys')).toEqual([]);
  });

  it('is for administrators only', async () => {
    expect((await call(julien, '/admin/partner-keys')).status).toBe(403);
    expect((await call(julien, '/admin/partner-keys/anthropic', 'PUT', { key: 'sk-ant-abcdefghijklmnop' })).status).toBe(403);
    expect(await sql('select provider from partner_keys')).toEqual([]);
  });

  it('answers 404 everywhere, and for unknown providers, where the service offers no keys', async () => {
    expect((await call(camille, '/admin/partner-keys/mistral', 'PUT', { key: 'sk-abcdefghijklmnopqr' })).status).toBe(404);
    await setServiceSwitch(server, 'partner_keys_absent', true);
    expect((await call(camille, '/admin/partner-keys')).status).toBe(404);
    expect((await call(camille, '/admin/partner-keys/openai', 'PUT', { key: 'sk-abcdefghijklmnopqr' })).status).toBe(404);
  });
});

describe('the token issuer and single sign-on', () => {
  afterEach(async () => {
    await setServiceSwitch(server, 'issuer_not_ready', false);
    await setServiceSwitch(server, 'sso_off', false);
  });

  it('gives administrators the issuer under the product domain, or says signing is not ready', async () => {
    expect(ISSUER).toMatch(/^https:\/\/atelier\.[a-z0-9.-]+$/);
    expect(await (await call(camille, '/admin/issuer')).json()).toEqual({
      state: 'ready', issuer: ISSUER, jwks_uri: `${ISSUER}/.well-known/jwks.json`, discovery: `${ISSUER}/.well-known/openid-configuration`, outbound_ip: expect.any(String),
    });
    expect((await call(julien, '/admin/issuer')).status).toBe(403);
    await setServiceSwitch(server, 'issuer_not_ready', true);
    expect(await (await call(camille, '/admin/issuer')).json()).toMatchObject({ state: 'not_ready', issuer: null });
  });

  it('announces single sign-on unless switched off', async () => {
    expect(await (await fetch(`${server.url}/api/auth/sso`)).json()).toMatchObject({ enabled: true, provider: 'microsoft' });
    await setServiceSwitch(server, 'sso_off', true);
    expect(await (await fetch(`${server.url}/api/auth/sso`)).json()).toMatchObject({ enabled: false, label: '' });
  });
});

describe('publications', () => {
  it('lists who published from where; workspaces closed to the caller come only as codes', async () => {
    const lines = (await (await call(camille, '/db/publications?select=path,folder,workspace,published_by&removing=is.false&order=path')).json()) as Record<string, unknown>[];
    expect(lines).toEqual(expect.arrayContaining([
      { path: 'public/plan-suspension-pdf', folder: 'public', workspace: 'atelier', published_by: null },
      { path: 'workspace/visite-showroom', folder: 'workspace', workspace: 'ventes', published_by: PEOPLE.julien.id },
    ]));
    expect(lines.map((line) => line.path)).not.toContain('workspace/brouillon-julien');
    expect(await (await call(camille, '/db/rpc/hidden_publication_workspaces', 'POST', {})).json()).toEqual(['perso-julien']);
    expect(await (await call(julien, '/db/rpc/hidden_publication_workspaces', 'POST', {})).json()).toEqual([]);
  });

  it('records the publisher and the workspace of a new publication', async () => {
    const published = await call(julien, '/publications', 'POST', { node: '10000000-0000-4000-8000-000000000021', folder: 'company', days: null });
    expect(published.status).toBe(201);
    const { path } = (await published.json()) as { path: string };
    expect(await sql('select workspace, published_by from publications where path = $1', [path])).toEqual([{ workspace: 'atelier', published_by: PEOPLE.julien.id }]);
  });

  it('deletes the public publications for good when public links are turned off, and only an administrator may', async () => {
    expect((await call(julien, '/publications/public-links', 'PUT', { on: false })).status).toBe(403);
    expect(await sql(`select path from publications where folder = 'public'`)).not.toEqual([]);
    expect((await call(camille, '/publications/public-links', 'PUT', { on: false })).status).toBe(204);
    expect(await sql(`select path from publications where folder = 'public'`)).toEqual([]);
    expect(await sql(`select path from publications where folder = 'company'`)).not.toEqual([]);
  });
});
