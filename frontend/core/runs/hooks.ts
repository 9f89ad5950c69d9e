// React hooks over the runs store: a session's record, the summaries, marking a turn seen, and following the
// conversation document as it takes in finished runs.
import { useCallback, useEffect, useMemo, useRef, useSyncExternalStore } from 'react';
import { hasViewStep, type RunSummary, type SessionRun, type Turn, type TurnStatus } from './model';
import { getRunSummaries, getSessionRun, markProjected, markTurnSeen, subscribeRunSummaries, subscribeSession } from './store';

export function useSessionRun(sessionId: string | null | undefined): SessionRun | undefined {
  const subscribe = useCallback(
    (listener: () => void) => (sessionId ? subscribeSession(sessionId, listener) : () => {}),
    [sessionId],
  );
  return useSyncExternalStore(subscribe, () => (sessionId ? getSessionRun(sessionId) : undefined));
}

export function useRunSummaries(): RunSummary[] {
  return useSyncExternalStore(subscribeRunSummaries, getRunSummaries);
}

export function useContextRun(context: string | null | undefined): RunSummary | undefined {
  const summaries = useRunSummaries();
  return context ? summaries.find((summary) => summary.context === context) : undefined;
}
function isSeeable(turn: Turn | undefined): boolean {
  return Boolean(turn && !turn.seen && (turn.status === 'completed' || turn.text !== '' || hasViewStep(turn)));
}

export function useMarkSeen(record: SessionRun | undefined, enabled = true): void {
  const turn = record?.runs[record.runs.length - 1];
  const ready = enabled && isSeeable(turn);
  const sessionId = record?.sessionId;
  const turnId = turn?.id;
  useEffect(() => {
    if (!ready || !sessionId || !turnId) return;
    const tryMark = () => {
      if (document.visibilityState === 'visible') markTurnSeen(sessionId, turnId);
    };
    tryMark();
    document.addEventListener('visibilitychange', tryMark);
    return () => document.removeEventListener('visibilitychange', tryMark);
  }, [ready, sessionId, turnId]);
}

export function useRunProjection(
  record: SessionRun | undefined,
  content: { runs?: unknown } | null | undefined,
  reload: () => void,
): string[] {
  const listed = Array.isArray(content?.runs) ? content.runs : [];
  const idsKey = JSON.stringify(
    listed.map((entry: unknown) => (entry as { run_id?: unknown } | null)?.run_id).filter((id) => typeof id === 'string'),
  );
  const runIds = useMemo(() => JSON.parse(idsKey) as string[], [idsKey]);
  const sessionId = record?.sessionId;
  const status = record?.status;
  useEffect(() => {
    if (sessionId) markProjected(sessionId, runIds);
  }, [sessionId, status, runIds]);

  const inDocument = new Set(runIds);
  const missingKey = (record?.runs ?? [])
    .filter((turn) => turn.status === 'completed' && turn.runId !== null && !inDocument.has(turn.runId))
    .map((turn) => turn.runId)
    .join(',');
  const reloadRef = useRef(reload);
  reloadRef.current = reload;
  useEffect(() => {
    if (!missingKey) return;
    // The document may lag behind the run's end: look again a few times.
    const timers = [0, 1_000, 3_000].map((delay) => setTimeout(() => reloadRef.current(), delay));
    return () => timers.forEach(clearTimeout);
  }, [missingKey]);
  return runIds;
}

export function useReloadOnCompletion(record: SessionRun | undefined, reload: () => void): void {
  const known = useRef<Map<string, TurnStatus> | null>(null);
  const reloadRef = useRef(reload);
  reloadRef.current = reload;
  useEffect(() => {
    const runs = record?.runs ?? [];
    const previous = known.current;
    known.current = new Map(runs.map((turn) => [turn.id, turn.status]));
    if (previous === null) return;
    for (const turn of runs) {
      if (turn.status === 'completed' && previous.get(turn.id) !== 'completed') reloadRef.current();
    }
  }, [record]);
}
