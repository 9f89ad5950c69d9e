// Sending and running turns: at most three stream at once, a message typed while a turn runs waits in the
// session's queue, a busy conversation holds the message until the other run ends; stop and retry.
import { PublicError, failure } from '../api';
import {
  DEFAULT_LEVEL,
  RunFailedError,
  cancelRun,
  loadConversationTurn,
  mergeStep,
  stepFromTool,
  streamRun,
  type RunEvent,
  type RunOutcome,
} from '../stream';
import {
  BUSY_POLL_MS,
  CANCEL_CONFIRM_MS,
  MAX_STREAMING_TURNS,
  OTHER_CONVERSATION,
  SOMEONE_ELSE,
  STOP_UNCONFIRMED,
  TURN_CHANGED,
  clearCancelTimer,
  deferred,
  stopPolling,
  type CompletionCallback,
  type QueuedMessage,
  type SendOptions,
  type Turn,
  type TurnController,
  type Waiting,
} from './model';
import {
  activeRuns,
  completionHandlers,
  currentTurn,
  heldSessions,
  notify,
  patchTurn,
  pruneProjected,
  publishSessionRun,
  rebuildSummaries,
  republishQueue,
  sessionListeners,
  sessionQueues,
  sessionRuns,
  visibleQueue,
  withLastTurn,
} from './store';

// Starting and running turns.

function startedCount(): number {
  let started = 0;
  for (const controller of activeRuns.values()) if (controller.started) started += 1;
  return started;
}

function register(controller: TurnController): void {
  // Re-inserting puts the session last in the registration order.
  activeRuns.delete(controller.sessionId);
  activeRuns.set(controller.sessionId, controller);
}

function isCurrent(controller: TurnController): boolean {
  return activeRuns.get(controller.sessionId) === controller;
}

function launch(controller: TurnController): void {
  controller.started = true;
  patchTurn(controller.sessionId, controller.turnId, { status: 'streaming' });
  void runTurn(controller);
}

function newController(sessionId: string, onComplete: CompletionCallback | undefined, follows: boolean): TurnController {
  const { done, resolve } = deferred();
  return {
    sessionId,
    turnId: crypto.randomUUID(),
    abort: new AbortController(),
    started: follows,
    accepted: false,
    cancelSent: false,
    done,
    resolve,
    onComplete,
    cancelTimer: null,
    reResolved: false,
    follows,
  };
}

function newTurn(id: string, fields: Pick<Turn, 'runId' | 'prompt' | 'level' | 'files' | 'status'>): Turn {
  return { id, ...fields, text: '', reasoning: null, steps: [], seen: false, projected: false, finishedAt: null };
}

/** The turn becomes the session's last, in a record created when needed; given options replace the record's. */
function appendTurn(sessionId: string, turn: Turn, options: SendOptions, waiting: Waiting | null): void {
  const previous = sessionRuns.get(sessionId);
  publishSessionRun({
    sessionId,
    conversationId: options.conversationId ?? previous?.conversationId ?? null,
    key: options.key ?? previous?.key ?? null,
    context: options.context ?? previous?.context ?? null,
    turnId: turn.id,
    status: turn.status,
    seen: false,
    finishedAt: null,
    runs: [...(previous?.runs ?? []), turn],
    queue: visibleQueue(sessionId),
    waiting,
  });
}

function startTurn(
  sessionId: string,
  text: string,
  options: SendOptions,
  onComplete: CompletionCallback | undefined,
  jumpAhead: boolean,
): Promise<void> {
  if (!sessionId || !text.trim()) return Promise.resolve();
  const controller = newController(sessionId, onComplete, false);
  register(controller);
  const turn = newTurn(controller.turnId, { runId: null, prompt: text, level: options.level ?? DEFAULT_LEVEL, files: options.files ?? null, status: 'pending' });
  appendTurn(sessionId, turn, options, sessionRuns.get(sessionId)?.waiting ?? null);
  if (jumpAhead && startedCount() < MAX_STREAMING_TURNS) launch(controller);
  else startWaitingRuns();
  return controller.done;
}

function startWaitingRuns(): void {
  let free = MAX_STREAMING_TURNS - startedCount();
  for (const controller of [...activeRuns.values()]) {
    if (free <= 0) return;
    if (controller.started) continue;
    free -= 1;
    launch(controller);
  }
}

/**
 * Follows a run of the conversation that was already going on when this page opened (the page was
 * reloaded, or the run started elsewhere): a turn without its message (the stream does not carry it)
 * takes every event again from the first one. It streams at once, outside the slots, as the server runs it
 * anyway. Nothing happens while the session has a turn of its own, or already holds this run.
 */
