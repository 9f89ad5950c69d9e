// The palette's search mode: the query, the type chips that fit, and the results as document rows.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useSession, useNavigation } from '../../core/app';
import { NodeRow } from '../../documents/rows/NodeRow';
import { countByType, searchNodeRows } from '../../core/data/nodes';
import type { Node } from '../../core/data/records';
import { documentRoute } from '../../core/router';
import { isPrivateSpaceCode, kindLabel, spaceDotColor, spaceLabel } from '../../core/rules';
import { FilterChip, Icon, Menu, SpacePill, Tag, TRUNCATE } from '../kit';
import { KeyCap } from '../kit/palette';
import { CHIP_GAP, fittingChips, typeChips, type TypeChip } from './paletteChips';

export const PALETTE_DEBOUNCE_MS = 150;
export const SEARCH_FAILED = 'La recherche a échoué. Réessayez.';

/** The last recent documents found, shown at once when the palette opens again while they are asked anew. */
let recentDocuments: { userId: string; rows: Node[] } | null = null;

interface SearchState {
  results: Node[];
  searching: boolean;
  failed: boolean;
}

interface PaletteSearchProps {
  text: string;
  onText: (text: string) => void;
  onClose: () => void;
  onDiscussMode: () => void;
}

export function PaletteSearch({ text, onText, onClose, onDiscussMode }: PaletteSearchProps) {
  const { reference, me } = useSession();
  const { mobile, go } = useNavigation();
  const [state, setState] = useState<SearchState>(() => ({
    results: !text.trim() && recentDocuments?.userId === me.id ? recentDocuments.rows : [],
    searching: true,
    failed: false,
  }));
  const [searchedFor, setSearchedFor] = useState('');
  const [selected, setSelected] = useState(0);
  const [filter, setFilter] = useState('all');
  const [counts, setCounts] = useState<Record<string, number>>({});
  const running = useRef<AbortController | null>(null);
  const timer = useRef<number | undefined>(undefined);
  const input = useRef<HTMLInputElement>(null);
  const textRef = useRef(text);
  textRef.current = text;

  const search = useCallback((query: string, type: string) => {
    running.current?.abort();
    window.clearTimeout(timer.current);
    const mine = new AbortController();
    running.current = mine;
    const trimmed = query.trim();
    setSelected(0);
    setState((previous) => ({ ...previous, searching: true }));
    searchNodeRows(trimmed, { signal: mine.signal, limit: trimmed ? 20 : 6, types: type === 'all' ? undefined : [type] }).then(
      ({ rows }) => {
        if (running.current !== mine) return;
        if (!trimmed && type === 'all') recentDocuments = { userId: me.id, rows };
        setSearchedFor(trimmed);
        setState({ results: rows, searching: false, failed: false });
      },
      (error: unknown) => {
        if (running.current !== mine) return;
        console.warn('[Navigation rapide] recherche en échec', error);
        setSearchedFor(trimmed);
        setState({ results: [], searching: false, failed: true });
      },
    );
  }, [me.id]);

  // Opening in this mode and changing the type filter search at once.
  useEffect(() => {
    search(textRef.current, filter);
  }, [filter, search]);

  useEffect(
    () => () => {
      running.current?.abort();
      running.current = null;
      window.clearTimeout(timer.current);
    },
    [],
  );

  useEffect(() => {
    countByType().then(setCounts, () => setCounts({}));
  }, []);

  const onQuery = (next: string) => {
    onText(next);
    running.current?.abort();
    running.current = null;
    window.clearTimeout(timer.current);
    // Blanks count as a cleared field: recent documents at once, never the old results.
    if (!next.trim()) {
      search(next, filter);
      return;
    }
    setState((previous) => ({ ...previous, searching: true }));
    timer.current = window.setTimeout(() => search(next, filter), PALETTE_DEBOUNCE_MS);
  };

  const rows = useRef<(HTMLDivElement | null)[]>([]);
  useEffect(() => {
    rows.current[selected]?.scrollIntoView?.({ block: 'nearest' });
  }, [selected]);

  const open = (node: Node) => {
    onClose();
    go(documentRoute(node));
  };

  const results = state.results;
  const query = text.trim();
  const selectedNode = results[selected];
  const optionId = (node: Node) => `command-k-option-${node.id}`;

  return (
    <div style={{ display: 'flex', flexDirection: 'column', minHeight: 0 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 12, height: mobile ? 58 : 62, padding: '0 16px', borderBottom: 'var(--hairline)' }}>
        <Icon name="search" size={20} color="var(--icon-quiet)" />
        <input
          id="command-k-input"
          ref={input}
          role="combobox"
          aria-label="Rechercher un document"
          aria-expanded={results.length > 0}
          aria-controls="command-k-listbox"
          aria-activedescendant={selectedNode ? optionId(selectedNode) : undefined}
          aria-autocomplete="list"
          placeholder="Rechercher un document…"
          autoComplete="off"
          value={text}
          onChange={(event) => onQuery(event.target.value)}
          onKeyDown={(event) => {
            const field = event.currentTarget;
            if (event.key === 'Tab') {
              event.preventDefault();
              onDiscussMode();
            } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
              event.preventDefault();
              const step = event.key === 'ArrowDown' ? 1 : -1;
              setSelected((at) => Math.max(0, Math.min(results.length - 1, at + step)));
            } else if (event.key === 'ArrowRight') {
              const atEnd = field.selectionStart === field.value.length && field.selectionEnd === field.value.length;
              const row = rows.current[selected]?.firstElementChild;
              if (!atEnd || !selectedNode || !(row instanceof HTMLElement)) return;
              event.preventDefault();
              row.dispatchEvent(new KeyboardEvent('keydown', { key: 'ContextMenu', bubbles: true, cancelable: true }));
            } else if (event.key === 'Enter' && selectedNode) {
              event.preventDefault();
              open(selectedNode);
            }
          }}
          style={{ flex: 1, minWidth: 0, border: 0, outline: 'none', background: 'transparent', font: 'inherit', fontSize: mobile ? 16 : 17, color: 'var(--text-primary)' }}
        />
        {state.searching && (
          <span className="ds-composer-spinner" aria-label="Recherche en cours" style={{ display: 'inline-flex' }}>
            <Icon name="loader-2" size={18} color="var(--icon-quiet)" />
          </span>
        )}
        {mobile ? (
          <button type="button" aria-label="Fermer" onClick={onClose} style={{ width: 34, height: 34, border: 0, background: 'transparent', cursor: 'pointer', display: 'grid', placeItems: 'center' }}>
            <Icon name="x" size={19} />
          </button>
        ) : (
          <span style={{ fontSize: 12, color: 'var(--text-tertiary)', display: 'inline-flex', alignItems: 'center', gap: 4 }}>
            Fermer <KeyCap>Échap</KeyCap>
          </span>
        )}
      </div>
      <TypeChips
        chips={typeChips(reference.types, counts)}
        total={Object.entries(counts).reduce((sum, [type, count]) => (type === 'conversation' ? sum : sum + count), 0)}
        filter={filter}
        mobile={mobile}
        onFilter={(type) => {
          setFilter(type);
          input.current?.focus();
        }}
      />
      <div style={{ overflowY: 'auto', maxHeight: mobile ? '55vh' : 460, padding: 8 }}>
        {state.failed ? (
          <p style={{ margin: 12, color: 'var(--danger)', fontSize: 14 }}>{SEARCH_FAILED}</p>
        ) : results.length === 0 ? (
          !state.searching && (
            <p style={{ margin: 12, color: 'var(--text-secondary)', fontSize: 14 }}>
              {searchedFor ? `Aucun résultat pour « ${searchedFor} ».` : 'Aucun document récent.'}
            </p>
          )
        ) : (
          <>
            <div style={{ padding: '8px 10px 6px', fontSize: 11, fontWeight: 700, textTransform: 'uppercase', color: 'var(--text-tertiary)' }}>
              {query ? 'Résultats' : 'Documents récents'}
            </div>
            <div role="listbox" id="command-k-listbox" aria-label={query ? 'Résultats' : 'Documents récents'}>
              {results.map((node, index) => (
                <div
                  key={node.id}
                  id={optionId(node)}
                  role="option"
                  aria-selected={index === selected}
                  ref={(element) => {
                    rows.current[index] = element;
                  }}
                  onMouseMove={() => {
                    if (index !== selected) setSelected(index);
                  }}
                >
                  <NodeRow node={node} reload={() => search(textRef.current, filter)} open={() => open(node)} onMenuClose={() => input.current?.focus()}>
                    <ResultRow node={node} selected={index === selected} mobile={mobile} onOpen={() => open(node)} app={{ reference, userId: me.id }} />
                  </NodeRow>
                </div>
              ))}
            </div>
          </>
        )}
      </div>
    </div>
  );
}

