// The document search shared by the context picker and the editor's reference completion.
import { useEffect, useState, type CSSProperties } from 'react';
import { useSession } from '../core/app';
import { searchNodes, type SearchHit } from '../core/data/nodes';
import type { Membership, ReferenceData } from '../core/data/records';
import { isPrivateSpaceCode, spaceDotColor, spaceLabel } from '../core/rules';
import { Icon, SpacePill, textSize, TRUNCATE } from '../frame/kit';

export const CONTEXT_SEARCH_DELAY_MS = 150;
const RECENT_LIMIT = 6;

/** A search hit as the lists show it. */
export interface ContextHit extends SearchHit {
  key: string;
  title: string;
  type: string;
  workspace?: string | null;
  kind?: string | null;
  type_label?: string | null;
}

export interface ContextSearch {
  hits: ContextHit[];
  loading: boolean;
  failed: boolean;
  /** The trimmed query the hits answer, once one has been answered. */
  answered?: string;
}

const IDLE: ContextSearch = { hits: [], loading: false, failed: false };

/** Searches after a pause in typing (at once, for recent documents, when the query is empty); the last query wins. */
export function useContextSearch(enabled: boolean, query: string, limit = 20): ContextSearch {
  const [state, setState] = useState<ContextSearch>(IDLE);

  useEffect(() => {
    if (!enabled) {
      setState(IDLE);
      return;
    }
    const text = query.trim();
    const controller = new AbortController();
    setState((previous) => ({ ...previous, loading: true, failed: false }));
    const timer = setTimeout(
      () => {
        searchNodes(text, { limit: text ? limit : RECENT_LIMIT, signal: controller.signal }).then(
          (hits) => {
            if (!controller.signal.aborted) setState({ hits: hits as ContextHit[], loading: false, failed: false, answered: text });
          },
          (error: unknown) => {
            if (controller.signal.aborted) return;
            console.warn('[Contexte] recherche en échec', error);
            setState({ hits: [], loading: false, failed: true });
          },
        );
      },
      text ? CONTEXT_SEARCH_DELAY_MS : 0,
    );
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [enabled, query, limit]);

  return state;
}

/** Every member of workspace `b` is a member of workspace `a` (true when `b` has no members). */
export function audienceIncluded(memberships: readonly Membership[], a: string, b: string): boolean {
  const membersOfA = new Set(memberships.filter((membership) => membership.workspace === a).map((membership) => membership.user_id));
  return memberships.filter((membership) => membership.workspace === b).every((membership) => membersOfA.has(membership.user_id));
}

function typeLine(reference: ReferenceData, hit: ContextHit): { icon: string; label: string } {
  const type = reference.types.find((entry) => entry.type === hit.type);
  const label = type?.label ?? hit.type_label ?? hit.type;
  return { icon: type?.icon ?? 'file-text', label: hit.kind ? `${label} · ${hit.kind}` : label };
}

export interface ContextSearchResultsProps {
  query: string;
  search: ContextSearch;
  active: number;
  setActive: (index: number) => void;
  pick: (hit: ContextHit) => void;
  /** Keys already in the context: shown, but not offered again. */
  present?: readonly string[];
  /** The conversation's workspace: documents seen by people outside it are not offered. */
  conversationWorkspace?: string;
  compact?: boolean;
  /** The picker's own words for a failed search and for no recent document. */
  notices?: { failed: string; noRecent: string };
  style?: CSSProperties;
}

const SEARCH_NOTICES = { failed: 'La recherche a échoué.', noRecent: 'Tapez le nom d’un élément.' };

/** Why a hit cannot be picked, if it cannot. */
export function hitRefusal(hit: ContextHit, present: readonly string[], memberships: readonly Membership[], conversationWorkspace?: string): string | null {
  if (present.includes(hit.key)) return 'Déjà ajouté';
  if (conversationWorkspace && hit.workspace && !audienceIncluded(memberships, conversationWorkspace, hit.workspace)) return 'Plus privé que le fil';
  return null;
}

function Notice({ children }: { children: string }) {
  return <div style={{ padding: '10px 12px', fontSize: textSize('sm'), color: 'var(--text-secondary)' }}>{children}</div>;
}

export function ContextSearchResults({ query, search, active, setActive, pick, present = [], conversationWorkspace, compact = false, notices = SEARCH_NOTICES, style }: ContextSearchResultsProps) {
  const { reference, me } = useSession();
  const box: CSSProperties = { maxHeight: 260, overflowY: 'auto', ...style };
  const trimmed = query.trim();
  let notice: string | null = null;
  if (search.loading && search.hits.length === 0) notice = 'Recherche…';
  else if (search.failed) notice = notices.failed;
  else if (search.hits.length === 0) notice = trimmed ? `Aucun résultat pour « ${trimmed} ».` : notices.noRecent;
  if (notice) {
    return (
      <div className="ds-scroll" style={box}>
        <Notice>{notice}</Notice>
      </div>
    );
  }
  return (
    <div className="ds-scroll" role="listbox" aria-label="Éléments trouvés" aria-busy={search.loading} style={box}>
      {search.hits.map((hit, index) => {
        const refusal = hitRefusal(hit, present, reference.memberships, conversationWorkspace);
        const { icon, label } = typeLine(reference, hit);
        const selected = index === active;
        return (
          <div
            key={hit.id}
            role="option"
            id={`context-hit-${hit.id}`}
            aria-selected={selected}
            aria-disabled={refusal ? true : undefined}
            onMouseEnter={() => setActive(index)}
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => {
              if (!refusal) pick(hit);
            }}
            style={{
              display: 'flex',
              alignItems: 'center',
              gap: 10,
              padding: compact ? '6px 10px' : '10px 12px',
              borderRadius: 'var(--radius-sm)',
              background: selected ? 'var(--surface-control)' : 'transparent',
              cursor: refusal ? 'default' : 'pointer',
              opacity: refusal ? 0.55 : undefined,
            }}
          >
            <Icon name={icon} size={compact ? 16 : 18} color="var(--icon-default)" />
            <span style={{ display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0, gap: 2 }}>
              <span style={{ ...TRUNCATE, fontSize: textSize('sm'), fontWeight: 600, color: 'var(--text-primary)' }}>{hit.title}</span>
              <span style={{ ...TRUNCATE, fontSize: textSize('2xs'), color: 'var(--text-secondary)' }}>{refusal ?? label}</span>
            </span>
            {hit.workspace && (
              <SpacePill private={isPrivateSpaceCode(reference, hit.workspace)} dot={spaceDotColor(hit.workspace)} style={{ flex: 'none' }}>
                {spaceLabel(reference, hit.workspace, me.id)}
              </SpacePill>
            )}
          </div>
        );
      })}
    </div>
  );
}