export function followRun(sessionId: string, runId: string, options: SendOptions = {}): void {
  if (!sessionId || !runId || activeRuns.has(sessionId)) return;
  const previous = sessionRuns.get(sessionId);
  if (previous?.runs.some((turn) => turn.runId === runId) || previous?.waiting) return;
  const controller = newController(sessionId, completionHandlers.get(sessionId), true);
  register(controller);
  appendTurn(sessionId, newTurn(controller.turnId, { runId, prompt: '', level: options.level ?? DEFAULT_LEVEL, files: null, status: 'streaming' }), options, null);
  void runTurn(controller);
}

function foldEvent(turn: Turn, event: RunEvent, anthropic: boolean): Partial<Turn> {
  const patch: Partial<Turn> = { runId: event.run_id ?? turn.runId };
  const kind = event.event;
  if (kind === 'RunContent') {
    if (typeof event.content === 'string') patch.text = turn.text + event.content;
    if (anthropic && typeof event.reasoning_content === 'string' && event.reasoning_content !== '') {
      patch.reasoning = (turn.reasoning ?? '') + event.reasoning_content;
    }
  }
  if (kind === 'ToolCallStarted') patch.reasoning = null;
  let steps = turn.steps;
  if (kind === 'RunCompleted' || kind === 'RunCancelled') {
    if (typeof event.content === 'string') patch.text = event.content;
    if (typeof event.metrics?.duration === 'number') patch.duration = event.metrics.duration;
    for (const record of event.tools ?? []) {
      const step = stepFromTool(record);
      if (step) steps = mergeStep(steps, step);
    }
  }
  if (kind === 'RunCancelled' && typeof event.reason === 'string') patch.cancelReason = event.reason;
  if (kind.startsWith('ToolCall') && event.tool?.tool_call_id && event.tool.tool_name) {
    const step = stepFromTool(event.tool);
    if (step) steps = mergeStep(steps, { ...step, done: kind !== 'ToolCallStarted' });
  }
  if (steps !== turn.steps) patch.steps = steps;
  return patch;
}

async function runTurn(controller: TurnController): Promise<void> {
  const record = sessionRuns.get(controller.sessionId);
  const turn = currentTurn(controller.sessionId);
  if (!record || !turn || turn.id !== controller.turnId) return;
  const sessionId = controller.sessionId;
  let anthropic = false;
  let outcome: RunOutcome | null = null;
  let failed = false;
  try {
    outcome = await streamRun({
      follow: controller.follows && turn.runId !== null ? turn.runId : undefined,
      message: turn.prompt,
      sessionId,
      level: turn.level,
      files: turn.files ?? undefined,
      screen: record.context?.startsWith('settings:') ? record.context : undefined,
      signal: controller.abort.signal,
      onRunId: (runId) => {
        if (isCurrent(controller)) patchTurn(sessionId, controller.turnId, { runId });
      },
      onAccepted: () => {
        if (!isCurrent(controller)) return;
        controller.accepted = true;
        if (currentTurn(sessionId)?.status === 'cancelling') requestCancel(controller);
      },
      onEvent: (event) => {
        if (!isCurrent(controller)) return;
        const now = currentTurn(sessionId);
        if (!now || now.id !== controller.turnId) return;
        if (event.session_id != null && event.session_id !== sessionId) throw new Error(OTHER_CONVERSATION);
        if (event.run_id != null && now.runId !== null && event.run_id !== now.runId) throw new Error(TURN_CHANGED);
        controller.accepted = true;
        if (event.event === 'RunStarted') anthropic = event.model_provider === 'Anthropic';
        patchTurn(sessionId, controller.turnId, foldEvent(now, event, anthropic));
        const final = event.event === 'RunCompleted' || event.event === 'RunCancelled' || event.event === 'RunError';
        if (!final && currentTurn(sessionId)?.status === 'cancelling') requestCancel(controller);
      },
    });
    if (isCurrent(controller)) {
      patchTurn(sessionId, controller.turnId, { status: outcome, finishedAt: Date.now(), cancelFailed: null });
      if (outcome === 'completed') {
        const done = currentTurn(sessionId);
        if (done) controller.onComplete?.(done);
      }
    }
  } catch (error) {
    if (isCurrent(controller)) {
      const handled = await handleTurnError(controller, error);
      if (handled === 'moved') {
        clearCancelTimer(controller);
        return;
      }
      if (handled === 'cancelled') outcome = 'cancelled';
      else failed = true;
    }
  }
  finishTurn(controller, outcome, failed);
}

