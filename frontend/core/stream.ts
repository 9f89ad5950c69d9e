// Client side of one assistant run: the run request, the event-stream parser, ordering by event index,
// reconnection with resume, status polling, and cancellation. Which runs stream when is the run store's.
import {
  DEFAULT_TIMEOUT_MS,
  TIMEOUT_MESSAGE,
  call,
  isAbortError,
  onSessionReset,
  responseError,
  sessionChanged,
  sessionVersion,
} from './api';
import { APP_RESUME } from './shell';

export const AGENT_ID = 'kelvo';
export type Level = 'everyday' | 'analysis' | 'in_depth';
export const DEFAULT_LEVEL: Level = 'everyday';

/** Tools whose result names a document they created. */
export const CREATING_TOOLS: ReadonlySet<string> = new Set([
  'create_node',
  'notify',
  'create_table',
  'keep_file',
  'create_dataset',
]);

export const RUN_MISMATCH = 'La réponse ne correspond pas au run ou à la session attendue.';
export const STATUS_RUN_MISMATCH = 'La réponse ne correspond pas au run attendu.';
export const STATUS_SESSION_MISMATCH = 'La réponse ne correspond pas à la session attendue.';
export const RUN_INTERRUPTED = 'La réponse s’est interrompue.';
export const TOOL_FAILED = 'L’appel de l’outil a échoué.';

const MAX_DELAY_MS = 5_000;
const FIRST_DELAY_MS = 250;
const MAX_NOT_FOUND = 3;
const CANCEL_WAITS_MS = [0, 100, 300, 700] as const;
/** Answers to the run request that mean the run was not created. */
const REFUSED_RUN_STATUSES: ReadonlySet<number> = new Set([400, 403, 404, 413, 415, 422, 429]);
const FINAL_KINDS: ReadonlySet<string> = new Set(['RunCompleted', 'RunCancelled', 'RunError']);
const FINAL_OF_STATUS: Readonly<Record<string, string>> = {
  COMPLETED: 'RunCompleted',
  CANCELLED: 'RunCancelled',
  ERROR: 'RunError',
};
const CONTROL_KINDS: ReadonlySet<string> = new Set(['replay', 'catch_up', 'subscribed', 'error']);

/** A tool call as the server records it. */
export interface ToolCallRecord {
  tool_call_id?: string;
  tool_name?: string;
  tool_args?: Record<string, unknown>;
  result?: string | Record<string, unknown>;
  error?: string;
  tool_call_error?: boolean;
  created_key?: string;
  run?: string;
  metrics?: { duration?: number };
}

export interface TemplateView {
  template: string;
  data: Record<string, unknown>;
}

/** The client's view of one tool call. */
export interface ToolStep {
  id: string;
  tool: string;
  args: Record<string, unknown>;
  done: boolean;
  view: TemplateView | null;
  error?: string;
  createdKey?: string;
  run?: string;
  result?: string;
  duration?: number;
}

export interface RunErrorData {
  code?: string;
  holder?: string;
  [member: string]: unknown;
}

/** One server-sent event of a run. */
export interface RunEvent {
  event: string;
  session_id?: string;
  run_id?: string;
  event_index?: number;
  content?: string;
  reasoning_content?: string;
  model_provider?: string;
  tool?: ToolCallRecord;
  tools?: ToolCallRecord[];
  metrics?: { duration?: number };
  reason?: string;
  additional_data?: RunErrorData;
  total_events?: number;
  [member: string]: unknown;
}

/** A run that ended in error; `data` tells the store why (such as `thread_busy`). */
export class RunFailedError extends Error {
  override readonly name = 'RunFailedError';

  constructor(
    message: string,
    readonly data: RunErrorData = {},
  ) {
    super(message);
  }
}

export type RunOutcome = 'completed' | 'cancelled';

export interface SseParser {
  push(bytes: Uint8Array): void;
  finish(): void;
}

