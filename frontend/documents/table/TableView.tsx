// A table document's page: its query as an editable French sentence, the matching rows 50 at a time, saved back.
import { useEffect, useMemo, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import AlignLeft from 'lucide-react/icons/align-left';
import ArrowDown from 'lucide-react/icons/arrow-down';
import ArrowUp from 'lucide-react/icons/arrow-up';
import Columns3 from 'lucide-react/icons/columns-3';
import Hash from 'lucide-react/icons/hash';
import List from 'lucide-react/icons/list';
import { useSession, useNavigation } from '../../core/app';
import { relativeTime, formatDate, formatPropertyValue } from '../../core/dates';
import { relationsByNode } from '../../core/data/relations';
import { saveContentJson, tableRows, titlesByKey } from '../../core/data/nodes';
import type { NodeType, Relation } from '../../core/data/records';
import { canEditNode, isPrivateSpaceCode, kindLabel, memberSpaces, spaceDotColor, spaceLabel, statusOf } from '../../core/rules';
import { useLoad } from '../../frame/errors';
import {
  Alert,
  AvatarStack,
  Button,
  Icon,
  LoadingState,
  Menu,
  registerIcons,
  RowMenuButton,
  Sentence,
  SpacePill,
  StatusPill,
  Tag,
  textSize,
  type MenuGroup,
  type SentenceInput,
  type SentenceSlot,
  type SentenceWord,
} from '../../frame/kit';
import { failure, type Failure } from '../../core/api';
import { NodePane } from '../page/NodePane';
import { MENU_WIDTH, NodeRowMenu, type Anchor } from '../rows/NodeRowMenu';
import { TOUCH_ROW_STYLE, useLongPress } from '../rows/NodeRow';
import { rowRelation, type RowNode } from '../rows/rows';
import type { NodeData } from '../page/nodeData';
import { useSaveOnLeave, useSavedText } from '../page/savedText';
import {
  FILTER_OPERATORS,
  SUMMARY_FIELD,
  TABLE_PAGE_SIZE,
  completeView,
  filterFields,
  filterSentence,
  isLinkField,
  isPropertyField,
  nextSort,
  normalizeTableView,
  operatorLabel,
  operatorTakesValue,
  pageCount,
  pageRange,
  pageWindow,
  pluralLabel,
  sentenceHead,
  typeChoiceOptions,
  valueKind,
  withOperator,
  type ChoiceOption,
  type FilterField,
  type TableFilter,
  type TableViewConfig,
} from './tableQuery';

registerIcons({ AlignLeft, ArrowDown, ArrowUp, Columns3, Hash, List });

export const SAVE_DELAY_MS = 600;

type TableRowData = Record<string, unknown> & { id: string; key: string; title: string; type: string; total?: number };

interface RowsPage {
  page: number;
  rows: TableRowData[];
  total: number;
}

export default function TableView({ data }: { data: NodeData }) {
  const { reference } = useSession();
  const [view, setView] = useState<TableViewConfig>(() => normalizeTableView(data.node.content_json));
  const type = reference.types.find((candidate) => candidate.type === view.source_type);
  if (!type) return <Alert>{`Le type « ${view.source_type || '?'} » que ce tableau montre n’existe pas ou plus.`}</Alert>;
  return <Table data={data} type={type} view={view} setView={setView} />;
}

/**
 * Saves the view's complete query 600 ms after its last change, and once more when the page goes away. The
 * query is kept as its JSON text, whose writes go one after the other: the last change is the one stored.
 */
function useSavedView(nodeId: string, stored: unknown, view: TableViewConfig, editable: boolean): Failure | null {
  const query = useSavedText(JSON.stringify(completeView(normalizeTableView(stored))), (text) => saveContentJson(nodeId, JSON.parse(text)));
  const latest = JSON.stringify(completeView(view));
  const { change, save } = query;
  useEffect(() => {
    if (!editable) return;
    change(latest);
    const timer = window.setTimeout(() => void save(), SAVE_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [latest, editable, change, save]);
  useSaveOnLeave(editable, save);
  return query.failed;
}

interface TableProps {
  data: NodeData;
  type: NodeType;
  view: TableViewConfig;
  setView: (update: (view: TableViewConfig) => TableViewConfig) => void;
}

function Table({ data, type, view, setView }: TableProps) {
  const { reference, me } = useSession();
  const { mobile, go } = useNavigation();
  const editable = canEditNode(reference, data.node, me.id);
  const saveFailed = useSavedView(data.node.id, data.node.content_json, view, editable);
  const fields = useMemo(() => filterFields(type, reference.types), [type, reference.types]);
  const [page, setPage] = useState(0);
  const [selected, setSelected] = useState<number | null>(null);
  const [pendingSelect, setPendingSelect] = useState<'first' | 'last' | null>(null);
  const [chooser, setChooser] = useState<string | null>(null);
  const [editing, setEditing] = useState(false);
  const [columnsOpen, setColumnsOpen] = useState(false);
  const [changes, setChanges] = useState(0);
  const [rowMenu, setRowMenu] = useState<{ index: number; anchor: Anchor; from: HTMLElement | null; longTouchAt?: number } | null>(null);

  const query = completeView(view);
  const queryKey = JSON.stringify({ source_type: query.source_type, filters: query.filters, sort: query.sort });
  // Only the latest request's answer is shown: an older query or page never replaces it.
  const loaded = useLoad<RowsPage>(async () => {
    const rows = (await tableRows(JSON.parse(queryKey), TABLE_PAGE_SIZE, page * TABLE_PAGE_SIZE)) as TableRowData[];
    return { page, rows, total: Number(rows[0]?.total ?? 0) };
  }, [queryKey, page, changes]);
  const current = loaded.data?.page === page ? loaded.data : null;
  const rows = current?.rows ?? [];

  useEffect(() => {
    if (!current || pendingSelect === null) return;
    setSelected(current.rows.length === 0 ? null : pendingSelect === 'first' ? 0 : current.rows.length - 1);
    setPendingSelect(null);
  }, [current, pendingSelect]);
  useEffect(() => {
    // A page emptied by a change made in the pane falls back to the first page.
    if (current && current.rows.length === 0 && page > 0) {
      setPage(0);
      setSelected(null);
    }
  }, [current, page]);

  const linkColumns = view.columns.filter(isLinkField);
  const relations = useLoad(
    () => (linkColumns.length > 0 && rows.length > 0 ? relationsByNode(rows.map((row) => row.id)) : Promise.resolve(new Map<string, Relation[]>())),
    [current, linkColumns.length > 0],
  );
  const linkKeys = view.filters.filter((filter) => filter.field === 'links' && typeof filter.value === 'string').map((filter) => filter.value as string);
  const titles = useLoad(() => titlesByKey(linkKeys), [linkKeys.join('\n')]);

  const changeQuery = (update: (view: TableViewConfig) => TableViewConfig) => {
    setView(update);
    setPage(0);
    setSelected(null);
  };

  const total = current?.total ?? 0;
  const step = (direction: 1 | -1) => {
    if (selected === null || !current) return;
    const next = selected + direction;
    if (next >= 0 && next < rows.length) return setSelected(next);
    if (direction === 1 && (page + 1) * TABLE_PAGE_SIZE < total) {
      setPendingSelect('first');
      setPage(page + 1);
    } else if (direction === -1 && page > 0) {
      setPendingSelect('last');
      setPage(page - 1);
    }
  };
  const canGoUp = selected !== null && (page > 0 || selected > 0);
  const canGoDown = selected !== null && page * TABLE_PAGE_SIZE + selected + 1 < total;

  const stepRef = useRef(step);
  stepRef.current = step;
  useEffect(() => {
    if (selected === null || rowMenu !== null) return;
    const onKey = (event: KeyboardEvent) => {
      const target = event.target as HTMLElement | null;
      if (target && (target.closest('input, textarea, [contenteditable="true"]') !== null)) return;
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        stepRef.current(event.key === 'ArrowDown' ? 1 : -1);
      } else if (event.key === 'Escape' && chooser === null && !columnsOpen) {
        setSelected(null);
      }
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [selected, chooser, columnsOpen, rowMenu]);

  const selectedRow = selected === null ? undefined : rows[selected];
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 16, minWidth: 0 }}>
      {saveFailed && <Alert>{saveFailed.message}</Alert>}
      <QuerySentence
        type={type}
        fields={fields}
        view={view}
        editable={editable}
        editing={editing}
        setEditing={setEditing}
        chooser={chooser}
        setChooser={(key) => {
          setChooser(key);
          if (key !== null) setColumnsOpen(false);
        }}
        changeQuery={changeQuery}
        titles={titles.data ?? {}}
        mobile={mobile}
      />
      <div style={{ display: 'flex', justifyContent: 'flex-end', position: 'relative' }}>
        <ColumnsMenu
          type={type}
          fields={fields}
          view={view}
          open={columnsOpen}
          setOpen={setColumnsOpen}
          // Showing or hiding a column keeps the page and the selected row.
          toggle={(key) => setView((before) => ({ ...before, columns: before.columns.includes(key) ? before.columns.filter((column) => column !== key) : [...before.columns, key] }))}
        />
      </div>
      {loaded.failed && <Alert onRetry={loaded.failed.retry ? loaded.reload : undefined}>{loaded.failed.message}</Alert>}
      {!current && !loaded.failed && <LoadingState />}
      {current && (
        <>
          <TableGrid
            type={type}
            fields={fields}
            view={view}
            rows={rows}
            selected={selected}
            menuOpen={rowMenu?.index ?? null}
            mobile={mobile}
            onMenu={(index, anchor, from, longTouchAt) => setRowMenu({ index, anchor, from, longTouchAt })}
            relations={relations.data}
            onSort={(field) => changeQuery((before) => ({ ...before, sort: nextSort(before.sort, field) }))}
            onOpen={(index) => {
              if (mobile) go({ screen: 'fiche', key: rows[index]!.key });
              else setSelected(index);
            }}
          />
          <TablePager type={type} page={page} shown={rows.length} total={total} mobile={mobile} onPage={(next) => {
            setPage(next);
            setSelected(null);
          }} />
        </>
      )}
      {rowMenu && rows[rowMenu.index] && (
        <NodeRowMenu
          node={tableRowNode(rows[rowMenu.index]!)}
          relation={rowRelation(tableRowNode(rows[rowMenu.index]!))}
          reference={reference}
          anchor={rowMenu.anchor}
          longTouchAt={rowMenu.longTouchAt}
          standalone
          reload={() => setChanges((count) => count + 1)}
          open={() => go({ screen: 'fiche', key: rows[rowMenu.index]!.key })}
          close={() => {
            rowMenu.from?.focus();
            setRowMenu(null);
          }}
        />
      )}
      {selectedRow && !mobile && (
        <NodePane
          key={selectedRow.key}
          nodeKey={selectedRow.key}
          canGoUp={canGoUp}
          canGoDown={canGoDown}
          changes={changes}
          onClose={() => setSelected(null)}
          onStep={step}
          onChange={() => setChanges((count) => count + 1)}
          onOpen={() => go({ screen: 'fiche', key: selectedRow.key })}
        />
      )}
    </div>
  );
}

// ---- The sentence

function choiceOptions(type: NodeType, field: string, reference: ReturnType<typeof useSession>['reference'], userId: string): ChoiceOption[] {
  if (field === 'workspace') return memberSpaces(reference, userId).map((space) => ({ key: space.code, label: spaceLabel(reference, space.code, userId) }));
  return typeChoiceOptions(type, field);
}

function filterInputs(filter: TableFilter, field: FilterField | undefined, update: (value: unknown) => void): SentenceInput[] {
  const number = field?.shape === 'number';
  const toNumber = (text: string) => (text.trim() === '' ? '' : Number(text));
  const shown = (value: unknown) => (value === undefined || value === null ? '' : String(value));
  switch (valueKind(filter.op, field?.shape)) {
    case 'pair': {
      const pair = Array.isArray(filter.value) ? filter.value : ['', ''];
      const set = (index: number) => (text: string) => {
        const next = [...pair];
        next[index] = number ? toNumber(text) : text;
        update(next);
      };
      return [
        { type: number ? 'number' : 'date', value: shown(pair[0]), placeholder: 'De', onChange: set(0) },
        { type: number ? 'number' : 'date', value: shown(pair[1]), placeholder: 'À', onChange: set(1) },
      ];
    }
    case 'days':
      return [{ type: 'number', value: shown(filter.value), placeholder: 'Nombre de jours', onChange: (text) => update(toNumber(text)) }];
    case 'day':
      return [{ type: 'date', value: shown(filter.value), placeholder: 'Date', onChange: update }];
    case 'number':
      return [{ type: 'number', value: shown(filter.value), placeholder: 'Valeur', onChange: (text) => update(toNumber(text)) }];
    default:
      return [{ type: 'text', value: shown(filter.value), placeholder: 'Valeur', onChange: update }];
  }
}

interface QuerySentenceProps {
  type: NodeType;
  fields: FilterField[];
  view: TableViewConfig;
  editable: boolean;
  editing: boolean;
  setEditing: (editing: boolean) => void;
  chooser: string | null;
  setChooser: (key: string | null) => void;
  changeQuery: (update: (view: TableViewConfig) => TableViewConfig) => void;
  titles: Record<string, string>;
  mobile: boolean;
}

function QuerySentence({ type, fields, view, editable, editing, setEditing, chooser, setChooser, changeQuery, titles, mobile }: QuerySentenceProps) {
  const { reference, me } = useSession();
  const [adding, setAdding] = useState(false);
  const plural = pluralLabel(type, type.type);
  const fieldOf = (key: string) => fields.find((field) => field.key === key);
  const setFilter = (index: number, filter: TableFilter | null) =>
    changeQuery((before) => ({ ...before, filters: filter === null ? before.filters.filter((_, at) => at !== index) : before.filters.map((old, at) => (at === index ? filter : old)) }));
  const closeChooser = () => {
    setChooser(null);
    // A chooser closed on an unfinished filter drops it.
    changeQuery((before) => {
      const kept = before.filters.filter((filter) => completeView({ ...before, filters: [filter] }).filters.length === 1);
      return kept.length === before.filters.length ? before : { ...before, filters: kept };
    });
  };

  const lines: SentenceWord[][] = [[sentenceHead(type, view.filters.length)]];
  view.filters.forEach((filter, index) => {
    const field = filter.field === 'links' ? undefined : fieldOf(filter.field);
    const options = field?.shape === 'choice' ? choiceOptions(type, field.key, reference, me.id) : [];
    const words = filterSentence(filter, { field, options, titles });
    const remove = () => setFilter(index, null);
    let slot: SentenceSlot;
    if (field?.shape === 'choice' && filter.op === 'in') {
      const chosen = Array.isArray(filter.value) ? filter.value.map(String) : [];
      const missing = chosen.filter((key) => !options.some((option) => option.key === key)).map((key) => ({ key, label: key }));
      const all = [...options, ...missing];
      slot = {
        key: `filter-${index}`,
        title: field.label,
        value: words.text,
        kind: 'many',
        options: all,
        selected: chosen,
        onRemove: remove,
        onPick: (key) => {
          const next = chosen.includes(key) ? chosen.filter((item) => item !== key) : [...chosen, key];
          setFilter(index, { ...filter, value: all.map((option) => option.key).filter((option) => next.includes(option)) });
        },
      };
    } else if (!field) {
      slot = { key: `filter-${index}`, title: filter.field === 'links' ? 'Lien' : filter.field.replace(/^properties\./, ''), value: words.text, kind: 'one', options: [], onRemove: remove, onPick: () => undefined };
    } else {
      slot = {
        key: `filter-${index}`,
        title: field.label,
        value: words.text,
        kind: 'one',
        options: FILTER_OPERATORS[field.shape].map((op) => ({ key: op, label: operatorLabel(op, field.shape, field.label), keepOpen: operatorTakesValue(op) })),
        selected: filter.op,
        inputs: operatorTakesValue(filter.op) ? filterInputs(filter, field, (value) => setFilter(index, { ...filter, value })) : undefined,
        onRemove: remove,
        onPick: (op) => setFilter(index, withOperator(filter, op, field.shape)),
      };
    }
    const line: SentenceWord[] = [];
    if (words.lead) line.push(words.lead);
    line.push(slot);
    if (index < view.filters.length - 1) line.push(',');
    lines.push(line);
  });

  const addFilter = (field: FilterField) => {
    setAdding(false);
    const index = view.filters.length;
    changeQuery((before) => ({ ...before, filters: [...before.filters, field.shape === 'choice' ? { field: field.key, op: 'in', value: [] } : { field: field.key, op: FILTER_OPERATORS[field.shape][0]! }] }));
    setChooser(`filter-${index}`);
  };
  const filtered = new Set(view.filters.map((filter) => filter.field));
  const offered = fields.filter((field) => !(field.shape === 'choice' && filtered.has(field.key)));
  const addGroups: MenuGroup[] = [
    { label: 'Champs communs', items: offered.filter((field) => !isPropertyField(field.key) && !isLinkField(field.key)) },
    { label: `Propriétés — ${type.label}`, items: offered.filter((field) => isPropertyField(field.key)) },
    { label: 'Liens', items: offered.filter((field) => isLinkField(field.key)) },
  ]
    .filter((group) => group.items.length > 0)
    .map((group) => ({ label: group.label, items: group.items.map((field) => ({ icon: <FieldIcon field={field} />, label: field.label, onClick: () => addFilter(field) })) }));

  if (!editing) {
    return (
      <Sentence
        size="summary"
        lines={lines}
        period
        mobile={mobile}
        after={
          editable ? (
            <>
              {' '}
              <Button variant="ghost" size="sm" iconLeft={<Icon name="pencil" size={14} />} onClick={() => setEditing(true)}>
                Modifier
              </Button>
            </>
          ) : undefined
        }
      />
    );
  }
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12, padding: 16, borderRadius: 'var(--radius-lg)', background: 'var(--surface-card)', border: 'var(--hairline)' }}>
      <Sentence size="panel" lines={lines} period mobile={mobile} open={chooser} onOpenChange={(key) => (key === null ? closeChooser() : setChooser(key))} />
      <div style={{ display: 'flex', gap: 8, position: 'relative' }}>
        <Button variant="plain" size="sm" iconLeft={<Icon name="plus" size={14} />} onClick={() => setAdding(!adding)}>
          Ajouter un filtre
        </Button>
        <Button
          size="sm"
          onClick={() => {
            setAdding(false);
            closeChooser();
            setEditing(false);
          }}
        >
          Terminé
        </Button>
        {adding && (
          <div style={{ position: 'absolute', top: '100%', left: 0, marginTop: 4, zIndex: 40, maxHeight: 420, overflowY: 'auto' }}>
            <Menu width={280} groups={addGroups} />
          </div>
        )}
      </div>
    </div>
  );
}

