// The engine host: one QuickJS-ng runtime per page, run in turns under fixed budgets of time, memory, host
// calls, timers and output. It runs inside the worker; the clock, the timers and the way out are given to it,
// so that it runs the same under a test's fake clock.
import type { QuickJSContext, QuickJSHandle, QuickJSRuntime, QuickJSWASMModule } from 'quickjs-emscripten-core';
import {
  DATA_CODES,
  ENGINE_KIT,
  ENGINE_POLICY,
  LIMITS,
  MESSAGES,
  REQUEST_METHODS,
  clampDelay,
  type BridgeResponse,
  type DiagnosticPhase,
  type FromWorker,
  type InteractiveDocument,
  type InteractiveEvent,
  type PageDiagnostic,
  type RequestMethod,
  type ToWorker,
  type TurnPhase,
  turnBudget,
} from './protocol';

export interface EngineHost {
  now(): number;
  setTimer(callback: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  post(message: FromWorker): void;
}

/** The host of a real page: the platform's clock and timers. */
export function realTimeHost(post: (message: FromWorker) => void): EngineHost {
  return {
    now: () => performance.now(),
    setTimer: (callback, ms) => setTimeout(callback, ms),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
    post,
  };
}

export interface EngineScripts {
  /** linkedom and the page glue, evaluated as `interactive-dom.js` */
  dom: string;
  /** the page kit, evaluated as `ferlow-kit.js` when there is one */
  kit: string | null;
}

const WASM_PAGE_BYTES = 65_536;
/** The engine module's own memory at start (its stack and static data among it), as the module asks. */
const MODULE_BYTES = 16 * 1024 * 1024;

/**
 * The WebAssembly memory of one engine: the module's own and the page's 32 MiB. QuickJS-ng cannot measure its
 * allocations in this build ("malloc_usable_size unavailable"), so its own limit stops only a single allocation
 * above it; the memory's maximum is what holds a page that keeps allocating.
 */
export function engineMemory(): WebAssembly.Memory {
  return new WebAssembly.Memory({ initial: MODULE_BYTES / WASM_PAGE_BYTES, maximum: (MODULE_BYTES + LIMITS.memoryBytes) / WASM_PAGE_BYTES });
}

/** Errors the engine raises at its own limits: the page hears of them in one French message. */
function isEngineLimit(name: string | undefined, message: string | undefined): boolean {
  return name === 'InternalError' || (name === 'RangeError' && message === 'Maximum call stack size exceeded');
}

/** A failure that ends the page: its message, and what the diagnostic keeps of it. */
class PageStop extends Error {
  constructor(message: string, readonly code?: string, readonly optionPath?: string, readonly pageStack?: string) {
    super(message);
  }
}

const isSafeId = (value: unknown): value is number => Number.isSafeInteger(value);

export class InteractiveEngine {
  private runtime: QuickJSRuntime | null = null;
  private context: QuickJSContext | null = null;
  private ui: QuickJSHandle | null = null;
  private deadline = 0;
  private hostCalls = 0;
  private turnSeq = 0;
  private lastEventSeq = 0;
  private readonly timers = new Map<number, unknown>();
  private firedTimers: number[] = [];
  private batchHandle: unknown = null;
  private lastBatchAt = -Infinity;
  private stopped = false;
  private started = false;
  /** what went wrong setting the engine up, told when the page starts */
  private setupFailure: unknown = null;
  /** the WebAssembly instance failed under a call (its host stack ran out): it is left alone, not freed */
  private broken = false;

  constructor(
    private readonly quickjs: QuickJSWASMModule,
    private readonly host: EngineHost,
    private readonly scripts: EngineScripts,
  ) {}

  get running(): boolean {
    return this.started && this.context !== null && !this.stopped;
  }

  /** Engine memory in use, for the benchmark. */
  memoryUsed(): number {
    if (!this.runtime || !this.context) return 0;
    const usage = this.runtime.computeMemoryUsage();
    try {
      return (this.context.dump(usage) as { memory_used_size: number }).memory_used_size;
    } finally {
      usage.dispose();
    }
  }

