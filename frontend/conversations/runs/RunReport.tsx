// The full report of one run, in a side panel: what it wrote, what it refused and why, its links, files
// and code, and the summary as a CSV file.
import { useDeferredValue, useEffect, useMemo, useState, type ReactNode } from 'react';
import { failure, type Failure } from '../../core/api';
import { useApp, useSession } from '../../core/app';
import { CLIPBOARD_UNAVAILABLE, copyText } from '../../core/copy';
import { formatDateTime } from '../../core/dates';
import { nodesByKeys } from '../../core/data/nodes';
import type { LineError, ReferenceData, Run } from '../../core/data/records';
import { runEdgeRevisions, runReportRevisions, type ReportRevision } from '../../core/data/relations';
import { earlyFirstPage, earlyRun, FIRST_REVISIONS, isRunId } from './earlyReads';
import { useLoad } from '../../frame/errors';
import {
  Alert,
  Button,
  countLabel,
  EmptySearch,
  FilterChip,
  Heading,
  Mono,
  SearchInput,
  Tag,
  Text,
  textSize,
} from '../../frame/kit';
import { VirtualList } from '../../frame/kit/virtual';
import { calculatorScriptPrompt } from '../../interactive/calculatorScriptPrompt';
import { bilanCsv, changeText, downloadBilan, HIDDEN_SUFFIX, type ReportRow } from './bilan';
import { changesOf } from './changes';
import { reportRowsBuilder } from './rows';
import { RunOutcomeChips, WARNING_CHIP } from './RunOutcomeChips';
import { SidePanel } from './SidePanel';
import { actorLine, counted, durationText, lineErrorText, outcomeOf, runTitle, writtenType } from './text';

export const RUN_UNREADABLE = 'Le détail n’a pas pu être lu.';
/** The server answers no run to those it does not show it to. */
export const RUN_WITHHELD = 'Détail réservé à la personne qui a lancé ce calcul.';
const ROW_HEIGHT = 58;
const LIST_HEIGHT = 420;

export interface RunReportProps {
  /** the run, or its id as a step carries it */
  run: Run | string;
  onClose: () => void;
  /** the proposed changes of a run that has some, shown under the chips; `close` closes the report */
  proposedChanges?: (run: Run, close: () => void) => ReactNode;
}

/** The report in its side panel; given an id, it reads the run first. */
export default function RunReport({ run, onClose, proposedChanges }: RunReportProps) {
  return (
    <SidePanel label="Rapport d’exécution" onClose={onClose}>
      {typeof run === 'string' ? <RunById id={run} onClose={onClose} proposedChanges={proposedChanges} /> : <ReportOf run={run} onClose={onClose} proposedChanges={proposedChanges} />}
    </SidePanel>
  );
}

function RunById({ id, onClose, proposedChanges }: { id: string; onClose: () => void; proposedChanges?: RunReportProps['proposedChanges'] }) {
  const { reference } = useSession();
  const valid = isRunId(id);
  const loaded = useLoad(() => (valid ? earlyRun(id) : Promise.resolve(null)), [id, valid]);
  // The documents are asked for with the run, not after it: only a run known to have written none skips them.
  const documents = useReportRows(valid ? id : null, loaded.data ? writtenCount(loaded.data) === 0 : false, reference);
  if (!valid || loaded.failed) return <Alert onRetry={valid && loaded.failed?.retry ? loaded.reload : undefined}>{RUN_UNREADABLE}</Alert>;
  if (!loaded.loading && !loaded.data) return <Alert>{RUN_WITHHELD}</Alert>;
  if (!loaded.data) return <p style={{ color: 'var(--text-secondary)' }}>Chargement…</p>;
  return <Report run={loaded.data} documents={documents} onClose={onClose} proposedChanges={proposedChanges} />;
}

function ReportOf({ run, onClose, proposedChanges }: { run: Run; onClose: () => void; proposedChanges?: RunReportProps['proposedChanges'] }) {
  const { reference } = useSession();
  const documents = useReportRows(run.id, writtenCount(run) === 0, reference);
  return <Report run={run} documents={documents} onClose={onClose} proposedChanges={proposedChanges} />;
}