function FieldIcon({ field }: { field: FilterField }) {
  if (field.key === 'title') return <span aria-hidden="true" style={{ fontWeight: 700, fontSize: textSize('2xs') }}>Aa</span>;
  return field.icon ? <Icon name={field.icon} size={16} /> : null;
}

// ---- Columns, grid and pager

function ColumnsMenu({ type, fields, view, open, setOpen, toggle }: { type: NodeType; fields: FilterField[]; view: TableViewConfig; open: boolean; setOpen: (open: boolean) => void; toggle: (key: string) => void }) {
  const root = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', onDown);
    return () => document.removeEventListener('pointerdown', onDown);
  }, [open, setOpen]);
  const dates = new Set(['planned_at', 'created_at', 'updated_at']);
  const item = (field: FilterField) => {
    const shown = view.columns.includes(field.key);
    return {
      icon: <FieldIcon field={field} />,
      label: isLinkField(field.key) ? `Lien · ${field.label}` : field.label,
      disabled: field.key === 'title',
      trailing: shown ? <Icon name="check" size={16} color={field.key === 'title' ? 'var(--text-tertiary)' : 'var(--accent)'} /> : undefined,
      onClick: field.key === 'title' ? undefined : () => toggle(field.key),
    };
  };
  const groups: MenuGroup[] = [
    { label: 'Champs communs', items: [...fields.filter((field) => !isPropertyField(field.key) && !isLinkField(field.key) && !dates.has(field.key)), SUMMARY_FIELD].map(item) },
    { label: `Propriétés — ${type.label}`, items: fields.filter((field) => isPropertyField(field.key)).map(item) },
    { label: 'Dates', items: fields.filter((field) => dates.has(field.key)).map(item) },
    { label: 'Liens', items: fields.filter((field) => isLinkField(field.key)).map(item) },
  ].filter((group) => group.items.length > 0);
  return (
    <div ref={root}>
      <Button variant="ghost" size="sm" iconLeft={<Icon name="columns-3" size={16} />} onClick={() => setOpen(!open)}>
        Colonnes
      </Button>
      {open && (
        <div style={{ position: 'absolute', right: 0, top: '100%', marginTop: 4, zIndex: 40, maxHeight: 520, overflowY: 'auto' }}>
          <Menu width={280} groups={groups} />
        </div>
      )}
    </div>
  );
}