  /**
   * Sets the engine up: its runtime, and the document model every page runs on. The worker does it as soon as
   * it starts, while the page's frames load, so that a page's start-up turn is the page's own work.
   */
  prepare(): void {
    if (this.runtime || this.stopped) return;
    const runtime = this.quickjs.newRuntime();
    this.runtime = runtime;
    runtime.setMemoryLimit(LIMITS.memoryBytes);
    runtime.setMaxStackSize(LIMITS.stackBytes);
    runtime.setInterruptHandler(() => this.host.now() > this.deadline);
    runtime.setModuleLoader(() => ({ error: new Error('External imports are disabled') }));
    const context = runtime.newContext();
    this.context = context;
    this.install(context);
    // Our own code, the same for every page: it runs as long as the machine takes, the page's budget apart.
    this.deadline = Number.POSITIVE_INFINITY;
    try {
      this.evaluate(this.scripts.dom, 'interactive-dom.js');
    } catch (error) {
      this.setupFailure = error;
    }
  }

  start(document: InteractiveDocument, reducedMotion: boolean): void {
    if (this.started || this.stopped) return;
    this.prepare();
    this.started = true;
    const context = this.context!;
    this.turn('initialization', 0, undefined, () => {
      if (this.setupFailure !== null) throw this.setupFailure;
      if (document.policy !== ENGINE_POLICY || document.kit !== ENGINE_KIT) throw new PageStop(MESSAGES.incompatible);
      this.callGlobal('__mountInteractive', JSON.stringify({ body: document.body, reducedMotion }));
      this.ui = context.getProp(context.global, '__interactiveUI');
      if (this.scripts.kit !== null) this.evaluate(this.scripts.kit, 'ferlow-kit.js');
      document.scripts.forEach((script, index) => this.evaluate(script, `page-script-${index + 1}.js`));
      this.evaluate(
        'document.dispatchEvent(new Event("DOMContentLoaded", { bubbles: true })); window.dispatchEvent(new Event("load"));',
        'interactive-start.js',
      );
    });
  }

  event(event: InteractiveEvent): void {
    if (!this.running) return;
    this.turn('event', event.seq, event.type, () => this.callUI('event', JSON.stringify(event)));
  }

  response(response: BridgeResponse): void {
    if (!this.running) return;
    this.turn('response', 0, undefined, () => this.callUI('settle', JSON.stringify(response)));
  }

  /** Stops the page without a message (the web client let go of it). */
  dispose(): void {
    if (this.stopped) return;
    this.stopped = true;
    for (const handle of this.timers.values()) this.host.clearTimer(handle);
    this.timers.clear();
    if (this.batchHandle !== null) this.host.clearTimer(this.batchHandle);
    this.batchHandle = null;
    this.firedTimers = [];
    if (!this.broken) {
      this.ui?.dispose();
      this.context?.dispose();
      this.runtime?.dispose();
    }
    this.ui = null;
    this.context = null;
    this.runtime = null;
  }

  private turn(kind: TurnPhase, seq: number, eventType: string | undefined, work: () => void): void {
    const context = this.context;
    const runtime = this.runtime;
    if (!context || !runtime) return;
    // The web client ends the worker when the turn overruns its budget by far, whatever the engine is doing.
    this.host.post(eventType ? { kind: 'turn', phase: kind, event: eventType } : { kind: 'turn', phase: kind });
    this.deadline = this.host.now() + turnBudget(kind);
    this.hostCalls = 0;
    this.turnSeq = seq;
    if (seq > 0) this.lastEventSeq = seq;
    try {
      work();
      const jobs = runtime.executePendingJobs();
      if (jobs.error) {
        const handle = jobs.error;
        throw this.stopFrom(handle, MESSAGES.interrupted);
      }
      if (this.host.now() > this.deadline) throw new PageStop(MESSAGES.interrupted);
      const snapshot = this.callUI('snapshot', '');
      if (snapshot.length > LIMITS.snapshotChars) throw new PageStop(MESSAGES.renderTooLarge);
      const { tree, actions } = JSON.parse(snapshot) as { tree: never; actions: never };
      this.host.post({ kind: 'frame', frame: { tree, actions, seq: this.lastEventSeq, timer: kind === 'timer' } });
    } catch (error) {
      this.fail(error, kind, eventType);
    }
  }

