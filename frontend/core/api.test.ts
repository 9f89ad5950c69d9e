import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFetch, json, makeJwt, never, settle } from '../../tests/support/fake-fetch';
import {
  API,
  DESCRIBE_FAILED_MESSAGE,
  PublicError,
  accessToken,
  call,
  cloudName,
  cloudUrl,
  count,
  endpoint,
  failure,
  hasSession,
  isDuplicate,
  loadClientConfig,
  responseError,
  row,
  rows,
  sessionVersion,
  setClientServer,
  setServer,
  setSession,
  tokenClaims,
  whenExpired,
  write,
} from './api';

const SERVER = 'https://acme.kelvo.cloud';
// One expiry for the whole file: two tokens made for the same session are the same text, whatever the second.
const FUTURE_EXPIRY = Math.floor(Date.now() / 1000) + 3600;
const freshToken = (sid = 's1') => makeJwt({ exp: FUTURE_EXPIRY, sid });

beforeEach(() => {
  localStorage.clear();
  setServer(SERVER);
  setSession({ access_token: freshToken(), refresh_token: 'r1' });
  whenExpired(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('instance names', () => {
  it.each([
    ['acme', 'acme'],
    ['HTTPS://API.Acme.Kelvo.Cloud/some/path?x=1', 'acme.kelvo.cloud'],
    ['api.kelvo.cloud', 'app.kelvo.cloud'],
    ['http://127.0.0.1:8787', '127.0.0.1:8787'],
    ['  ', ''],
    ['https://', ''],
  ])('cloudName(%j) is %j', (text, host) => {
    expect(cloudName(text)).toBe(host);
  });

  it.each([
    ['acme', 'https://acme.kelvo.cloud'],
    ['app', 'https://app.kelvo.cloud'],
    ['files.example.org', 'https://files.example.org'],
    ['https://api.kelvo.cloud', 'https://app.kelvo.cloud'],
    ['', ''],
  ])('cloudUrl(%j) is %j', (text, url) => {
    expect(cloudUrl(text)).toBe(url);
  });

  it('builds JSON-interface and database URLs under the chosen server', () => {
    expect(endpoint('/auth/refresh')).toBe(`${SERVER}/api/auth/refresh`);
    expect(endpoint('/db/nodes?select=key')).toBe(`${SERVER}/db/nodes?select=key`);
    expect(endpoint('/db')).toBe(`${SERVER}/db`);
    expect(endpoint('/dbx')).toBe(`${SERVER}/api/dbx`);
  });
});

describe('token claims', () => {
  it('reads base64url claims without padding, and gives none for garbage', () => {
    const token = makeJwt({ exp: 1_900_000_000, sid: 'device-é?>' });
    expect(tokenClaims(token)).toEqual({ exp: 1_900_000_000, sid: 'device-é?>' });
    expect(tokenClaims('not a token')).toBeNull();
    expect(tokenClaims('a.@@@.c')).toBeNull();
  });
});

describe('start-up from storage', () => {
  async function loadFresh(storage: Record<string, string>, bridge = false) {
    localStorage.clear();
    for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
    if (bridge) vi.stubGlobal('__KELVO_SHELL__', {});
    vi.resetModules();
    return import('./api');
  }

  it.each([
    ['https://api.acme.kelvo.cloud', 'https://acme.kelvo.cloud'],
    ['https://api.kelvo.cloud', 'https://app.kelvo.cloud'],
    ['http://127.0.0.1:8787', 'http://127.0.0.1:8787'],
  ])('a stored server %s starts as %s', async (stored, expected) => {
    const api = await loadFresh({ 'kelvo.server': stored });
    expect(api.API).toBe(expected);
    expect(localStorage.getItem('kelvo.server')).toBe(expected);
  });

  it('starts a browser on the build server, and the desktop app on the demo instance, published to the shell', async () => {
    expect((await loadFresh({})).API).toBe('https://api.kelvo.cloud');
    expect(localStorage.getItem('kelvo.server')).toBeNull();
    const desktop = await loadFresh({}, true);
    expect(desktop.isDesktopApp()).toBe(true);
    expect(desktop.API).toBe('https://demo.kelvo.cloud');
    expect(localStorage.getItem('kelvo.server')).toBe('https://demo.kelvo.cloud');
  });

  it.each([
    ['the default service’s API address, as a sign-in link stores it', 'https://api.kelvo.cloud', 'https://app.kelvo.cloud', 'a'],
    ['an instance’s API address', 'https://api.acme.kelvo.cloud', 'https://acme.kelvo.cloud', 'a'],
  ])('keeps a session issued under %s when the server is renamed at start', async (_, stored, renamed, token) => {
    const api = await loadFresh({ 'kelvo.server': stored, 'kelvo.sessionServer': stored, 'kelvo.access': token, 'kelvo.refresh': 'r' });
    expect(api.API).toBe(renamed);
    expect(localStorage.getItem('kelvo.sessionServer')).toBe(renamed);
    expect(api.accessToken()).toBe(token);
  });

  it('does not hand a session of another server to the renamed one', async () => {
    const api = await loadFresh({
      'kelvo.server': 'https://api.acme.kelvo.cloud',
      'kelvo.sessionServer': 'https://other.example',
      'kelvo.access': 'a',
    });
    expect(localStorage.getItem('kelvo.sessionServer')).toBe('https://other.example');
    expect(api.accessToken()).toBeNull();
  });

  it('binds a stored session without its server to the server chosen at start', async () => {
    const api = await loadFresh({ 'kelvo.server': SERVER, 'kelvo.access': 'a', 'kelvo.refresh': 'r' });
    expect(localStorage.getItem('kelvo.sessionServer')).toBe(SERVER);
    expect(api.accessToken()).toBe('a');
  });
});

describe('sessions and servers', () => {
  it('stores the tokens with the server they belong to, and clears all three together', () => {
    const token = freshToken();
    setSession({ access_token: token, refresh_token: 'r2' });
    expect(localStorage.getItem('kelvo.access')).toBe(token);
    expect(localStorage.getItem('kelvo.refresh')).toBe('r2');
    expect(localStorage.getItem('kelvo.sessionServer')).toBe(SERVER);
    setSession(null);
    expect(['kelvo.access', 'kelvo.refresh', 'kelvo.sessionServer'].map((k) => localStorage.getItem(k))).toEqual([
      null,
      null,
      null,
    ]);
  });

  it('never sends the tokens to another server than the one that issued them', async () => {
    const requests = installFetch(() => json({}, 401));
    const token = accessToken();
    setServer('https://other.example.org');
    expect(hasSession()).toBe(false);
    const response = await call('/me');
    expect(response.status).toBe(401);
    expect(requests).toHaveLength(1); // no refresh either: the refresh token stays home too
    expect(requests[0]!.headers.get('authorization')).toBeNull();
    // A refusal from the other server says nothing of the session held for the first one.
    expect(localStorage.getItem('kelvo.access')).toBe(token);

    installFetch(() => json({ ok: true }));
    setServer(SERVER);
    expect(hasSession()).toBe(true);
    const back = installFetch(() => json({ ok: true }));
    await call('/me');
    expect(back[0]!.headers.get('authorization')).toBe(`Bearer ${token}`);
  });

  it('takes a server from config.json, relative when it is the page origin', () => {
    setClientServer(`${location.origin}/`);
    expect(API).toBe('');
    expect(endpoint('/me')).toBe('/api/me');
    setClientServer('not a url');
    expect(API).toBe('not a url');
  });
});

describe('call', () => {
  it('sends the bearer token and returns any status but 401 as it is', async () => {
    const requests = installFetch(() => json({ detail: 'x' }, 404));
    const response = await call('/things', { headers: { 'x-extra': '1' } });
    expect(response.status).toBe(404);
    expect(requests[0]!.url).toBe(`${SERVER}/api/things`);
    expect(requests[0]!.headers.get('authorization')).toBe(`Bearer ${accessToken()}`);
    expect(requests[0]!.headers.get('x-extra')).toBe('1');
  });

  it('refreshes once for ten requests that all receive 401, and retries each once', async () => {
    const renewed = freshToken('s2');
    let refreshes = 0;
    let releaseRefresh!: () => void;
    const refreshGate = new Promise<void>((resolve) => (releaseRefresh = resolve));
    const requests = installFetch(async (request) => {
      if (request.path === '/api/auth/refresh') {
        refreshes += 1;
        expect(JSON.parse(String(request.body))).toEqual({ refresh_token: 'r1' });
        expect(request.headers.get('authorization')).toBeNull();
        await refreshGate;
        return json({ access_token: renewed, refresh_token: 'r2' });
      }
      return request.headers.get('authorization') === `Bearer ${renewed}` ? json({ ok: true }) : json({}, 401);
    });
    const answers = Promise.all(Array.from({ length: 10 }, (_, i) => call(`/item/${i}`)));
    await settle(50);
    releaseRefresh();
    const responses = await answers;
    expect(responses.map((r) => r.status)).toEqual(Array(10).fill(200));
    expect(refreshes).toBe(1);
    expect(requests.filter((r) => r.path.startsWith('/api/item/'))).toHaveLength(20);
    expect(localStorage.getItem('kelvo.refresh')).toBe('r2');
  });

  it('keeps requests in flight alive across a refresh, since it does not change the version', async () => {
    const version = sessionVersion();
    installFetch((request) =>
      request.path === '/api/auth/refresh'
        ? json({ access_token: freshToken('s3'), refresh_token: 'r3' })
        : json({}, request.headers.get('authorization')?.includes(freshToken('s3')) ? 200 : 401),
    );
    expect((await call('/x')).status).toBe(200);
    expect(sessionVersion()).toBe(version);
  });

  it('refreshes an expired token first, then ends the session on a 401 without a second refresh', async () => {
    setSession({ access_token: makeJwt({ exp: 1000 }), refresh_token: 'r1' });
    const expired = vi.fn();
    whenExpired(expired);
    const requests = installFetch((request) =>
      request.path === '/api/auth/refresh' ? json({ access_token: freshToken(), refresh_token: 'r2' }) : json({}, 401),
    );
    const response = await call('/x');
    expect(response.status).toBe(401);
    expect(requests.map((r) => r.path)).toEqual(['/api/auth/refresh', '/api/x']);
    expect(hasSession()).toBe(false);
    expect(localStorage.getItem('kelvo.access')).toBeNull();
    expect(expired).toHaveBeenCalledOnce();
  });

  it('ends no session on a 401 to a request sent without a token', async () => {
    setSession(null);
    const expired = vi.fn();
    whenExpired(expired);
    const version = sessionVersion();
    installFetch(() => json({}, 401));
    expect((await call('/me')).status).toBe(401);
    expect(expired).not.toHaveBeenCalled();
    expect(sessionVersion()).toBe(version);
  });

  it('tells the expiry callback the sign-in code of a refused refresh', async () => {
    const expired = vi.fn();
    whenExpired(expired);
    installFetch((request) =>
      request.path === '/api/auth/refresh' ? json({ code: 'sso_reauth' }, 401) : json({}, 401),
    );
    await call('/x');
    expect(expired).toHaveBeenCalledWith('sso_reauth');
  });

  it('throws "Session changed" when the user signs out while the request waits', async () => {
    let answer!: (response: Response) => void;
    installFetch(() => new Promise<Response>((resolve) => (answer = resolve)));
    const pending = call('/nodes');
    await settle();
    setSession(null);
    answer(json([{ key: 'secret' }]));
    await expect(pending).rejects.toMatchObject({ name: 'AbortError', message: 'Session changed' });
  });

  it('gives up after the time-out with a French message', async () => {
    vi.useFakeTimers();
    installFetch(() => never());
    const pending = call('/slow', {}, true, 30_000);
    const outcome = expect(pending).rejects.toThrow('Le serveur n’a pas répondu à temps.');
    await vi.advanceTimersByTimeAsync(29_999);
    await vi.advanceTimersByTimeAsync(1);
    await outcome;
    expect(failure(await pending.catch((e: unknown) => e))).toEqual({
      message: 'Le serveur n’a pas répondu à temps.',
      retry: true,
    });
  });

  it('rethrows the caller’s own abort unchanged', async () => {
    installFetch(() => never());
    const controller = new AbortController();
    const pending = call('/slow', { signal: controller.signal });
    await settle();
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    await expect(call('/x', { signal: controller.signal })).rejects.toBe(controller.signal.reason);
  });

  it('leaves no listener on a long-lived caller signal, which still aborts a later call', async () => {
    installFetch(() => json({ ok: true }));
    const page = new AbortController();
    let listeners = 0;
    const add = page.signal.addEventListener.bind(page.signal);
    const remove = page.signal.removeEventListener.bind(page.signal);
    vi.spyOn(page.signal, 'addEventListener').mockImplementation((...args: Parameters<AbortSignal['addEventListener']>) => {
      listeners += 1;
      add(...args);
    });
    vi.spyOn(page.signal, 'removeEventListener').mockImplementation((...args: Parameters<AbortSignal['removeEventListener']>) => {
      listeners -= 1;
      remove(...args);
    });
    for (let i = 0; i < 50; i += 1) await (await call('/ping', { signal: page.signal })).json();
    expect(listeners).toBe(0);

    installFetch(() => never());
    const pending = call('/slow', { signal: page.signal });
    await settle();
    page.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
  });
});

describe('error bodies', () => {
  const appError = { code: 'quota', message: 'Quota atteint.', retry: false, tone: 'warning' };

  it.each([
    ['as detail', { detail: appError }],
    ['as error', { error: appError }],
    ['as the body', appError],
  ])('reads an application error given %s', async (_, body) => {
    installFetch(() => json({}));
    const error = await responseError(json(body, 429, { 'retry-after': '30' }));
    expect(error).toBeInstanceOf(PublicError);
    expect({ ...error, message: error.message }).toMatchObject({
      code: 'quota',
      message: 'Quota atteint.',
      retry: false,
      tone: 'warning',
      status: 429,
      payload: appError,
      retryAfter: '30',
    });
  });

  it('defaults the code and tone of an application error', async () => {
    const error = await responseError(json({ detail: { message: 'Non.', retry: true } }, 400));
    expect([error.code, error.tone, error.retry]).toEqual(['request_refused', 'error', true]);
  });

  it.each([
    [503, null, 'http_503', 'Le serveur est momentanément indisponible. Réessayez.', true],
    [502, 'Bad gateway', 'http_502', 'Le serveur est momentanément indisponible. Réessayez.', true],
    [404, { detail: 'Document introuvable.' }, 'http_404', 'Document introuvable.', false],
    [500, { message: 'Panne du moteur.' }, 'http_500', 'Panne du moteur.', false],
    [500, { detail: 'Panne du moteur.', code: 'engine' }, 'engine', 'Panne du moteur.', false],
    [403, {}, 'http_403', 'HTTP 403', false],
  ])('a %i with body %j gives %s / %s', async (status, body, code, message, retry) => {
    const response =
      body === null || typeof body === 'string' ? new Response(body, { status }) : json(body, status);
    const error = await responseError(response);
    expect([error.code, error.message, error.retry, error.status]).toEqual([code, message, retry, status]);
  });

  it('has a database error described by the server, its texts cut at 4,096 characters', async () => {
    const requests = installFetch(() =>
      json({ code: 'fk_missing', message: 'Ce document n’existe plus.', retry: false, tone: 'info' }),
    );
    const long = 'x'.repeat(5000);
    const error = await responseError(json({ code: '23503', message: long, details: { key: 'k' }, hint: null }, 409));
    expect(requests).toHaveLength(1);
    expect(requests[0]!.url).toBe(`${SERVER}/api/errors/describe`);
    expect(requests[0]!.headers.get('authorization')).toBe(`Bearer ${accessToken()}`);
    const sent = JSON.parse(String(requests[0]!.body));
    expect(sent).toEqual({ status: 409, code: '23503', message: 'x'.repeat(4096), details: '{"key":"k"}' });
    expect([error.code, error.message, error.tone, error.status]).toEqual([
      'fk_missing',
      'Ce document n’existe plus.',
      'info',
      409,
    ]);
  });

  it('reports a database error whose description fails, shown as a time-out', async () => {
    installFetch(() => json({}, 500));
    const pending = responseError(json({ code: '42P01', message: 'relation missing' }, 400));
    await expect(pending).rejects.toThrow(DESCRIBE_FAILED_MESSAGE);
    expect(failure(await pending.catch((e: unknown) => e)).message).toBe('Le serveur n’a pas répondu à temps.');
  });

  it('drops a description that arrives after the session changed', async () => {
    let answer!: (response: Response) => void;
    installFetch(() => new Promise<Response>((resolve) => (answer = resolve)));
    const pending = responseError(json({ code: '42P01', message: 'relation missing' }, 400));
    await settle();
    setSession(null);
    answer(json({ code: 'x', message: 'y', retry: false, tone: 'error' }));
    await expect(pending).rejects.toMatchObject({ message: 'Session changed' });
  });
});

describe('failure', () => {
  it.each([
    [new TypeError('Failed to fetch'), 'La connexion au serveur a échoué.', true],
    [new TypeError('NetworkError when attempting to fetch resource.'), 'La connexion au serveur a échoué.', true],
    [new Error('Load failed'), 'La connexion au serveur a échoué.', true],
    [new Error('Le serveur n’a pas répondu au traitement de l’erreur.'), 'Le serveur n’a pas répondu à temps.', true],
    [new Error('HTTP 503'), 'Le serveur ne répond pas.', true],
    [new Error('HTTP 404'), 'HTTP 404', false],
    [new DOMException('Session changed', 'AbortError'), 'La session a changé.', true],
    ['une chaîne', 'une chaîne', false],
  ])('%s gives %j', (value, message, retry) => {
    expect(failure(value)).toEqual({ message, retry });
  });

  it('keeps a PublicError as it comes, with its code', () => {
    const error = new PublicError('already_exists', 'Existe déjà.', false);
    expect(failure(error)).toEqual({ message: 'Existe déjà.', retry: false, code: 'already_exists' });
    expect(isDuplicate(error)).toBe(true);
    expect(isDuplicate(new PublicError('email_already_used', 'x'))).toBe(true);
    expect(isDuplicate(new Error('already_exists'))).toBe(false);
  });
});

describe('database operations', () => {
  it('reads rows, one row or none, and counts', async () => {
    const requests = installFetch((request) => {
      if (request.method === 'HEAD') return new Response(null, { status: 206, headers: { 'content-range': '0-9/42' } });
      if (request.path.includes('missing')) return json([]);
      return json(request.path.includes('limit=1') ? [{ key: 'a' }] : [{ key: 'a' }, { key: 'b' }]);
    });
    expect(await rows('nodes?select=key')).toEqual([{ key: 'a' }, { key: 'b' }]);
    expect(await row('nodes?key=eq.a')).toEqual({ key: 'a' });
    expect(await row('nodes?key=eq.missing')).toBeNull();
    expect(await row('runs?status=is.null&order=started_at.desc&limit=1')).toEqual({ key: 'a' });
    expect(await count('nodes?type=eq.task')).toBe(42);
    expect(requests[0]!.url).toBe(`${SERVER}/db/nodes?select=key`);
    // One row is asked as a list of at most one, never as a single object that answers 406 when missing.
    expect(requests.slice(1, 4).map((request) => [request.url, request.headers.get('accept')])).toEqual([
      [`${SERVER}/db/nodes?key=eq.a&limit=1`, null],
      [`${SERVER}/db/nodes?key=eq.missing&limit=1`, null],
      [`${SERVER}/db/runs?status=is.null&order=started_at.desc&limit=1`, null],
    ]);
    expect(requests[4]!.headers.get('prefer')).toBe('count=exact');
  });

  it('fails a count with the status, which reads as an unresponsive server', async () => {
    installFetch(() => new Response(null, { status: 503 }));
    const error = await count('nodes').catch((e: unknown) => e);
    expect((error as Error).message).toBe('HTTP 503');
    expect(failure(error).message).toBe('Le serveur ne répond pas.');
  });

  it('writes with a preference, and skips the body when it asks for none', async () => {
    const requests = installFetch((request) =>
      request.method === 'DELETE' ? new Response(null, { status: 204 }) : json([{ key: 'n1' }], 201),
    );
    expect(await write('nodes', 'POST', { title: 'Note' })).toEqual([{ key: 'n1' }]);
    expect(requests[0]!.headers.get('prefer')).toBe('return=representation');
    expect(requests[0]!.headers.get('content-type')).toBe('application/json');
    expect(requests[0]!.body).toBe('{"title":"Note"}');
    expect(await write('nodes?key=eq.n1', 'DELETE', undefined, 'return=minimal')).toEqual([]);
    expect(requests[1]!.body).toBeNull();
  });

  it('throws the server’s error for a refused write', async () => {
    installFetch(() => json({ detail: { code: 'forbidden', message: 'Accès refusé.', retry: false } }, 403));
    await expect(write('nodes', 'POST', {})).rejects.toMatchObject({ code: 'forbidden', status: 403 });
  });
});

describe('config.json', () => {
  it.each([
    ['missing', new Response('', { status: 404 }), null],
    ['the HTML fallback', new Response('<html></html>', { headers: { 'content-type': 'text/html' } }), null],
    ['an API URL', json({ apiUrl: 'https://acme.kelvo.cloud' }), 'https://acme.kelvo.cloud'],
  ])('gives the build default when %s', async (_, response, expected) => {
    const requests = installFetch(() => response);
    expect(await loadClientConfig()).toBe(expected);
    expect(requests[0]!.url).toBe(`${location.origin}/config.json`);
  });

  it.each([
    [json({ other: 1 }), 'config.json : apiUrl absent ou invalide'],
    [json({ apiUrl: '' }), 'config.json : apiUrl absent ou invalide'],
    [new Response('', { status: 500 }), 'config.json : HTTP 500'],
  ])('refuses an unusable answer', async (response, message) => {
    installFetch(() => response);
    await expect(loadClientConfig()).rejects.toThrow(message);
  });
});