/** A row as a standalone document for its menu: the server leaves its content out. */
function tableRowNode(row: TableRowData): RowNode {
  return { ...(row as unknown as RowNode), content_json: {} };
}

interface TableGridProps {
  type: NodeType;
  fields: FilterField[];
  view: TableViewConfig;
  rows: TableRowData[];
  selected: number | null;
  menuOpen: number | null;
  mobile: boolean;
  onMenu: (index: number, anchor: Anchor, from: HTMLElement | null, longTouchAt?: number) => void;
  relations: Map<string, Relation[]> | null;
  onSort: (field: string) => void;
  onOpen: (index: number) => void;
}

function TableGrid({ type, fields, view, rows, selected, menuOpen, mobile, onMenu, relations, onSort, onOpen }: TableGridProps) {
  const columns = view.columns.flatMap((key) => (key === SUMMARY_FIELD.key ? [SUMMARY_FIELD] : fields.filter((field) => field.key === key)));
  const cell: CSSProperties = { padding: '8px 12px', borderBottom: 'var(--hairline)', textAlign: 'left', whiteSpace: 'nowrap' };
  return (
    <div style={{ overflowX: 'auto', border: 'var(--hairline)', borderRadius: 'var(--radius-md)', background: 'var(--surface-card)' }}>
      <table style={{ width: '100%', borderCollapse: 'collapse', fontSize: textSize('sm') }}>
        <thead>
          <tr>
            {columns.map((field, index) => {
              const sorted = view.sort.field === field.key;
              return (
                <th
                  key={field.key}
                  aria-sort={sorted ? (view.sort.dir === 'asc' ? 'ascending' : 'descending') : undefined}
                  style={{ ...cell, fontWeight: 600, color: 'var(--text-secondary)', ...(index === 0 ? { position: 'sticky', left: 0, background: 'var(--surface-card)', minWidth: 200 } : {}) }}
                >
                  {field.key === SUMMARY_FIELD.key ? (
                    field.label
                  ) : (
                    <button type="button" onClick={() => onSort(field.key)} style={{ display: 'inline-flex', alignItems: 'center', gap: 6, border: 0, background: 'none', padding: 0, font: 'inherit', color: 'inherit', cursor: 'pointer' }}>
                      <FieldIcon field={field} />
                      {field.label}
                      {sorted && <Icon name={view.sort.dir === 'asc' ? 'arrow-up' : 'arrow-down'} size={14} color="var(--accent)" />}
                    </button>
                  )}
                </th>
              );
            })}
            <th style={{ ...cell, position: 'sticky', right: 0, background: 'var(--surface-card)', width: 1 }}>
              <span style={{ position: 'absolute', width: 1, height: 1, overflow: 'hidden', clip: 'rect(0 0 0 0)' }}>Actions</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {rows.length === 0 ? (
            <tr>
              <td colSpan={columns.length + 1} style={{ ...cell, color: 'var(--text-secondary)' }}>
                Aucune ligne ne correspond à ces filtres.
              </td>
            </tr>
          ) : (
            rows.map((row, index) => (
              <TableGridRow
                key={row.id}
                type={type}
                columns={columns}
                row={row}
                selected={index === selected}
                menuOpen={index === menuOpen}
                mobile={mobile}
                relations={relations?.get(row.id)}
                onOpen={() => onOpen(index)}
                onMenu={(anchor, from, longTouchAt) => onMenu(index, anchor, from, longTouchAt)}
                cell={cell}
              />
            ))
          )}
        </tbody>
      </table>
    </div>
  );
}