  private fail(error: unknown, phase: DiagnosticPhase, eventType: string | undefined): void {
    if (this.stopped) return;
    if (!(error instanceof PageStop)) this.broken = true;
    // A failure of the engine under the page (its native stack run out) is one of its limits.
    const stop = error instanceof PageStop ? error : new PageStop(MESSAGES.interrupted, undefined, undefined, String(error));
    this.dispose();
    const message = stop.message.slice(0, LIMITS.messageChars);
    if (stop.code !== undefined && DATA_CODES.has(stop.code)) {
      this.host.post({ kind: 'error', message });
      return;
    }
    const diagnostic: PageDiagnostic = { phase };
    if (phase === 'event' && eventType) diagnostic.event = eventType;
    if (stop.code) diagnostic.code = stop.code;
    if (stop.optionPath) diagnostic.optionPath = stop.optionPath.slice(0, LIMITS.optionPathChars);
    if (stop.pageStack) diagnostic.stack = stop.pageStack.slice(0, LIMITS.stackChars);
    this.host.post({ kind: 'error', message, diagnostic });
  }

  /** What a thrown guest value stands for; disposes the handle. */
  private stopFrom(handle: QuickJSHandle, fallback: string): PageStop {
    const context = this.context!;
    try {
      const late = this.host.now() > this.deadline;
      if (context.typeof(handle) !== 'object' || context.dump(handle) === null) return new PageStop(late ? MESSAGES.interrupted : MESSAGES.stopped);
      const text = (name: string): string | undefined => {
        const value = context.getProp(handle, name);
        try {
          const type = context.typeof(value);
          return type === 'string' || type === 'number' ? String(context.dump(value)) : undefined;
        } finally {
          value.dispose();
        }
      };
      const message = text('message');
      const stack = text('stack');
      const name = text('name');
      // The engine's own words (its deadline, its memory) go to the diagnostic, ahead of where the page was.
      if (isEngineLimit(name, message)) return new PageStop(MESSAGES.interrupted, undefined, undefined, `${name}: ${message}\n${stack ?? ''}`);
      if (late) return new PageStop(MESSAGES.interrupted);
      return new PageStop(message ? message : fallback, text('code'), text('optionPath'), stack);
    } finally {
      handle.dispose();
    }
  }

  private evaluate(code: string, filename: string): void {
    const context = this.context!;
    const result = context.evalCode(code, filename, { type: 'global' });
    if (result.error) throw this.stopFrom(result.error, MESSAGES.scriptFailed);
    result.value.dispose();
  }

  private callGlobal(name: string, argument: string): string {
    const context = this.context!;
    const fn = context.getProp(context.global, name);
    try {
      return this.call(fn, context.global, argument, MESSAGES.scriptFailed);
    } finally {
      fn.dispose();
    }
  }

  private callUI(name: 'snapshot' | 'event' | 'settle' | 'timer', argument: string): string {
    const context = this.context!;
    if (!this.ui) throw new PageStop(MESSAGES.actionFailed);
    const fn = context.getProp(this.ui, name);
    try {
      return this.call(fn, this.ui, argument, MESSAGES.actionFailed);
    } finally {
      fn.dispose();
    }
  }

  private call(fn: QuickJSHandle, self: QuickJSHandle, argument: string, fallback: string): string {
    const context = this.context!;
    if (context.typeof(fn) !== 'function') throw new PageStop(fallback);
    const text = context.newString(argument);
    try {
      const result = context.callFunction(fn, self, text);
      if (result.error) throw this.stopFrom(result.error, fallback);
      const value = context.typeof(result.value) === 'string' ? context.getString(result.value) : '';
      result.value.dispose();
      return value;
    } finally {
      text.dispose();
    }
  }

  private install(context: QuickJSContext): void {
    const fail = (message: string) => ({ error: context.newError(message) });
    const hostSend = context.newFunction('__hostSend', (payload) => {
      this.hostCalls += 1;
      if (this.hostCalls > LIMITS.hostCallsPerTurn || context.typeof(payload) !== 'string') return fail('Bridge quota exceeded');
      const text = context.getString(payload);
      if (text.length > LIMITS.hostPayloadChars) return fail('Bridge payload too large');
      let message: Record<string, unknown>;
      try {
        message = JSON.parse(text) as Record<string, unknown>;
      } catch {
        return fail('Bridge operation is not allowed');
      }
      return this.hostOperation(message) ? context.undefined : fail('Bridge operation is not allowed');
    });
    const atob = context.newFunction('atob', (input) => {
      const text = context.getString(input);
      if (text.length > LIMITS.base64Chars) return fail('Base64 payload too large');
      try {
        return context.newString(globalThis.atob(text));
      } catch {
        return fail('The string to be decoded is not correctly encoded.');
      }
    });
    const hostFormat = context.newFunction('__hostFormat', (kind, value, options) => {
      const optionsText = context.typeof(options) === 'string' ? context.getString(options) : '{}';
      if (optionsText.length > LIMITS.formatOptionsChars) return fail('Format options too large');
      try {
        const parsed = JSON.parse(optionsText) as Intl.NumberFormatOptions & Intl.DateTimeFormatOptions;
        const number = context.getNumber(value);
        const formatted = context.getString(kind) === 'date'
          ? new Intl.DateTimeFormat('fr-FR', parsed).format(number)
          : new Intl.NumberFormat('fr-FR', parsed).format(number);
        return context.newString(formatted);
      } catch (error) {
        return fail(error instanceof Error ? error.message : 'Format options are not valid');
      }
    });
    for (const [name, handle] of [['__hostSend', hostSend], ['atob', atob], ['__hostFormat', hostFormat]] as const) {
      context.setProp(context.global, name, handle);
      handle.dispose();
    }
  }