function writtenCount(run: Run): number {
  const outcome = outcomeOf(run);
  return (outcome.created ?? 0) + (outcome.updated ?? 0);
}

type Choice = 'all' | 'created' | 'updated' | 'failed';
const CHOICES: { key: Choice; label: string; sentence: string }[] = [
  { key: 'all', label: 'Tous', sentence: 'tous les documents' },
  { key: 'created', label: 'Créés', sentence: 'les documents créés' },
  { key: 'updated', label: 'Modifiés', sentence: 'les documents modifiés' },
  { key: 'failed', label: 'Non écrites', sentence: 'les documents non écrits' },
];

type Item = { kind: 'row'; row: ReportRow } | { kind: 'line'; id: string; text: string; search: string };

// The first page (FIRST_REVISIONS) shows a large run's first rows at once; the rest follows in pages small
// enough to read without holding the page.
const REVISION_PAGE = 2_000;

interface ReportRowsState {
  rows: ReportRow[] | null;
  complete: boolean;
  failed: Failure | null;
  reload: () => void;
}

function useReportRows(runId: string | null, wroteNone: boolean, reference: ReferenceData): ReportRowsState {
  const [state, setState] = useState<Omit<ReportRowsState, 'reload'>>({ rows: null, complete: false, failed: null });
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    if (runId === null) return;
    if (wroteNone) {
      setState({ rows: [], complete: true, failed: null });
      return;
    }
    let live = true;
    let read = 0;
    const addPage = reportRowsBuilder(reference.types, changesOf(reference.users));
    setState({ rows: null, complete: false, failed: null });
    const next = async (size: number, asked: Promise<ReportRevision[]>) => {
      const page = await asked;
      if (!live) return;
      read += page.length;
      const complete = page.length < size;
      // The next page is on its way while this one is turned into rows.
      const following = complete ? null : runReportRevisions(runId, REVISION_PAGE, read);
      following?.catch(() => undefined);
      setState({ rows: addPage(page), complete, failed: null });
      if (following) await next(REVISION_PAGE, following);
    };
    next(FIRST_REVISIONS, earlyFirstPage(runId)).catch((error: unknown) => live && setState((was) => ({ ...was, failed: failure(error) })));
    return () => {
      live = false;
    };
  }, [runId, wroteNone, reference, attempt]);
  return { ...state, reload: () => setAttempt((n) => n + 1) };
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} style={{ display: 'flex', flexDirection: 'column', gap: 10, paddingTop: 18, borderTop: 'var(--hairline)' }}>
      <Heading level={3} size="md">{title}</Heading>
      {children}
    </section>
  );
}