function ResultRow({ node, selected, mobile, onOpen, app }: { node: Node; selected: boolean; mobile: boolean; onOpen: () => void; app: { reference: ReturnType<typeof useSession>['reference']; userId: string } }) {
  const type = app.reference.types.find((candidate) => candidate.type === node.type);
  const kind = node.kind ? kindLabel(type, node.kind) : '';
  const tag = `${type?.label ?? node.type}${kind ? ` · ${kind}` : ''}`;
  return (
    <div
      onClick={onOpen}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 12,
        minHeight: mobile ? 56 : 58,
        padding: '8px 10px',
        borderRadius: 12,
        cursor: 'pointer',
        background: selected ? 'var(--surface-row-hover)' : 'transparent',
      }}
    >
      <Icon name={type?.icon || 'file'} size={19} tile tileSize={36} />
      <div style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 4 }}>
        <span
          style={
            mobile
              ? { fontSize: 14.5, fontWeight: 600, display: '-webkit-box', WebkitLineClamp: 2, WebkitBoxOrient: 'vertical', overflow: 'hidden' }
              : { ...TRUNCATE, fontSize: 14.5, fontWeight: 600 }
          }
        >
          {node.title}
        </span>
        <span style={{ display: 'flex', alignItems: 'center', gap: 8, minWidth: 0 }}>
          <SpacePill bare private={isPrivateSpaceCode(app.reference, node.workspace)} dot={spaceDotColor(node.workspace)}>
            {spaceLabel(app.reference, node.workspace, app.userId)}
          </SpacePill>
          {mobile && <Tag tone="type">{tag}</Tag>}
        </span>
      </div>
      {!mobile && <Tag tone="type">{tag}</Tag>}
      {!mobile && selected && <Icon name="arrow-right" size={17} color="var(--icon-quiet)" />}
    </div>
  );
}

