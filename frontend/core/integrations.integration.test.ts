// @vitest-environment node
// The integrations client against the stand-in: company tools as an administrator and as a member, personal keys
// with their one-time code, and names that must reach the server as one path segment.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { INTEGRATIONS, PEOPLE } from '../../tests/server/fixtures';
import { startServer, type StandIn } from '../../tests/server/server';
import { stubPageGlobals } from '../../tests/server/page-globals';
import { signIn } from '../../tests/server/testing';
import { STAND_IN_START_MS, UNTIL_SEEN } from '../../tests/support/waits';

const PAGE_ORIGIN = 'http://localhost:5173';
const MAX_REVISION = INTEGRATIONS.pennylane.revision;

let server: StandIn;
const requested: string[] = [];
let core: { api: typeof import('./api'); integrations: typeof import('./integrations') };

async function signInAs(email: string) {
  core.api.setSession(await signIn(server, email));
}

beforeAll(async () => {
  server = await startServer({ pacingMs: 2 });
  stubPageGlobals(PAGE_ORIGIN);
  vi.stubGlobal('location', { origin: PAGE_ORIGIN, pathname: '/', search: '', hash: '#company:tools', assign: vi.fn() });
  core = { api: await import('./api'), integrations: await import('./integrations') };
  core.api.setServer(server.url);
  const realFetch = globalThis.fetch;
  vi.spyOn(globalThis, 'fetch').mockImplementation((input, init) => {
    const url = new URL(String(input));
    if (url.pathname !== '/api/auth/login') requested.push(`${init?.method ?? 'GET'} ${url.pathname}${url.search}`);
    return realFetch(input, init);
  });
}, STAND_IN_START_MS);

afterEach(() => {
  requested.length = 0;
  server.faults.reset();
  vi.useRealTimers();
});

afterAll(async () => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  await server?.close();
});

const toolNamed = async (label: string) => (await core.integrations.loadCompanyTools()).tools.find((tool) => tool.label === label);

describe('a member', () => {
  beforeAll(() => signInAs(PEOPLE.julien.email));

  it('may neither read the company tools nor add or remove one', async () => {
    await expect(core.integrations.loadCompanyTools()).rejects.toMatchObject({ status: 403 });
    await expect(core.integrations.setModulesAdded(['linear_issues'], false)).rejects.toMatchObject({ status: 403 });
    const module = await server.db.pg.query<{ added: boolean }>(`select added from provider_modules where key = 'linear_issues'`);
    expect(module.rows[0]!.added).toBe(true);
  });
});

describe('a personal key', () => {
  beforeAll(() => signInAs(PEOPLE.julien.email));

  it('asks Pennylane’s code at the stored revision, sent back as the same text, then saves the key', async () => {
    const first = await core.integrations.attemptPersonalKey('pennylane', { key: ' pl_live_1 ' });
    expect(first).toMatchObject({ ok: true, result: { saved: false, challenge: { kind: 'otp', length: 6, input_mode: 'numeric' }, revision: MAX_REVISION } });
    const wrong = await core.integrations.attemptPersonalKey('pennylane', { key: 'pl_live_1' }, { otp: '654321', expectedRevision: MAX_REVISION });
    expect(wrong).toMatchObject({ ok: false, code: 'otp_wrong' });
    const saved = await core.integrations.attemptPersonalKey('pennylane', { key: 'pl_live_1' }, { otp: INTEGRATIONS.pennylane.otp, expectedRevision: MAX_REVISION });
    expect(saved).toEqual({ ok: true, result: { saved: true } });
    const stored = await server.db.pg.query<{ secret_values: { key: string } }>(`select secret_values from personal_keys where provider = 'pennylane' and user_id = $1`, [PEOPLE.julien.id]);
    expect(stored.rows.map((row) => row.secret_values)).toEqual([{ key: 'pl_live_1' }]);
  });

  it('refuses a code of letters without a request', async () => {
    const attempt = await core.integrations.attemptPersonalKey('pennylane', { key: 'k' }, { otp: '12a', expectedRevision: MAX_REVISION });
    expect(attempt).toMatchObject({ ok: false, code: 'otp_invalid' });
    expect(requested).toEqual([]);
  });

  it.each<[string, (faults: StandIn['faults']) => void]>([
    ['a success other than 204', (faults) => faults.respond(1, 200, { saved: true }, { match: '/key' })],
    ['a bare 502', (faults) => faults.serverError(1, { status: 502, match: '/key' })],
  ])('is uncertain after %s', async (_case, arrange) => {
    arrange(server.faults);
    const attempt = await core.integrations.attemptPersonalKey('granola', { key: 'grn_1' });
    expect(attempt).toMatchObject({ ok: false, code: 'connection_uncertain' });
  });

  it('is uncertain when the server never answers', async () => {
    server.faults.silence(1, '/key');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const attempt = core.integrations.attemptPersonalKey('granola', { key: 'grn_1' });
    await vi.waitFor(() => expect(requested).toHaveLength(1), { ...UNTIL_SEEN, interval: 10 });
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await attempt).toMatchObject({ ok: false, code: 'connection_uncertain' });
  });
});