function Report({ run, documents, onClose, proposedChanges }: { run: Run; documents: ReportRowsState; onClose: () => void; proposedChanges?: RunReportProps['proposedChanges'] }) {
  const app = useApp();
  const { reference, me } = app;
  const outcome = outcomeOf(run);
  const type = writtenType(run, reference.types);
  const written = writtenCount(run);
  const automation = run.via === 'automation';
  const listed: LineError[] = automation ? [] : (outcome.errors ?? []);
  const failedCount = outcome.failed ?? listed.length + (outcome.more_errors ?? 0);
  // Automation runs count their failed lines without listing them.
  const unlisted = Math.max(0, automation ? failedCount : (outcome.more_errors ?? 0));
  const hasDocuments = written > 0 || failedCount > 0;

  const rows = documents.rows;
  const hidden = rows && documents.complete ? Math.max(0, written - rows.length) : 0;

  const open = (key: string) => {
    onClose();
    app.go({ screen: 'fiche', key });
  };
  const savable = outcome.script === true && typeof outcome.code === 'string' && outcome.code !== '' && run.status === 'completed' && run.actor === me.id;
  const saveAsCalculator = () => {
    app.set({ draft: calculatorScriptPrompt(outcome) });
    onClose();
  };
  const openList = () => {
    app.set({ typeFilter: 'Tout', space: 'Tous' });
    onClose();
    app.go({ screen: 'docs', key: run.id });
  };

  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 16, paddingRight: 36 }}>
      <header style={{ display: 'flex', flexDirection: 'column', gap: 4 }}>
        <Heading level={2} size="4xl">{outcome.script ? 'Script Python' : runTitle(run, reference.types)}</Heading>
        <Text as="div" size="xs" tone="secondary">
          {actorLine(run, me.id, reference.users)}
          {run.started_at && ` · ${formatDateTime(run.started_at)}`}
        </Text>
      </header>
      <RunOutcomeChips run={run} />
      {run.status === 'error' && outcome.error_message && <Alert>{outcome.error_message}</Alert>}
      {(outcome.proposed ?? 0) > 0 && proposedChanges?.(run, onClose)}
      <div className="ds-wrap ds-gap-8">
        {rows && documents.complete && rows.length > 0 && (
          <Button variant="plain" size="sm" onClick={rows.length === 1 ? () => open(rows[0]!.key) : openList}>
            {rows.length === 1 ? 'Voir le document' : `Voir les ${rows.length.toLocaleString('fr-FR')} documents`}
          </Button>
        )}
        {hasDocuments && rows && documents.complete && (
          <Button variant="plain" size="sm" onClick={() => downloadBilan(run.id, bilanCsv({ rows, errors: listed, unlisted, hidden, type }))}>
            Télécharger le bilan (.csv)
          </Button>
        )}
        {savable && (
          <Button variant="plain" size="sm" onClick={saveAsCalculator}>
            Enregistrer comme calculateur
          </Button>
        )}
      </div>
      {hasDocuments && (
        <Section title="Documents">
          {documents.failed ? (
            <Alert onRetry={documents.failed.retry ? documents.reload : undefined}>Les documents touchés n’ont pas pu être lus.</Alert>
          ) : !rows ? (
            <Text as="p" tone="secondary">Chargement des documents…</Text>
          ) : (
            <DocumentList rows={rows} listed={listed} unlisted={unlisted} type={type} onOpen={open} />
          )}
          {hidden > 0 && <Text as="p" size="xs" tone="secondary">{counted(hidden, 'document', 'documents')}{HIDDEN_SUFFIX}</Text>}
          {(outcome.unchanged ?? 0) > 0 && (
            <Text as="p" size="xs" tone="secondary">
              {outcome.unchanged!.toLocaleString('fr-FR')} document{outcome.unchanged === 1 ? ' était' : 's étaient'} déjà à jour : rien n’y a été écrit.
            </Text>
          )}
        </Section>
      )}
      {((outcome.linked ?? 0) > 0 || (outcome.unlinked ?? 0) > 0) && <Links runId={run.id} />}
      {(outcome.files?.length ?? 0) > 0 && <Files keys={outcome.files!} onOpen={open} />}
      {typeof outcome.code === 'string' && outcome.code && (
        <Section title="Code">
          <details>
            <summary style={{ cursor: 'pointer', fontSize: textSize('xs') }}>Afficher le code ({counted(outcome.code.split('\n').length, 'ligne', 'lignes')})</summary>
            <pre className="ds-scroll" style={{ maxHeight: 480, overflow: 'auto', margin: '8px 0 0', padding: 12, borderRadius: 'var(--radius-sm)', background: 'var(--surface-sunken)', fontFamily: 'var(--font-mono)', fontSize: textSize('2xs') }}>
              {outcome.code}
            </pre>
          </details>
        </Section>
      )}
      <Section title="Exécution">
        <dl style={{ display: 'grid', gridTemplateColumns: 'max-content 1fr', gap: '6px 16px', margin: 0, fontSize: textSize('xs') }}>
          {typeof outcome.revision === 'string' && (
            <>
              <dt>Version du calculateur</dt>
              <dd style={{ margin: 0 }}>
                <Mono>{outcome.revision.slice(0, 7)}</Mono>
              </dd>
            </>
          )}
          {durationText(run) && (
            <>
              <dt>Durée</dt>
              <dd style={{ margin: 0 }}>{durationText(run)}</dd>
            </>
          )}
          <dt>Identifiant</dt>
          <dd style={{ margin: 0 }}>
            <RunIdentifier id={run.id} />
          </dd>
        </dl>
      </Section>
    </div>
  );
}

