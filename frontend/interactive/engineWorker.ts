import wasmLocation from '@jitl/quickjs-ng-wasmfile-release-sync/wasm?url';

/** What the web client gives a new engine worker: the engine's compiled WebAssembly module, or null. */
export interface EngineModuleMessage {
  kind: 'module';
  module: WebAssembly.Module | null;
}

let compiled: Promise<WebAssembly.Module | null> | null = null;

/**
 * The engine's WebAssembly file, compiled once for every page: a worker given the module starts from code
 * already compiled (and warmed by the pages before it) rather than compiling its own.
 */
function engineModule(): Promise<WebAssembly.Module | null> {
  // The web client's own file, as the worker would load it; a server that does not name its type is read whole.
  const file = () => fetch(wasmLocation, { credentials: 'omit' });
  compiled ??= WebAssembly.compileStreaming(file())
    .catch(async () => WebAssembly.compile(await (await file()).arrayBuffer()))
    .catch(() => {
      // The worker loads the file itself; the next page tries again.
      compiled = null;
      return null;
    });
  return compiled;
}

/** The engine worker, from the web client's own files, without credentials. */
export function engineWorker(): Worker {
  const worker = new Worker(new URL('./engine.worker.ts', import.meta.url), { type: 'module', credentials: 'omit', name: 'interactive-engine' });
  void engineModule().then((module) => {
    try {
      worker.postMessage({ kind: 'module', module } satisfies EngineModuleMessage);
    } catch {
      // A browser that cannot hand a module to a worker: the worker loads the file itself.
      worker.postMessage({ kind: 'module', module: null } satisfies EngineModuleMessage);
    }
  });
  return worker;
}
