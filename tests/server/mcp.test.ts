// @vitest-environment node
// Outside AIs over MCP against the stand-in's real SQL: keys, automatic connections, consent requests, exposure.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { MCP, PEOPLE } from './fixtures';
import { startServer, type StandIn } from './server';
import { signIn, type Tokens } from './testing';

let server: StandIn;
let camille: Tokens;
let julien: Tokens;

beforeAll(async () => {
  server = await startServer({ pacingMs: 1 });
  camille = await signIn(server);
  julien = await signIn(server, PEOPLE.julien.email);
}, 60_000);
afterAll(() => server.close());

const call = (path: string, init: RequestInit = {}, tokens = camille) =>
  fetch(`${server.url}${path}`, { ...init, headers: { authorization: `Bearer ${tokens.access_token}`, 'content-type': 'application/json', ...(init.headers ?? {}) } });
const api = (path: string, init: RequestInit = {}, tokens = camille) => call(`/api${path}`, init, tokens);
const send = (method: string, path: string, body: unknown, tokens = camille) => api(path, { method, body: JSON.stringify(body) }, tokens);
const detail = async (response: Response) => ((await response.json()) as { detail: Record<string, unknown> }).detail;

/** Writes one setting through the database interface, as the client does. */
async function saveSetting(key: string, value: unknown, userId: string | null, tokens = camille): Promise<number> {
  const response = await call('/db/settings?on_conflict=key,workspace,user_id', {
    method: 'POST',
    headers: { prefer: 'resolution=merge-duplicates,return=minimal' },
    body: JSON.stringify({ key, workspace: null, user_id: userId, value }),
  }, tokens);
  return response.status;
}

describe('MCP keys', () => {
  it('shows a new key once: the list and later answers never carry it', async () => {
    const created = await send('POST', '/auth/mcp-tokens', { name: '  Mon portable  ' });
    expect(created.status).toBe(201);
    const key = await created.json();
    expect(key).toMatchObject({ name: 'Mon portable' });
    expect(key.token).toMatch(/^kelvo_mcp_[\w-]{20,}$/);
    const listed = await (await api('/auth/mcp-tokens')).text();
    expect(listed).toContain('Mon portable');
    expect(listed).not.toContain(key.token);
    expect(listed).not.toContain('hash');
  });

  it('lists, renames and revokes only the caller’s own keys', async () => {
    const names = async (tokens: Tokens) => ((await (await api('/auth/mcp-tokens', {}, tokens)).json()) as { name: string }[]).map((key) => key.name);
    expect(await names(julien)).toEqual([MCP.julienKey.name]);
    expect((await send('PATCH', `/auth/mcp-tokens/${MCP.camilleKey.id}`, { name: 'Volé' }, julien)).status).toBe(404);
    expect((await api(`/auth/mcp-tokens/${MCP.camilleKey.id}`, { method: 'DELETE' }, julien)).status).toBe(404);
    expect(await names(camille)).toContain(MCP.camilleKey.name);
  });

  it.each([['blank', '   '], ['too long', 'x'.repeat(101)], ['not text', 12]])('refuses a %s name', async (_case, name) => {
    const renamed = await send('PATCH', `/auth/mcp-tokens/${MCP.julienKey.id}`, { name }, julien);
    expect(renamed.status).toBe(422);
    expect((await detail(renamed)).code).toBe('invalid_name');
  });

  it('renames and revokes an automatic connection', async () => {
    const renamed = await send('PATCH', `/auth/mcp/clients/${MCP.camilleClient.id}`, { name: ' ChatGPT du bureau ' });
    expect(renamed.status).toBe(204);
    const clients = (await (await api('/auth/mcp/clients')).json()) as { id: string; name: string; client_name: string }[];
    expect(clients.find((client) => client.id === MCP.camilleClient.id)).toMatchObject({ name: 'ChatGPT du bureau', client_name: 'ChatGPT' });
    expect((await api(`/auth/mcp/clients/${MCP.camilleClient.id}`, { method: 'DELETE' }, julien)).status).toBe(404);
  });

  it('refuses keys to occasional accounts', async () => {
    const lucas = await signIn(server, PEOPLE.lucas.email);
    const refused = await send('POST', '/auth/mcp-tokens', { name: 'Claude' }, lucas);
    expect(refused.status).toBe(403);
    expect((await detail(refused)).code).toBe('mcp_forbidden');
  });
});