  private hostOperation(message: Record<string, unknown>): boolean {
    const { kind, id } = message;
    if (!isSafeId(id)) return false;
    if (kind === 'request') {
      const { method, args } = message;
      if (!REQUEST_METHODS.includes(method as RequestMethod)) return false;
      if (typeof args !== 'object' || args === null || Array.isArray(args)) return false;
      this.host.post({
        kind: 'request',
        request: { kind: 'request', id, method: method as RequestMethod, args: args as Record<string, unknown>, seq: this.turnSeq },
      });
      return true;
    }
    if (kind === 'timer') {
      if (this.timers.has(id) || this.timers.size >= LIMITS.activeTimers) return false;
      const handle = this.host.setTimer(() => this.fired(id), clampDelay(message.delay));
      this.timers.set(id, handle);
      return true;
    }
    if (kind === 'clear') {
      const handle = this.timers.get(id);
      if (handle === undefined) return false;
      this.host.clearTimer(handle);
      this.timers.delete(id);
      this.firedTimers = this.firedTimers.filter((fired) => fired !== id);
      return true;
    }
    return false;
  }

  private fired(id: number): void {
    if (!this.running) return;
    this.firedTimers.push(id);
    if (this.batchHandle !== null) return;
    const wait = Math.max(0, this.lastBatchAt + LIMITS.timerBatchGapMs - this.host.now());
    this.batchHandle = this.host.setTimer(() => this.runBatch(), wait);
  }

  private runBatch(): void {
    this.batchHandle = null;
    if (!this.running || this.firedTimers.length === 0) return;
    this.lastBatchAt = this.host.now();
    const batch = this.firedTimers;
    this.firedTimers = [];
    this.turn('timer', 0, undefined, () => {
      for (const id of batch) {
        // A timer cleared by an earlier callback of the same batch no longer runs.
        if (!this.timers.delete(id)) continue;
        this.callUI('timer', String(id));
      }
    });
  }
}

/**
 * The worker's message handler: the engine loads and is set up as the worker starts; the first `start` mounts
 * the page, later `start`s are ignored; events and responses that come while the engine loads wait their turn.
 */
export function serveEngine(
  load: () => Promise<QuickJSWASMModule>,
  host: EngineHost,
  scripts: () => EngineScripts,
): (message: ToWorker) => void {
  let engine: InteractiveEngine | null = null;
  let starting = false;
  const waiting: ToWorker[] = [];
  // The engine is loaded and set up at once, while the page's frames load.
  const prepared: Promise<InteractiveEngine | null> = load().then(
    (quickjs) => {
      const ready = new InteractiveEngine(quickjs, host, scripts());
      ready.prepare();
      return ready;
    },
    () => null,
  );

  const dispatch = (message: ToWorker) => {
    if (message.kind === 'event') engine?.event(message.event);
    else if (message.kind === 'response') engine?.response(message.response);
  };

  async function boot(document: InteractiveDocument, reducedMotion: boolean): Promise<void> {
    const ready = await prepared;
    if (!ready) {
      host.post({ kind: 'error', message: MESSAGES.engineDown, diagnostic: { phase: 'initialization' } });
      return;
    }
    host.post({ kind: 'loaded' });
    engine = ready;
    engine.start(document, reducedMotion);
    for (const message of waiting.splice(0)) dispatch(message);
  }

  return (message) => {
    if (message.kind === 'start') {
      if (starting) return;
      starting = true;
      void boot(message.document, message.reducedMotion);
    } else if (engine) {
      dispatch(message);
    } else {
      waiting.push(message);
    }
  };
}