/** The short id; a click copies the whole one. */
function RunIdentifier({ id }: { id: string }) {
  const { set } = useApp();
  const copy = () =>
    copyText(id).then(
      () => set({ toast: { title: 'Identifiant copié', body: id } }),
      (error: unknown) => set({ toast: { title: 'Copie impossible', body: error instanceof Error ? error.message : CLIPBOARD_UNAVAILABLE } }),
    );
  return (
    <button type="button" title={id} aria-label={`Copier l’identifiant ${id}`} onClick={() => void copy()} style={{ border: 0, padding: 0, background: 'transparent', cursor: 'pointer' }}>
      <Mono>{id.slice(0, 8)}</Mono>
    </button>
  );
}

function DocumentList({ rows, listed, unlisted, type, onOpen }: { rows: readonly ReportRow[]; listed: readonly LineError[]; unlisted: number; type: ReturnType<typeof writtenType>; onOpen: (key: string) => void }) {
  const [search, setSearch] = useState('');
  const [choice, setChoice] = useState<Choice>('all');
  const query = useDeferredValue(search.trim().toLowerCase());
  const lines = useMemo<Item[]>(
    () =>
      listed.map((error, index) => {
        const text = lineErrorText(error, type);
        return { kind: 'line', id: `line-${index}`, text, search: text.toLowerCase() };
      }),
    [listed, type],
  );
  const created = useMemo(() => rows.filter((row) => row.created), [rows]);
  const updated = useMemo(() => rows.filter((row) => !row.created), [rows]);
  const available = CHOICES.filter(({ key }) => key === 'all' || (key === 'created' ? created : key === 'updated' ? updated : lines).length > 0);
  const items = useMemo<Item[]>(() => {
    const asItems = (list: readonly ReportRow[]): Item[] => list.map((row) => ({ kind: 'row', row }));
    const chosen = choice === 'created' ? asItems(created) : choice === 'updated' ? asItems(updated) : choice === 'failed' ? lines : [...asItems(rows), ...lines];
    if (!query) return chosen;
    return chosen.filter((item) => (item.kind === 'row' ? item.row.haystack.includes(query) || item.row.key.includes(query) : item.search.includes(query)));
  }, [choice, created, updated, lines, rows, query]);
  const total = rows.length + lines.length;
  const tail = !query && (choice === 'all' || choice === 'failed') && unlisted > 0;
  const sentence = CHOICES.find(({ key }) => key === choice)!.sentence;

  return (
    <div className="ds-column ds-gap-10">
      <SearchInput value={search} onChange={setSearch} name="kelvo-run-search" placeholder="Rechercher un document, une référence…" label="Rechercher dans les documents" />
      <div style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 8, fontSize: textSize('xs') }}>
        <Text tone="secondary">{countLabel(query ? items.length : total, total, 'document', 'documents')}</Text>
        <span aria-live="polite">Afficher {sentence}</span>
        {available.length > 1 &&
          available.map(({ key, label }) => <FilterChip key={key} label={label} selected={choice === key} onClick={() => setChoice(key)} style={{ height: 28 }} />)}
      </div>
      {items.length === 0 && query ? (
        <EmptySearch onClear={() => setSearch('')}>Aucun document ne correspond à « {search.trim()} ».</EmptySearch>
      ) : (
        <VirtualList
          items={items}
          rowHeight={ROW_HEIGHT}
          maxHeight={LIST_HEIGHT}
          label="Documents de l’exécution"
          itemKey={(item) => (item.kind === 'row' ? item.row.id : item.id)}
          renderRow={(item) => (item.kind === 'row' ? <DocumentRow row={item.row} onOpen={onOpen} /> : <FailedLine text={item.text} />)}
        />
      )}
      {tail && (
        <Text as="p" size="xs" tone="secondary">
          … et {unlisted.toLocaleString('fr-FR')} autre{unlisted > 1 ? 's' : ''} non écrite{unlisted > 1 ? 's' : ''}
        </Text>
      )}
    </div>
  );
}