type ErrorHandling = 'moved' | 'cancelled' | 'busy' | 'failed';

async function handleTurnError(controller: TurnController, error: unknown): Promise<ErrorHandling> {
  const sessionId = controller.sessionId;
  const record = sessionRuns.get(sessionId);
  const turn = currentTurn(sessionId);
  if (
    error instanceof PublicError &&
    error.status === 404 &&
    turn?.runId === null &&
    record?.conversationId &&
    !controller.reResolved &&
    !turn.cancelRequested
  ) {
    // The conversation may have moved to another session on the server: follow it once.
    controller.reResolved = true;
    try {
      const found = await loadConversationTurn(record.conversationId, true);
      if (!isCurrent(controller)) return 'failed';
      if (currentTurn(sessionId)?.cancelRequested) {
        patchTurn(sessionId, controller.turnId, { status: 'cancelled', finishedAt: Date.now() });
        return 'cancelled';
      }
      if (found.session && found.session !== sessionId) {
        moveSession(controller, found.session);
        void runTurn(controller);
        return 'moved';
      }
    } catch (describeError) {
      error = describeError;
      if (!isCurrent(controller)) return 'failed';
    }
  }
  if (error instanceof RunFailedError && error.data.code === 'thread_busy') {
    waitForBusyConversation(controller, typeof error.data.holder === 'string' ? error.data.holder : '');
    return 'busy';
  }
  patchTurn(sessionId, controller.turnId, {
    status: 'error',
    failed: failure(error),
    finishedAt: Date.now(),
    cancelFailed: null,
  });
  return 'failed';
}

function moveSession(controller: TurnController, to: string): void {
  const from = controller.sessionId;
  const queue = sessionQueues.get(from);
  sessionQueues.delete(from);
  if (queue) sessionQueues.set(to, queue);
  if (heldSessions.delete(from)) heldSessions.add(to);
  const handler = completionHandlers.get(from);
  completionHandlers.delete(from);
  if (handler) completionHandlers.set(to, handler);
  activeRuns.delete(from);
  controller.sessionId = to;
  controller.accepted = false;
  controller.cancelSent = false;
  register(controller);
  const record = sessionRuns.get(from);
  sessionRuns.delete(from);
  notify(sessionListeners.get(from));
  if (record) publishSessionRun({ ...record, sessionId: to });
  rebuildSummaries();
}

function finishTurn(controller: TurnController, outcome: RunOutcome | null, failed: boolean): void {
  clearCancelTimer(controller);
  const sessionId = controller.sessionId;
  if (isCurrent(controller)) {
    activeRuns.delete(sessionId);
    if (outcome !== null) {
      heldSessions.delete(sessionId);
      runNextQueued(sessionId, true);
    } else if (failed && (sessionQueues.get(sessionId)?.length ?? 0) > 0) {
      heldSessions.add(sessionId);
      republishQueue(sessionId);
    }
  }
  startWaitingRuns();
  pruneProjected();
  controller.resolve();
}

// Busy conversations: another run holds the thread, the message waits for it.

function queuedMessage(prompt: string, options: SendOptions, onComplete: CompletionCallback | undefined, held: boolean) {
  const { done, resolve } = deferred();
  const message: QueuedMessage = {
    id: crypto.randomUUID(),
    prompt,
    options,
    onComplete,
    held,
    done,
    resolve,
    pollTimer: null,
  };
  return message;
}

function waitForBusyConversation(controller: TurnController, holder: string): void {
  const sessionId = controller.sessionId;
  const record = sessionRuns.get(sessionId);
  const turn = currentTurn(sessionId);
  if (!record || !turn) return;
  const message = queuedMessage(
    turn.prompt,
    {
      level: turn.level,
      files: turn.files,
      key: record.key,
      conversationId: record.conversationId,
      context: record.context,
    },
    controller.onComplete,
    true,
  );
  sessionQueues.set(sessionId, [message, ...(sessionQueues.get(sessionId) ?? [])]);
  heldSessions.add(sessionId);
  // The turn's own promise now follows the message that will be sent in its place.
  const resolveTurn = controller.resolve;
  controller.resolve = () => {
    void message.done.then(resolveTurn);
  };
  publishSessionRun({
    ...record,
    runs: record.runs.filter((t) => t.id !== turn.id),
    turnId: '',
    status: 'pending',
    seen: false,
    finishedAt: null,
    queue: visibleQueue(sessionId),
    waiting: { id: message.id, holder: holder || SOMEONE_ELSE, unavailable: false },
  });
  schedulePoll(sessionId, message);
}

