// The page globals the web client's core reads, for its tests in Node against the stand-in (Vitest only).
import { createRequire } from 'node:module';
import { vi } from 'vitest';

/** The few page globals the web client's core reads, for its tests in Node against the stand-in. */
export function stubPageGlobals(origin: string): void {
  const storage = new Map<string, string>();
  vi.stubGlobal('localStorage', {
    getItem: (key: string) => storage.get(key) ?? null,
    setItem: (key: string, value: string) => storage.set(key, String(value)),
    removeItem: (key: string) => storage.delete(key),
  });
  vi.stubGlobal('location', { origin });
  vi.stubGlobal('window', new EventTarget());
  vi.stubGlobal('document', Object.assign(new EventTarget(), { visibilityState: 'visible' }));
  vi.stubGlobal('navigator', { onLine: true });
}

// jsdom comes without type declarations: its page window is described here.
const { JSDOM } = createRequire(import.meta.url)('jsdom') as {
  JSDOM: new (html: string, options: { url: string }) => { window: { XMLHttpRequest: typeof XMLHttpRequest } };
};

/**
 * The page globals, and jsdom's XMLHttpRequest for the storage PUT, which checks CORS as a page would.
 * `onOpen` sees each request's method as it opens.
 */
export function stubPageWithRequests(origin: string, onOpen: (method: string) => void = () => {}): void {
  stubPageGlobals(origin);
  const page = new JSDOM('', { url: origin }).window;
  // jsdom's request takes its own Blob only: Node's file goes as its bytes.
  class PageRequest extends page.XMLHttpRequest {
    override open(method: string, url: string) {
      onOpen(method);
      super.open(method, url);
    }
    override send(body?: unknown) {
      if (body instanceof Blob) void body.arrayBuffer().then((bytes) => super.send(new Uint8Array(bytes)));
      else super.send(body as XMLHttpRequestBodyInit);
    }
  }
  vi.stubGlobal('XMLHttpRequest', PageRequest);
}