export function createSseParser(onEvent: (name: string, data: string) => void): SseParser {
  const decoder = new TextDecoder();
  let buffer = '';
  let eventName = '';
  let dataLines: string[] = [];

  function takeLine(line: string): void {
    if (line === '') {
      if (dataLines.length > 0) onEvent(eventName, dataLines.join('\n'));
      eventName = '';
      dataLines = [];
      return;
    }
    if (line.startsWith(':')) return;
    const colon = line.indexOf(':');
    const field = colon === -1 ? line : line.slice(0, colon);
    let value = colon === -1 ? '' : line.slice(colon + 1);
    if (value.startsWith(' ')) value = value.slice(1);
    if (field === 'event') eventName = value;
    else if (field === 'data') dataLines.push(value);
  }

  function cutLines(final: boolean): void {
    let start = 0;
    for (let i = 0; i < buffer.length; i++) {
      const c = buffer[i];
      if (c === '\n') {
        const line = buffer.slice(start, i);
        start = i + 1;
        takeLine(line);
      } else if (c === '\r') {
        // A CR at the very end may be the first half of a CR LF still on its way.
        if (i === buffer.length - 1 && !final) break;
        const line = buffer.slice(start, i);
        if (buffer[i + 1] === '\n') i++;
        start = i + 1;
        takeLine(line);
      }
    }
    buffer = buffer.slice(start);
  }

  return {
    push(bytes) {
      buffer += decoder.decode(bytes, { stream: true });
      cutLines(false);
    },
    finish() {
      buffer += decoder.decode();
      cutLines(true);
      buffer = '';
    },
  };
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isTransient(error: unknown): boolean {
  return (
    error instanceof TypeError ||
    isAbortError(error) ||
    (error instanceof Error && error.message === TIMEOUT_MESSAGE)
  );
}

function discardBody(response: Response): void {
  response.body?.cancel().catch(() => {});
}

const agentPath = `/agents/${AGENT_ID}`;

function statusPath(sessionId: string, runId: string): string {
  return `/sessions/${encodeURIComponent(sessionId)}/runs/${encodeURIComponent(runId)}`;
}

export interface StreamRunOptions {
  message: string;
  sessionId: string;
  level?: Level;
  files?: readonly object[];
  screen?: string;
  signal?: AbortSignal;
  onRunId?: (runId: string | null) => void;
  onAccepted?: () => void;
  onEvent?: (event: RunEvent) => void;
  /**
   * The id of a run the server already has (started by an earlier page): it is not requested again but
   * resumed from its first event, so its whole answer streams in, then its live events.
   */
  follow?: string;
}

/** Runs one message through the agent until it completes or is cancelled; throws on error. */
export async function streamRun(options: StreamRunOptions): Promise<RunOutcome> {
  return new RunStream(options).run();
}

type RequestKind = 'run' | 'resume' | 'status';

class RunStream {
  private readonly runId: string;
  private readonly version = sessionVersion();
  private readonly runController = new AbortController();
  private attempt = new AbortController();
  private lastIndex = -1;
  private known = false;
  private acceptedReported = false;
  private outcome: RunOutcome | null = null;
  private finished = false;
  private fatal: unknown = null;
  private notFoundInARow = 0;
  private reconnectDelay = FIRST_DELAY_MS;
  private resumed = false;
  private wake: (() => void) | null = null;

  private firstStreamOpen = false;
  private pollSoon = false;
  private pollDelay = FIRST_DELAY_MS;
  private pollTimer: ReturnType<typeof setTimeout> | null = null;
  private poll: AbortController | null = null;

  constructor(private readonly options: StreamRunOptions) {
    this.runId = options.follow ?? crypto.randomUUID();
    this.known = options.follow !== undefined;
  }

  async run(): Promise<RunOutcome> {
    const { signal } = this.options;
    const abortFromCaller = () => this.runController.abort(signal?.reason);
    if (signal?.aborted) abortFromCaller();
    else signal?.addEventListener('abort', abortFromCaller, { once: true });
    const stopListening = onSessionReset(() => this.runController.abort(sessionChanged()));
    const onActivity = (event: Event) => this.onActivity(event);
    document.addEventListener('visibilitychange', onActivity);
    for (const name of ['pageshow', APP_RESUME, 'online']) window.addEventListener(name, onActivity);
    this.runController.signal.addEventListener('abort', () => this.attempt.abort(), { once: true });

    try {
      this.options.onRunId?.(this.runId);
      // A followed run has no first request: it is resumed at once, without waiting.
      let first = this.options.follow === undefined;
      let waitBefore = false;
      while (this.outcome === null) {
        this.check();
        if (waitBefore) {
          await this.pause(this.reconnectDelay);
          this.reconnectDelay = Math.min(this.reconnectDelay * 2, MAX_DELAY_MS);
        }
        this.check();
        this.newAttempt();
        const response = first ? await this.send('run', ...this.runRequest()) : await this.send('resume', ...this.resumeRequest());
        this.check();
        if (response) {
          if (first) this.openFirstStream();
          try {
            await this.readStream(response, this.attempt.signal);
          } finally {
            this.firstStreamOpen = false;
            this.cancelScheduledPoll();
            this.poll?.abort();
          }
        }
        first = false;
        waitBefore = true;
        this.check();
        if (this.outcome === null) await this.askStatus();
      }
      return this.outcome;
    } finally {
      this.finished = true;
      this.cancelScheduledPoll();
      this.runController.abort();
      signal?.removeEventListener('abort', abortFromCaller);
      stopListening();
      document.removeEventListener('visibilitychange', onActivity);
      for (const name of ['pageshow', APP_RESUME, 'online']) window.removeEventListener(name, onActivity);
    }
  }

  private runRequest(): [string, RequestInit] {
    const { message, sessionId, level = DEFAULT_LEVEL, files, screen } = this.options;
    const metadata: { files?: readonly object[]; screen?: string } = {};
    if (files && files.length > 0) metadata.files = files;
    if (screen) metadata.screen = screen;
    const form = new FormData();
    form.append('message', message);
    form.append('stream', 'true');
    form.append('background', 'true');
    form.append('session_id', sessionId);
    form.append('run_id', this.runId);
    form.append('factory_input', JSON.stringify({ level }));
    form.append('metadata', JSON.stringify(metadata));
    return [`${agentPath}/runs`, { method: 'POST', body: form }];
  }

  private resumeRequest(): [string, RequestInit] {
    const form = new FormData();
    form.append('session_id', this.options.sessionId);
    form.append('last_event_index', String(this.lastIndex));
    return [`${agentPath}/runs/${encodeURIComponent(this.runId)}/resume`, { method: 'POST', body: form }];
  }

  /** A stale session, an abort, or a fatal answer of an early poll stops the run here. */
  private check(): void {
    if (sessionVersion() !== this.version) this.runController.abort(sessionChanged());
    if (this.runController.signal.aborted) throw this.runController.signal.reason;
    if (this.fatal !== null) throw this.fatal;
  }

  private newAttempt(): void {
    this.attempt = new AbortController();
    if (this.runController.signal.aborted) this.attempt.abort();
  }

  private active(): boolean {
    const visible = document.visibilityState === 'visible' || this.resumed;
    return visible && navigator.onLine !== false;
  }

  private reportAccepted(): void {
    if (this.acceptedReported) return;
    this.acceptedReported = true;
    this.options.onAccepted?.();
  }

  /** A request of the run: null means "no news, carry on"; refusals for good throw. */
  private async send(kind: RequestKind, path: string, init: RequestInit = {}): Promise<Response | null> {
    const signal = this.attempt.signal;
    let response: Response;
    try {
      response = await call(path, { ...init, signal });
    } catch (error) {
      if (isTransient(error) || signal.aborted) return null;
      throw error;
    }
    if (response.ok) return response;
    if (response.status >= 500) {
      discardBody(response);
      return null;
    }
    if (response.status === 404 && kind !== 'run') {
      this.notFoundInARow += 1;
      if (this.notFoundInARow <= MAX_NOT_FOUND) {
        discardBody(response);
        return null;
      }
    }
    if (kind === 'run' && REFUSED_RUN_STATUSES.has(response.status)) this.options.onRunId?.(null);
    throw await responseError(response);
  }

  private async askStatus(): Promise<void> {
    if (!this.active()) await this.untilActive();
    this.check();
    this.newAttempt();
    const response = await this.send('status', statusPath(this.options.sessionId, this.runId));
    this.check();
    if (!response) return;
    const answer = await this.readJson(response, this.attempt.signal);
    this.check();
    if (answer === undefined) return;
    this.notFoundInARow = 0;
    this.applyStatus(answer);
  }

  private async readJson(response: Response, signal: AbortSignal): Promise<unknown> {
    try {
      return await response.json();
    } catch (error) {
      if (isTransient(error) || signal.aborted) return undefined;
      throw error;
    }
  }

  private async readStream(response: Response, signal: AbortSignal): Promise<void> {
    const body = response.body;
    if (!body) return;
    const reader = body.getReader();
    const cancelRead = () => {
      reader.cancel().catch(() => {});
    };
    signal.addEventListener('abort', cancelRead, { once: true });
    const parsed: Array<[string, string]> = [];
    const parser = createSseParser((name, data) => parsed.push([name, data]));
    let stop = false;
    const handleParsed = () => {
      while (!stop && parsed.length > 0) {
        const [name, data] = parsed.shift()!;
        const value: unknown = JSON.parse(data);
        if (!isObject(value)) throw new SyntaxError('Run event data is not an object');
        const event = value as RunEvent;
        event.event = name !== '' ? name : typeof value.event === 'string' ? value.event : '';
        this.handleEvent(event);
        if (this.outcome !== null || event.event === 'error' || (event.event === 'replay' && event.total_events === 0)) {
          stop = true;
        }
      }
    };
    try {
      while (!stop && !signal.aborted) {
        let chunk: ReadableStreamReadResult<Uint8Array>;
        try {
          chunk = await reader.read();
        } catch (error) {
          if (isTransient(error) || signal.aborted) return;
          throw error;
        }
        if (signal.aborted) return;
        if (chunk.done) {
          parser.finish();
          handleParsed();
          return;
        }
        parser.push(chunk.value);
        handleParsed();
      }
    } finally {
      signal.removeEventListener('abort', cancelRead);
      reader.cancel().catch(() => {});
      reader.releaseLock();
    }
  }

  private handleEvent(event: RunEvent): void {
    this.check();
    const { sessionId } = this.options;
    if ((event.session_id != null && event.session_id !== sessionId) || (event.run_id != null && event.run_id !== this.runId)) {
      throw new Error(RUN_MISMATCH);
    }
    const index = event.event_index;
    if (index !== undefined && index !== null && (!Number.isInteger(index) || index < 0)) {
      throw new Error('Invalid event index');
    }
    if (event.event !== 'error' && event.run_id === this.runId) {
      this.known = true;
      if (!FINAL_KINDS.has(event.event)) this.reportAccepted();
    }
    if (typeof index === 'number') {
      if (index <= this.lastIndex) return;
      this.lastIndex = index;
    }
    if (CONTROL_KINDS.has(event.event)) return;
    this.options.onEvent?.(event);
    if (event.event === 'RunError') {
      const message = typeof event.content === 'string' && event.content !== '' ? event.content : RUN_INTERRUPTED;
      throw new RunFailedError(message, isObject(event.additional_data) ? event.additional_data : {});
    }
    if (event.event === 'RunCompleted') this.outcome = 'completed';
    if (event.event === 'RunCancelled') this.outcome = 'cancelled';
  }

  private applyStatus(answer: unknown): void {
    const status = isObject(answer) ? answer : {};
    if (status.run_id !== this.runId) throw new Error(STATUS_RUN_MISMATCH);
    if (status.session_id != null && status.session_id !== this.options.sessionId) {
      throw new Error(STATUS_SESSION_MISMATCH);
    }
    const state = String(status.status ?? '').toUpperCase();
    const final = FINAL_OF_STATUS[state];
    if (final) {
      const reason = typeof status.reason === 'string' ? status.reason : status.cancellation_reason;
      this.handleEvent({ ...status, event: final, reason: typeof reason === 'string' ? reason : undefined } as RunEvent);
      return;
    }
    if (state === 'RUNNING') {
      this.known = true;
      this.reportAccepted();
    } else if (state === 'PENDING') {
      this.reportAccepted();
    }
  }

  // Waiting between attempts: timed while the page is active, else until it becomes active.

  private sleep(ms: number): Promise<void> {
    return new Promise<void>((resolve, reject) => {
      const signal = this.runController.signal;
      const done = () => {
        clearTimeout(timer);
        signal.removeEventListener('abort', aborted);
        this.wake = null;
        resolve();
      };
      const aborted = () => {
        clearTimeout(timer);
        this.wake = null;
        reject(signal.reason);
      };
      const timer = ms === Infinity ? undefined : setTimeout(done, ms);
      this.wake = done;
      signal.addEventListener('abort', aborted, { once: true });
    });
  }

  private async untilActive(): Promise<void> {
    while (!this.active()) await this.sleep(Infinity);
  }

  private async pause(delay: number): Promise<void> {
    if (this.active()) {
      await this.sleep(delay);
      if (this.active()) return;
    }
    await this.untilActive();
  }

  private endWait(): void {
    this.wake?.();
  }

  private onActivity(event: Event): void {
    if (event.type === APP_RESUME) this.resumed = true;
    if (event.type === 'visibilitychange') this.resumed = false;
    if (!this.active() || this.finished) return;
    this.endWait();
    if (this.known) this.attempt.abort();
    else if (this.firstStreamOpen) void this.earlyPoll();
    else this.pollSoon = true;
  }

  // Early status polls: while the first stream stays silent, ask whether the server has the run.

  private openFirstStream(): void {
    this.firstStreamOpen = true;
    if (this.pollSoon) void this.earlyPoll();
    else this.schedulePoll(FIRST_DELAY_MS);
  }

  private schedulePoll(delay: number): void {
    this.cancelScheduledPoll();
    this.pollTimer = setTimeout(() => {
      this.pollTimer = null;
      void this.earlyPoll();
    }, delay);
  }

  private cancelScheduledPoll(): void {
    if (this.pollTimer !== null) clearTimeout(this.pollTimer);
    this.pollTimer = null;
  }

  private pollStillUseful(): boolean {
    return this.firstStreamOpen && !this.known && this.outcome === null && !this.finished;
  }

  private async earlyPoll(): Promise<void> {
    if (!this.pollStillUseful() || !this.active()) return;
    this.cancelScheduledPoll();
    this.poll?.abort();
    const controller = new AbortController();
    this.poll = controller;
    const abortPoll = () => controller.abort();
    this.runController.signal.addEventListener('abort', abortPoll, { once: true });
    let decided = false;
    let fatal = false;
    try {
      const response = await call(
        statusPath(this.options.sessionId, this.runId),
        { signal: controller.signal },
        true,
        DEFAULT_TIMEOUT_MS,
      );
      if (!this.pollStillUseful() || controller.signal.aborted) {
        discardBody(response);
        return;
      }
      if (response.ok) {
        const answer: unknown = await response.json();
        if (!this.pollStillUseful() || controller.signal.aborted) return;
        this.applyStatus(answer);
        decided = this.known || this.outcome !== null;
      } else if (response.status === 404 || response.status >= 500) {
        discardBody(response);
      } else {
        throw await responseError(response);
      }
    } catch (error) {
      if (this.poll === controller && !this.runController.signal.aborted && !isTransient(error)) {
        this.fatal = error;
        fatal = true;
      }
    } finally {
      this.runController.signal.removeEventListener('abort', abortPoll);
      if (this.poll === controller) this.poll = null;
      else decided = fatal = false; // a newer poll took over and decides instead
    }
    if (this.finished || this.runController.signal.aborted || !this.firstStreamOpen) return;
    if (this.poll !== null) return;
    if (decided || fatal) {
      this.attempt.abort();
      this.endWait();
    } else if (!this.known && this.active()) {
      this.schedulePoll(this.pollDelay);
      this.pollDelay = Math.min(this.pollDelay * 2, MAX_DELAY_MS);
    }
  }
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** Asks the server to stop a run; a run not yet registered (404) is asked again a few times. */
export async function cancelRun(sessionId: string, runId: string): Promise<void> {
  const version = sessionVersion();
  const path = `${agentPath}/runs/${encodeURIComponent(runId)}/cancel?session_id=${encodeURIComponent(sessionId)}`;
  for (const [attempt, wait] of CANCEL_WAITS_MS.entries()) {
    if (wait > 0) await sleep(wait);
    if (sessionVersion() !== version) throw sessionChanged();
    const response = await call(path, { method: 'POST' });
    if (response.ok) {
      discardBody(response);
      return;
    }
    if (response.status === 404 && attempt < CANCEL_WAITS_MS.length - 1) {
      discardBody(response);
      continue;
    }
    throw await responseError(response);
  }
}

export function viewOfStep(record: ToolCallRecord): TemplateView | null {
  if (record.tool_name !== 'render_view' || typeof record.result !== 'string') return null;
  try {
    const parsed: unknown = JSON.parse(record.result);
    const view = isObject(parsed) ? parsed.view : undefined;
    if (!isObject(view) || typeof view.template !== 'string') return null;
    return { template: view.template, data: isObject(view.data) ? view.data : {} };
  } catch {
    return null;
  }
}

function parsedResult(result: ToolCallRecord['result']): Record<string, unknown> | null {
  if (isObject(result)) return result;
  if (typeof result !== 'string') return null;
  try {
    const parsed: unknown = JSON.parse(result);
    return isObject(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

export function stepFromTool(record: ToolCallRecord): ToolStep | null {
  if (!record.tool_call_id || !record.tool_name) return null;
  let error = typeof record.error === 'string' && record.error !== '' ? record.error : undefined;
  if (error === undefined && record.tool_call_error === true) error = TOOL_FAILED;
  let createdKey = record.created_key;
  let run = record.run;
  const result = parsedResult(record.result);
  if (result) {
    if (typeof result.error === 'string') error = result.error;
    if (CREATING_TOOLS.has(record.tool_name) && typeof result.key === 'string' && result.existing !== true) {
      createdKey = result.key;
    }
    if (record.tool_name === 'run_python' && typeof result.run === 'string') run = result.run;
  }
  const step: ToolStep = {
    id: record.tool_call_id,
    tool: record.tool_name,
    args: isObject(record.tool_args) ? record.tool_args : {},
    done: true,
    view: viewOfStep(record),
  };
  if (error !== undefined) step.error = error;
  else if (createdKey !== undefined) step.createdKey = createdKey;
  if (record.tool_name === 'run_python' && run !== undefined) step.run = run;
  if (typeof record.result === 'string') step.result = record.result;
  else if (isObject(record.result)) step.result = JSON.stringify(record.result);
  if (typeof record.metrics?.duration === 'number') step.duration = record.metrics.duration;
  return step;
}

/** Adds a step, or merges it into the listed step of the same id (the new one's members win). */
export function mergeStep(steps: readonly ToolStep[], step: ToolStep): ToolStep[] {
  const at = steps.findIndex((listed) => listed.id === step.id);
  if (at === -1) return [...steps, step];
  const old = steps[at]!;
  const merged: ToolStep = { ...old, ...step, args: { ...old.args, ...step.args }, view: step.view ?? old.view };
  return steps.map((listed, i) => (i === at ? merged : listed));
}

export interface Question {
  question: string;
  header: string;
  options: Array<{ label: string; [member: string]: unknown }>;
  [member: string]: unknown;
}

function isFilledText(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== '';
}

export function questionsOfStep(step: ToolStep): Question[] {
  if (step.tool !== 'ask_questions' || step.error !== undefined) return [];
  const questions = step.args.questions;
  if (!Array.isArray(questions) || questions.length < 1 || questions.length > 4) return [];
  const valid = questions.every(
    (entry: unknown) =>
      isObject(entry) &&
      isFilledText(entry.question) &&
      isFilledText(entry.header) &&
      Array.isArray(entry.options) &&
      entry.options.length >= 2 &&
      entry.options.length <= 4 &&
      entry.options.every((option: unknown) => isObject(option) && isFilledText(option.label)),
  );
  return valid ? (questions as Question[]) : [];
}

export function prettyJson(text: string): string {
  try {
    return JSON.stringify(JSON.parse(text), null, 2);
  } catch {
    return text;
  }
}

const runToolsCache = new Map<string, Promise<ToolCallRecord[] | null>>();
let levelsCache: Promise<string[]> | null = null;

onSessionReset(() => {
  runToolsCache.clear();
  levelsCache = null;
});

async function fetchRunTools(sessionId: string, runId: string): Promise<ToolCallRecord[] | null> {
  const response = await call(statusPath(sessionId, runId));
  if (response.status === 404) {
    discardBody(response);
    return null;
  }
  if (!response.ok) throw await responseError(response);
  const answer: unknown = await response.json();
  const tools = isObject(answer) ? answer.tools : undefined;
  return Array.isArray(tools) ? (tools as ToolCallRecord[]) : [];
}

export interface ToolCallDetail {
  args: Record<string, unknown>;
  result?: string;
  duration?: number;
}

export async function loadToolCallDetail(
  sessionId: string,
  runId: string,
  toolCallId: string,
): Promise<ToolCallDetail | null> {
  const key = `${sessionId}/${runId}`;
  let pending = runToolsCache.get(key);
  if (!pending) {
    pending = fetchRunTools(sessionId, runId);
    runToolsCache.set(key, pending);
    pending.catch(() => {
      if (runToolsCache.get(key) === pending) runToolsCache.delete(key);
    });
  }
  const tools = await pending;
  const record = tools?.find((tool) => tool.tool_call_id === toolCallId);
  const step = record ? stepFromTool(record) : null;
  if (!step) return null;
  return { args: step.args, result: step.result, duration: step.duration };
}

export interface ConversationTurn {
  busy: boolean;
  session: string | null;
  /** the conversation's owner: the default author of older messages */
  owner: string | null;
}

export async function loadConversationTurn(conversationId: string, withSession = false): Promise<ConversationTurn> {
  const query = withSession ? '?session=1' : '';
  const response = await call(`/conversations/${encodeURIComponent(conversationId)}/turn${query}`);
  if (!response.ok) throw await responseError(response);
  const answer: unknown = await response.json();
  const turn = isObject(answer) ? answer : {};
  return {
    busy: turn.busy === true,
    session: typeof turn.session === 'string' ? turn.session : null,
    owner: typeof turn.owner === 'string' ? turn.owner : null,
  };
}

async function fetchLevels(): Promise<string[]> {
  const response = await call(agentPath);
  if (!response.ok) throw await responseError(response);
  const answer: unknown = await response.json();
  const schema = isObject(answer) ? answer.factory_input_schema : undefined;
  const properties = isObject(schema) ? schema.properties : undefined;
  const level = isObject(properties) ? properties.level : undefined;
  const values = isObject(level) ? level.enum : undefined;
  return Array.isArray(values) ? values.filter((value): value is string => typeof value === 'string') : [];
}

/** The assistant levels the agent accepts, fetched once per session. */
export function loadAgentLevels(): Promise<string[]> {
  if (!levelsCache) {
    const pending = fetchLevels().catch(() => {
      if (levelsCache === pending) levelsCache = null;
      return [];
    });
    levelsCache = pending;
  }
  return levelsCache;
}