describe('consent requests', () => {
  it('describes the request, then an approval connects the client and returns to it with a code', async () => {
    const asked = await (await api(`/auth/mcp/consent/${MCP.consent.plain}`)).json();
    expect(asked).toEqual({
      client: { client_name: 'Claude', redirect_uri: MCP.clientReturn },
      scopes: [expect.objectContaining({ key: 'library:read' }), expect.objectContaining({ key: 'library:write' })],
    });
    const answered = await send('POST', `/auth/mcp/consent/${MCP.consent.plain}`, { decision: 'approve' });
    const answer = await answered.json();
    expect(answer.redirect_to).toMatch(new RegExp(`^${MCP.clientReturn.replace(/[.?]/g, '\\$&')}\\?code=[\\w-]+$`));
    const clients = (await (await api('/auth/mcp/clients')).json()) as { client_name: string }[];
    expect(clients.map((client) => client.client_name)).toContain('Claude');
    const again = await api(`/auth/mcp/consent/${MCP.consent.plain}`);
    expect(await detail(again)).toMatchObject({ code: 'consent_answered', title: 'Demande déjà traitée' });
  });

  it('a refusal returns to the client with access_denied and connects nothing', async () => {
    const before = ((await (await api('/auth/mcp/clients', {}, julien)).json()) as unknown[]).length;
    const answer = await (await send('POST', `/auth/mcp/consent/${MCP.consent.plainAgain}`, { decision: 'deny' }, julien)).json();
    expect(answer.redirect_to).toBe(`${MCP.clientReturn}?error=access_denied`);
    expect(((await (await api('/auth/mcp/clients', {}, julien)).json()) as unknown[]).length).toBe(before);
  });

  it.each([
    ['an unknown request', 'demande-inconnue', camille, 404, { code: 'consent_not_found', title: 'Demande introuvable' }],
    ['an expired request', MCP.consent.expired, camille, 410, { code: 'consent_expired', title: 'Demande expirée' }],
    ['a request made for another account', MCP.consent.forJulien, camille, 403, { code: 'consent_other_account', action: 'change_account' }],
  ])('answers %s with a state to show', async (_case, id, tokens, status, state) => {
    const read = await api(`/auth/mcp/consent/${id}`, {}, tokens);
    expect(read.status).toBe(status);
    expect(await detail(read)).toMatchObject(state);
    const answered = await send('POST', `/auth/mcp/consent/${id}`, { decision: 'approve' }, tokens);
    expect(await detail(answered)).toMatchObject(state);
  });

  it('lists the administration scope when the client asks for it', async () => {
    const asked = await (await api(`/auth/mcp/consent/${MCP.consent.admin}`)).json();
    expect(asked.scopes.map((scope: { key: string }) => scope.key)).toEqual(['library:read', 'library:write', 'library:admin']);
  });
});

describe('exposure', () => {
  const exposure = async (tokens = camille) => (await api('/auth/mcp/exposure', {}, tokens)).json();

  it('opens the documents always and the rest as the person chose, within what the company closed', async () => {
    expect(await exposure(julien)).toMatchObject({
      enabled: true,
      personal: { library: { always: true }, files: { always: true }, notifications: { on: false }, linear: { on: false } },
    });
    expect(await saveSetting('mcp.modules.on', ['notifications', 'linear', 42], PEOPLE.julien.id, julien)).toBe(201);
    expect(await saveSetting('mcp.modules.off', ['linear', 'files'], null)).toBe(201);
    expect((await exposure(julien)).personal).toMatchObject({
      notifications: { on: true }, linear: { locked: 'Fermé par votre entreprise' }, files: { locked: 'Fermé par votre entreprise' },
    });
    expect(await saveSetting('mcp.modules.off', ['linear'], null, julien)).toBeGreaterThanOrEqual(400);
    await saveSetting('mcp.modules.off', [], null);
  });

  it('a closed door locks everything and refuses new keys, while existing ones can still be revoked', async () => {
    await server.db.pg.query(`update provider_modules set added = false where key = 'mcp'`);
    try {
      const closed = await exposure(julien);
      expect(closed.enabled).toBe(false);
      expect(Object.values(closed.personal).every((state) => typeof (state as { locked?: unknown }).locked === 'string')).toBe(true);
      const refused = await send('POST', '/auth/mcp-tokens', { name: 'Claude' }, julien);
      expect((await detail(refused)).code).toBe('mcp_closed');
      expect((await api(`/auth/mcp-tokens/${MCP.julienKey.id}`, { method: 'DELETE' }, julien)).status).toBe(204);
    } finally {
      await server.db.pg.query(`update provider_modules set added = true where key = 'mcp'`);
    }
  });
});