function schedulePoll(sessionId: string, message: QueuedMessage): void {
  message.pollTimer = setTimeout(() => void pollBusyConversation(sessionId, message), BUSY_POLL_MS);
}


function isWaitingFor(sessionId: string, message: QueuedMessage): boolean {
  return sessionRuns.get(sessionId)?.waiting?.id === message.id;
}

async function pollBusyConversation(sessionId: string, message: QueuedMessage): Promise<void> {
  message.pollTimer = null;
  const conversationId = sessionRuns.get(sessionId)?.conversationId;
  if (!isWaitingFor(sessionId, message)) return;
  if (!conversationId) {
    markUnavailable(sessionId);
    return;
  }
  try {
    const turn = await loadConversationTurn(conversationId);
    if (!isWaitingFor(sessionId, message)) return;
    if (!turn.busy) {
      endWait(sessionId, message.id);
      message.held = false;
      republishQueue(sessionId);
      if (!activeRuns.has(sessionId)) runNextQueued(sessionId, false);
      startWaitingRuns();
      return;
    }
  } catch (error) {
    if (!isWaitingFor(sessionId, message)) return;
    if (error instanceof PublicError && (error.status === 403 || error.status === 404)) {
      markUnavailable(sessionId);
      return;
    }
  }
  schedulePoll(sessionId, message);
}

function markUnavailable(sessionId: string): void {
  const record = sessionRuns.get(sessionId);
  if (record?.waiting) publishSessionRun({ ...record, waiting: { ...record.waiting, unavailable: true } });
}

function endWait(sessionId: string, messageId: string): void {
  const record = sessionRuns.get(sessionId);
  if (!record?.waiting || record.waiting.id !== messageId) return;
  const message = sessionQueues.get(sessionId)?.find((m) => m.id === messageId);
  if (message) stopPolling(message);
  heldSessions.delete(sessionId);
  publishSessionRun(withLastTurn({ ...record, waiting: null }, record.runs));
}

// The queue.

function findQueued(sessionId: string, messageId: string): QueuedMessage | undefined {
  return sessionQueues.get(sessionId)?.find((m) => m.id === messageId);
}

function runNextQueued(sessionId: string, jumpAhead: boolean): void {
  if (heldSessions.has(sessionId)) {
    republishQueue(sessionId);
    return;
  }
  const queue = sessionQueues.get(sessionId);
  const next = queue?.[0];
  if (!queue || !next || next.held) {
    republishQueue(sessionId);
    return;
  }
  queue.shift();
  if (queue.length === 0) sessionQueues.delete(sessionId);
  stopPolling(next);
  void startTurn(sessionId, next.prompt, next.options, next.onComplete, jumpAhead).then(next.resolve);
}

function advance(sessionId: string): void {
  if (!activeRuns.has(sessionId) && !heldSessions.has(sessionId)) {
    runNextQueued(sessionId, false);
    startWaitingRuns();
  }
}

export function sendMessage(
  sessionId: string,
  text: string,
  options: SendOptions = {},
  onComplete?: CompletionCallback,
): Promise<void> {
  if (!sessionId || !text.trim()) return Promise.resolve();
  if (onComplete) completionHandlers.set(sessionId, onComplete);
  const handler = completionHandlers.get(sessionId);
  // A new message lifts the hold a failure left, but not the wait for a busy conversation.
  if (!sessionRuns.get(sessionId)?.waiting) heldSessions.delete(sessionId);
  const queue = sessionQueues.get(sessionId);
  if (!activeRuns.has(sessionId) && !queue?.length) return startTurn(sessionId, text, options, handler, false);
  const message = queuedMessage(text, options, handler, false);
  sessionQueues.set(sessionId, [...(queue ?? []), message]);
  republishQueue(sessionId);
  if (!activeRuns.has(sessionId)) runNextQueued(sessionId, false);
  return message.done;
}

export function holdQueued(sessionId: string, messageId: string): string | null {
  const message = findQueued(sessionId, messageId);
  if (!message) return null;
  const waiting = sessionRuns.get(sessionId)?.waiting?.id === messageId;
  if (message.held && !waiting) return null;
  message.held = true;
  if (waiting) endWait(sessionId, messageId);
  republishQueue(sessionId);
  return message.prompt;
}

export function releaseQueued(sessionId: string, messageId: string, text: string): void {
  const message = findQueued(sessionId, messageId);
  if (!message?.held) return;
  if (text.trim()) message.prompt = text.trim();
  message.held = false;
  republishQueue(sessionId);
  advance(sessionId);
}

