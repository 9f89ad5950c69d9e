// Relations between nodes, followers, revisions and runs.
import { count, row, rows, write } from '../api';
import { NODE_COLUMNS, RELATION_COLUMNS, REVISION_COLUMNS, RUN_COLUMNS, RUN_EMBED, enc, inChunks } from './query';
import type { Node, PeopleRevision, Relation, RelatedNode, Revision, Run } from './records';

type RelationRow = { node_id: string; kind: string; created_at: string; other: RelatedNode };

/** Lists read relations for their titles and tags only: the other documents' bodies stay on the server. */
export interface RelationReadOptions {
  withContent?: boolean;
}

export async function relationsByNode(ids: readonly string[], { withContent = true }: RelationReadOptions = {}): Promise<Map<string, Relation[]>> {
  const byNode = new Map<string, Relation[]>();
  if (ids.length === 0) return byNode;
  const columns = withContent ? RELATION_COLUMNS : RELATION_COLUMNS.replace(',content_json', '');
  const side = (own: 'source' | 'target', other: 'source' | 'target') =>
    inChunks(ids, (chunk) =>
      rows<RelationRow>(
        `edges?select=node_id:${own},kind,created_at,other:nodes!${other}!inner(${columns})&${own}=in.(${chunk})&archived=eq.false&other.archived=is.false`,
      ),
    );
  const [outgoing, incoming] = await Promise.all([side('source', 'target'), side('target', 'source')]);
  const add = (found: RelationRow[], direct: boolean) => {
    for (const { node_id, kind, created_at, other } of found) {
      let list = byNode.get(node_id);
      if (!list) byNode.set(node_id, (list = []));
      list.push({ kind, created_at, direct, other: { ...other, content_json: other.content_json ?? null } });
    }
  };
  add(outgoing, true);
  add(incoming, false);
  return byNode;
}

export async function nodeRelations(id: string): Promise<Relation[]> {
  return (await relationsByNode([id])).get(id) ?? [];
}

/** Unlinking archives the edge; it is never deleted. */
export async function unlinkNodes(nodeId: string, relation: Pick<Relation, 'kind' | 'direct' | 'other'>): Promise<void> {
  const [source, target] = relation.direct ? [nodeId, relation.other.id] : [relation.other.id, nodeId];
  await write(
    `edges?source=eq.${enc(source)}&target=eq.${enc(target)}&kind=eq.${enc(relation.kind)}&archived=is.false`,
    'PATCH',
    { archived: true },
    'return=minimal',
  );
}

export async function peopleByNode(ids: readonly string[]): Promise<Map<string, string[]>> {
  const found = await inChunks(ids, (chunk) =>
    rows<{ node_id: string; user_id: string }>(`node_people?select=node_id,user_id&node_id=in.(${chunk})&order=created_at`),
  );
  const byNode = new Map<string, string[]>();
  for (const { node_id, user_id } of found) {
    let list = byNode.get(node_id);
    if (!list) byNode.set(node_id, (list = []));
    list.push(user_id);
  }
  return byNode;
}

export async function nodePeople(id: string): Promise<string[]> {
  return (await peopleByNode([id])).get(id) ?? [];
}

export async function addNodePerson(nodeId: string, userId: string, by: string): Promise<void> {
  await write('node_people', 'POST', { node_id: nodeId, user_id: userId, created_by: by }, 'resolution=ignore-duplicates,return=minimal');
}

export async function removeNodePerson(nodeId: string, userId: string): Promise<void> {
  await write(`node_people?node_id=eq.${enc(nodeId)}&user_id=eq.${enc(userId)}`, 'DELETE', undefined, 'return=minimal');
}

export function nodeRevisions(id: string, limit = 6): Promise<Revision[]> {
  return rows<Revision>(`node_revisions?select=${REVISION_COLUMNS}&node_id=eq.${enc(id)}&order=at.desc&limit=${limit}`);
}

/** The newest revision of each node: one row per node, not its whole history. */
export async function latestRevisions(ids: readonly string[]): Promise<Map<string, Revision>> {
  const found = await inChunks(ids, (chunk) =>
    rows<{ id: string; latest: Revision[] }>(
      `nodes?select=id,latest:node_revisions(${REVISION_COLUMNS})&id=in.(${chunk})&latest.order=at.desc&latest.limit=1`,
    ),
  );
  const newest = new Map<string, Revision>();
  for (const { id, latest } of found) if (latest[0]) newest.set(id, latest[0]);
  return newest;
}

