// @vitest-environment node
// IMAP boxes, the NAS and the Data API Builder test against the stand-in's real SQL: lookups tied to the
// address, refusals that save nothing, passwords that never come back, administrators only where it counts.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BOXES, PEOPLE } from './fixtures';
import { startServer, type StandIn } from './server';
import { signIn, type Tokens } from './testing';

let server: StandIn;
let camille: Tokens;
let julien: Tokens;
let sophie: Tokens;

beforeAll(async () => {
  server = await startServer({ pacingMs: 1 });
  [camille, julien, sophie] = await Promise.all([signIn(server), signIn(server, PEOPLE.julien.email), signIn(server, PEOPLE.sophie.email)]);
}, 60_000);
afterAll(() => server.close());

const api = (path: string, init: RequestInit = {}, tokens = julien) =>
  fetch(`${server.url}/api${path}`, { ...init, headers: { authorization: `Bearer ${tokens.access_token}`, 'content-type': 'application/json', ...(init.headers ?? {}) } });
const send = (path: string, method: string, body: unknown, tokens = julien) => api(path, { method, body: JSON.stringify(body) }, tokens);
const sql = async <T>(query: string, params: unknown[] = []) => (await server.db.pg.query<T>(query, params)).rows;

interface Mailbox {
  instance: string;
  email: string;
  label: string;
  status: string | null;
}

async function connect(email: string, extra: Record<string, unknown> = {}, tokens = julien) {
  return send('/auth/connections/imap', 'POST', { email, password: 'secret-imap-1', label: email, ...extra }, tokens);
}

describe('looking up an address’s server', () => {
  it.each([
    ['a known provider', `julien@${BOXES.gmail}`, 200, { found: true, provider_name: 'Gmail', imap: { host: 'imap.gmail.com', port: 993, security: 'ssl' }, app_password: 'required' }],
    ['the same address typed in capitals', ` JULIEN@GMAIL.COM `, 200, { found: true, provider_name: 'Gmail' }],
    ['a domain the stand-in knows has no server', `julien@${BOXES.notFound}`, 200, { found: false, imap: null, app_password: 'unknown', app_password_url: null }],
    ['an unknown domain', 'julien@inconnu.example', 200, { found: false, imap: null }],
    ['a lookup that breaks', `julien@${BOXES.failing}`, 503, { detail: { code: 'discovery_failed', retry: true } }],
    ['no address', 'julien', 422, { detail: { code: 'invalid_request' } }],
  ])('%s', async (_case, email, status, answer) => {
    const response = await send('/auth/connections/imap/discover', 'POST', { email });
    expect(response.status).toBe(status);
    expect(await response.json()).toMatchObject(answer);
  });
});