describe('names in paths', () => {
  beforeAll(() => signInAs(PEOPLE.camille.email));

  it.each<[string, () => Promise<unknown>, string, string]>([
    ['a tool', () => core.integrations.registerToolApp('a/b?c'), 'POST /api/admin/tools/a%2Fb%3Fc/register', 'a/b?c'],
    ['a provider', () => core.integrations.startConnection('../admin'), 'POST /api/auth/connections/..%2Fadmin/start?redirect=%2F%23company%3Atools', '../admin'],
  ])('reach the server as one segment: %s', async (_case, send, request, name) => {
    const refusal = await send().catch((error: unknown) => error);
    expect(requested).toEqual([request]);
    expect(refusal).toMatchObject({ status: 404 });
    expect((refusal as Error).message).toContain(name);
  });
});

describe('an administrator', () => {
  beforeAll(() => signInAs(PEOPLE.camille.email));

  it('sets Google up with an application whose secret is never read back', async () => {
    expect((await toolNamed('Google'))?.presentation).toMatchObject({ needsSetup: true, who: 'admin' });
    await core.integrations.putToolApp('google', { clientId: ' 42.apps.example.com ', clientSecret: 'GOCSPX-secret', secretExpiresAt: '' });
    const answer = await core.integrations.loadCompanyTools();
    const google = answer.tools.find((tool) => tool.provider === 'google');
    expect(google).toMatchObject({ app: { client_id: '42.apps.example.com' }, presentation: { needsSetup: false } });
    expect(google?.expiration).toBeUndefined();
    expect(JSON.stringify(answer)).not.toContain('GOCSPX-secret');
  });

  it('takes a tool back to the store with all its modules, and adds it again', async () => {
    await core.integrations.setModulesAdded(['linear_issues', 'linear_projects'], false);
    let answer = await core.integrations.loadCompanyTools();
    expect(answer.tools.map((tool) => tool.label)).not.toContain('Linear');
    expect(answer.store.find((tool) => tool.key === 'linear')?.modules).toEqual([{ key: 'linear_issues' }, { key: 'linear_projects' }]);
    await core.integrations.setModulesAdded(['linear_issues', 'linear_projects'], true);
    answer = await core.integrations.loadCompanyTools();
    expect(answer.tools.find((tool) => tool.label === 'Linear')?.modules.map((module) => module.on)).toEqual([true, true]);
  });
});

describe('connecting an account through the consent page', () => {
  beforeAll(() => signInAs(PEOPLE.sophie.email));

  /** Starts a connection from the page at `path`, answers the consent page, and reads where it sends the browser. */
  async function consent(path: string, search: string, decision = 'allow'): Promise<string> {
    const [pathname, hash = ''] = path.split('#');
    vi.stubGlobal('location', { origin: PAGE_ORIGIN, pathname, search, hash: hash ? `#${hash}` : '', assign: vi.fn() });
    await core.integrations.startConnection('google');
    const consentUrl = vi.mocked(location.assign).mock.calls[0]![0] as string;
    expect(await (await fetch(consentUrl)).text()).toContain('Autoriser');
    const answer = await fetch(consentUrl, { method: 'POST', body: new URLSearchParams({ decision }), redirect: 'manual' });
    expect(answer.status).toBe(303);
    return answer.headers.get('location')!;
  }

  it('returns to the page it left, with a receipt whose outcome is read once', async () => {
    const target = new URL(await consent('/#outils:google', ''));
    // Node sends no Origin: the stand-in then returns to its own address, where a browser's page would be named.
    expect(`${target.origin}${target.pathname}${target.hash}`).toBe(`${server.url}/#outils:google`);
    const receipt = target.searchParams.get('connection_result')!;
    expect(await core.integrations.connectNotice({ receipt })).toEqual({ tone: 'success', message: 'Votre compte Google est branché.' });
    await expect(core.integrations.connectNotice({ receipt })).rejects.toMatchObject({ code: 'unknown_receipt' });
    expect((await core.integrations.loadConnections()).map((connection) => connection.provider)).toEqual(['google']);
  });

  it('tells the refusal, and never sends the browser to another site', async () => {
    const target = new URL(await consent('//evil.example/x', '', 'deny'));
    expect(`${target.origin}${target.pathname}`).toBe(`${server.url}/`);
    expect(await core.integrations.connectNotice({ receipt: target.searchParams.get('connection_result') })).toMatchObject({ tone: 'error' });
  });
});

describe('the person’s sources', () => {
  beforeAll(() => signInAs(PEOPLE.lucas.email));

  const source = async (key: string) => core.integrations.sourceModules(await core.integrations.loadSources()).find((module) => module.key === key) as Record<string, unknown> | undefined;

  it('list a personal tool unusable until connected and while switched off, and a company tool ready for all', async () => {
    expect(await source('granola')).toMatchObject({ scope: 'personal', usable: false, connected: false });
    expect(await source('linear_issues')).toMatchObject({ scope: 'company', enabled: true, usable: true });
    expect(await source('mcp')).toBeUndefined();
    await core.integrations.disableModule('granola');
    expect(await source('granola')).toMatchObject({ enabled: false, usable: false });
    await core.integrations.enableModule('granola');
    await core.integrations.putPersonalKey('granola', { key: ' grn_abc ' }, { extra: { label: 'Mes notes' } });
    expect(await source('granola')).toMatchObject({ enabled: true, usable: true, connected: true });
    await core.integrations.disableModule('granola');
    expect(await source('granola')).toMatchObject({ enabled: false, usable: false });
  });

  it('refuse a module the company did not add', async () => {
    await expect(core.integrations.enableModule('a/b?c')).rejects.toMatchObject({ status: 404 });
    expect(requested).toEqual(['POST /api/modules/a%2Fb%3Fc/enable']);
  });
});
