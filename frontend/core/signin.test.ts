import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFetch, json, makeJwt } from '../../tests/support/fake-fetch';
import { API, accessToken, setServer, setSession } from './api';
import {
  AUTH_INTENT_KEY,
  MCP_CONSENT_KEY,
  ONBOARDING_AVATAR_KEY,
  ONBOARDING_NAME_KEY,
  SSO_FLOW_KEY,
  SSO_INVITE_KEY,
  UNKNOWN_RESULT,
  applyOnboardingChoice,
  clearSiriKey,
  currentSessionId,
  finishSso,
  loadNotificationIdentity,
  loadSsoOption,
  logout,
  magicLinkDestination,
  parseSsoReturn,
  pendingMcpConsent,
  pkceChallenge,
  pkceVerifier,
  resultNotice,
  sendMagicLink,
  ssoPasswordRules,
  startSso,
  storeSiriKey,
  storeWidgetKey,
  takeAuthIntent,
  takeHashSecret,
  takeSsoInvite,
  takeSsoReturn,
  urlHost,
  isSafeReturnAddress,
} from './signin';

const SERVER = 'https://acme.kelvo.cloud';
const OTHER = 'https://other.kelvo.cloud';
const token = (sid = 'device-1') => makeJwt({ exp: Math.floor(Date.now() / 1000) + 3600, sid });
const bodyOf = (body: BodyInit | null | undefined) => JSON.parse(String(body)) as Record<string, unknown>;

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  history.replaceState(null, '', '/');
  setServer(SERVER);
  setSession(null);
});

afterEach(() => {
  vi.unstubAllGlobals();
  delete (window as unknown as Record<string, unknown>).__KELVO_SHELL__;
});

describe('PKCE', () => {
  it('derives the verifier and the S256 challenge of the published example', async () => {
    const bytes = new Uint8Array([
      116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186, 22, 212, 37, 77, 105, 214, 191, 240, 91, 88, 5,
      88, 83, 132, 141, 121,
    ]);
    const verifier = pkceVerifier(bytes);
    expect(verifier).toBe('dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk');
    expect(await pkceChallenge(verifier)).toBe('E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM');
  });

  it('makes a fresh 43-character Base64url verifier each time', () => {
    const first = pkceVerifier();
    expect(first).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(pkceVerifier()).not.toBe(first);
  });
});

describe('returns carried in the address', () => {
  it.each([
    ['?sso_code=abc', { code: 'abc' }],
    ['#sso_code=abc&sso_error=refused', { code: 'abc' }],
    ['sso_error=wrong_tenant', { error: 'wrong_tenant' }],
    ['?sso_error=something_new', { error: 'idp_error' }],
    ['?sso_error=', { error: 'idp_error' }],
    ['?other=1', null],
    ['', null],
  ])('parseSsoReturn(%j)', (text, expected) => {
    expect(parseSsoReturn(text)).toEqual(expected);
  });

  it('takes a single sign-on return out of the query, keeping the rest of the address and the history state', () => {
    history.replaceState({ kept: 1 }, '', '/reglages?x=1&sso_code=abc&y=2#docs');
    const length = history.length;
    expect(takeSsoReturn()).toEqual({ code: 'abc' });
    expect(location.pathname + location.search + location.hash).toBe('/reglages?x=1&y=2#docs');
    expect(history.state).toEqual({ kept: 1 });
    expect(history.length).toBe(length);
    expect(takeSsoReturn()).toBeNull();
  });

  it('takes the secret out of the fragment and leaves nothing of it in the address', () => {
    history.replaceState(null, '', '/connexion?a=1#secret=s3cr3t&x=y');
    expect(takeHashSecret()).toBe('s3cr3t');
    expect(location.href).not.toContain('s3cr3t');
    expect(location.pathname + location.search).toBe('/connexion?a=1');
    expect(takeHashSecret()).toBeNull();
  });

  it('keeps an invitation of the fragment for the rest of the tab', () => {
    history.replaceState(null, '', '/#sso_invite=inv-1');
    expect(takeSsoInvite()).toBe('inv-1');
    expect(location.hash).toBe('');
    expect(takeSsoInvite()).toBe('inv-1');
    expect(sessionStorage.getItem(SSO_INVITE_KEY)).toBe('inv-1');
  });

  it('reads the stored intent once, and only a known one', () => {
    localStorage.setItem(AUTH_INTENT_KEY, 'reset');
    expect(takeAuthIntent()).toBe('reset');
    expect(takeAuthIntent()).toBeNull();
    localStorage.setItem(AUTH_INTENT_KEY, 'admin');
    expect(takeAuthIntent()).toBeNull();
    expect(localStorage.getItem(AUTH_INTENT_KEY)).toBeNull();
  });
});

