// The web client's side of an interactive page: the engine worker, the sandboxed outer frame and the message
// port between them, with the quotas and the watchdog that keep a page from running away.
import {
  EVENT_TYPES,
  LIMITS,
  MESSAGES,
  type BridgeRequest,
  type DiagnosticPhase,
  type FromWorker,
  type InteractiveDocument,
  type InteractiveEvent,
  type InteractiveEventType,
  type InteractiveFrame,
  type PageDiagnostic,
  type ToWorker,
  turnBudget,
} from './protocol';
import { buildInteractivePages, type InteractivePages } from './pageBuilder';
import { engineWorker } from './engineWorker';

export type PageRequest = (method: string, args: Record<string, unknown>) => Promise<unknown>;
export type PageError = (message: string, diagnostic?: PageDiagnostic) => void;

export interface MountOptions {
  /** the theme the web client shows, which the page draws with */
  theme?: string;
  /** the frames' pages for a style sheet and a theme (the page builder's, unless a test plays the frames) */
  pages?: (css: string, theme: string) => InteractivePages;
  createWorker?: () => Worker;
}

const HANDSHAKE = 'kelvo:interactive';

type Inspected = { event: InteractiveEvent } | { tooLarge: InteractiveEventType } | null;

function inspectEvent(value: unknown): Inspected {
  if (typeof value !== 'object' || value === null) return null;
  const { id, type, trusted, seq, fields } = value as Record<string, unknown>;
  if (!EVENT_TYPES.includes(type as InteractiveEventType) || trusted !== true) return null;
  if (!Number.isSafeInteger(id) || !Number.isSafeInteger(seq) || !Array.isArray(fields)) return null;
  const eventType = type as InteractiveEventType;
  if (fields.length > LIMITS.eventFields) return { tooLarge: eventType };
  const clean: InteractiveEvent['fields'] = [];
  let characters = 0;
  for (const field of fields as unknown[]) {
    if (typeof field !== 'object' || field === null) return null;
    const { id: fieldId, value: fieldValue, checked } = field as Record<string, unknown>;
    if (!Number.isSafeInteger(fieldId) || typeof fieldValue !== 'string' || typeof checked !== 'boolean') return null;
    characters += fieldValue.length;
    if (characters > LIMITS.eventValueChars) return { tooLarge: eventType };
    clean.push({ id: fieldId as number, value: fieldValue, checked });
  }
  return { event: { id: id as number, type: eventType, trusted: true, seq: seq as number, fields: clean } };
}

/** A user event from the frames, rebuilt from its known fields alone, or null when it is not one. */
export function checkedEvent(value: unknown): InteractiveEvent | null {
  const inspected = inspectEvent(value);
  return inspected && 'event' in inspected ? inspected.event : null;
}

function prefersReducedMotion(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}

function requestError(error: unknown): { code: string; message: string } {
  const { code, message } = (typeof error === 'object' && error !== null ? error : {}) as { code?: unknown; message?: unknown };
  return {
    code: typeof code === 'string' && code ? code : 'ERROR',
    message: typeof message === 'string' && message ? message : MESSAGES.requestFailed,
  };
}

