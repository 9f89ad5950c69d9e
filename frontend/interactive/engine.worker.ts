// The engine worker: QuickJS-ng's WebAssembly file comes from the web client's own files, the clock and timers
// are the worker's, and every message goes to the engine host.
import { newQuickJSWASMModuleFromVariant, newVariant } from 'quickjs-emscripten-core';
import variant from '@jitl/quickjs-ng-wasmfile-release-sync';
import wasmLocation from '@jitl/quickjs-ng-wasmfile-release-sync/wasm?url';
import { engineMemory, realTimeHost, serveEngine } from './engine';
import { interactiveDomScript } from './domScript';
import { FERLOW_KIT_SCRIPT } from './kit';
import type { FromWorker, ToWorker } from './protocol';

const handle = serveEngine(
  () => newQuickJSWASMModuleFromVariant(newVariant(variant, { wasmLocation, wasmMemory: engineMemory() })),
  realTimeHost((message: FromWorker) => postMessage(message)),
  () => ({ dom: interactiveDomScript(), kit: FERLOW_KIT_SCRIPT }),
);

self.onmessage = (message: MessageEvent<ToWorker>) => handle(message.data);