function TypeChips({ chips, total, filter, mobile, onFilter }: { chips: TypeChip[]; total: number; filter: string; mobile: boolean; onFilter: (type: string) => void }) {
  const row = useRef<HTMLDivElement>(null);
  const measure = useRef<HTMLDivElement>(null);
  const [shown, setShown] = useState(chips.length);
  const [menuOpen, setMenuOpen] = useState(false);
  const signature = `${filter}|${chips.map((chip) => `${chip.type}:${chip.label}:${chip.count}`).join(',')}`;

  // The chips' widths hang on their labels and counts, not on the window: measured off-screen once for each of
  // these. The row's width is then followed by an observer, which reads it after the browser's own layout at most
  // once a frame, rather than forcing a layout at every resize event.
  useLayoutEffect(() => {
    const box = measure.current;
    const element = row.current;
    if (!box || !element) return;
    const [all = 0, overflow = 0, ...types] = Array.from(box.children, (child) => (child as HTMLElement).offsetWidth);
    let fitted = 0;
    const fit = (width: number) => {
      if (width === 0 || width === fitted) return;
      fitted = width;
      setShown(fittingChips(width, all, types, overflow));
    };
    fit(element.clientWidth);
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => fit(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, [signature]);

  // A row that still overflows once drawn loses one chip at a time.
  useLayoutEffect(() => {
    const element = row.current;
    if (element && shown > 0 && element.scrollWidth > element.clientWidth + 1) setShown(shown - 1);
  }, [shown]);

  useEffect(() => {
    if (!menuOpen) return;
    const close = () => setMenuOpen(false);
    document.addEventListener('click', close);
    return () => document.removeEventListener('click', close);
  }, [menuOpen]);

  if (chips.length === 0) return null;
  const visible = chips.slice(0, shown);
  const hidden = chips.slice(shown);
  const hiddenSelected = hidden.find((chip) => chip.type === filter);
  const choose = (type: string) => {
    setMenuOpen(false);
    onFilter(type);
  };
  const overflowLabel = hiddenSelected?.label ?? 'Autres types';

  return (
    <div style={{ position: 'relative', padding: '10px 12px 0' }}>
      <div ref={measure} aria-hidden="true" style={{ position: 'absolute', visibility: 'hidden', pointerEvents: 'none', display: 'flex', gap: CHIP_GAP, whiteSpace: 'nowrap', left: 0, top: 0 }}>
        <FilterChip label="Tout" icon={<Icon name="library-big" size={15} />} count={total > 0 ? total : undefined} selected={filter === 'all'} />
        <FilterChip label={overflowLabel} icon={<Icon name="chevron-down" size={14} />} selected={!!hiddenSelected} />
        {chips.map((chip) => (
          <FilterChip key={chip.type} label={chip.label} icon={<Icon name={chip.icon} size={15} />} count={chip.count} selected={chip.type === filter} />
        ))}
      </div>
      <div ref={row} role="group" aria-label="Types de documents" style={{ display: 'flex', gap: CHIP_GAP, overflow: 'hidden', whiteSpace: 'nowrap' }}>
        <FilterChip label="Tout" icon={<Icon name="library-big" size={15} />} count={total > 0 ? total : undefined} selected={filter === 'all'} onClick={() => choose('all')} />
        {visible.map((chip) => (
          <FilterChip key={chip.type} label={chip.label} icon={<Icon name={chip.icon} size={15} />} count={chip.count} selected={chip.type === filter} onClick={() => choose(chip.type)} />
        ))}
        {hidden.length > 0 && (
          <FilterChip
            label={overflowLabel}
            icon={<Icon name="chevron-down" size={14} />}
            selected={!!hiddenSelected}
            onClick={() => setTimeout(() => setMenuOpen((isOpen) => !isOpen))}
          />
        )}
      </div>
      {menuOpen && (
        <div style={{ position: 'absolute', right: 12, top: '100%', zIndex: 3, maxHeight: 360, overflowY: 'auto' }}>
          <Menu
            rowHeight={mobile ? 44 : 38}
            groups={[{ items: hidden.map((chip) => ({ icon: <Icon name={chip.icon} size={16} />, label: chip.label, trailing: String(chip.count), onClick: () => choose(chip.type) })) }]}
          />
        </div>
      )}
    </div>
  );
}