interface TableGridRowProps {
  type: NodeType;
  columns: FilterField[];
  row: TableRowData;
  selected: boolean;
  menuOpen: boolean;
  mobile: boolean;
  relations: Relation[] | undefined;
  onOpen: () => void;
  onMenu: (anchor: Anchor, from: HTMLElement | null, longTouchAt?: number) => void;
  cell: CSSProperties;
}

function TableGridRow({ type, columns, row, selected, menuOpen, mobile, relations, onOpen, onMenu, cell }: TableGridRowProps) {
  const rowRef = useRef<HTMLTableRowElement>(null);
  useEffect(() => {
    if (selected) rowRef.current?.scrollIntoView({ block: 'nearest' });
  }, [selected]);
  const longPress = useLongPress((at) => onMenu(at, null, longPress.heldAt()));
  return (
    <tr
      ref={rowRef}
      className={`table-row${selected ? ' selected' : ''}${menuOpen ? ' menu-open' : ''}`}
      aria-selected={selected}
      {...longPress.handlers}
      onClick={onOpen}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu({ x: event.clientX, y: event.clientY }, null);
      }}
      style={{
        cursor: 'pointer',
        // Opaque, so that the cells scrolled sideways pass under the fixed first and last ones unseen.
        background: selected || longPress.pressing ? 'linear-gradient(var(--accent-tonal), var(--accent-tonal)), var(--surface-card)' : 'var(--surface-card)',
        ...(mobile ? TOUCH_ROW_STYLE : null),
      }}
    >
      {columns.map((field, at) => (
        <td
          key={field.key}
          style={{
            ...cell,
            ...(at === 0 ? { position: 'sticky', left: 0, background: 'inherit', fontWeight: 600, minWidth: 200, boxShadow: selected ? 'inset 3px 0 0 var(--accent)' : undefined } : {}),
          }}
        >
          <TableCell type={type} field={field} row={row} relations={relations} />
        </td>
      ))}
      <td style={{ ...cell, position: 'sticky', right: 0, background: 'inherit', padding: '2px 8px' }}>
        <RowMenuButton
          label={`Actions pour « ${row.title} »`}
          size={mobile ? 40 : 30}
          expanded={menuOpen}
          onClick={(event) => {
            event.stopPropagation();
            const box = event.currentTarget.getBoundingClientRect();
            onMenu({ x: box.right - MENU_WIDTH, y: box.bottom + 4 }, event.currentTarget);
          }}
        />
      </td>
    </tr>
  );
}

