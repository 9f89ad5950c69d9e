// What the graph views derive from the loaded graph: visible part, degrees, texts of the overlays and tooltips.
import type { EdgeKind, Graph, GraphEdge, GraphNode, NodeType } from '../../core/data';

/** How each of the two views draws: the whole screen, or the small graph on a document's page. */
export interface GraphLook {
  focusRadius: number;
  degreeFactor: number;
  dimmedAlpha: number;
  labelLength: number;
  /** labels of every node once zoomed in beyond 1, and the type label under the hovered and focus nodes */
  fullLabels: boolean;
  centring: number;
  fitPadding: number;
  finalFitMs: number;
  cooldownMs: number;
  background: string;
}

export const FULL_LOOK: GraphLook = {
  focusRadius: 6,
  degreeFactor: 2,
  dimmedAlpha: 0.12,
  labelLength: 28,
  fullLabels: true,
  centring: 0.05,
  fitPadding: 60,
  finalFitMs: 400,
  cooldownMs: 4000,
  background: '--surface-page',
};

export const MINI_LOOK: GraphLook = {
  focusRadius: 6,
  degreeFactor: 1.6,
  dimmedAlpha: 0.15,
  labelLength: 26,
  fullLabels: false,
  centring: 0.06,
  fitPadding: 20,
  finalFitMs: 300,
  cooldownMs: 3000,
  background: '--surface-card',
};

export const MAX_ZOOM = 6;
export const HOVER_SETTLE_MS = 110;
export const RING_GAP = 70;

export function nodeRadius(look: GraphLook, degree: number, focus: boolean): number {
  return focus ? look.focusRadius : 3 + look.degreeFactor * Math.sqrt(degree);
}

/** The title cut to `length` characters (whole code points), its last one given to "…" when cut. */
export function cutLabel(title: string, length: number): string {
  const points = Array.from(title);
  return points.length <= length ? title : `${points.slice(0, length - 1).join('')}…`;
}

const HTML_ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"]/g, (character) => HTML_ESCAPES[character]!);
}

/** The link's tooltip, as HTML the canvas component shows: titles stay text, only the kind is bold. */
export function linkTooltip(sourceTitle: string, kind: string, targetTitle: string, edgeKinds: readonly EdgeKind[]): string {
  const label = edgeKinds.find((entry) => entry.kind === kind)?.label ?? kind;
  return `${escapeHtml(sourceTitle)} <b>${escapeHtml(label)}</b> ${escapeHtml(targetTitle)}`;
}

/** Types kept out of the library are kept out of the whole-base graph too. */
export function typesOutsideLibrary(types: readonly NodeType[]): string[] {
  return types.filter((type) => type.behaviors?.library === false).map((type) => type.type);
}

/** The nodes of types not hidden, and only the edges between two of them. */
export function visiblePart(graph: Graph, hidden: ReadonlySet<string>): { nodes: GraphNode[]; edges: GraphEdge[] } {
  if (hidden.size === 0) return { nodes: graph.nodes, edges: graph.edges };
  const nodes = graph.nodes.filter((node) => !hidden.has(node.type));
  const ids = new Set(nodes.map((node) => node.id));
  return { nodes, edges: graph.edges.filter((edge) => ids.has(edge.source) && ids.has(edge.target)) };
}

/** Per node, its degree and its neighbour set (itself included). */
export function neighbourhoods(nodes: readonly GraphNode[], edges: readonly GraphEdge[]): Map<string, { degree: number; neighbours: Set<string> }> {
  const result = new Map(nodes.map((node) => [node.id, { degree: 0, neighbours: new Set([node.id]) }]));
  for (const { source, target } of edges) {
    const from = result.get(source);
    const to = result.get(target);
    if (!from || !to) continue;
    from.degree++;
    to.degree++;
    from.neighbours.add(target);
    to.neighbours.add(source);
  }
  return result;
}

/** The types present, most frequent first, with their count. */
export function typeCounts(nodes: readonly GraphNode[]): Array<{ type: string; count: number }> {
  const counts = new Map<string, number>();
  for (const node of nodes) counts.set(node.type, (counts.get(node.type) ?? 0) + 1);
  return [...counts].map(([type, count]) => ({ type, count })).sort((a, b) => b.count - a.count || a.type.localeCompare(b.type));
}

const count = (n: number, singular: string, plural: string) => `${n.toLocaleString('fr-FR')} ${n > 1 ? plural : singular}`;

/** "12 documents, 30 relations", then what part of the base was loaded when not all of it. */
export function graphCounts(shownNodes: number, shownEdges: number, loaded: number, total: number, focused: boolean): string {
  const counts = `${count(shownNodes, 'document', 'documents')}, ${count(shownEdges, 'relation', 'relations')}`;
  return total > loaded ? `${counts} · ${loadedPart(loaded, total, focused)}` : counts;
}

/** "les 103 plus proches sur 203": the neighbourhood (or the newest) the view holds out of all it reached. */
export function loadedPart(loaded: number, total: number, focused: boolean): string {
  return `les ${loaded.toLocaleString('fr-FR')} ${focused ? 'plus proches' : 'plus récents'} sur ${total.toLocaleString('fr-FR')}`;
}