describe('single sign-on option and notices', () => {
  const option = (extra: Record<string, unknown> = {}) => ({
    enabled: true,
    provider: 'microsoft',
    label: 'Entra',
    notices: { cancelled: { message: 'Connexion abandonnée.' }, wrong_tenant: { message: 'Utilisez le compte {label}.' } },
    password_rules: { min_length: 12, max_length: 128 },
    ...extra,
  });

  it.each([
    [{}, { provider: 'microsoft', label: 'Entra' }],
    [{ provider: 'okta', label: '' }, { provider: 'oidc', label: 'SSO' }],
    [{ enabled: false }, null],
  ])('answers the option of %j', async (extra, expected) => {
    installFetch(() => json(option(extra)));
    expect(await loadSsoOption()).toEqual(expected);
  });

  it('keeps notices and rules for the server they came from only', async () => {
    installFetch(() => json(option()));
    await loadSsoOption();
    expect(resultNotice('cancelled')).toBe('Connexion abandonnée.');
    expect(resultNotice('wrong_tenant', 'Entra')).toBe('Utilisez le compte Entra.');
    expect(resultNotice('refused')).toBe(UNKNOWN_RESULT);
    expect(ssoPasswordRules()).toEqual({ min_length: 12, max_length: 128 });
    setServer(OTHER);
    expect(resultNotice('cancelled')).toBe(UNKNOWN_RESULT);
    expect(ssoPasswordRules()).toBeNull();
  });

  it('gives up with "Session changed" when the server changes during the lookup', async () => {
    installFetch(async () => {
      setServer(OTHER);
      return json(option());
    });
    await expect(loadSsoOption()).rejects.toMatchObject({ name: 'AbortError', message: 'Session changed' });
  });
});

describe('single sign-on round trip', () => {
  function desktopShell() {
    const invoke = vi.fn(async () => null);
    (window as unknown as Record<string, unknown>).__KELVO_SHELL__ = { invoke };
    return invoke;
  }

  it('starts with a challenge of the kept verifier and hands the page to the shell', async () => {
    const invoke = desktopShell();
    const requests = installFetch(() => json({ authorize_url: 'https://idp.example.org/authorize?state=1' }));
    await startSso('inv-9');
    const sent = bodyOf(requests[0]!.body);
    expect(requests[0]!.url).toBe(`${SERVER}/api/auth/sso/start`);
    const flow = JSON.parse(sessionStorage.getItem(SSO_FLOW_KEY)!) as { verifier: string; server: string };
    expect(flow.server).toBe(SERVER);
    expect(sent).toEqual({ target: 'desktop', code_challenge: await pkceChallenge(flow.verifier), invitation: 'inv-9' });
    expect(invoke).toHaveBeenCalledWith('open_oauth', { url: 'https://idp.example.org/authorize?state=1' });
  });

  it('refuses an authorization address that is not a web page, and keeps no flow', async () => {
    const invoke = desktopShell();
    installFetch(() => json({ authorize_url: 'javascript:alert(1)' }));
    await expect(startSso()).rejects.toThrow('L’adresse de connexion reçue est invalide.');
    expect(sessionStorage.getItem(SSO_FLOW_KEY)).toBeNull();
    expect(invoke).not.toHaveBeenCalled();
  });

  it('exchanges the code on the server the flow started on, with its verifier, once', async () => {
    sessionStorage.setItem(SSO_FLOW_KEY, JSON.stringify({ verifier: 'v'.repeat(43), server: OTHER }));
    sessionStorage.setItem(SSO_INVITE_KEY, 'inv-1');
    const session = { access_token: token('sso-device'), refresh_token: 'r-sso' };
    const requests = installFetch(() => json(session));
    expect(await finishSso({ code: 'c-1' })).toBe('ok');
    expect(API).toBe(OTHER);
    expect(requests[0]!.url).toBe(`${OTHER}/api/auth/sso/exchange`);
    expect(bodyOf(requests[0]!.body)).toEqual({ sso_code: 'c-1', code_verifier: 'v'.repeat(43) });
    expect(currentSessionId()).toBe('sso-device');
    expect(sessionStorage.getItem(SSO_INVITE_KEY)).toBeNull();
    expect(await finishSso({ code: 'c-1' })).toBe('failed');
    expect(requests).toHaveLength(1);
  });

  it('shows a refused exchange and throws other failures', async () => {
    const flow = JSON.stringify({ verifier: 'v'.repeat(43), server: SERVER });
    sessionStorage.setItem(SSO_FLOW_KEY, flow);
    installFetch(() => json({ detail: { code: 'sso_code_used', message: 'Ce retour a déjà servi.', retry: false } }, 400));
    expect(await finishSso({ code: 'c' })).toEqual({ message: 'Ce retour a déjà servi.', retry: false, code: 'sso_code_used' });
    sessionStorage.setItem(SSO_FLOW_KEY, flow);
    installFetch(() => new Response('', { status: 502 }));
    await expect(finishSso({ code: 'c' })).rejects.toMatchObject({ code: 'http_502' });
    expect(accessToken()).toBeNull();
  });

  it('answers an error return with its code, forgetting an expired invitation', async () => {
    sessionStorage.setItem(SSO_FLOW_KEY, JSON.stringify({ verifier: 'v', server: SERVER }));
    sessionStorage.setItem(SSO_INVITE_KEY, 'inv-1');
    expect(await finishSso({ error: 'invitation_expired' })).toBe('invitation_expired');
    expect(sessionStorage.getItem(SSO_INVITE_KEY)).toBeNull();
    expect(sessionStorage.getItem(SSO_FLOW_KEY)).toBeNull();
  });

  it('answers failed for a flow without a verifier', async () => {
    sessionStorage.setItem(SSO_FLOW_KEY, JSON.stringify({ server: SERVER }));
    const requests = installFetch(() => json({}));
    expect(await finishSso({ code: 'c' })).toBe('failed');
    expect(requests).toHaveLength(0);
  });
});

