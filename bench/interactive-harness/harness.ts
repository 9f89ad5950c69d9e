// The engine as the worker runs it, in the browser's own WebAssembly, for bench/interactive: each run sets a
// fresh runtime up, mounts the page, times both, answers the page's first read and reads the memory.
import { newQuickJSWASMModuleFromVariant, newVariant } from 'quickjs-emscripten-core';
import variant from '@jitl/quickjs-ng-wasmfile-release-sync';
import wasmLocation from '@jitl/quickjs-ng-wasmfile-release-sync/wasm?url';
import { InteractiveEngine, engineMemory, realTimeHost, type EngineScripts } from '../../frontend/interactive/engine';
import { DOM_SCRIPT } from 'virtual:interactive-dom';
import { FERLOW_KIT_SCRIPT } from '../../frontend/interactive/kit';
import type { FromWorker, InteractiveDocument } from '../../frontend/interactive/protocol';

export interface EngineRun {
  /** the engine's set-up, the document model among it, which the worker does before the page starts */
  setupMs: number;
  startupMs: number;
  memoryBytes: number;
  error: string | null;
  frames: number;
}

const quickjs = newQuickJSWASMModuleFromVariant(newVariant(variant, { wasmLocation, wasmMemory: engineMemory() }));

async function newEngine(scripts: EngineScripts, fresh = false): Promise<{ engine: InteractiveEngine; posted: FromWorker[] }> {
  const posted: FromWorker[] = [];
  // A fresh module is what a page gets: each page has a worker, and each worker its own instance.
  const module = fresh ? await newQuickJSWASMModuleFromVariant(newVariant(variant, { wasmLocation, wasmMemory: engineMemory() })) : await quickjs;
  return { engine: new InteractiveEngine(module, realTimeHost((message) => posted.push(message)), scripts), posted };
}

async function runOnce(document: InteractiveDocument, read: unknown, scripts: EngineScripts, fresh: boolean): Promise<EngineRun> {
  const { engine, posted } = await newEngine(scripts, fresh);
  const setUp = performance.now();
  engine.prepare();
  const started = performance.now();
  engine.start(document, false);
  const startupMs = performance.now() - started;
  for (const message of posted.slice()) {
    if (message.kind === 'request' && message.request.method === 'self.read') engine.response({ id: message.request.id, result: read });
  }
  const memoryBytes = engine.memoryUsed();
  engine.dispose();
  const error = posted.find((message) => message.kind === 'error');
  return { setupMs: started - setUp, startupMs, memoryBytes, error: error && error.kind === 'error' ? error.message : null, frames: posted.filter((message) => message.kind === 'frame').length };
}

/** Event turns of a page at the node cap: one typed key each, as the frames would send it. */
async function typing(keys: number): Promise<number[]> {
  const document: InteractiveDocument = {
    policy: 'quickjs-dom-2',
    kit: 'ferlow-1-echarts-6.1.0',
    css: '',
    hash: 'bench',
    body: '<input id="q"><p id="echo"></p>',
    scripts: [
      `const list = document.createElement('div');
       for (let i = 0; i < 1996; i += 1) { const line = document.createElement('p'); line.textContent = 'Ligne ' + i; list.appendChild(line); }
       document.body.appendChild(list);
       document.getElementById('q').addEventListener('input', (event) => { document.getElementById('echo').textContent = event.target.value; });`,
    ],
  };
  const { engine, posted } = await newEngine({ dom: DOM_SCRIPT, kit: FERLOW_KIT_SCRIPT });
  engine.start(document, false);
  const first = posted.find((message) => message.kind === 'frame');
  if (!first || first.kind !== 'frame') throw new Error(JSON.stringify(posted.find((message) => message.kind === 'error')));
  const input = first.frame.tree[0]!;
  const turns: number[] = [];
  let text = '';
  for (let key = 0; key < keys; key += 1) {
    text += 'abcdefghij'[key % 10];
    const started = performance.now();
    engine.event({ id: input.id, type: 'input', trusted: true, seq: key + 1, fields: [{ id: input.id, value: text, checked: false }] });
    turns.push(performance.now() - started);
  }
  const stopped = posted.find((message) => message.kind === 'error');
  engine.dispose();
  if (stopped) throw new Error(JSON.stringify(stopped));
  return turns;
}

declare global {
  interface Window {
    benchEngine(document: InteractiveDocument, read: unknown, runs: number, fresh: boolean): Promise<EngineRun[]>;
    benchTyping(keys: number): Promise<number[]>;
  }
}

window.benchTyping = typing;

window.benchEngine = async (document, read, runs, fresh) => {
  const scripts = { dom: DOM_SCRIPT, kit: FERLOW_KIT_SCRIPT };
  const results: EngineRun[] = [];
  for (let run = 0; run < runs; run += 1) results.push(await runOnce(document, read, scripts, fresh));
  return results;
};
