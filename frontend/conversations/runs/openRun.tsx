// Opening a run's report from anywhere; its module is fetched once, usually before the first click (preload.ts).
import { lazy, Suspense, useCallback, useState, type ReactNode } from 'react';
import type { Run } from '../../core/data/records';
import { runReportChanges } from '../../interactive/runReportChanges';
import { askEarly } from './earlyReads';
import { loadRunReport } from './preload';

const RunReport = lazy(loadRunReport);

export function useRunReport(): { open: (run: Run | string) => void; panel: ReactNode } {
  const [opened, setOpened] = useState<Run | string | null>(null);
  const open = useCallback((run: Run | string) => {
    askEarly(typeof run === 'string' ? run : run.id, typeof run === 'string');
    setOpened(run);
  }, []);
  const panel = opened !== null && (
    <Suspense fallback={null}>
      <RunReport run={opened} onClose={() => setOpened(null)} proposedChanges={runReportChanges} />
    </Suspense>
  );
  return { open, panel };
}
