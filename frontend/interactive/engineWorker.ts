/** The engine worker, from the web client's own files, without credentials. */
export function engineWorker(): Worker {
  return new Worker(new URL('./engine.worker.ts', import.meta.url), { type: 'module', credentials: 'omit', name: 'interactive-engine' });
}
