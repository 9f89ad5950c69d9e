// Test equipment for the engine: the real QuickJS-ng module read from disk, a clock that moves only when told
// (or by a step on every reading, so that an endless loop meets its deadline), and the worker's posts kept.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { newQuickJSWASMModuleFromVariant, newVariant, type QuickJSWASMModule } from 'quickjs-emscripten-core';
import variant from '@jitl/quickjs-ng-wasmfile-release-sync';
import { InteractiveEngine, engineMemory, type EngineHost } from '../../frontend/interactive/engine';
import { DOM_SCRIPT } from 'virtual:interactive-dom';
import { ENGINE_KIT, ENGINE_POLICY, type FromWorker, type InteractiveDocument, type InteractiveFrame } from '../../frontend/interactive/protocol';

let compiled: WebAssembly.Module | null = null;

/** A module of its own, with its own memory, as each page's worker has; compiled once. */
export function quickjs(): Promise<QuickJSWASMModule> {
  compiled ??= new WebAssembly.Module(readFileSync(createRequire(import.meta.url).resolve('@jitl/quickjs-ng-wasmfile-release-sync/wasm')));
  return newQuickJSWASMModuleFromVariant(newVariant(variant, { wasmModule: compiled, wasmMemory: engineMemory() }));
}

interface PendingTimer {
  at: number;
  ms: number;
  callback: () => void;
}

export class FakeHost implements EngineHost {
  time = 0;
  /** milliseconds added on each reading of the clock */
  step = 1;
  readonly posted: FromWorker[] = [];
  readonly timers = new Map<number, PendingTimer>();
  private nextTimer = 1;

  now(): number {
    this.time += this.step;
    return this.time;
  }

  setTimer(callback: () => void, ms: number): unknown {
    const handle = this.nextTimer++;
    this.timers.set(handle, { at: this.time + ms, ms, callback });
    return handle;
  }

  clearTimer(handle: unknown): void {
    this.timers.delete(handle as number);
  }

  post(message: FromWorker): void {
    this.posted.push(message);
  }

  /** Moves the clock, firing every timer that falls due, in order. */
  advance(ms: number): void {
    const until = this.time + ms;
    for (;;) {
      const due = [...this.timers.entries()].filter(([, timer]) => timer.at <= until).sort((a, b) => a[1].at - b[1].at)[0];
      if (!due) break;
      this.timers.delete(due[0]);
      this.time = Math.max(this.time, due[1].at);
      due[1].callback();
    }
    this.time = Math.max(this.time, until);
  }

  frames(): InteractiveFrame[] {
    return this.posted.flatMap((message) => (message.kind === 'frame' ? [message.frame] : []));
  }

  lastFrame(): InteractiveFrame {
    const frames = this.frames();
    if (frames.length === 0) throw new Error(`no frame; posted: ${JSON.stringify(this.posted).slice(0, 2000)}`);
    return frames[frames.length - 1]!;
  }

  errors(): Extract<FromWorker, { kind: 'error' }>[] {
    return this.posted.flatMap((message) => (message.kind === 'error' ? [message] : []));
  }

  requests(): Extract<FromWorker, { kind: 'request' }>['request'][] {
    return this.posted.flatMap((message) => (message.kind === 'request' ? [message.request] : []));
  }
}

export function page(body: string, scripts: string[] = [], extra: Partial<InteractiveDocument> = {}): InteractiveDocument {
  return { policy: ENGINE_POLICY, kit: ENGINE_KIT, body, scripts, css: '', hash: 'h1', ...extra };
}

export async function startPage(
  document: InteractiveDocument,
  options: { kit?: string | null; reducedMotion?: boolean; step?: number; module?: QuickJSWASMModule } = {},
): Promise<{ engine: InteractiveEngine; host: FakeHost }> {
  const host = new FakeHost();
  host.step = options.step ?? host.step;
  const engine = new InteractiveEngine(options.module ?? (await quickjs()), host, { dom: DOM_SCRIPT, kit: options.kit ?? null });
  engine.start(document, options.reducedMotion ?? false);
  return { engine, host };
}
