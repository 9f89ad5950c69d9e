import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import bridge from '../../src/shell/scripts/bridge.json';
import { installFetch, json, makeJwt, never, type FetchHandler } from '../../tests/support/fake-fetch';
import { setServer, setSession } from './api';
import {
  CONNECTION_UNCERTAIN,
  OAUTH_FOCUS_WAIT_MS,
  attemptPersonalKey,
  clearConnectOutcome,
  connectReturn,
  deletePersonalKey,
  disconnectProvider,
  initialValues,
  putMcpToolExposure,
  putPartnerKey,
  registerToolApp,
  renamePersonalKey,
  setMcpToolEnabled,
  shellConnectReturn,
  startConnection,
  takeConnectReturn,
} from './integrations';
import { OAUTH_RETURN, type ShellBridge } from './shell';
import { UNTIL_SEEN } from '../../tests/support/waits';

const SERVER = 'https://acme.kelvo.cloud';
const MAX_REVISION = '9223372036854775807';

beforeEach(() => {
  localStorage.clear();
  setServer(SERVER);
  setSession({ access_token: makeJwt({ exp: Math.floor(Date.now() / 1000) + 3600, sid: 's1' }), refresh_token: 'r1' });
  clearConnectOutcome();
  history.replaceState(null, '', '/');
});

