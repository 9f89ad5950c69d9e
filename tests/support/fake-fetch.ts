// A stand-in for fetch in unit tests: every request is recorded and answered by a handler,
// and honours its abort signal the way the platform's fetch does.
import { vi } from 'vitest';

export interface RecordedRequest {
  url: string;
  path: string;
  method: string;
  headers: Headers;
  body: BodyInit | null | undefined;
  signal: AbortSignal | undefined;
}

export type FetchHandler = (request: RecordedRequest) => Response | Promise<Response>;

export function installFetch(handler: FetchHandler): RecordedRequest[] {
  const requests: RecordedRequest[] = [];
  vi.stubGlobal('fetch', async (input: string | URL, init: RequestInit = {}) => {
    const url = String(input);
    const request: RecordedRequest = {
      url,
      path: new URL(url, location.origin).pathname + new URL(url, location.origin).search,
      method: (init.method ?? 'GET').toUpperCase(),
      headers: new Headers(init.headers),
      body: init.body,
      signal: init.signal ?? undefined,
    };
    requests.push(request);
    const signal = init.signal;
    if (signal?.aborted) throw new DOMException('The operation was aborted.', 'AbortError');
    return new Promise<Response>((resolve, reject) => {
      signal?.addEventListener('abort', () => reject(new DOMException('The operation was aborted.', 'AbortError')), {
        once: true,
      });
      Promise.resolve()
        .then(() => handler(request))
        .then(resolve, reject);
    });
  });
  return requests;
}

export function json(body: unknown, status = 200, headers: Record<string, string> = {}): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'content-type': 'application/json', ...headers } });
}

/** A request that never gets an answer until its signal fires. */
export function never(): Promise<Response> {
  return new Promise(() => {});
}

function base64Url(text: string): string {
  const bytes = new TextEncoder().encode(text);
  return btoa(String.fromCharCode(...bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export function makeJwt(claims: Record<string, unknown>): string {
  return `${base64Url('{"alg":"HS256","typ":"JWT"}')}.${base64Url(JSON.stringify(claims))}.signature`;
}

/** A response body the test writes to, chunk by chunk, and may cut. */
export function controlledStream() {
  let controller!: ReadableStreamDefaultController<Uint8Array>;
  let closed = false;
  const stream = new ReadableStream<Uint8Array>({
    start(c) {
      controller = c;
    },
    cancel() {
      closed = true;
    },
  });
  const encoder = new TextEncoder();
  return {
    stream,
    send(text: string) {
      if (!closed) controller.enqueue(encoder.encode(text));
    },
    sendBytes(bytes: Uint8Array) {
      if (!closed) controller.enqueue(bytes);
    },
    close() {
      if (closed) return;
      closed = true;
      controller.close();
    },
    get cancelled() {
      return closed;
    },
  };
}

/** Lets pending promise callbacks run (several rounds, for chains of awaits). */
export async function settle(rounds = 20): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}