describe('sign-in links', () => {
  it('tells the server where the e-mail link must lead', async () => {
    const requests = installFetch(() => json({ ok: true }));
    await sendMagicLink('a@b.fr', 'reset');
    expect(bodyOf(requests[0]!.body)).toEqual({ email: 'a@b.fr', intent: 'reset', destination: 'web' });
  });

  it.each([
    ['the desktop shell', () => ((window as unknown as Record<string, unknown>).__KELVO_SHELL__ = { invoke: vi.fn() }), 'desktop'],
    ['the corporate iOS app', () => {
      vi.stubGlobal('Capacitor', { isNativePlatform: () => true });
      vi.stubGlobal('kelvoAppVariant', 'ios_corp');
    }, 'ios_corp'],
    ['another mobile app', () => vi.stubGlobal('Capacitor', { isNativePlatform: () => true }), 'mobile'],
  ])('inside %s the destination is %s', (_where, setUp, destination) => {
    setUp();
    expect(magicLinkDestination()).toBe(destination);
  });
});

describe('consent requests of outside assistants', () => {
  const NOW = 1_800_000_000_000;
  it.each([
    [10, 'req-1'],
    [16, null],
  ])('a request kept %i minutes ago is %j', (minutes, expected) => {
    localStorage.setItem(MCP_CONSENT_KEY, JSON.stringify({ requestId: 'req-1', keptAt: NOW - minutes * 60_000 }));
    expect(pendingMcpConsent(true, NOW)).toBe(expected);
    expect(localStorage.getItem(MCP_CONSENT_KEY) !== null).toBe(expected !== null);
  });

  it('prefers the request named by the consent page address', () => {
    history.replaceState(null, '', '/reglages/consentement-mcp?demande=from-url');
    localStorage.setItem(MCP_CONSENT_KEY, JSON.stringify({ requestId: 'kept', keptAt: Date.now() }));
    expect(pendingMcpConsent(true)).toBe('from-url');
    history.replaceState(null, '', '/');
    expect(pendingMcpConsent(false)).toBeNull();
  });
});

