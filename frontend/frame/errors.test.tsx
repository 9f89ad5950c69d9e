import { act, cleanup, render, renderHook, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PublicError, setSession } from '../core/api';
import { attempt, Boundary, buildReport, diagnosticFrames, installGlobalErrorReporting, Panne, reportRenderError, useAction, useLoad } from './errors';

/** A promise settled from the outside, to order answers as a slow network would. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

function jwt(claims: object): string {
  const encode = (value: object) => btoa(JSON.stringify(value)).replace(/=+$/, '');
  return `${encode({ alg: 'none' })}.${encode(claims)}.signature`;
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  setSession(null);
});

describe('useLoad', () => {
  it.each([
    ['a value', () => Promise.resolve('fiche'), { data: 'fiche', failed: null }],
    ['a server refusal', () => Promise.reject(new PublicError('forbidden', 'Accès refusé.', false)), { data: null, failed: { message: 'Accès refusé.', retry: false, code: 'forbidden' } }],
    ['a network failure', () => Promise.reject(new TypeError('Failed to fetch')), { data: null, failed: { message: 'La connexion au serveur a échoué.', retry: true } }],
  ])('settles %s', async (_case, answer, expected) => {
    const { result } = renderHook(() => useLoad(answer, []));
    expect(result.current.loading).toBe(true);
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect({ data: result.current.data, failed: result.current.failed }).toEqual(expected);
  });

  it('shows only the answer for the latest dependencies, even when the first arrives last', async () => {
    const answers = new Map([
      ['a', deferred<string>()],
      ['b', deferred<string>()],
    ]);
    const { result, rerender } = renderHook(({ key }) => useLoad(() => answers.get(key)!.promise, [key]), { initialProps: { key: 'a' } });
    rerender({ key: 'b' });
    await act(async () => answers.get('b')!.resolve('second'));
    await act(async () => answers.get('a')!.resolve('first'));
    expect(result.current.data).toBe('second');
    expect(result.current.loading).toBe(false);
  });

  it('keeps the loaded data beside the failure of a reload', async () => {
    let next: Promise<string> = Promise.resolve('v1');
    const { result } = renderHook(() => useLoad(() => next, []));
    await waitFor(() => expect(result.current.data).toBe('v1'));
    const reload = deferred<string>();
    next = reload.promise;
    act(() => {
      void result.current.reload();
    });
    expect(result.current).toMatchObject({ data: 'v1', loading: true, failed: null });
    await act(async () => reload.reject(new Error('HTTP 503')));
    expect(result.current).toMatchObject({ data: 'v1', loading: false, failed: { message: 'Le serveur ne répond pas.', retry: true } });
  });

  it('settles a reload once its answer, or that of a later reload replacing it, is taken', async () => {
    let next: Promise<string> = Promise.resolve('v1');
    const { result } = renderHook(() => useLoad(() => next, []));
    await waitFor(() => expect(result.current.data).toBe('v1'));
    const [first, second] = [deferred<string>(), deferred<string>()];
    const settled: string[] = [];
    next = first.promise;
    act(() => void result.current.reload().then((fresh) => settled.push(`first ${fresh}`)));
    next = second.promise;
    act(() => void result.current.reload().then((fresh) => settled.push(`second ${fresh}`)));
    await act(async () => first.resolve('v2'));
    expect(settled).toEqual([]);
    await act(async () => second.resolve('v3'));
    expect(settled).toEqual(['first true', 'second true']);
    expect(result.current.data).toBe('v3');

    next = Promise.reject(new Error('HTTP 503'));
    let fresh: boolean | undefined;
    await act(async () => {
      fresh = await result.current.reload();
    });
    expect(fresh).toBe(false);
  });

  it('drops an answer that arrives after the session changed', async () => {
    const answer = deferred<string>();
    const { result } = renderHook(() => useLoad(() => answer.promise, []));
    setSession({ access_token: jwt({ sid: 'other' }), refresh_token: 'r' });
    await act(async () => answer.resolve('données de la session précédente'));
    expect(result.current.data).toBeNull();
    expect(result.current.failed).toEqual({ message: 'La session a changé.', retry: true });
  });

  it('turns a fetcher that throws synchronously into a failure', async () => {
    const { result } = renderHook(() =>
      useLoad(() => {
        throw new Error('Quota dépassé.');
      }, []),
    );
    await waitFor(() => expect(result.current.failed).toEqual({ message: 'Quota dépassé.', retry: false }));
  });
});

describe('useAction and attempt', () => {
  it('marks a run busy, then records its failure', async () => {
    const { result } = renderHook(() => useAction());
    const action = deferred<void>();
    act(() => result.current.run(() => action.promise));
    expect(result.current.busy).toBe(true);
    await act(async () => action.reject(new Error('Le serveur n’a pas répondu à temps.')));
    expect(result.current).toMatchObject({ busy: false, failed: { message: 'Le serveur n’a pas répondu à temps.', retry: true } });
    await act(async () => result.current.run(() => Promise.resolve()));
    expect(result.current).toMatchObject({ busy: false, failed: null });
  });

  it.each([
    ['a value', () => Promise.resolve(3), { ok: 3 }],
    ['a rejection', () => Promise.reject(new PublicError('gone', 'Document supprimé.', true)), { failed: { message: 'Document supprimé.', retry: true, code: 'gone' } }],
    ['a thrown text', () => Promise.reject('Session changed'), { failed: { message: 'La session a changé.', retry: true } }],
  ])('resolves %s without ever rejecting', async (_case, make, expected) => {
    await expect(attempt(make())).resolves.toEqual(expected);
  });

  it('counts an answer after a session change as that failure', async () => {
    const answer = deferred<string>();
    const pending = attempt(answer.promise);
    setSession(null);
    answer.resolve('stale');
    await expect(pending).resolves.toEqual({ failed: { message: 'La session a changé.', retry: true } });
  });
});

describe('diagnosticFrames', () => {
  it.each([
    ['a Chrome frame', '    at renderRow (http://127.0.0.1:5173/assets/index-abc.js:12:34)', [{ name: 'renderRow', file: 'index-abc.js', line: 12, column: 34 }]],
    ['a Safari frame', 'renderRow@kelvo-app://localhost/assets/app.js?v=2#x:5:6', [{ name: 'renderRow', file: 'app.js', line: 5, column: 6 }]],
    ['an async frame', '    at async loadAll (file:///srv/app/main.mjs:1:2)', [{ name: 'loadAll', file: 'main.mjs', line: 1, column: 2 }]],
    ['an anonymous location', '    at http://x.test/a.tsx:3:4', [{ name: 'anonymous', file: 'a.tsx', line: 3, column: 4 }]],
    ['a name with spaces', '    at new Promise (/opt/app/b.ts:1:1)', [{ name: 'anonymous', file: 'b.ts', line: 1, column: 1 }]],
    ['a bare name', '    at Array.map (<anonymous>)', [{ name: 'Array.map', file: null, line: null, column: null }]],
    ['a blob address', '    at worker (blob:http://x.test/5f1c:1:2)', []],
    ['a file without a script extension', '    at inline (http://x.test/index.html:10:2)', []],
    ['a plain message line', 'TypeError: x is not a function', []],
  ])('reads %s', (_case, stack, frames) => {
    expect(diagnosticFrames(stack)).toEqual(frames);
  });

  it('keeps at most 40 frames of a long stack', () => {
    const stack = Array.from({ length: 100 }, (_, i) => `    at f${i} (http://x.test/a.js:${i + 1}:1)`).join('\n');
    const frames = diagnosticFrames(stack);
    expect(frames).toHaveLength(40);
    expect(frames[39]).toMatchObject({ name: 'f39', line: 40 });
  });
});

describe('front-error reports', () => {
  it.each([
    ['Minified React error #418; visit https://react.dev/errors/418 for more', 418, []],
    ['Objects are not valid as a React child (found: object with keys {id, title}).', 31, ['id', 'title']],
    ['Cannot read properties of undefined (reading %22titre%22)', null, []],
  ])('reads the React code and object keys of %s', (message, code, keys) => {
    const report = buildReport(new TypeError(message), '', 'docs', null);
    expect(report).toMatchObject({ react_code: code, object_keys: keys, error_name: 'TypeError' });
  });

  it('carries only names and positions, keys in order, never the message', () => {
    const error = new Error('secret du client: https://example.test/?token=abc');
    error.stack = `Error: secret\n    at Fiche (http://x.test/assets/fiche.js?token=abc:1:2)`;
    const report = buildReport(error, '\n    at Fiche (http://x.test/assets/fiche.js:1:2)\n    at Boundary', 'fiche', 'edit');
    expect(Object.keys(report)).toEqual(['id', 'occurred_at', 'product', 'sha', 'screen', 'view', 'platform', 'error_name', 'react_code', 'object_keys', 'stack', 'component_stack']);
    expect(report).toMatchObject({ product: '1.59.0', screen: 'fiche', view: 'edit', platform: 'web' });
    expect(report.sha).toMatch(/^[0-9a-f]{7}$/);
    expect(JSON.stringify(report)).not.toMatch(/secret|token|example\.test/);
    expect(report.component_stack).toEqual([
      { name: 'Fiche', file: 'fiche.js', line: 1, column: 2 },
      { name: 'Boundary', file: null, line: null, column: null },
    ]);
  });

  it('sends the report with the session token and warns when the server refuses it', async () => {
    setSession({ access_token: jwt({ sid: 's' }), refresh_token: 'r' });
    const fetch = vi.fn(async () => new Response('', { status: 502 }));
    vi.stubGlobal('fetch', fetch);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const id = reportRenderError(new Error('boom'), '', 'home', null);
    expect(fetch).toHaveBeenCalledOnce();
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toMatch(/\/api\/diagnostics\/front-error$/);
    expect(init).toMatchObject({ method: 'POST', keepalive: true });
    expect(init.headers).toMatchObject({ 'content-type': 'application/json', authorization: expect.stringMatching(/^Bearer /) });
    expect(JSON.parse(init.body as string).id).toBe(id);
    await waitFor(() => expect(warn).toHaveBeenCalledWith('front.error delivery failed', id, 502));
  });

  it('logs but never sends a signed-out crash', () => {
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(reportRenderError(new Error('boom'), '', 'home', null)).toMatch(/^[0-9a-f-]{36}$/);
    expect(fetch).not.toHaveBeenCalled();
    expect(error).toHaveBeenCalledWith('front.error', expect.objectContaining({ screen: 'home' }));
  });

  it('reports global errors that carry a stack, and stops when removed', () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const remove = installGlobalErrorReporting();
    const withStack = new Error('x');
    withStack.stack = 'Error: x\n    at tick (http://x.test/a.js:1:1)';
    window.dispatchEvent(new ErrorEvent('error', { error: withStack }));
    window.dispatchEvent(new ErrorEvent('error', { error: 'just text' }));
    expect(logged).toHaveBeenCalledTimes(1);
    expect(logged.mock.calls[0]![1]).toMatchObject({ screen: 'window', component_stack: [] });
    remove();
    // A listener of our own keeps the test runner from treating the event as an uncaught error.
    const swallow = (event: ErrorEvent) => event.preventDefault();
    window.addEventListener('error', swallow);
    window.dispatchEvent(new ErrorEvent('error', { error: withStack }));
    window.removeEventListener('error', swallow);
    expect(logged).toHaveBeenCalledTimes(1);
  });
});

function Crash(): never {
  throw new Error('Cannot read properties of undefined');
}

describe('failure page', () => {
  it.each([
    ['online', true],
    ['offline and signed out', false],
  ])('shows a render error with its reference when %s', (_case, online) => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(online);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <Boundary screen="docs">
        <Crash />
      </Boundary>,
    );
    expect(screen.getByRole('heading', { name: 'L’application a rencontré une erreur.' })).toBeInTheDocument();
    expect(screen.getByText('Cannot read properties of undefined')).toBeInTheDocument();
    const reference = screen.getByText(/^Référence : /).textContent!;
    const report = vi.mocked(console.error).mock.calls.find((call) => call[0] === 'front.error')![1] as { id: string; screen: string };
    expect(reference).toBe(`Référence : ${report.id}`);
    expect(report.screen).toBe('docs');
    expect(screen.getByRole('button', { name: 'Réessayer' })).toBeInTheDocument();
  });

  it.each([
    [true, 'Le serveur IA est en panne. Réessayez plus tard.', '/mascot/mascot-surprised.webp'],
    [false, 'Votre mobile ne semble pas accéder à internet.', '/mascot/mascot-resting.webp'],
  ])('without an incident, online %s, says %s', (online, heading, picture) => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(online);
    const onRetry = vi.fn();
    const { container } = render(<Panne detail="Délai dépassé" onRetry={onRetry} />);
    expect(screen.getByRole('heading', { name: heading })).toBeInTheDocument();
    expect(container.querySelector('img')!.getAttribute('src')).toBe(picture);
    expect(screen.queryByText(/Référence/)).toBeNull();
    screen.getByRole('button', { name: 'Réessayer' }).click();
    expect(onRetry).toHaveBeenCalledOnce();
  });

  it('offers another instance only inside an app', () => {
    render(<Panne onRetry={() => {}} />);
    expect(screen.queryByRole('button', { name: 'Changer d’instance' })).toBeNull();
  });
});