function isEmptyValue(value: unknown): boolean {
  return value === null || value === undefined || value === '' || (Array.isArray(value) && value.length === 0);
}

/** A site as its host: scheme, a leading "www." and the path removed. */
export function siteHost(address: string): string {
  return address.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '').replace(/^www\./i, '').split('/')[0]!;
}

const GROUPING = new Intl.NumberFormat('fr-FR');
/** Link columns of these types show their documents' faces. */
const PERSON_TYPES: ReadonlySet<string> = new Set(['person', 'collaborator']);

function TableCell({ type, field, row, relations }: { type: NodeType; field: FilterField; row: TableRowData; relations: Relation[] | undefined }): ReactNode {
  const { reference, me } = useSession();
  const text = (key: string) => (typeof row[key] === 'string' ? (row[key] as string) : '');
  switch (field.key) {
    case 'title':
      return row.title;
    case 'kind':
      return text('kind') ? <Tag size="sm">{kindLabel(type, text('kind'))}</Tag> : null;
    case 'status': {
      if (!text('status')) return null;
      const status = statusOf(type, text('status'));
      return <StatusPill size="sm" dot phase={status.phase}>{status.label}</StatusPill>;
    }
    case 'workspace':
      return (
        <SpacePill bare dotSize={7} private={isPrivateSpaceCode(reference, text('workspace'))} dot={spaceDotColor(text('workspace'))}>
          {spaceLabel(reference, text('workspace'), me.id)}
        </SpacePill>
      );
    case 'created_at':
    case 'updated_at':
      return text(field.key) ? relativeTime(text(field.key)).text : null;
    case 'planned_at':
      return text('planned_at') ? formatDate(text('planned_at')) : null;
    case 'summary':
      return text('summary');
  }
  if (isLinkField(field.key)) {
    const linkedType = field.key.slice('links.'.length);
    const linked = (relations ?? []).filter((relation) => relation.other.type === linkedType);
    if (linked.length === 0) return null;
    const names = `${linked[0]!.other.title}${linked.length > 1 ? `, +${linked.length - 1}` : ''}`;
    if (!PERSON_TYPES.has(linkedType)) return names;
    return (
      <span style={{ display: 'inline-flex', alignItems: 'center', gap: 6 }}>
        <AvatarStack people={linked.slice(0, 3).map((relation) => ({ name: relation.other.title }))} size={22} ring="var(--surface-card)" />
        {names}
      </span>
    );
  }
  const value = (row.properties as Record<string, unknown> | null)?.[field.key.slice('properties.'.length)];
  if (isEmptyValue(value)) return null;
  if (field.format === 'uri' && typeof value === 'string') return <span style={{ color: 'var(--accent)' }}>{siteHost(value)}</span>;
  if (typeof value === 'boolean') return value ? 'Oui' : null;
  if (typeof value === 'number') return GROUPING.format(value);
  return formatPropertyValue(value, field.format, reference.users);
}

