// Documents an answer cites: each shown once, as a card under the first answer citing it, unless that
// answer's own steps created or changed it; more than three new in one answer read as compact rows.
import type { Node, NodeType, Phase, ReferenceData, RelatedNode } from '../core/data/records';
import { nodesByKeys } from '../core/data/nodes';
import { kindLabel, statusOf } from '../core/rules';
import { Icon, Text, textSize } from '../frame/kit';
import { cardTemplateOf, nodeLinkKeys, TemplateView } from '../frame/markdown';
import { createNodeCache, useCachedNodes } from './nodeCache';
import { touchedDocuments, type TurnStep } from './steps/labels';

export const COMPACT_AFTER = 3;

type CitedNode = Pick<Node, 'key' | 'title' | 'type' | 'status' | 'kind' | 'summary'>;

/**
 * Turn index → the keys shown under it. `after` continues from the turns before `offset` (the stored ones,
 * worked out once), so that a streaming answer does not walk the whole thread again.
 */
export function citedByTurn(
  turns: readonly { role: string; text: string; steps: readonly TurnStep[] }[],
  after: { seen: ReadonlySet<string>; offset: number } = { seen: new Set(), offset: 0 },
): { cited: Map<number, string[]>; seen: Set<string> } {
  const seen = new Set(after.seen);
  const cited = new Map<number, string[]>();
  turns.forEach((turn, index) => {
    if (turn.role !== 'assistant') return;
    const own = new Set(touchedDocuments(turn.steps).map((entry) => entry.key));
    const keys: string[] = [];
    for (const key of nodeLinkKeys(turn.text)) {
      if (seen.has(key)) continue;
      seen.add(key);
      if (!own.has(key)) keys.push(key);
    }
    if (keys.length > 0) cited.set(after.offset + index, keys);
  });
  return { cited, seen };
}

/** The words of a card's button: the type's card action, one text or one per phase, else "Ouvrir". */
export function cardAction(type: NodeType | undefined, phase: Phase): string {
  const action = type?.properties_schema?.card?.action;
  if (typeof action === 'string' && action) return action;
  return (typeof action === 'object' && action?.[phase]) || 'Ouvrir';
}

const citedCache = createNodeCache<CitedNode>();

/** The cited documents, from the relations first, then loaded by key; emptied when the thread changes. */
export function useCitedNodes(keys: readonly string[], related: readonly RelatedNode[], version: string): ReadonlyMap<string, CitedNode> {
  return useCachedNodes(citedCache, keys, { seed: related, version, load: nodesByKeys }).nodes;
}

interface CitedDocumentsProps {
  keys: readonly string[];
  nodes: ReadonlyMap<string, CitedNode>;
  reference: ReferenceData;
  onOpen: (node: CitedNode) => void;
  /** rows whatever their number, as the narrow chats show them */
  compact?: boolean;
}

export function CitedDocuments({ keys, nodes, reference, onOpen, compact = false }: CitedDocumentsProps) {
  const shown = keys.map((key) => nodes.get(key)).filter((node): node is CitedNode => node !== undefined);
  if (shown.length === 0) return null;
  const typeOf = (node: CitedNode) => reference.types.find((type) => type.type === node.type);
  if (compact || shown.length > COMPACT_AFTER) {
    return (
      <div style={{ display: 'flex', flexDirection: 'column', gap: 2, maxWidth: 780 }}>
        {shown.map((node) => (
          <button key={node.key} type="button" className="ds-hover" onClick={() => onOpen(node)} style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '8px 10px', border: 0, borderRadius: 'var(--radius-sm)', background: 'transparent', textAlign: 'left', cursor: 'pointer', color: 'inherit' }}>
            <Icon name={typeOf(node)?.icon ?? 'file-text'} size={16} />
            <span style={{ display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0 }}>
              <Text size="sm" weight="semibold">{node.title}</Text>
              {node.summary && <span style={{ fontSize: textSize('2xs'), color: 'var(--text-secondary)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{node.summary}</span>}
            </span>
            {node.status && <Text size="2xs" tone="secondary">{statusOf(typeOf(node), node.status).label}</Text>}
            <Icon name="chevron-right" size={14} color="var(--icon-quiet)" />
          </button>
        ))}
      </div>
    );
  }
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 8, maxWidth: 560 }}>
      {shown.map((node) => {
        const type = typeOf(node);
        const status = node.status ? statusOf(type, node.status) : null;
        const phase = status?.phase ?? 'todo';
        const data = {
          icon: type?.icon ?? 'file-text',
          kind: type?.label ?? node.type,
          kindLabel: kindLabel(type, node.kind),
          status: status?.label ?? '',
          phase,
          title: node.title,
          summary: node.summary ?? '',
          fields: type?.properties_schema?.card?.fields ?? [],
          links: [],
          action: cardAction(type, phase),
          href: `kelvo://node/${node.key}`,
        };
        return <TemplateView key={node.key} template={cardTemplateOf(reference.templates, node.type)} data={data} navigate={() => onOpen(node)} />;
      })}
    </div>
  );
}
