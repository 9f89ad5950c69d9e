// The engine worker: QuickJS-ng's WebAssembly module comes from the web client (else from its own files),
// the clock and timers are the worker's, and every message goes to the engine host.
import { newQuickJSWASMModuleFromVariant, newVariant } from 'quickjs-emscripten-core';
import variant from '@jitl/quickjs-ng-wasmfile-release-sync';
import wasmLocation from '@jitl/quickjs-ng-wasmfile-release-sync/wasm?url';
import { engineMemory, realTimeHost, serveEngine } from './engine';
import { DOM_SCRIPT } from 'virtual:interactive-dom';
import type { EngineModuleMessage } from './engineWorker';
import { FERLOW_KIT_SCRIPT } from './kit';
import type { FromWorker, ToWorker } from './protocol';

let moduleGiven: (module: WebAssembly.Module | null) => void = () => {};
const givenModule = new Promise<WebAssembly.Module | null>((resolve) => (moduleGiven = resolve));

const handle = serveEngine(
  async () => {
    const wasmModule = await givenModule;
    return newQuickJSWASMModuleFromVariant(newVariant(variant, { ...(wasmModule ? { wasmModule } : { wasmLocation }), wasmMemory: engineMemory() }));
  },
  realTimeHost((message: FromWorker) => postMessage(message)),
  () => ({ dom: DOM_SCRIPT, kit: FERLOW_KIT_SCRIPT }),
);

self.onmessage = (message: MessageEvent<ToWorker | EngineModuleMessage>) => {
  if (message.data.kind === 'module') moduleGiven(message.data.module);
  else handle(message.data);
};
