// The proposed changes of a run's report, from their own chunk: most reports have none.
import { lazy, Suspense, type ReactNode } from 'react';
import { useApp } from '../core/app';
import type { Outcome, Run } from '../core/data/records';

const InteractiveRunChanges = lazy(() => import('./InteractiveRunChanges'));

function RunChanges({ run, close }: { run: Run; close: () => void }) {
  const app = useApp();
  const seeCards = (runId: string) => {
    app.set({ typeFilter: 'Tout', space: 'Tous' });
    close();
    app.go({ screen: 'docs', key: runId });
  };
  const open = (key: string) => {
    close();
    app.go({ screen: 'fiche', key });
  };
  return (
    <Suspense fallback={null}>
      <InteractiveRunChanges id={run.id} outcome={(run.outcome ?? {}) as Outcome} seeCards={seeCards} onOpen={open} />
    </Suspense>
  );
}

/** For RunReport's `proposedChanges`. */
export function runReportChanges(run: Run, close: () => void): ReactNode {
  return <RunChanges run={run} close={close} />;
}
