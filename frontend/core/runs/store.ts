// The page-wide record of each session's runs and who listens to it: reading, publishing a change, forgetting
// turns the conversation document already holds, and the reset on sign-out or another server.
import { onSessionReset } from '../api';
import { cancelRun } from '../stream';
import {
  KEPT_PROJECTED_TURNS,
  clearCancelTimer,
  hasViewStep,
  isFinished,
  isRunActive,
  stopPolling,
  type CompletionCallback,
  type QueueEntry,
  type QueuedMessage,
  type RunSummary,
  type SessionRun,
  type Turn,
  type TurnController,
} from './model';

export const sessionRuns = new Map<string, SessionRun>();
export const sessionListeners = new Map<string, Set<() => void>>();
const summaryListeners = new Set<() => void>();
let runSummaries: RunSummary[] = [];
export const activeRuns = new Map<string, TurnController>();
export const sessionQueues = new Map<string, QueuedMessage[]>();
export const heldSessions = new Set<string>();
export const completionHandlers = new Map<string, CompletionCallback>();

// Reading.

export function getSessionRun(sessionId: string): SessionRun | undefined {
  return sessionRuns.get(sessionId);
}

export function getRunSummaries(): RunSummary[] {
  return runSummaries;
}

export function subscribeSession(sessionId: string, listener: () => void): () => void {
  let listeners = sessionListeners.get(sessionId);
  if (!listeners) sessionListeners.set(sessionId, (listeners = new Set()));
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0 && sessionListeners.get(sessionId) === listeners) sessionListeners.delete(sessionId);
  };
}

export function subscribeRunSummaries(listener: () => void): () => void {
  summaryListeners.add(listener);
  return () => {
    summaryListeners.delete(listener);
  };
}
export function notify(listeners: Iterable<() => void> | undefined): void {
  for (const listener of [...(listeners ?? [])]) listener();
}

function summaryOf({ runs: _runs, queue: _queue, ...summary }: SessionRun): RunSummary {
  return summary;
}

export function rebuildSummaries(): void {
  runSummaries = [...sessionRuns.values()].map(summaryOf);
  notify(summaryListeners);
}

const SUMMARY_FIELDS = ['status', 'seen', 'turnId', 'key', 'context', 'finishedAt'] as const;

export function publishSessionRun(record: SessionRun): void {
  const previous = sessionRuns.get(record.sessionId);
  sessionRuns.set(record.sessionId, record);
  notify(sessionListeners.get(record.sessionId));
  if (!previous || SUMMARY_FIELDS.some((field) => previous[field] !== record[field])) rebuildSummaries();
}

function dropSession(sessionId: string): void {
  sessionRuns.delete(sessionId);
  heldSessions.delete(sessionId);
  notify(sessionListeners.get(sessionId));
  rebuildSummaries();
}

export function visibleQueue(sessionId: string): QueueEntry[] {
  return (sessionQueues.get(sessionId) ?? []).filter((m) => !m.held).map(({ id, prompt }) => ({ id, prompt }));
}

/** The record's own status follows its last turn, except while it waits for a busy conversation. */
export function withLastTurn(record: SessionRun, runs: Turn[]): SessionRun {
  const last = runs[runs.length - 1];
  if (record.waiting) return { ...record, runs };
  return {
    ...record,
    runs,
    turnId: last?.id ?? '',
    status: last?.status ?? 'completed',
    seen: last?.seen ?? true,
    finishedAt: last ? last.finishedAt : null,
  };
}

export function republishQueue(sessionId: string): void {
  const record = sessionRuns.get(sessionId);
  if (record) publishSessionRun({ ...record, queue: visibleQueue(sessionId) });
}