describe('connecting a box', () => {
  it('connects with the discovered server, keeps the password out of every answer, and leaves the tool off', async () => {
    const response = await connect(`julien.bernard@${BOXES.gmail}`, { label: 'Perso' });
    expect(response.status).toBe(201);
    const created = (await response.json()) as Mailbox;
    expect(created).toMatchObject({ email: `julien.bernard@${BOXES.gmail}`, label: 'Perso', status: null });
    const listed = await (await api('/auth/connections/imap')).text();
    expect(listed).toContain('Perso');
    expect(listed).not.toContain('secret-imap-1');
    expect(await sql('select host, port, security from imap_mailboxes where instance = $1', [created.instance])).toEqual([{ host: 'imap.gmail.com', port: 993, security: 'ssl' }]);
    expect(await sql('select secret_values from personal_keys where id = $1', [created.instance])).toEqual([{ secret_values: { password: 'secret-imap-1' } }]);
    const sources = (await (await api('/sources')).json()) as { tools: { key: string; enabled: boolean; connected: boolean }[] };
    expect(sources.tools.find((tool) => tool.key === 'imap')).toMatchObject({ connected: true, enabled: false });
    // Someone else sees none of it.
    expect(await (await api('/auth/connections/imap', {}, sophie)).json()).toEqual([]);
  });

  it('answers already_connected for a box connected before, and keeps one', async () => {
    await connect(`deux@${BOXES.orange}`);
    const again = await connect(`DEUX@${BOXES.orange}`);
    expect(again.status).toBe(409);
    expect(await again.json()).toMatchObject({ detail: { code: 'already_connected', message: 'Cette boîte est déjà branchée.' } });
    expect(await sql(`select count(*)::int as n from imap_mailboxes where email = $1`, [`deux@${BOXES.orange}`])).toEqual([{ n: 1 }]);
  });

  it.each([
    ['no server known', `refus@${BOXES.notFound}`, {}, 'server_unreachable'],
    ['a server that does not answer', `refus@${BOXES.notFound}`, { imap: { host: BOXES.unreachableHost, port: 993, security: 'ssl' } }, 'server_unreachable'],
    ['a failed TLS handshake', `refus@${BOXES.tlsFailing}`, {}, 'tls_failed'],
    ['a refused password', `refus@${BOXES.gmail}`, { password: BOXES.refusedPassword }, 'auth_failed'],
  ])('refuses %s with its code and a French message, saving nothing', async (_case, email, extra, code) => {
    const response = await connect(email, extra);
    expect(response.status).toBe(422);
    const { detail } = (await response.json()) as { detail: { code: string; message: string } };
    expect(detail.code).toBe(code);
    expect(detail.message).toMatch(/[a-zé]/);
    expect(await sql('select 1 from imap_mailboxes where email = $1', [email])).toEqual([]);
  });

  it.each([
    ['a blank name', { label: '   ' }],
    ['a name over 254 characters', { label: 'x'.repeat(255) }],
    ['a port out of range', { imap: { host: 'imap.example.com', port: 65536, security: 'ssl' } }],
    ['no password', { password: '' }],
  ])('rejects %s', async (_case, extra) => {
    expect((await connect(`invalide@${BOXES.gmail}`, extra)).status).toBe(422);
  });
});

describe('a connected box', () => {
  let box: Mailbox;
  beforeAll(async () => {
    box = (await (await connect(`boite@${BOXES.orange}`, { label: 'Boîte à renommer' }, sophie)).json()) as Mailbox;
  });

  it('is renamed trimmed, by its owner only', async () => {
    const renamed = await send(`/auth/connections/imap/${box.instance}`, 'PATCH', { label: '  Orange perso  ' }, sophie);
    expect(await renamed.json()).toMatchObject({ label: 'Orange perso' });
    expect((await send(`/auth/connections/imap/${box.instance}`, 'PATCH', { label: 'Volée' }, julien)).status).toBe(404);
    expect(await sql('select label from imap_mailboxes where instance = $1', [box.instance])).toEqual([{ label: 'Orange perso' }]);
  });

  it('takes a new password: a refused one leaves it to reconnect, an accepted one clears the mark', async () => {
    await sql(`update imap_mailboxes set status = 'reconnect' where instance = $1`, [box.instance]);
    const path = `/auth/connections/imap/${box.instance}/password`;
    const refusedAnswer = await send(path, 'PUT', { password: BOXES.refusedPassword }, sophie);
    expect(refusedAnswer.status).toBe(422);
    expect(await sql('select status from imap_mailboxes where instance = $1', [box.instance])).toEqual([{ status: 'reconnect' }]);
    const accepted = await send(path, 'PUT', { password: 'nouveau-secret' }, sophie);
    expect(await accepted.json()).toMatchObject({ status: null });
    expect(await sql('select secret_values from personal_keys where id = $1', [box.instance])).toEqual([{ secret_values: { password: 'nouveau-secret' } }]);
  });

  it.each([
    ['an instance with an encoded slash', 'a%2Fb'],
    ['an unknown instance', '00000000-0000-4000-8000-00000000dead'],
  ])('answers 404 for %s', async (_case, instance) => {
    expect((await api(`/auth/connections/imap/${instance}`, { method: 'DELETE' }, sophie)).status).toBe(404);
  });

  it('is disconnected with its password', async () => {
    expect((await api(`/auth/connections/imap/${box.instance}`, { method: 'DELETE' }, sophie)).status).toBe(204);
    expect(await sql('select 1 from personal_keys where id = $1', [box.instance])).toEqual([]);
  });
});

