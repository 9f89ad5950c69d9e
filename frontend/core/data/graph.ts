// The knowledge base as a graph: the whole base, or one node's neighbourhood.
import { count, rows } from '../api';
import { NOT_ARCHIVED, inChunks, listValue, valueList, unique } from './query';
import type { Edge } from './records';

export const GRAPH_LIMIT = 5000;
export const NEIGHBOURHOOD_LIMIT = 80;

export interface GraphNode {
  id: string;
  type: string;
  key: string;
  title: string;
}

export interface GraphEdge {
  source: string;
  target: string;
  kind: string;
}

export interface Graph {
  nodes: GraphNode[];
  edges: GraphEdge[];
  total: number;
}

function keepEdgesAmong(nodes: readonly GraphNode[], edges: Iterable<GraphEdge>): GraphEdge[] {
  const ids = new Set(nodes.map((node) => node.id));
  const seen = new Set<string>();
  const kept: GraphEdge[] = [];
  for (const { source, target, kind } of edges) {
    const id = JSON.stringify([source, target, kind]);
    if (!ids.has(source) || !ids.has(target) || seen.has(id)) continue;
    seen.add(id);
    kept.push({ source, target, kind });
  }
  return kept;
}

export async function loadGraph(excludedTypes: readonly string[] = []): Promise<Graph> {
  const exclusion = excludedTypes.length > 0 ? `&type=not.in.(${valueList(excludedTypes)})` : '';
  const [nodes, edges, total] = await Promise.all([
    rows<GraphNode>(`nodes?select=id,type,key,title&${NOT_ARCHIVED}${exclusion}&order=updated_at.desc&limit=${GRAPH_LIMIT}`),
    rows<Edge>('edges?select=source,target,kind&archived=eq.false'),
    count(`nodes?select=id&${NOT_ARCHIVED}${exclusion}`),
  ]);
  return { nodes, edges: keepEdgesAmong(nodes, edges), total };
}

const NEIGHBOUR_EDGES =
  'edges?select=source,target,kind,source_node:nodes!source!inner(id),target_node:nodes!target!inner(id)' +
  `&archived=eq.false&source_node.${NOT_ARCHIVED}&target_node.${NOT_ARCHIVED}`;

/** The node, all its neighbours, then second-ring nodes while fewer than 80 are held. */
export async function loadNeighbourhood(id: string): Promise<Graph> {
  const direct = await rows<Edge>(`${NEIGHBOUR_EDGES}&or=(source.eq.${listValue(id)},target.eq.${listValue(id)})`);
  const neighbours = unique(direct.map((edge) => (edge.source === id ? edge.target : edge.source))).filter((other) => other !== id);
  const around =
    neighbours.length === 0
      ? []
      : await inChunks(neighbours, (chunk) => rows<Edge>(`${NEIGHBOUR_EDGES}&or=(source.in.(${chunk}),target.in.(${chunk}))`));
  const known = new Set([id, ...neighbours]);
  const secondRing = unique(around.flatMap((edge) => [edge.source, edge.target])).filter((other) => !known.has(other));
  const held = [id, ...neighbours];
  for (const other of secondRing) {
    if (held.length >= NEIGHBOURHOOD_LIMIT) break;
    held.push(other);
  }
  const nodes = await inChunks(held, (chunk) => rows<GraphNode>(`nodes?select=id,type,key,title&${NOT_ARCHIVED}&id=in.(${chunk})`));
  return { nodes, edges: keepEdgesAmong(nodes, [...direct, ...around]), total: known.size + secondRing.length };
}
