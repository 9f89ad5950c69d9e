// @vitest-environment node
// A person's source list against the stand-in's real SQL: tools to connect, keys that never come back, and
// modules switched off for oneself only.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { LIBRARY_FILES, PEOPLE } from './fixtures';
import { startServer, type StandIn } from './server';
import { signIn, type Tokens } from './testing';

let server: StandIn;
let julien: Tokens;
let sophie: Tokens;
let camille: Tokens;

beforeAll(async () => {
  server = await startServer({ pacingMs: 1 });
  julien = await signIn(server, PEOPLE.julien.email);
  sophie = await signIn(server, PEOPLE.sophie.email);
  camille = await signIn(server, PEOPLE.camille.email);
}, 60_000);
afterAll(() => server.close());

const api = (path: string, init: RequestInit = {}, tokens = julien) =>
  fetch(`${server.url}/api${path}`, { ...init, headers: { authorization: `Bearer ${tokens.access_token}`, 'content-type': 'application/json', ...(init.headers ?? {}) } });

interface Source {
  key: string;
  usable: boolean;
  enabled: boolean;
  tool_state: { who: string; needsSetup: boolean; tag: { label: string } };
}

async function sources(tokens = julien): Promise<Source[]> {
  return ((await (await api('/sources', {}, tokens)).json()) as { tools: Source[] }).tools;
}
const find = async (key: string, tokens = julien) => (await sources(tokens)).find((source) => source.key === key)!;

describe('a person’s sources', () => {
  it('lists personal tools to connect, then connected once the key is in; the key never comes back', async () => {
    expect(await find('granola')).toMatchObject({ usable: false, tool_state: { who: 'me', needsSetup: true, tag: { label: 'À brancher' } } });
    const put = await api('/auth/connections/granola/key', { method: 'PUT', body: JSON.stringify({ values: { key: ' grn_secret_julien ' } }) });
    expect(put.status).toBe(204);
    expect(await find('granola')).toMatchObject({ usable: true, tool_state: { needsSetup: false, tag: { label: 'Branché' } } });
    expect(JSON.stringify(await sources())).not.toContain('grn_secret_julien');
    expect(await find('granola', sophie)).toMatchObject({ usable: false, tool_state: { needsSetup: true } });
  });

  it('switches a company module off for the caller only', async () => {
    expect((await api('/modules/web_search/disable', { method: 'POST' })).status).toBe(204);
    expect(await find('web_search')).toMatchObject({ enabled: false, usable: false, tool_state: { who: 'ready' } });
    expect(await find('web_search', sophie)).toMatchObject({ enabled: true, usable: true });
    expect((await api('/modules/web_search/enable', { method: 'POST' })).status).toBe(204);
    expect(await find('web_search')).toMatchObject({ enabled: true, usable: true });
  });

  it.each([['a module the company does not offer', 'slack'], ['the MCP door', 'mcp'], ['an unknown module', '..%2Fadmin']])('refuses to switch %s', async (_case, key) => {
    expect((await api(`/modules/${key}/enable`, { method: 'POST' })).status).toBe(404);
  });
});

describe('a person’s connected accounts', () => {
  interface Connection {
    provider: string;
    accounts: { instance: string; label: string }[];
  }
  const connections = async (tokens: Tokens) => ((await (await api('/auth/connections', {}, tokens)).json()) as { connections: Connection[] }).connections;
  const putKey = (provider: string, key: string, tokens: Tokens, label?: string) =>
    api(`/auth/connections/${provider}/key`, { method: 'PUT', body: JSON.stringify({ values: { key }, label }) }, tokens);

  it('lists consent accounts and key accounts together, by provider, each person only their own', async () => {
    expect((await putKey('granola', 'grn_secret_camille', camille, 'Notes de l’atelier')).status).toBe(204);
    const listed = await connections(camille);
    expect(listed.map((connection) => connection.provider)).toEqual(['google', 'granola']);
    expect(listed[0]!.accounts).toEqual(LIBRARY_FILES.googleAccounts);
    expect(listed[1]!.accounts).toEqual([{ instance: expect.stringMatching(/^[0-9a-f-]{36}$/), label: 'Notes de l’atelier' }]);
    expect(JSON.stringify(listed)).not.toContain('grn_secret_camille');
    expect((await connections(sophie)).map((connection) => connection.provider)).not.toContain('granola');
  });

  it('names a key account by the instance its rename and removal take', async () => {
    expect((await putKey('granola', 'grn_secret_sophie', sophie)).status).toBe(204);
    const [account] = (await connections(sophie)).find((connection) => connection.provider === 'granola')!.accounts;
    const renamed = await api(`/auth/connections/granola/instances/${account!.instance}`, { method: 'PATCH', body: JSON.stringify({ label: 'Mes réunions' }) }, sophie);
    expect(renamed.status).toBe(204);
    expect((await connections(sophie)).find((connection) => connection.provider === 'granola')!.accounts).toEqual([{ instance: account!.instance, label: 'Mes réunions' }]);
    expect((await api(`/auth/connections/granola/key?instance=${account!.instance}`, { method: 'DELETE' }, sophie)).status).toBe(204);
    expect((await connections(sophie)).find((connection) => connection.provider === 'granola')).toBeUndefined();
  });
});