afterEach(() => {
  delete (window as unknown as Record<string, unknown>)[bridge.global];
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const otpRequired = (challenge: Record<string, unknown>, revision: unknown) =>
  json({ detail: { code: 'otp_required', message: 'Entrez le code reçu.', retry: false, challenge, revision } }, 409);
const SIX_DIGITS = { kind: 'otp', length: 6, input_mode: 'numeric' };

describe('a personal key', () => {
  it.each<[string, FetchHandler, string | null]>([
    ['saved on 204', () => new Response(null, { status: 204 }), null],
    ['uncertain on another success', () => json({ saved: true }), 'connection_uncertain'],
    ['uncertain on a bare 502', () => new Response('Bad gateway', { status: 502 }), 'connection_uncertain'],
    ['uncertain on a 500 of an unknown code', () => json({ detail: { code: 'boom', message: 'Non.', retry: true } }, 500), 'connection_uncertain'],
    ['the server’s words for an unknown connection', () => json({ detail: { code: 'connection_unknown', message: 'Compte inconnu.', retry: true } }, 500), 'connection_unknown'],
    ['the server’s words for a discovery failure', () => json({ error: { code: 'mcp_discovery_failed', message: 'Serveur muet.', retry: false } }, 503), 'mcp_discovery_failed'],
    ['the server’s refusal', () => json({ code: 'invalid_key', message: 'Clé refusée.', retry: false }, 422), 'invalid_key'],
    ['no challenge for a revision with a leading zero', () => otpRequired(SIX_DIGITS, '0123'), 'otp_required'],
    ['no challenge for a revision above 2^63 − 1', () => otpRequired(SIX_DIGITS, '9223372036854775808'), 'otp_required'],
    ['no challenge for a revision sent as a number', () => otpRequired(SIX_DIGITS, 12), 'otp_required'],
    ['no challenge for a code of 13 digits', () => otpRequired({ ...SIX_DIGITS, length: 13 }, '7'), 'otp_required'],
    ['no challenge for a code of letters', () => otpRequired({ ...SIX_DIGITS, input_mode: 'text' }, '7'), 'otp_required'],
  ])('%s', async (_case, handler, code) => {
    installFetch(handler);
    const attempt = await attemptPersonalKey('pennylane', { key: 'pl_1' });
    if (code === null) expect(attempt).toEqual({ ok: true, result: { saved: true } });
    else expect(attempt).toMatchObject({ ok: false, code });
  });

  it('says the outcome is uncertain, with its words, when the server never answers', async () => {
    vi.useFakeTimers();
    installFetch(() => never());
    const attempt = attemptPersonalKey('pennylane', { key: 'pl_1' });
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await attempt).toEqual({ ok: false, code: 'connection_uncertain', failed: { message: CONNECTION_UNCERTAIN, retry: false, code: 'connection_uncertain' } });
  });

  it('refuses a code that is not digits without asking the server', async () => {
    const requests = installFetch(() => new Response(null, { status: 204 }));
    const attempt = await attemptPersonalKey('pennylane', { key: 'pl_1' }, { otp: '12a', expectedRevision: '4' });
    expect(attempt).toMatchObject({ ok: false, code: 'otp_invalid', failed: { message: 'Le code doit contenir uniquement des chiffres.' } });
    expect(requests).toHaveLength(0);
  });

  it('passes the caller’s abort on', async () => {
    installFetch(() => never());
    const controller = new AbortController();
    const attempt = attemptPersonalKey('pennylane', { key: 'pl_1' }, { signal: controller.signal });
    controller.abort();
    await expect(attempt).rejects.toMatchObject({ name: 'AbortError' });
  });

  it('answers the code challenge and sends the revision back as the same text', async () => {
    const requests = installFetch((request) =>
      JSON.parse(String(request.body)).otp ? new Response(null, { status: 204 }) : otpRequired(SIX_DIGITS, MAX_REVISION),
    );
    const first = await attemptPersonalKey('pennylane', { key: 'pl_1' }, { extra: { label: 'Compta' } });
    expect(first).toEqual({
      ok: true,
      result: { saved: false, challenge: SIX_DIGITS, revision: MAX_REVISION, message: 'Entrez le code reçu.' },
    });
    const second = await attemptPersonalKey('pennylane', { key: 'pl_1' }, { otp: '123456', expectedRevision: MAX_REVISION });
    expect(second).toEqual({ ok: true, result: { saved: true } });
    expect(requests.map((request) => [request.method, request.path])).toEqual([
      ['PUT', '/api/auth/connections/pennylane/key'],
      ['PUT', '/api/auth/connections/pennylane/key'],
    ]);
    expect(JSON.parse(String(requests[0]!.body))).toEqual({ label: 'Compta', values: { key: 'pl_1' } });
    expect(String(requests[1]!.body)).toContain(`"otp":"123456","expected_revision":"${MAX_REVISION}"`);
  });
});

describe('names in paths', () => {
  it.each<[string, () => Promise<unknown>, string]>([
    ['a tool server’s tool', () => setMcpToolEnabled('srv 1', 'a/b?c', true), '/api/sources/mcp/srv%201/tools/a%2Fb%3Fc'],
    ['an exposed tool', () => putMcpToolExposure('../x', 'a/b?c', true), '/api/admin/mcp/..%2Fx/tools/a%2Fb%3Fc/exposure'],
    ['a provider', () => disconnectProvider('../admin', 'g/1'), '/api/auth/connections/..%2Fadmin?instance=g%2F1'],
    ['a key', () => deletePersonalKey('a?b'), '/api/auth/connections/a%3Fb/key'],
    ['an account', () => renamePersonalKey('granola', '#1', 'Perso'), '/api/auth/connections/granola/instances/%231'],
    ['a tool', () => registerToolApp('a/b?c'), '/api/admin/tools/a%2Fb%3Fc/register'],
    ['a partner key', () => putPartnerKey('../admin', 'k'), '/api/admin/partner-keys/..%2Fadmin'],
  ])('%s goes as one segment', async (_case, send, path) => {
    const requests = installFetch(() => new Response(null, { status: 204 }));
    await send();
    expect(requests.map((request) => request.path)).toEqual([path]);
  });

  it.each(['', '.', '..'])('refuses %j as a name', async (name) => {
    const requests = installFetch(() => new Response(null, { status: 204 }));
    await expect(registerToolApp(name)).rejects.toMatchObject({ code: 'invalid_path' });
    expect(requests).toHaveLength(0);
  });
});

describe('the connection return', () => {
  it('is taken out of the address at boot, the tools screen opening when none was named', () => {
    history.replaceState(null, '', '/?connection_result=r-42&provider=google&lang=fr');
    expect(takeConnectReturn()).toEqual({ receipt: 'r-42' });
    expect(`${location.pathname}${location.search}${location.hash}`).toBe('/?lang=fr#outils');
    expect(connectReturn()).toEqual({ receipt: 'r-42' });
  });

  it('keeps the named screen, and leaves an address without a return alone', () => {
    history.replaceState(null, '', '/?connect=1#company:tools');
    expect(takeConnectReturn()).toEqual({ receipt: null });
    expect(`${location.search}${location.hash}`).toBe('#company:tools');
    history.replaceState(null, '', '/?lang=fr');
    clearConnectOutcome();
    expect(takeConnectReturn()).toBeNull();
    expect(connectReturn()).toBeNull();
  });

  it.each([
    ['result:r-7', 'r-7'],
    ['result:', null],
    ['cancelled', null],
    [42, null],
  ])('the shell’s detail %j gives the receipt %j', (detail, receipt) => {
    expect(shellConnectReturn(detail)).toEqual({ receipt });
    window.dispatchEvent(new CustomEvent(OAUTH_RETURN, { detail }));
    expect(connectReturn()).toEqual({ receipt });
  });
});

describe('connecting inside the shell', () => {
  function installShell(openOauth: () => Promise<unknown> = () => Promise.resolve(null)) {
    const calls: string[] = [];
    const fake: ShellBridge = {
      invoke(command) {
        calls.push(command);
        return command === 'open_oauth' ? openOauth() : Promise.resolve(null);
      },
    };
    (window as unknown as Record<string, unknown>)[bridge.global] = fake;
    return calls;
  }

  function consentAt(url = 'https://accounts.example.com/consent?x=1') {
    return installFetch(() => json({ url }));
  }

  it('asks for the consent of this place and returns to it with the receipt', async () => {
    history.replaceState(null, '', '/#outils');
    const calls = installShell();
    const requests = consentAt();
    const started = startConnection('google', true);
    await vi.waitFor(() => expect(calls).toEqual(['open_oauth']), UNTIL_SEEN);
    window.dispatchEvent(new Event('blur'));
    location.hash = '#home';
    window.dispatchEvent(new CustomEvent(OAUTH_RETURN, { detail: 'result:r-1' }));
    expect(await started).toEqual({ receipt: 'r-1' });
    expect(location.hash).toBe('#outils');
    expect(connectReturn()).toEqual({ receipt: 'r-1' });
    expect(calls).toEqual(['open_oauth']);
    expect(requests[0]!.path).toBe('/api/auth/connections/google/start?desktop=1&another=1&redirect=%2F%23outils');
  });

  it('stops the shell’s wait when no browser took the focus within 10 s, showing nothing', async () => {
    vi.useFakeTimers();
    const calls = installShell();
    consentAt();
    const started = startConnection('google');
    await vi.advanceTimersByTimeAsync(OAUTH_FOCUS_WAIT_MS - 1);
    expect(calls).toEqual(['open_oauth']);
    await vi.advanceTimersByTimeAsync(1);
    expect(await started).toBeNull();
    expect(calls).toEqual(['open_oauth', 'cancel_oauth_wait']);
    expect(connectReturn()).toBeNull();
  });

  it('stops the wait when the window gets the focus back without a return', async () => {
    vi.useFakeTimers();
    const calls = installShell();
    consentAt();
    const started = startConnection('google');
    await vi.advanceTimersByTimeAsync(0);
    window.dispatchEvent(new Event('blur'));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(calls).toEqual(['open_oauth']);
    window.dispatchEvent(new Event('focus'));
    expect(await started).toBeNull();
    expect(calls).toEqual(['open_oauth', 'cancel_oauth_wait']);
  });

  it('fails with the shell’s refusal, without cancelling a wait it never began', async () => {
    const calls = installShell(() => Promise.reject(new Error('Une autre connexion est en cours.')));
    consentAt();
    await expect(startConnection('google')).rejects.toThrow('Une autre connexion est en cours.');
    expect(calls).toEqual(['open_oauth']);
  });

  it.each(['javascript:alert(1)', 'data:text/html,x', 'kelvo://oauth-return'])('never opens a consent address %s', async (url) => {
    const calls = installShell();
    consentAt(url);
    await expect(startConnection('google')).rejects.toThrow('L’adresse de connexion reçue est invalide.');
    expect(calls).toEqual([]);
  });
});

describe('key forms', () => {
  it('start with the stored values, never a secret one', () => {
    const fields = [
      { name: 'key', label: 'Clé', secret: true },
      { name: 'account', label: 'Compte', secret: false },
      { name: 'region', label: 'Région', secret: false },
    ];
    expect(initialValues(fields, { key: 'sk_live', account: 'atelier', region: 3 })).toEqual({ key: '', account: 'atelier', region: '' });
    expect(initialValues(fields, null)).toEqual({ key: '', account: '', region: '' });
  });
});