describe('with a session', () => {
  beforeEach(() => setSession({ access_token: token(), refresh_token: 'r-1' }));

  it('gives the mobile extensions a key once per session and server, one operation after another', async () => {
    const order: string[] = [];
    const siri = {
      info: vi.fn(async () => ({ sid: 'device-1', server: 'https://elsewhere.kelvo.cloud' })),
      store: vi.fn(async () => void order.push('store')),
      clear: vi.fn(async () => void order.push('clear')),
    };
    const widget = { info: vi.fn(async () => ({ sid: 'device-1', server: SERVER })), store: vi.fn(), clear: vi.fn() };
    vi.stubGlobal('kelvoSiri', siri);
    vi.stubGlobal('kelvoTasksWidget', widget);
    const requests = installFetch(async () => {
      await new Promise((resolve) => setTimeout(resolve, 5));
      return json({ key: 'k-siri' });
    });
    await Promise.all([storeSiriKey(), clearSiriKey(), storeWidgetKey()]);
    expect(siri.store).toHaveBeenCalledWith({ server: SERVER, sid: 'device-1', key: 'k-siri' });
    expect(order).toEqual(['store', 'clear']);
    expect(requests.map((request) => request.path)).toEqual(['/api/auth/siri-key']);
    expect(widget.store).not.toHaveBeenCalled();
  });

  it('asks the push identity once for callers that ask together', async () => {
    const requests = installFetch(() => json({ id: 'push-1' }));
    const [first, second] = await Promise.all([loadNotificationIdentity(), loadNotificationIdentity()]);
    expect(first).toEqual({ id: 'push-1' });
    expect(second).toEqual({ id: 'push-1' });
    expect(requests).toHaveLength(1);
  });

  it('signs out here even when the server does not answer', async () => {
    const requests = installFetch(() => Promise.reject(new TypeError('Failed to fetch')));
    await logout();
    expect(requests[0]!.path).toBe('/api/auth/logout');
    expect(bodyOf(requests[0]!.body)).toEqual({ refresh_token: 'r-1' });
    expect(accessToken()).toBeNull();
    expect(['kelvo.access', 'kelvo.refresh', 'kelvo.sessionServer'].map((key) => localStorage.getItem(key))).toEqual([null, null, null]);
  });

  it('writes the choices made before sign-in only where the user has none, and forgets them', async () => {
    localStorage.setItem(ONBOARDING_NAME_KEY, 'Maxime');
    localStorage.setItem(ONBOARDING_AVATAR_KEY, 'avatar-03');
    const requests = installFetch(() => new Response(null, { status: 201 }));
    expect(await applyOnboardingChoice('user-1', { 'assistant.name': 'Nina' })).toEqual({ saved: true, failed: null });
    expect(requests.map((request) => bodyOf(request.body))).toEqual([
      { key: 'assistant.avatar', workspace: null, user_id: 'user-1', value: 'avatar-03' },
    ]);
    expect(localStorage.getItem(ONBOARDING_NAME_KEY)).toBeNull();
    expect(localStorage.getItem(ONBOARDING_AVATAR_KEY)).toBeNull();
    expect(await applyOnboardingChoice('user-1')).toEqual({ saved: false, failed: null });
  });

  it('keeps a choice whose write failed for the next start, and forgets the one written', async () => {
    localStorage.setItem(ONBOARDING_NAME_KEY, 'Maxime');
    localStorage.setItem(ONBOARDING_AVATAR_KEY, 'avatar-03');
    installFetch((request) =>
      String(request.body).includes('assistant.avatar')
        ? json({ detail: { code: 'unavailable', message: 'Service indisponible.', retry: true } }, 503)
        : new Response(null, { status: 201 }),
    );
    expect(await applyOnboardingChoice('user-1')).toEqual({ saved: true, failed: expect.objectContaining({ message: 'Service indisponible.' }) });
    expect(localStorage.getItem(ONBOARDING_NAME_KEY)).toBeNull();
    expect(localStorage.getItem(ONBOARDING_AVATAR_KEY)).toBe('avatar-03');

    const requests = installFetch(() => new Response(null, { status: 201 }));
    expect(await applyOnboardingChoice('user-1')).toEqual({ saved: true, failed: null });
    expect(requests.map((request) => bodyOf(request.body))).toEqual([
      { key: 'assistant.avatar', workspace: null, user_id: 'user-1', value: 'avatar-03' },
    ]);
    expect(localStorage.getItem(ONBOARDING_AVATAR_KEY)).toBeNull();
  });
});

it.each([
  ['https://acme.kelvo.cloud:8443/x', 'acme.kelvo.cloud:8443'],
  ['mailto:a@b.fr', 'mailto'],
  ['pas une adresse', 'pas une adresse'],
])('urlHost(%j) is %j', (text, host) => {
  expect(urlHost(text)).toBe(host);
});

it.each([
  ['https://claude.example/api/mcp/auth_callback?code=1', true],
  ['http://127.0.0.1:6274/oauth/callback', true],
  ['cursor://anysphere.cursor-mcp/oauth/callback', true],
  ['javascript:alert(document.cookie)', false],
  ['  JavaScript:alert(1)', false],
  ['data:text/html,<script>alert(1)</script>', false],
  ['blob:https://acme.kelvo.cloud/0d5a', false],
  ['/relatif', false],
])('a client’s return address %j may be followed: %j', (text, safe) => {
  expect(isSafeReturnAddress(text)).toBe(safe);
});