/** Runs `document` in a worker and shows it in `iframe`; returns the function that lets go of it. */
export function mountInteractive(
  iframe: HTMLIFrameElement,
  document: InteractiveDocument,
  request: PageRequest,
  onError: PageError,
  onPainted: () => void,
  options: MountOptions = {},
): () => void {
  const worker = (options.createWorker ?? engineWorker)();
  const pages = (options.pages ?? buildInteractivePages)(document.css, options.theme ?? 'light');
  let port: MessagePort | null = null;
  let answered = false;
  // The engine starts while the frame loads: what it draws before the frame answers waits here, in order.
  const unsent: InteractiveFrame[] = [];
  let stopped = false;

  let expected = 0;
  let watchdog: ReturnType<typeof setTimeout> | null = null;
  let watchdogPhase: PageDiagnostic = { phase: 'initialization' };
  // The turn the engine is running: past its budget and a margin, the worker is ended, whatever it is doing.
  let turnTimer: ReturnType<typeof setTimeout> | null = null;

  let windowStart = Date.now();
  let windowCount = 0;
  const inFlight = new Set<number>();
  const submitSeqs = new Set<number>();

  const toWorker = (message: ToWorker) => worker.postMessage(message);

  function stop(message: string | null, diagnostic?: PageDiagnostic): void {
    if (stopped) return;
    stopped = true;
    if (watchdog !== null) clearTimeout(watchdog);
    watchdog = null;
    turnEnded();
    iframe.removeEventListener('load', onLoad);
    worker.removeEventListener('message', onWorkerMessage);
    worker.removeEventListener('error', onWorkerFailure);
    worker.terminate();
    closePort();
    if (message !== null) onError(message, diagnostic);
  }

  function closePort(): void {
    if (!port) return;
    port.onmessage = null;
    port.close();
    port = null;
  }

  function expect(phase: DiagnosticPhase, event?: string): void {
    expected += 1;
    watchdogPhase = event ? { phase, event } : { phase };
    if (watchdog !== null) clearTimeout(watchdog);
    watchdog = setTimeout(() => stop(MESSAGES.watchdog, watchdogPhase), LIMITS.watchdogMs);
  }

  function turnEnded(): void {
    if (turnTimer !== null) clearTimeout(turnTimer);
    turnTimer = null;
  }

  function framed(): void {
    expected = Math.max(0, expected - 1);
    if (expected === 0 && watchdog !== null) {
      clearTimeout(watchdog);
      watchdog = null;
    }
  }

  function respond(id: number, answer: { result: unknown } | { error: { code: string; message: string } }): void {
    inFlight.delete(id);
    if (stopped) return;
    toWorker({ kind: 'response', response: { id, ...answer } });
    expect('response');
  }

  function onRequest(bridge: BridgeRequest): void {
    const now = Date.now();
    if (now - windowStart >= LIMITS.requestWindowMs) {
      windowStart = now;
      windowCount = 0;
    }
    windowCount += 1;
    if (windowCount > LIMITS.requestsPerWindow || inFlight.size >= LIMITS.requestsInFlight || inFlight.has(bridge.id)) {
      stop(MESSAGES.tooManyRequests, { phase: 'response' });
      return;
    }
    inFlight.add(bridge.id);
    if (bridge.method === 'self.patch') {
      // A save needs a submit the user made: each submit allows one patch.
      if (!submitSeqs.delete(bridge.seq)) {
        respond(bridge.id, { error: { code: 'USER_ACTION_REQUIRED', message: MESSAGES.userActionRequired } });
        return;
      }
    }
    request(bridge.method, bridge.args).then(
      (result) => respond(bridge.id, { result }),
      (error: unknown) => respond(bridge.id, { error: requestError(error) }),
    );
  }

  function onWorkerMessage(message: MessageEvent<FromWorker>): void {
    if (stopped) return;
    const data = message.data;
    switch (data.kind) {
      case 'loaded':
        expect('initialization');
        break;
      case 'turn': {
        turnEnded();
        const diagnostic: PageDiagnostic = data.event ? { phase: data.phase, event: data.event } : { phase: data.phase };
        turnTimer = setTimeout(() => stop(MESSAGES.interrupted, diagnostic), turnBudget(data.phase) + LIMITS.turnMarginMs);
        break;
      }
      case 'frame':
        turnEnded();
        if (answered) port?.postMessage({ kind: 'frame', frame: data.frame });
        else unsent.push(data.frame);
        if (!data.frame.timer) framed();
        break;
      case 'request':
        onRequest(data.request);
        break;
      case 'error':
        stop(data.message, data.diagnostic);
        break;
    }
  }

  function onWorkerFailure(event: Event): void {
    event.preventDefault();
    stop(MESSAGES.workerFailed, { ...watchdogPhase });
  }

  function onFrameMessage(message: MessageEvent): void {
    if (stopped) return;
    const data = (typeof message.data === 'object' && message.data !== null ? message.data : {}) as Record<string, unknown>;
    switch (data.kind) {
      case 'ready':
        if (answered) return;
        answered = true;
        for (const frame of unsent.splice(0)) port?.postMessage({ kind: 'frame', frame });
        break;
      case 'height': {
        const height = Number(data.height);
        if (height > LIMITS.heightPx) {
          stop(MESSAGES.tooTall, { phase: 'render' });
          return;
        }
        iframe.style.height = `${Math.max(LIMITS.minHeightPx, Number.isFinite(height) ? Math.ceil(height) : 0)}px`;
        break;
      }
      case 'event': {
        const inspected = inspectEvent(data.event);
        if (inspected === null) return;
        if ('tooLarge' in inspected) {
          stop(MESSAGES.eventTooLarge, { phase: 'event', event: inspected.tooLarge });
          return;
        }
        const event = inspected.event;
        if (event.type === 'submit') submitSeqs.add(event.seq);
        toWorker({ kind: 'event', event });
        expect('event', event.type);
        break;
      }
      case 'error': {
        // The renderer's own reason (a quota, a refused chart option) goes into the diagnostic's trace.
        const detail = typeof data.detail === 'string' && data.detail ? { stack: data.detail.slice(0, LIMITS.stackChars) } : {};
        stop(typeof data.message === 'string' && data.message ? data.message : MESSAGES.stopped, { phase: 'render', ...detail });
        break;
      }
      case 'painted':
        onPainted();
        break;
    }
  }

  function onLoad(): void {
    if (stopped) return;
    if (answered) {
      stop(MESSAGES.contextChanged, { phase: 'render' });
      return;
    }
    // A port moves once: every attempt gets a fresh channel, and the one before is closed.
    closePort();
    const channel = new MessageChannel();
    port = channel.port1;
    port.onmessage = onFrameMessage;
    iframe.contentWindow?.postMessage(HANDSHAKE, '*', [channel.port2]);
    port.postMessage({ kind: 'page', page: pages.renderer });
  }

  worker.addEventListener('message', onWorkerMessage);
  worker.addEventListener('error', onWorkerFailure);
  iframe.addEventListener('load', onLoad);
  iframe.setAttribute('sandbox', 'allow-scripts allow-forms');
  iframe.setAttribute('scrolling', 'no');
  iframe.setAttribute('referrerpolicy', 'no-referrer');
  iframe.srcdoc = pages.outer;
  // The page's start-up (and its first data queries) need not wait for the frames and their chart library.
  toWorker({ kind: 'start', document, reducedMotion: prefersReducedMotion() });

  return () => stop(null);
}
