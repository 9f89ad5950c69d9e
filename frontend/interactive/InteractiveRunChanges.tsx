// The "Changements" section of a calculator run's report: the changes it proposes, applying them once, and
// what the application wrote.
import { useEffect, useState } from 'react';
import { isAbortError } from '../core/api';
import { useApp } from '../core/app';
import type { Outcome, Run } from '../core/data/records';
import { followUpRun } from '../core/data/relations';
import { applyRunChanges } from '../core/interactive';
import { RunOutcomeChips } from '../conversations/runs/RunOutcomeChips';
import { counted, outcomeOf } from '../conversations/runs/text';
import { Alert, Button, Heading, Text } from '../frame/kit';

export const FOLLOW_UP_POLL_MS = 5000;
const APPLY_FAILED = 'Les changements n’ont pas pu être appliqués.';

export interface InteractiveRunChangesProps {
  id: string;
  outcome: Outcome;
  /** opens the document list filtered on a run */
  seeCards: (runId: string) => void;
  /** opens a document; by default the page simply goes there */
  onOpen?: (key: string) => void;
}

type FollowUp = { state: 'reading' } | { state: 'read'; run: Run | null } | { state: 'failed' };

interface ApplyDeclaration {
  types?: unknown;
  links?: unknown;
}

const strings = (value: unknown): string[] => (Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : []);

export default function InteractiveRunChanges({ id, outcome, seeCards, onOpen }: InteractiveRunChangesProps) {
  const { reference, go } = useApp();
  const [followUp, setFollowUp] = useState<FollowUp>({ state: 'reading' });
  const [reading, setReading] = useState(0);
  const [applying, setApplying] = useState(false);
  const [summary, setSummary] = useState<string | null>(null);
  const [failed, setFailed] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const read = () => {
      followUpRun(id).then(
        (run) => {
          if (!live) return;
          setFollowUp({ state: 'read', run });
          // An application without a status yet is still under way: look again shortly.
          if (run && !run.status) timer = setTimeout(read, FOLLOW_UP_POLL_MS);
        },
        (error: unknown) => live && !isAbortError(error) && setFollowUp({ state: 'failed' }),
      );
    };
    read();
    return () => {
      live = false;
      if (timer !== null) clearTimeout(timer);
    };
  }, [id, reading]);

  const apply = () => {
    setApplying(true);
    setFailed(null);
    applyRunChanges(id).then(
      (answer) => {
        setSummary(answer.summary);
        setApplying(false);
        setReading((n) => n + 1);
      },
      (error: unknown) => {
        if (isAbortError(error)) return;
        setFailed(error instanceof Error && error.message ? error.message : APPLY_FAILED);
        setApplying(false);
        setReading((n) => n + 1);
      },
    );
  };

  const application = followUp.state === 'read' ? followUp.run : null;
  const declared = (outcome.apply ?? {}) as ApplyDeclaration;
  const typeLabels = strings(declared.types).map((type) => {
    const known = reference.types.find((entry) => entry.type === type);
    return known?.label_plural || known?.label || type;
  });
  const linkLabels = strings(declared.links).map((kind) => {
    const label = reference.edgeKinds.find((entry) => entry.kind === kind)?.label ?? kind;
    return `${label} ${kind === 'related_to' ? '(ajouts seulement)' : '(ajouts et retraits)'}`;
  });
  const applied = application ? outcomeOf(application) : null;
  const wrote = applied !== null && (applied.created ?? 0) + (applied.updated ?? 0) > 0;
  const proposed = typeof outcome.proposed === 'number' ? outcome.proposed : 0;
  const changesDocument = typeof outcome.changes_document === 'string' && outcome.changes_document ? outcome.changes_document : null;

  return (
    <section aria-label="Changements" style={{ display: 'flex', flexDirection: 'column', gap: 10, paddingTop: 18, borderTop: 'var(--hairline)' }}>
      <Heading level={3} size="md">Changements</Heading>
      {application ? (
        <>
          <Text as="p" size="sm">{application.status === 'completed' ? 'Appliqué aux documents' : 'Application en cours ou interrompue'}</Text>
          <RunOutcomeChips run={application} />
        </>
      ) : (
        <>
          <Text as="p" size="sm">{summary ?? `${counted(proposed, 'changement proposé', 'changements proposés')}`}</Text>
          {!summary && (
            <div>
              <Button size="sm" disabled={applying || followUp.state === 'reading'} onClick={apply}>
                {applying ? 'Application…' : 'Appliquer aux documents'}
              </Button>
            </div>
          )}
        </>
      )}
      {failed && <Alert>{failed}</Alert>}
      {typeLabels.length > 0 && <Text as="p" size="xs" tone="secondary">Types que ces changements peuvent écrire : {typeLabels.join(', ')}</Text>}
      {!application && linkLabels.length > 0 && (
        <Text as="p" size="xs" tone="secondary">Relations que ces changements écrivent : {linkLabels.join(', ')}</Text>
      )}
      {(changesDocument || (application && wrote)) && (
        <div className="ds-wrap ds-gap-8">
          {changesDocument && (
            <Button variant="plain" size="sm" onClick={() => (onOpen ? onOpen(changesDocument) : go({ screen: 'fiche', key: changesDocument }))}>
              Voir les changements
            </Button>
          )}
          {application && wrote && (
            <Button variant="plain" size="sm" onClick={() => seeCards(application.id)}>
              Voir les documents écrits
            </Button>
          )}
        </div>
      )}
    </section>
  );
}