export function peopleRevisions(id: string, limit = 6): Promise<PeopleRevision[]> {
  return rows<PeopleRevision>(
    `node_people_revisions?select=id,at,user_id,operation,actor_kind,actor,run_id,run_via,${RUN_EMBED}&node_id=eq.${enc(id)}&order=at.desc&limit=${limit}`,
  );
}

export interface NodeEvent {
  id: number | string;
  at: string;
  type: string;
  actor: string | null;
  workspace?: string | null;
  subject?: string | null;
  payload: Record<string, unknown>;
}

export function publicationEvents(id: string, limit = 6): Promise<NodeEvent[]> {
  return rows<NodeEvent>(
    `events?select=id,at,type,actor,workspace,payload&type=in.(publication.created,publication.removed)&payload->>node=eq.${enc(id)}&order=at.desc&limit=${limit}`,
  );
}

export function runById(id: string): Promise<Run | null> {
  return row<Run>(`runs?select=${RUN_COLUMNS}&id=eq.${enc(id)}`);
}

/** The run that continues this one, unless it failed. */
export function followUpRun(runId: string): Promise<Run | null> {
  return row<Run>(`runs?select=${RUN_COLUMNS}&outcome->>from_run=eq.${enc(runId)}&or=(status.is.null,status.neq.error)&limit=1`);
}

export function nodeRuns(nodeId: string, limit?: number, offset = 0): Promise<Run[]> {
  const bound = limit === undefined ? '' : `&limit=${limit}`;
  return rows<Run>(`runs?select=${RUN_COLUMNS}&source_node_id=eq.${enc(nodeId)}&order=started_at.desc&offset=${offset}${bound}`);
}

export function countNodeRuns(nodeId: string): Promise<number> {
  return count(`runs?select=id&source_node_id=eq.${enc(nodeId)}`);
}

export function runRevisions(runId: string): Promise<Revision[]> {
  return rows<Revision>(`node_revisions?select=${REVISION_COLUMNS}&run_id=eq.${enc(runId)}&order=at.asc`);
}

/** A run's revision with the document it changed, as a run's report reads them. */
export interface ReportRevision extends Pick<Revision, 'id' | 'at' | 'node_id' | 'operation' | 'previous' | 'changes'> {
  node: Pick<Node, 'id' | 'key' | 'title' | 'type' | 'properties'>;
}

/**
 * A run's revisions of documents the reader can see, oldest first, each with its document; `limit` and
 * `offset` read them a page at a time.
 */
export function runReportRevisions(runId: string, limit?: number, offset = 0): Promise<ReportRevision[]> {
  const bound = limit === undefined ? '' : `&limit=${limit}&offset=${offset}`;
  return rows<ReportRevision>(
    `node_revisions?select=id,at,node_id,operation,previous,changes,node:nodes!inner(id,key,title,type,properties)&run_id=eq.${enc(runId)}&order=at.asc,id.asc${bound}`,
  );
}

export interface EdgeRevision {
  id: string;
  kind: string;
  /** `created` when the run added the relation, else it removed it */
  operation: string;
  properties: Record<string, unknown> | null;
  from: { key: string; title: string } | null;
  to: { key: string; title: string } | null;
}

export function runEdgeRevisions(runId: string): Promise<EdgeRevision[]> {
  return rows<EdgeRevision>(
    `edge_revisions?select=id,kind,operation,properties,from:nodes!edge_revisions_source_fkey(key,title),to:nodes!edge_revisions_target_fkey(key,title)&run_id=eq.${enc(runId)}&order=at.asc`,
  );
}

/** Nodes a run changed, files excepted. */
export async function runTouchedNodes(runId: string): Promise<Node[]> {
  const found = await rows<Node & { node_revisions?: unknown }>(
    `nodes?select=${NODE_COLUMNS},node_revisions!inner(id)&node_revisions.run_id=eq.${enc(runId)}&type=neq.file&order=updated_at.desc`,
  );
  return found.map(({ node_revisions: _revisions, ...node }) => node);
}