function TablePager({ type, page, shown, total, mobile, onPage }: { type: NodeType; page: number; shown: number; total: number; mobile: boolean; onPage: (page: number) => void }) {
  const count = pageCount(total);
  const unit = (total > 1 ? pluralLabel(type, type.label) : type.label).toLowerCase();
  // On a phone the arrows go without their words, on a line of their own with the page numbers.
  const arrow = (label: string, icon: string, disabled: boolean, target: number) => (
    <Button variant="ghost" size="sm" disabled={disabled} label={mobile ? label : undefined} iconLeft={<Icon name={icon} size={16} />} onClick={() => onPage(target)}>
      {mobile ? undefined : label}
    </Button>
  );
  return (
    <nav aria-label="Pages" style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap', color: 'var(--text-secondary)', fontSize: textSize('sm') }}>
      <span>
        {total} {unit}
      </span>
      {count > 1 && (
        <>
          <span style={{ marginLeft: 'auto' }}>{pageRange(page, shown, total)}</span>
          <span style={{ display: 'flex', alignItems: 'center', gap: mobile ? 4 : 8, flexWrap: 'wrap', ...(mobile ? { flexBasis: '100%', justifyContent: 'center' } : null) }}>
            {arrow('Page précédente', 'chevron-left', page === 0, page - 1)}
            {pageWindow(page, count).map((entry, index) =>
              entry === 'gap' ? (
                <span key={`gap-${index}`}>…</span>
              ) : (
                <span key={entry} aria-current={entry === page ? 'page' : undefined} style={{ display: 'contents' }}>
                  <Button variant={entry === page ? 'plain' : 'ghost'} size="sm" onClick={() => onPage(entry)}>
                    {String(entry + 1)}
                  </Button>
                </span>
              ),
            )}
            {arrow('Page suivante', 'chevron-right', page === count - 1, page + 1)}
          </span>
        </>
      )}
    </nav>
  );
}
