import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFetch, json, makeJwt } from '../../tests/support/fake-fetch';
import { setServer, setSession } from './api';
import { InteractiveError, applyRunChanges, interactiveCall, loadInteractive, runCalculator } from './interactive';

beforeEach(() => {
  localStorage.clear();
  setServer('https://acme.kelvo.cloud');
  setSession({ access_token: makeJwt({ exp: Math.floor(Date.now() / 1000) + 3600, sid: 's1' }), refresh_token: 'r1' });
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('interactive requests', () => {
  it('puts ids in the path as one segment each and sends the page’s hash with its request', async () => {
    const requests = installFetch(() => json({ ok: true }));
    await loadInteractive('a/b c');
    await interactiveCall('n?1', 'hash-1', 'self.read', {});
    await applyRunChanges('run#1');
    expect(requests.map((request) => `${request.method} ${request.path}`)).toEqual([
      'GET /api/interactive/a%2Fb%20c',
      'POST /api/interactive/n%3F1/call',
      'POST /api/interactive/runs/run%231/apply',
    ]);
    expect(JSON.parse(String(requests[1]!.body))).toEqual({ hash: 'hash-1', method: 'self.read', args: {} });
  });

  it.each([
    ['a detail object', 409, { detail: { code: 'CONFLICT', message: 'Ce document a changé.' } }, 'CONFLICT', 'Ce document a changé.', false],
    ['a detail text', 403, { detail: 'Lecture seule.', code: 'FORBIDDEN' }, 'FORBIDDEN', 'Lecture seule.', false],
    ['a message', 422, { message: 'Publication invalide.', code: 'INVALID_PUBLICATION' }, 'INVALID_PUBLICATION', 'Publication invalide.', true],
    ['nothing readable', 404, {}, 'ERROR', 'Le contenu interactif n’est plus accessible.', false],
    ['a server fault', 500, { detail: { message: 'Panne.' } }, 'ERROR', 'Panne.', true],
  ])('a refusal with %s becomes its message and code', async (_, status, body, code, message, bug) => {
    installFetch(() => json(body, status));
    const error = await interactiveCall('n1', 'h', 'self.read', {}).catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(InteractiveError);
    expect(error).toMatchObject({ code, message, bug, status });
  });

  it.each([
    ['a transport failure', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['an answer that is not JSON', () => Promise.resolve(new Response('<html>', { status: 200 }))],
  ])('%s is NETWORK, “Pas de réponse”', async (_, answer) => {
    installFetch(answer);
    await expect(loadInteractive('n1')).rejects.toMatchObject({ code: 'NETWORK', message: 'Pas de réponse. Relisez avant de réessayer.', bug: false });
  });

  it.each([
    ['that says its length', (body: string) => new Response(body, { headers: { 'content-length': String(body.length) } })],
    [
      'sent in pieces without a length',
      (body: string) => {
        const bytes = new TextEncoder().encode(body);
        return new Response(new ReadableStream({
          start(controller) {
            controller.enqueue(bytes.slice(0, 600_000));
            controller.enqueue(bytes.slice(600_000));
            controller.close();
          },
        }));
      },
    ],
  ])('refuses a page’s answer above 1 000 000 bytes %s, naming its size', async (_, respond) => {
    // {"text":"…"} of exactly this many bytes
    const answer = (bytes: number) => JSON.stringify({ text: 'x'.repeat(bytes - 11) });
    installFetch(() => respond(answer(1_000_000)));
    expect(await interactiveCall('n1', 'h', 'nodes.query', {})).toEqual({ text: 'x'.repeat(999_989) });
    installFetch(() => respond(answer(1_000_001)));
    await expect(interactiveCall('n1', 'h', 'nodes.query', {})).rejects.toMatchObject({
      code: 'ANSWER_TOO_LARGE',
      message: 'La réponse du serveur dépasse la taille qu’une page peut recevoir.',
    });
  });

  it('lets a calculator run wait 90 s for its answer', async () => {
    vi.useFakeTimers();
    installFetch((request) => new Promise((resolve, reject) => request.signal?.addEventListener('abort', () => reject(new DOMException('', 'AbortError')))));
    const run = runCalculator('c1', { revision: 1, choices: {}, apply: false }).catch((caught: unknown) => caught);
    await vi.advanceTimersByTimeAsync(89_000);
    let settled = false;
    void run.then(() => {
      settled = true;
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1_001);
    expect(await run).toMatchObject({ code: 'NETWORK' });
  });
});
