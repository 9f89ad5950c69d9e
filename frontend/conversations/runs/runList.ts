// The runs list's rules: how many runs come first, how the rest are paged, and their day headings.
import type { Run } from '../../core/data/records';
import { dayGroup } from './text';

export const LATEST_RUNS = 20;
export const SHOWN_RUNS = 5;
export const RUN_PAGE = 500;

export type RunEntry = { kind: 'group'; label: string } | { kind: 'run'; run: Run };

/** The runs under their day headings, in the given (newest first) order. */
export function groupedRuns(runs: readonly Run[], now = Date.now()): RunEntry[] {
  const entries: RunEntry[] = [];
  let current: string | null = null;
  for (const run of runs) {
    const group = run.started_at ? dayGroup(run.started_at, now) : 'Plus tôt';
    if (group !== current) entries.push({ kind: 'group', label: group });
    current = group;
    entries.push({ kind: 'run', run });
  }
  return entries;
}