function updateTurn(sessionId: string, turnId: string, change: (turn: Turn) => Turn): void {
  const record = sessionRuns.get(sessionId);
  if (!record) return;
  const at = record.runs.findIndex((turn) => turn.id === turnId);
  if (at === -1) return;
  let turn = change(record.runs[at]!);
  if (!isRunActive(turn.status) && turn.steps.some((step) => !step.done)) {
    turn = { ...turn, steps: turn.steps.map((step) => ({ ...step, done: true })) };
  }
  const runs = record.runs.map((listed, i) => (i === at ? turn : listed));
  publishSessionRun(withLastTurn(record, runs));
}

/** Only the record's current turn may change, so late news of a replaced turn changes nothing. */
export function patchTurn(sessionId: string, turnId: string, patch: Partial<Turn>): void {
  const record = sessionRuns.get(sessionId);
  if (!record || record.runs[record.runs.length - 1]?.id !== turnId) return;
  updateTurn(sessionId, turnId, (turn) => ({ ...turn, ...patch }));
}

export function currentTurn(sessionId: string): Turn | undefined {
  const runs = sessionRuns.get(sessionId)?.runs;
  return runs?.[runs.length - 1];
}

export function markTurnSeen(sessionId: string, turnId: string): void {
  const turn = sessionRuns.get(sessionId)?.runs.find((t) => t.id === turnId);
  if (!turn || turn.seen) return;
  if (turn.status === 'completed' || turn.text !== '' || hasViewStep(turn)) {
    updateTurn(sessionId, turnId, (t) => ({ ...t, seen: true }));
  }
}

// Forgetting turns the conversation document already holds.

export function markProjected(sessionId: string, runIds: readonly string[]): void {
  const record = sessionRuns.get(sessionId);
  if (!record) return;
  const inDocument = new Set(runIds);
  const changed = record.runs.some(
    (turn) => !turn.projected && isFinished(turn.status) && turn.runId !== null && inDocument.has(turn.runId),
  );
  if (changed) {
    const runs = record.runs.map((turn) =>
      !turn.projected && isFinished(turn.status) && turn.runId !== null && inDocument.has(turn.runId)
        ? { ...turn, projected: true }
        : turn,
    );
    publishSessionRun(withLastTurn(record, runs));
  }
  pruneProjected();
}

export function pruneProjected(): void {
  const candidates: Array<{ sessionId: string; turn: Turn }> = [];
  for (const record of sessionRuns.values()) {
    for (const turn of record.runs) {
      if (turn.projected && turn.seen && isFinished(turn.status)) candidates.push({ sessionId: record.sessionId, turn });
    }
  }
  candidates.sort((a, b) => (b.turn.finishedAt ?? 0) - (a.turn.finishedAt ?? 0));
  for (const { sessionId, turn } of candidates.slice(KEPT_PROJECTED_TURNS)) {
    const record = sessionRuns.get(sessionId);
    if (!record || sessionQueues.get(sessionId)?.length) continue;
    if (record.context?.startsWith('document:') && record.runs[record.runs.length - 1]?.id === turn.id) continue;
    const runs = record.runs.filter((t) => t.id !== turn.id);
    if (runs.length === 0 && !activeRuns.has(sessionId) && !record.waiting) dropSession(sessionId);
    else publishSessionRun(withLastTurn(record, runs));
  }
}

// Session reset: sign-out or another server.

export function resetRuns(): void {
  for (const queue of sessionQueues.values()) {
    for (const message of queue) {
      stopPolling(message);
      message.resolve();
    }
  }
  for (const controller of activeRuns.values()) {
    const runId = currentTurn(controller.sessionId)?.runId;
    if (controller.started && runId) cancelRun(controller.sessionId, runId).catch(() => {});
    clearCancelTimer(controller);
    controller.abort.abort();
    controller.resolve();
  }
  const listeners = [...sessionListeners.values()];
  sessionRuns.clear();
  activeRuns.clear();
  sessionQueues.clear();
  heldSessions.clear();
  completionHandlers.clear();
  runSummaries = [];
  for (const set of listeners) notify(set);
  notify(summaryListeners);
}

onSessionReset(resetRuns);
