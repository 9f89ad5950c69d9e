// The library: every document the user may see, by type, workspace and archive state, searchable, growing
// by pages as it scrolls (only the rows near the viewport mounted), and a drop target that deposits files.
import { lazy, startTransition, Suspense, useCallback, useEffect, useLayoutEffect, useRef, useState, type DragEvent } from 'react';
import { failure, type Failure } from '../../core/api';
import { useApp } from '../../core/app';
import { useScreenFilters } from '../../core/screenFilters';
import type { ArchiveMode } from '../../core/data/nodes';
import type { Node, NodeType, ReferenceData } from '../../core/data/records';
import { existingFilesNotice, uploadDocument } from '../../core/files';
import { isPrivateSpace, memberSpaces, personalSpaceCode, spaceDotColor, spaceLabel, spaceUsers } from '../../core/rules';
import { dragMayHoldFiles, filesOfDrop } from '../../core/shell';
import { useLoad } from '../../frame/errors';
import {
  Alert,
  Button,
  CountBadge,
  Icon,
  IconButton,
  Page,
  PageHeader,
  SearchBar,
  Sentence,
  Text,
  textSize,
  type SentenceOption,
  type SentenceSlot,
  WindowedRows,
} from '../../frame/kit';
import {
  ALL_SPACES,
  ALL_TYPES,
  LIBRARY_PAGE,
  SEARCH_DELAY_MS,
  choiceKey,
  countOf,
  countsShown,
  depositFiles,
  groupByKind,
  hiddenTypes,
  loadCounts,
  loadLibrary,
  mayGrow,
  nextLimit,
  searchSummary,
  type LibraryChoice,
  type LibraryList,
  type SpaceTypeCount,
} from './library';
import { LibraryRow } from './LibraryRow';
import './libraryIcons';

const AddDocuments = lazy(() => import('../files/adding').then((chunk) => ({ default: chunk.AddDocuments })));

/** The text after the user stopped typing for `delay`, trimmed. */
function useSettledText(text: string, delay: number): string {
  const [settled, setSettled] = useState(text.trim());
  useEffect(() => {
    const timer = setTimeout(() => setSettled(text.trim()), delay);
    return () => clearTimeout(timer);
  }, [text, delay]);
  return settled;
}

interface Shown extends LibraryList {
  key: string;
  limit: number;
}

