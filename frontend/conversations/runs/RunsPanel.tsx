// "Exécutions": the latest runs of an automation or a calculator, grouped by day, each opening its report.
// All of them can be listed: some automations run 100,000 times a year, so they come in pages as the list
// scrolls and only the rows in view are drawn.
import { lazy, Suspense, useCallback, useEffect, useRef, useState } from 'react';
import { useSession } from '../../core/app';
import { timeAgo } from '../../core/dates';
import type { Node, Run } from '../../core/data/records';
import { countNodeRuns, nodeRuns } from '../../core/data/relations';
import { failure, type Failure } from '../../core/api';
import { useLoad } from '../../frame/errors';
import { Alert, Heading, Tag, Text, textSize } from '../../frame/kit';
import { VirtualList } from '../../frame/kit/virtual';
import { WARNING_CHIP } from './RunOutcomeChips';
import { groupedRuns, LATEST_RUNS, RUN_PAGE, SHOWN_RUNS } from './runList';
import { actorLine, runChip, runTitle } from './text';
import { runReportChanges } from '../../interactive/runReportChanges';

const RunReport = lazy(() => import('./RunReport'));

const ROW_HEIGHT = 56;
const LIST_HEIGHT = 480;

export interface RunsPanelProps {
  node: Pick<Node, 'id'>;
  /** changing it reloads the list */
  refresh?: unknown;
}

export function RunsPanel({ node, refresh }: RunsPanelProps) {
  const latest = useLoad(() => Promise.all([nodeRuns(node.id, LATEST_RUNS), countNodeRuns(node.id)]), [node.id, refresh]);
  const [all, setAll] = useState<{ runs: Run[]; loading: boolean; failed: Failure | null } | null>(null);
  const [opened, setOpened] = useState<Run | null>(null);
  const loadingMore = useRef(false);

  useEffect(() => setAll(null), [node.id, refresh]);

  const [runs, count] = latest.data ?? [[], 0];
  const loadMore = useCallback(() => {
    if (loadingMore.current || !all || all.runs.length >= count) return;
    loadingMore.current = true;
    setAll({ ...all, loading: true, failed: null });
    nodeRuns(node.id, RUN_PAGE, all.runs.length).then(
      (page) => {
        loadingMore.current = false;
        setAll((was) => was && { runs: [...was.runs, ...page], loading: false, failed: null });
      },
      (error: unknown) => {
        loadingMore.current = false;
        setAll((was) => was && { ...was, loading: false, failed: failure(error) });
      },
    );
  }, [all, count, node.id]);

  if (latest.failed) return <Alert onRetry={latest.failed.retry ? latest.reload : undefined}>{latest.failed.message}</Alert>;
  if (runs.length === 0) return null;
  const shown = all ? all.runs : runs.slice(0, SHOWN_RUNS);
  const entries = groupedRuns(shown);

  return (
    <section aria-label="Exécutions" className="ds-column ds-gap-8">
      <Heading level={2} size="lg">Exécutions</Heading>
      {all ? (
        <VirtualList
          items={entries}
          rowHeight={ROW_HEIGHT}
          maxHeight={LIST_HEIGHT}
          label="Toutes les exécutions"
          itemKey={(entry) => (entry.kind === 'group' ? `group-${entry.label}` : entry.run.id)}
          renderRow={(entry) => (entry.kind === 'group' ? <DayHeading label={entry.label} /> : <RunRow run={entry.run} onOpen={setOpened} />)}
          onNearEnd={loadMore}
        />
      ) : (
        <div role="list" aria-label="Dernières exécutions">
          {entries.map((entry) =>
            entry.kind === 'group' ? (
              <div key={`group-${entry.label}`} role="listitem">
                <DayHeading label={entry.label} />
              </div>
            ) : (
              <div key={entry.run.id} role="listitem" style={{ height: ROW_HEIGHT }}>
                <RunRow run={entry.run} onOpen={setOpened} />
              </div>
            ),
          )}
        </div>
      )}
      {all?.failed && <Alert onRetry={loadMore}>{all.failed.message}</Alert>}
      {!all && count > SHOWN_RUNS && (
        <button
          type="button"
          className="ds-link-button"
          onClick={() => setAll({ runs: runs.slice(), loading: false, failed: null })}
          style={{ alignSelf: 'flex-start', border: 0, background: 'transparent', color: 'var(--text-link)', padding: 0, fontSize: textSize('xs'), cursor: 'pointer' }}
        >
          Tout voir ({count.toLocaleString('fr-FR')})
        </button>
      )}
      {opened && (
        <Suspense fallback={null}>
          <RunReport run={opened} onClose={() => setOpened(null)} proposedChanges={runReportChanges} />
        </Suspense>
      )}
    </section>
  );
}

function DayHeading({ label }: { label: string }) {
  return (
    <h3 style={{ margin: 0, padding: '14px 10px 6px', fontSize: textSize('2xs'), fontWeight: 600, color: 'var(--text-secondary)', fontVariant: 'all-small-caps', letterSpacing: '0.04em' }}>{label}</h3>
  );
}

function RunRow({ run, onOpen }: { run: Run; onOpen: (run: Run) => void }) {
  const { reference, me } = useSession();
  const chip = runChip(run);
  return (
    <button
      type="button"
      className="ds-hover"
      onClick={() => onOpen(run)}
      style={{ display: 'flex', flexDirection: 'column', justifyContent: 'center', gap: 2, width: '100%', height: '100%', padding: '0 10px', border: 0, borderRadius: 'var(--radius-sm)', background: 'transparent', textAlign: 'left', cursor: 'pointer', color: 'inherit' }}
    >
      <span style={{ display: 'flex', alignItems: 'center', gap: 8, fontSize: textSize('sm'), fontWeight: 600 }}>
        {runTitle(run, reference.types)}
        {chip && (
          <Tag size="sm" style={chip.warn ? WARNING_CHIP : undefined}>
            {chip.label}
          </Tag>
        )}
      </span>
      <Text size="2xs" tone="secondary">
        {run.started_at ? `${timeAgo(run.started_at)} · ` : ''}
        {actorLine(run, me.id, reference.users)}
      </Text>
    </button>
  );
}