export function removeQueued(sessionId: string, messageId: string): void {
  const queue = sessionQueues.get(sessionId);
  const message = findQueued(sessionId, messageId);
  if (!queue || !message) return;
  queue.splice(queue.indexOf(message), 1);
  stopPolling(message);
  message.resolve();
  endWait(sessionId, messageId);
  if (queue.length === 0) sessionQueues.delete(sessionId);
  republishQueue(sessionId);
  advance(sessionId);
}

export function sendQueuedNow(sessionId: string, messageId: string): void {
  const waitingId = sessionRuns.get(sessionId)?.waiting?.id ?? null;
  const queue = sessionQueues.get(sessionId);
  const message = findQueued(sessionId, messageId);
  if (!queue || !message || waitingId === messageId) return;
  queue.splice(queue.indexOf(message), 1);
  queue.splice(waitingId !== null && queue[0]?.id === waitingId ? 1 : 0, 0, message);
  if (waitingId === null) heldSessions.delete(sessionId);
  republishQueue(sessionId);
  if (activeRuns.has(sessionId)) void stopTurn(sessionId);
  else {
    runNextQueued(sessionId, false);
    startWaitingRuns();
  }
}

export function clearQueue(sessionId: string): string[] {
  const waitingId = sessionRuns.get(sessionId)?.waiting?.id;
  if (waitingId) endWait(sessionId, waitingId);
  const queue = sessionQueues.get(sessionId) ?? [];
  sessionQueues.delete(sessionId);
  for (const message of queue) {
    stopPolling(message);
    message.resolve();
  }
  republishQueue(sessionId);
  void stopTurn(sessionId);
  return queue.map((message) => message.prompt);
}

// Stopping and retrying.

function requestCancel(controller: TurnController): void {
  const runId = currentTurn(controller.sessionId)?.runId;
  if (!runId || !controller.accepted || controller.cancelSent) return;
  controller.cancelSent = true;
  cancelRun(controller.sessionId, runId).then(
    () => {
      if (!isCurrent(controller)) return;
      clearCancelTimer(controller);
      controller.cancelTimer = setTimeout(() => {
        controller.cancelTimer = null;
        if (!isCurrent(controller)) return;
        controller.cancelSent = false;
        patchTurn(controller.sessionId, controller.turnId, {
          cancelFailed: { message: STOP_UNCONFIRMED, retry: false },
        });
      }, CANCEL_CONFIRM_MS);
    },
    (error: unknown) => {
      if (!isCurrent(controller)) return;
      controller.cancelSent = false;
      patchTurn(controller.sessionId, controller.turnId, {
        status: 'streaming',
        cancelRequested: false,
        cancelFailed: failure(error),
      });
    },
  );
}

export function stopTurn(sessionId: string): Promise<void> {
  const controller = activeRuns.get(sessionId);
  if (!controller) return Promise.resolve();
  if (controller.started && controller.accepted) {
    patchTurn(sessionId, controller.turnId, { status: 'cancelling', cancelRequested: true, cancelFailed: null });
    requestCancel(controller);
    return controller.done;
  }
  if (controller.started) {
    // The server has not taken the run yet and may never answer: waiting for it would hold a streaming slot for
    // good. The turn ends here; the cancel still goes out, in case the run was created after all.
    const runId = currentTurn(sessionId)?.runId;
    if (runId) cancelRun(sessionId, runId).catch(() => {});
    controller.abort.abort();
  }
  patchTurn(sessionId, controller.turnId, { status: 'cancelled', cancelRequested: true, finishedAt: Date.now() });
  activeRuns.delete(sessionId);
  runNextQueued(sessionId, true);
  controller.resolve();
  startWaitingRuns();
  return controller.done;
}

export function retryTurn(sessionId: string): Promise<void> {
  const record = sessionRuns.get(sessionId);
  const last = record?.runs[record.runs.length - 1];
  if (!record || !last || record.waiting || (last.status !== 'error' && last.status !== 'cancelled')) {
    return Promise.resolve();
  }
  if (last.runId === null && last.text === '' && last.steps.length === 0) {
    // It never reached the server: the retry takes its place.
    publishSessionRun(withLastTurn(record, record.runs.slice(0, -1)));
  }
  heldSessions.delete(sessionId);
  return startTurn(
    sessionId,
    last.prompt,
    { key: record.key, context: record.context, conversationId: record.conversationId, level: last.level, files: last.files },
    completionHandlers.get(sessionId),
    false,
  );
}