/** Loads the list for a choice; an answer that comes after a newer request never replaces its list. */
function useLibraryList(choice: LibraryChoice, limit: number, deposited: number, types: readonly NodeType[]) {
  const [shown, setShown] = useState<Shown | null>(null);
  const [failed, setFailed] = useState<Failure | null>(null);
  const [attempt, setAttempt] = useState(0);
  const ticket = useRef(0);
  const key = choiceKey(choice);
  const typesRef = useRef(types);
  typesRef.current = types;
  useEffect(() => {
    const mine = ++ticket.current;
    setFailed(null);
    loadLibrary(choice, limit, typesRef.current).then(
      (list) => {
        // A transition: the rows a longer list brings are built in slices, never in one long task.
        if (ticket.current === mine) startTransition(() => setShown({ ...list, key, limit }));
      },
      (error: unknown) => {
        if (ticket.current === mine) setFailed(failure(error));
      },
    );
    // The choice is read through its key.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, limit, deposited, attempt]);
  const current = shown?.key === key ? shown : null;
  const retry = useCallback(() => setAttempt((count) => count + 1), []);
  return { shown, current, failed, retry };
}

function typeSlot(
  reference: ReferenceData,
  typeFilter: string,
  counts: readonly SpaceTypeCount[] | null,
  space: string,
  pick: (type: string) => void,
): SentenceSlot {
  const hidden = hiddenTypes(reference.types);
  const countFor = (type: string) => (counts ? countOf(counts, hidden, type, space) : undefined);
  const chosen = reference.types.find((type) => type.type === typeFilter);
  const byLabel = (a: NodeType, b: NodeType) => a.label.localeCompare(b.label, 'fr');
  const option = (type: NodeType, meta?: string): SentenceOption => ({ key: type.type, label: type.label_plural ?? type.label, icon: type.icon ?? 'file-text', count: countFor(type.type), meta });
  const visible = reference.types.filter((type) => !hidden.includes(type.type));
  const withDocuments = counts ? visible.filter((type) => (countFor(type.type) ?? 0) > 0) : visible;
  withDocuments.sort((a, b) => (countFor(b.type) ?? 0) - (countFor(a.type) ?? 0) || byLabel(a, b));
  const empty = counts ? visible.filter((type) => (countFor(type.type) ?? 0) === 0).sort(byLabel) : [];
  const hiddenOptions = reference.types.filter((type) => hidden.includes(type.type)).sort(byLabel);
  return {
    key: 'type',
    title: 'Type',
    kind: 'one',
    value: chosen ? `les ${(chosen.label_plural ?? chosen.label).toLowerCase()}` : 'tous les documents',
    options: [
      { key: ALL_TYPES, label: ALL_TYPES, icon: 'library-big', count: countFor(ALL_TYPES) },
      ...withDocuments.map((type) => option(type)),
      ...hiddenOptions.map((type) => option(type, 'masqué par défaut')),
    ],
    rest: empty.map((type) => option(type)),
    selected: typeFilter,
    onPick: pick,
  };
}

function spaceSlot(
  reference: ReferenceData,
  userId: string,
  space: string,
  counts: readonly SpaceTypeCount[] | null,
  typeFilter: string,
  pick: (space: string) => void,
): SentenceSlot {
  const hidden = hiddenTypes(reference.types);
  const spaces = memberSpaces(reference, userId);
  const options: SentenceOption[] = spaces.map((workspace) => {
    const personal = isPrivateSpace(workspace);
    const people = spaceUsers(reference, workspace.code).length;
    return {
      key: workspace.code,
      label: spaceLabel(reference, workspace.code, userId),
      count: counts ? countOf(counts, hidden, typeFilter, workspace.code) : undefined,
      icon: personal ? 'lock' : undefined,
      dot: personal ? undefined : (spaceDotColor(workspace.code) ?? 'var(--space-shared)'),
      meta: personal ? 'vous seulement' : `${people} personnes`,
    };
  });
  return {
    key: 'space',
    title: 'Espace',
    kind: 'one',
    value: space === ALL_SPACES ? 'tous les espaces' : `l’espace ${spaceLabel(reference, space, userId)}`,
    options: [{ key: ALL_SPACES, label: 'Tous les espaces' }, ...options],
    selected: space,
    onPick: pick,
  };
}

const FOOTERS: Record<ArchiveMode, { text: string; actions: { label: string; to: ArchiveMode }[] }> = {
  hide: { text: 'Archivés masqués.', actions: [{ label: 'Afficher', to: 'mix' }] },
  mix: { text: 'Archivés inclus.', actions: [{ label: 'Masquer', to: 'hide' }, { label: 'Archivés seuls', to: 'only' }] },
  only: { text: 'Archivés seuls.', actions: [{ label: 'Tout afficher', to: 'mix' }] },
};

function ArchiveFooter({ archives, pick }: { archives: ArchiveMode; pick: (mode: ArchiveMode) => void }) {
  const footer = FOOTERS[archives];
  return (
    <div style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '14px 20px', color: 'var(--text-secondary)', fontSize: textSize('sm') }}>
      <span>{footer.text}</span>
      {footer.actions.map((action) => (
        <Button key={action.to} variant="ghost" size="sm" onClick={() => pick(action.to)}>
          {action.label}
        </Button>
      ))}
    </div>
  );
}

/** Calls `grow` whenever the marker scrolls into view. */
function GrowMarker({ grow }: { grow: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const growRef = useRef(grow);
  growRef.current = grow;
  useEffect(() => {
    const marker = ref.current;
    if (!marker || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) growRef.current();
    });
    observer.observe(marker);
    return () => observer.disconnect();
  }, []);
  return <div ref={ref} data-library-end="" style={{ height: 1 }} />;
}

// Heights of a row before it is drawn: desktop rows are all one height, mobile ones stack three lines.
const ROW_PX = 55;
const MOBILE_ROW_PX = 96;

