// What a run's report reads first, asked for by the click that opens it while the report's module still
// loads: the run and its first documents then arrive with the module instead of after it.
import type { Run } from '../../core/data/records';
import { runById, runReportRevisions, type ReportRevision } from '../../core/data/relations';

/** The first page of a report's revisions: a large run's first rows show at once. */
export const FIRST_REVISIONS = 300;

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/** A run id as the tools hand it over: only a UUID is ever put into a request. */
export function isRunId(text: string): boolean {
  return UUID.test(text);
}

const runs = new Map<string, Promise<Run | null>>();
const firstPages = new Map<string, Promise<ReportRevision[]>>();

/** Each opening asks again, so a report never shows an answer from an earlier opening. */
export function askEarly(runId: string, withRun: boolean): void {
  if (!isRunId(runId)) return;
  const keep = <T>(into: Map<string, Promise<T>>, asked: Promise<T>) => {
    // Whoever takes it handles its failure; until then it must not count as unhandled.
    asked.catch(() => undefined);
    into.set(runId, asked);
  };
  if (withRun) keep(runs, runById(runId));
  keep(firstPages, runReportRevisions(runId, FIRST_REVISIONS, 0));
}

function take<T>(from: Map<string, Promise<T>>, runId: string): Promise<T> | undefined {
  const found = from.get(runId);
  from.delete(runId);
  return found;
}

export function earlyRun(runId: string): Promise<Run | null> {
  return take(runs, runId) ?? runById(runId);
}

export function earlyFirstPage(runId: string): Promise<ReportRevision[]> {
  return take(firstPages, runId) ?? runReportRevisions(runId, FIRST_REVISIONS, 0);
}