const ROW_TEXT = { overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' } as const;

function DocumentRow({ row, onOpen }: { row: ReportRow; onOpen: (key: string) => void }) {
  const changes = row.changes.map((change, index) => (
    <span key={index}>
      {index > 0 && ' · '}
      {change.label} : {change.before && `${change.before} → `}
      <strong>{change.after}</strong>
    </span>
  ));
  return (
    <button
      type="button"
      className="ds-hover"
      onClick={() => onOpen(row.key)}
      title={[row.title, ...row.changes.map(changeText)].join('\n')}
      style={{ display: 'flex', flexDirection: 'column', justifyContent: 'center', gap: 2, width: '100%', height: '100%', padding: '0 10px', border: 0, borderRadius: 'var(--radius-sm)', background: 'transparent', textAlign: 'left', cursor: 'pointer', color: 'inherit' }}
    >
      <span style={{ ...ROW_TEXT, fontWeight: 600, fontSize: textSize('sm'), maxWidth: '100%' }}>{row.title}</span>
      <span style={{ ...ROW_TEXT, fontSize: textSize('2xs'), color: 'var(--text-secondary)', maxWidth: '100%' }}>
        {row.created ? (
          <>
            Créé{changes.length > 0 && ' · '}
            {changes}
          </>
        ) : changes.length > 0 ? (
          changes
        ) : (
          'Modifié'
        )}
      </span>
    </button>
  );
}

function FailedLine({ text }: { text: string }) {
  return (
    <div style={{ display: 'flex', alignItems: 'center', gap: 8, height: '100%', padding: '0 10px', fontSize: textSize('xs') }}>
      <Tag size="sm" style={WARNING_CHIP}>
        non écrite
      </Tag>
      <span style={ROW_TEXT}>{text}</span>
    </div>
  );
}

function Links({ runId }: { runId: string }) {
  const { reference } = useSession();
  const links = useLoad(() => runEdgeRevisions(runId), [runId]);
  const kindLabel = (kind: string) => reference.edgeKinds.find((entry) => entry.kind === kind)?.label ?? kind;
  return (
    <Section title="Liens">
      {links.failed && <Alert onRetry={links.failed.retry ? links.reload : undefined}>{links.failed.message}</Alert>}
      <ul style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 6, fontSize: textSize('xs') }}>
        {(links.data ?? []).map((link) => (
          <li key={link.id}>
            <span style={{ fontWeight: 600, color: link.operation === 'created' ? undefined : 'var(--warning)' }}>{link.operation === 'created' ? 'Ajouté' : 'Retiré'}</span>
            {` · ${link.from?.title ?? 'Sans titre'} · ${kindLabel(link.kind)} · ${link.to?.title ?? 'Sans titre'}`}
          </li>
        ))}
      </ul>
    </Section>
  );
}

function Files({ keys, onOpen }: { keys: readonly string[]; onOpen: (key: string) => void }) {
  const files = useLoad(() => nodesByKeys(keys), [keys.join(',')]);
  return (
    <Section title="Fichiers">
      {files.failed && <Alert onRetry={files.failed.retry ? files.reload : undefined}>{files.failed.message}</Alert>}
      <ul style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 6 }}>
        {(files.data ?? []).map((file) => (
          <li key={file.key} style={{ display: 'flex', alignItems: 'center', gap: 10, fontSize: textSize('sm') }}>
            <span style={{ flex: 1, minWidth: 0, ...ROW_TEXT }}>{file.title}</span>
            <Button variant="ghost" size="sm" onClick={() => onOpen(file.key)}>
              Ouvrir
            </Button>
          </li>
        ))}
      </ul>
    </Section>
  );
}