const nodeId = (node: Node) => node.id;

interface Deposit {
  running: boolean;
  announce: string | null;
  notice: string | null;
  failures: string[];
}

const IDLE_DEPOSIT: Deposit = { running: false, announce: null, notice: null, failures: [] };

export default function DocsPage() {
  const app = useApp();
  const { reference, me, mobile, route, deposited, set, go, countDeposit } = app;
  const { typeFilter, space, archives } = useScreenFilters();
  const runId = route.key || undefined;
  const [typed, setTyped] = useState('');
  const search = useSettledText(typed, SEARCH_DELAY_MS);
  const choice: LibraryChoice = { archives, typeFilter, space, runId, search: runId ? '' : search };
  const key = choiceKey(choice);
  const [grown, setGrown] = useState({ key, limit: LIBRARY_PAGE });
  const limit = grown.key === key ? grown.limit : LIBRARY_PAGE;
  const list = useLibraryList(choice, limit, deposited, reference.types);
  const counts = useLoad(() => loadCounts(archives), [archives, deposited]);
  const [openSlot, setOpenSlot] = useState<string | null>(null);
  const [deposit, setDeposit] = useState<Deposit>(IDLE_DEPOSIT);
  const [dragging, setDragging] = useState(false);

  const rows = list.shown?.rows ?? [];
  const chosenType = reference.types.find((type) => type.type === typeFilter);
  const groups = groupByKind(rows, chosenType);
  const grouped = groups.some((group) => group.kind !== null);
  const showCounts = countsShown(choice) && !counts.failed ? counts.data : null;
  const reload = list.retry;

  const drop = async (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    setDragging(false);
    if (deposit.running) return;
    const { files, refused } = await filesOfDrop(event.dataTransfer);
    if (files.length === 0) {
      if (refused.length > 0) setDeposit({ ...IDLE_DEPOSIT, failures: refused.map((file) => file.message) });
      return;
    }
    // Without a chosen workspace, a deposit goes to the user's own workspace: nobody else sees it unasked.
    const workspace = space === ALL_SPACES ? (personalSpaceCode(reference, me.id) ?? 'common') : space;
    setDeposit({ ...IDLE_DEPOSIT, running: true });
    const result = await depositFiles(
      files,
      (file) => uploadDocument(file, workspace),
      (name) => setDeposit((previous) => ({ ...previous, announce: `Envoi de « ${name} »…` })),
    );
    setDeposit({
      running: false,
      announce: null,
      notice: existingFilesNotice(result.existing),
      failures: [...refused.map((file) => file.message), ...result.failures],
    });
    countDeposit();
    if (result.open) go({ screen: 'fiche', key: result.open });
  };

  // A new choice's list shows from its first row: the search bar stays on screen while the page scrolls, so
  // typing in it leaves the page wherever the previous list had been read to.
  const regionRef = useRef<HTMLDivElement>(null);
  const shownKey = list.shown?.key;
  const firstShown = useRef(true);
  useLayoutEffect(() => {
    if (shownKey === undefined) return;
    if (firstShown.current) {
      firstShown.current = false;
      return;
    }
    const scroller = regionRef.current?.closest('.ds-scroll');
    if (scroller && regionRef.current!.getBoundingClientRect().top < scroller.getBoundingClientRect().top) scroller.scrollTop = 0;
  }, [shownKey]);

  const searchLine = list.current?.total !== undefined && choice.search ? searchSummary(list.current.total, choice.search, list.current.rows.length, list.current.limit) : null;

  const sentence = (
    <Sentence
      mobile={mobile}
      size="panel"
      open={openSlot}
      onOpenChange={setOpenSlot}
      lines={[
        [
          'Afficher',
          typeSlot(reference, typeFilter, showCounts, space, (type) => set({ typeFilter: type })),
          'de',
          spaceSlot(reference, me.id, space, showCounts, typeFilter, (code) => set({ space: code })),
        ],
      ]}
    />
  );

  const add = () => set({ adding: true });
  const trailing = mobile ? (
    <IconButton label="Ajouter un document" variant="filled" onClick={add}>
      <Icon name="plus" size={20} />
    </IconButton>
  ) : (
    <span style={{ display: 'flex', gap: 8 }}>
      <Button variant="plain" size="sm" iconLeft={<Icon name="share-2" size={16} />} onClick={() => go({ screen: 'graph' })}>
        Voir le graphe
      </Button>
      <Button size="sm" iconLeft={<Icon name="plus" size={16} />} disabled={deposit.running} onClick={add}>
        Ajouter
      </Button>
    </span>
  );

  return (
    <Page gap={16} composer={!mobile} padding={mobile ? '6px 0 16px' : '12px 32px'}>
      <PageHeader title="Bibliothèque" trailing={trailing} style={mobile ? { padding: '0 16px' } : undefined} />
      {runId ? (
        <div style={{ display: 'flex', alignItems: 'center', gap: 12, flexWrap: 'wrap' }}>
          <span>Les fiches écrites par une exécution.</span>
          <Button variant="plain" size="sm" onClick={() => go({ screen: 'docs' })}>
            Toute la bibliothèque
          </Button>
        </div>
      ) : (
        <SearchBar
          mobile={mobile}
          surface="card"
          search={{ value: typed, onChange: setTyped, name: 'kelvo-library-search', placeholder: 'Rechercher un document…', label: 'Rechercher dans la bibliothèque' }}
        />
      )}
      {searchLine && <Text as="p" tone="secondary">{searchLine}</Text>}
      {sentence}
      {deposit.announce && <div role="status">{deposit.announce}</div>}
      {deposit.notice && <div role="status">{deposit.notice}</div>}
      {deposit.failures.length > 0 && <Alert>{deposit.failures.join(' · ')}</Alert>}
      {list.failed ? (
        <Alert onRetry={list.retry}>{list.failed.message}</Alert>
      ) : (
        <div
          ref={regionRef}
          role="region"
          aria-label="Documents de la bibliothèque"
          aria-busy={list.current === null}
          onDragOver={(event) => {
            if (!dragMayHoldFiles(event.dataTransfer)) return;
            event.preventDefault();
            setDragging(true);
          }}
          onDragLeave={() => setDragging(false)}
          onDrop={(event) => void drop(event)}
          style={{
            background: 'var(--surface-card)',
            borderRadius: 'var(--radius-lg)',
            boxShadow: 'var(--shadow-card)',
            outline: dragging ? '2px dashed var(--accent)' : undefined,
            outlineOffset: -2,
          }}
        >
          {list.shown && rows.length === 0 && <p style={{ margin: 0, padding: '18px 20px', color: 'var(--text-secondary)' }}>Aucun document.</p>}
          {groups.map((group) => (
            <section key={group.kind ?? ''} aria-label={group.label ?? undefined}>
              {group.label && (
                <h2 style={{ display: 'flex', alignItems: 'center', gap: 8, margin: 0, padding: '14px 20px 6px', fontSize: textSize('md') }}>
                  {group.label}
                  <CountBadge tone="quiet">{group.rows.length}</CountBadge>
                </h2>
              )}
              <WindowedRows
                items={group.rows}
                itemKey={nodeId}
                estimate={mobile ? MOBILE_ROW_PX : ROW_PX}
                renderRow={(node) => (
                  <LibraryRow
                    node={node}
                    type={reference.types.find((type) => type.type === node.type)}
                    grouped={grouped}
                    mobile={mobile}
                    last={node === group.rows[group.rows.length - 1]}
                    reload={reload}
                  />
                )}
              />
            </section>
          ))}
          {list.current && mayGrow(choice, list.current.rows.length, list.current.limit) && (
            <GrowMarker key={`${key}:${list.current.limit}`} grow={() => setGrown({ key, limit: nextLimit(choice, list.current!.limit) })} />
          )}
          {!runId && <ArchiveFooter archives={archives} pick={(mode) => set({ archives: mode })} />}
        </div>
      )}
      {app.adding && (
        <Suspense fallback={null}>
          <AddDocuments open close={() => set({ adding: false })} library defaultWorkspace={space === ALL_SPACES ? undefined : space} />
        </Suspense>
      )}
    </Page>
  );
}