describe('the NAS', () => {
  const nas = () => sql('select server, certificate from synology_nas');

  it('is for administrators only', async () => {
    expect((await api('/admin/tools/synology/nas')).status).toBe(403);
    expect((await send('/admin/tools/synology/nas', 'PUT', { server: BOXES.nas })).status).toBe(403);
  });

  it('asks about an unrecognised certificate and saves nothing until its fingerprint is accepted', async () => {
    const asked = await send('/admin/tools/synology/nas', 'PUT', { server: BOXES.selfSignedNas, accept_certificate_sha256: null }, camille);
    expect(asked.status).toBe(409);
    const { detail } = (await asked.json()) as { detail: { code: string; sha256: string; message: string } };
    expect(detail).toMatchObject({ code: 'certificate_untrusted', sha256: expect.stringMatching(/^([0-9A-F]{2}:){31}[0-9A-F]{2}$/) });
    expect(await nas()).toEqual([]);
    expect((await send('/admin/tools/synology/nas', 'PUT', { server: BOXES.selfSignedNas, accept_certificate_sha256: 'AA:BB' }, camille)).status).toBe(409);
    expect(await nas()).toEqual([]);
    const accepted = await send('/admin/tools/synology/nas', 'PUT', { server: BOXES.selfSignedNas, accept_certificate_sha256: detail.sha256 }, camille);
    expect(accepted.status).toBe(204);
    expect(await (await api('/admin/tools/synology/nas', {}, camille)).json()).toEqual({ server: BOXES.selfSignedNas, certificate: 'accepted' });
  });

  it('answers nas_unavailable for a NAS that does not answer, keeping the saved one', async () => {
    const before = await nas();
    const response = await send('/admin/tools/synology/nas', 'PUT', { server: BOXES.offNas }, camille);
    expect(response.status).toBe(502);
    expect(await response.json()).toMatchObject({ code: 'nas_unavailable' });
    expect(await nas()).toEqual(before);
  });

  it('saves a NAS with a valid certificate, which connects the tool', async () => {
    expect((await send('/admin/tools/synology/nas', 'PUT', { server: ` ${BOXES.nas} ` }, camille)).status).toBe(204);
    expect(await nas()).toEqual([{ server: BOXES.nas, certificate: 'valid' }]);
    const tools = (await (await api('/admin/tools', {}, camille)).json()) as { tools: { provider: string; presentation: { needsSetup: boolean } }[] };
    expect(tools.tools.find((tool) => tool.provider === 'synology')?.presentation.needsSetup).toBe(false);
  });
});

describe('the Data API Builder test', () => {
  const values = { url: BOXES.dabUrl, audience: 'kelvo-dab-atelier', read_role: 'kelvo_reader' };

  it('is for administrators only', async () => {
    expect((await send('/admin/tools/dab/test', 'POST', { values })).status).toBe(403);
    expect((await api('/admin/tools/dab/test')).status).toBe(403);
  });

  it.each([
    ['an endpoint that answers', BOXES.dabUrl, { ok: true, entities: 3, status: null }],
    ['an endpoint that refuses the token', BOXES.dabRefusingUrl, { ok: false, status: 401 }],
    ['an endpoint that does not answer', 'https://dab.atelier.invalid/graphql', { ok: false, status: null, message: 'Le serveur GraphQL ne répond pas.' }],
  ])('tests %s and keeps it as the last test', async (_case, url, outcome) => {
    const tested = await send('/admin/tools/dab/test', 'POST', { values: { ...values, url } }, camille);
    expect(await tested.json()).toMatchObject(outcome);
    expect(await (await api('/admin/tools/dab/test', {}, camille)).json()).toMatchObject(outcome);
  });

  it('saves the configuration as the tool’s key, the write role optional', async () => {
    expect((await send('/admin/tools/dab/key', 'PUT', { values, workspace: 'ventes' }, camille)).status).toBe(204);
    const tools = (await (await api('/admin/tools', {}, camille)).json()) as { tools: { provider: string; accounts: unknown[] }[] };
    expect(tools.tools.find((tool) => tool.provider === 'dab')?.accounts).toEqual([{ workspace: 'ventes', workspace_label: expect.any(String), values }]);
  });
});
