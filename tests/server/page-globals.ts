// The page globals the web client's core reads, for its tests in Node against the stand-in (Vitest only).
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
