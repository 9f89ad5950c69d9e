// Conversations, favorites and notifications.
import { isDuplicate, rows, write } from '../api';
import { statusPhase, typeStatuses } from '../rules';
import { NODE_COLUMNS, NOT_ARCHIVED, enc, inChunks, newestFirst, listValue, valueList, unique } from './query';
import { updateNode } from './nodes';
import type { Node, NodeType } from './records';

const KEY_ATTEMPTS = 3;
const KEY_LENGTH = 60;

export const KEY_COLLISIONS = 'trois collisions de clé d’affilée';

/** Lower-case ASCII words and digits joined by single dashes; `conversation` when nothing is left. */
export function conversationKey(title: string): string {
  const key = title
    .normalize('NFKD')
    .replace(/[^\x00-\x7f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, KEY_LENGTH)
    .replace(/-+$/, '');
  return key || 'conversation';
}

function collisionSuffix(): number {
  return 1000 + Math.floor(Math.random() * 9000);
}

export interface NewConversation {
  workspace: string;
  title: string;
  sessionId: string;
  aboutId?: string;
  contextIds?: string[];
}

export async function createConversation(conversation: NewConversation): Promise<{ key: string; id: string }> {
  const node = {
    type: 'conversation',
    workspace: conversation.workspace,
    title: conversation.title,
    status: 'active',
    origin: 'human',
    content_json: {},
    properties: { session_id: conversation.sessionId },
  };
  const base = conversationKey(conversation.title);
  for (let attempt = 0; attempt < KEY_ATTEMPTS; attempt += 1) {
    const key = attempt === 0 ? base : `${base}-${collisionSuffix()}`;
    let created: { id: string }[];
    try {
      created = await write<{ id: string }>('nodes?select=id', 'POST', { ...node, key });
    } catch (error) {
      if (isDuplicate(error)) continue;
      throw error;
    }
    const id = created[0]!.id;
    try {
      if (conversation.aboutId) {
        // No kind: the server's default kind applies.
        await write('edges', 'POST', [{ source: id, target: conversation.aboutId }], 'return=minimal');
      }
      await addConversationContext(id, conversation.contextIds ?? []);
    } catch (error) {
      // A conversation without its context would mislead: it goes to the archive.
      await updateNode(id, { archived: true }).catch(() => {});
      throw error;
    }
    return { key, id };
  }
  throw new Error(KEY_COLLISIONS);
}

export async function addConversationContext(conversationId: string, nodeIds: readonly string[]): Promise<void> {
  const ids = unique(nodeIds);
  if (ids.length === 0) return;
  await write('rpc/add_conversation_context', 'POST', { conversation_id: conversationId, node_ids: ids }, 'return=minimal');
}

export async function removeConversationContext(conversationId: string, nodeId: string): Promise<void> {
  await write('rpc/remove_conversation_context', 'POST', { conversation_id: conversationId, node_id: nodeId }, 'return=minimal');
}

// ---- Recent conversations

export interface LastRun {
  status: string | null;
  started_at: string | null;
  finished_at: string | null;
}

export interface NodeRef {
  id: string;
  key: string;
  title: string;
  type: string;
}

export interface RecentConversation {
  node: Node;
  links: NodeRef[];
  produced: NodeRef[];
  lastTool: string | null;
  lastRun: LastRun | null;
}

/**
 * The newest assistant run this person started in the conversation after `startedAfter` (ms) that has not
 * finished yet; none when every such run ended.
 */
export async function unfinishedChatRun(conversationId: string, actor: string, startedAfter: number): Promise<{ id: string; sessionId: string | null } | null> {
  const since = new Date(startedAfter).toISOString();
  const found = await rows<{ id: string; session_id: string | null }>(
    `runs?select=id,session_id&origin_node_id=eq.${enc(conversationId)}&capability=eq.assistant.chat&actor=eq.${enc(actor)}` +
      `&finished_at=is.null&started_at=gt.${enc(since)}&order=started_at.desc&limit=1`,
  );
  const run = found[0];
  return run ? { id: run.id, sessionId: run.session_id } : null;
}

type ConversationRow = Node & { last_run?: LastRun[]; node_revisions?: unknown };

const LAST_TOOL = 'content_json->runs->-1->tools->-1->>tool_name';

function conversationRead(embed: string, filters: string): Promise<ConversationRow[]> {
  return rows<ConversationRow>(
    `nodes?select=${NODE_COLUMNS},last_run:runs!origin_node_id(status,started_at,finished_at)${embed}` +
      `&type=eq.conversation&${NOT_ARCHIVED}` +
      '&last_run.capability=eq.assistant.chat&last_run.order=started_at.desc&last_run.limit=1' +
      filters,
  );
}

export async function recentConversations(
  userId: string,
  workspace: string | null = null,
  limit = 10,
  includedKeys: readonly string[] = [],
): Promise<{ items: RecentConversation[]; more: boolean }> {
  const page = `&order=updated_at.desc&limit=${limit}`;
  const [inSpace, started] = await Promise.all([
    workspace ? conversationRead('', `&workspace=eq.${enc(workspace)}${page}`) : Promise.resolve([]),
    conversationRead(
      ',node_revisions!inner(id)',
      (workspace ? `&workspace=neq.${enc(workspace)}` : '') +
        `&node_revisions.version=eq.1&node_revisions.actor_kind=eq.human&node_revisions.actor=eq.${enc(userId)}&node_revisions.limit=1${page}`,
    ),
  ]);
  const seen = new Set<string>();
  const merged = [...inSpace, ...started].filter((node) => !seen.has(node.id) && seen.add(node.id));
  const kept = merged.sort(newestFirst).slice(0, limit);
  const more = kept.length === limit;
  const missing = includedKeys.filter((key) => !kept.some((node) => node.key === key));
  if (missing.length > 0) {
    const included = await conversationRead('', `&key=in.(${valueList(missing)})`);
    kept.push(...included.filter((node) => !seen.has(node.id) && seen.add(node.id)));
    kept.sort(newestFirst);
  }
  if (kept.length === 0) return { items: [], more };

  const ids = kept.map((node) => node.id);
  const [links, revisions, tools] = await Promise.all([
    inChunks(ids, (chunk) =>
      rows<{ source: string; other: NodeRef }>(
        `edges?select=source,other:nodes!target!inner(id,key,title,type)&source=in.(${chunk})&kind=eq.related_to&archived=eq.false&other.archived=is.false`,
      ),
    ),
    inChunks(ids, (chunk) =>
      rows<{ node: NodeRef; run: { origin_node_id: string } }>(
        `node_revisions?select=node:nodes!inner(id,key,title,type),run:runs!inner(origin_node_id)&node.${NOT_ARCHIVED}&run.origin_node_id=in.(${chunk})&order=at.asc`,
      ),
    ),
    inChunks(ids, (chunk) => rows<{ id: string; last_tool: string | null }>(`nodes?select=id,last_tool:${LAST_TOOL}&id=in.(${chunk})`)),
  ]);

  const items = kept.map(({ last_run, node_revisions: _revisions, ...node }) => {
    const ownLinks = links.filter((link) => link.source === node.id).map((link) => link.other);
    const excluded = new Set([node.id, ...ownLinks.map((link) => link.id)]);
    const produced: NodeRef[] = [];
    for (const revision of revisions) {
      if (revision.run.origin_node_id !== node.id || excluded.has(revision.node.id)) continue;
      excluded.add(revision.node.id);
      produced.push(revision.node);
    }
    return {
      node,
      links: ownLinks,
      produced,
      lastTool: tools.find((tool) => tool.id === node.id)?.last_tool ?? null,
      lastRun: last_run?.[0] ?? null,
    };
  });
  return { items, more };
}

// ---- Favorites

export type FavoriteNode = Node & { content_only: boolean };

export async function listFavorites(): Promise<FavoriteNode[]> {
  const found = await rows<{ content_only: boolean; node: Node }>(
    `node_favorites?select=content_only,node:nodes!inner(${NODE_COLUMNS})&order=created_at.desc`,
  );
  return found.map(({ content_only, node }) => ({ ...node, content_only }));
}

export async function addFavorite(userId: string, nodeId: string, contentOnly = false): Promise<void> {
  await write(
    'node_favorites',
    'POST',
    { user_id: userId, node_id: nodeId, content_only: contentOnly },
    'resolution=ignore-duplicates,return=minimal',
  );
}

export async function setFavoriteContentOnly(nodeId: string, contentOnly: boolean): Promise<void> {
  await write(`node_favorites?node_id=eq.${enc(nodeId)}`, 'PATCH', { content_only: contentOnly }, 'return=minimal');
}

export async function removeFavorite(nodeId: string): Promise<void> {
  await write(`node_favorites?node_id=eq.${enc(nodeId)}`, 'DELETE', undefined, 'return=minimal');
}

// ---- Notifications

const NOTIFICATION_LIMIT = 12;
const AWAITING_FILTER = '&type=eq.conversation&origin=eq.automation&content_json->>awaiting=eq.true';

export function isAwaitingReply(node: Pick<Node, 'type' | 'origin' | 'archived' | 'awaiting' | 'content_json'>): boolean {
  return (
    node.type === 'conversation' &&
    node.origin === 'automation' &&
    !node.archived &&
    (node.awaiting === true || node.content_json?.awaiting === true)
  );
}

/** The live conversations in which an automation's passes wait for the user's reply. */
export function awaitingConversations(automationId: string): Promise<Node[]> {
  return rows<Node>(
    `nodes?select=id,key,title,type,origin,archived,content_json&${NOT_ARCHIVED}${AWAITING_FILTER}&content_json->>automation_id=eq.${enc(automationId)}`,
  );
}

/** `or=(and(type.eq.<type>,status.in.(<todo and doing statuses>)),…)`, or null when no type has such statuses. */
function dueFilter(types: readonly NodeType[]): string | null {
  const groups = types.flatMap((type) => {
    const open = typeStatuses(type).filter((status) => status.phase === 'todo' || status.phase === 'doing');
    if (open.length === 0) return [];
    return [`and(type.eq.${listValue(type.type)},status.in.(${valueList(open.map((status) => status.key))}))`];
  });
  return groups.length > 0 ? `&or=(${groups.join(',')})` : null;
}

function followed(userId: string): string {
  return `&node_people.user_id=eq.${enc(userId)}&${NOT_ARCHIVED}`;
}

function isDue(node: Node, types: readonly NodeType[], now: number): boolean {
  if (!node.planned_at) return false;
  const planned = Date.parse(node.planned_at);
  if (Number.isNaN(planned) || planned > now) return false;
  const phase = statusPhase(types.find((type) => type.type === node.type), node.status);
  return phase === 'todo' || phase === 'doing';
}

/** When an item became news: an automation output when written, a due item when it fell due. */
export function notificationTime(node: Node, types: readonly NodeType[], now: number): number {
  const created = node.origin === 'automation' ? Date.parse(node.created_at) : 0;
  const planned = isDue(node, types, now) ? Date.parse(node.planned_at!) : 0;
  return Math.max(created || 0, planned || 0);
}

export async function listNotifications(types: readonly NodeType[], userId: string, now: number = Date.now()): Promise<Node[]> {
  const select = `nodes?select=${NODE_COLUMNS},awaiting:content_json->awaiting,node_people!inner(user_id)${followed(userId)}`;
  const due = dueFilter(types);
  const [awaiting, automated, planned] = await Promise.all([
    rows<Node>(`${select}${AWAITING_FILTER}&order=created_at.desc`),
    rows<Node>(`${select}&origin=eq.automation&order=created_at.desc&limit=20`),
    due ? rows<Node>(`${select}&planned_at=lte.${enc(new Date(now).toISOString())}${due}&order=planned_at.desc&limit=20`) : Promise.resolve([]),
  ]);
  const seen = new Set<string>();
  const first = awaiting.filter((node) => !seen.has(node.id) && seen.add(node.id));
  const others = [...automated, ...planned]
    .filter((node) => !isAwaitingReply(node) && !seen.has(node.id) && seen.add(node.id))
    .sort((a, b) => notificationTime(b, types, now) - notificationTime(a, types, now))
    .slice(0, NOTIFICATION_LIMIT);
  return [...first, ...others].map(({ node_people: _people, ...node }: Node & { node_people?: unknown }) => node);
}

export async function countNotifications(
  types: readonly NodeType[],
  since: string | null,
  userId: string,
  now: number = Date.now(),
): Promise<number> {
  const select = `nodes?select=id,node_people!inner(user_id)${followed(userId)}`;
  const after = (column: string) => (since ? `&${column}=gt.${enc(since)}` : '');
  const due = dueFilter(types);
  const reads = await Promise.all([
    rows<{ id: string }>(`${select}${AWAITING_FILTER}`),
    rows<{ id: string }>(`${select}&origin=eq.automation${after('created_at')}`),
    due ? rows<{ id: string }>(`${select}&planned_at=lte.${enc(new Date(now).toISOString())}${due}${after('planned_at')}`) : Promise.resolve([]),
  ]);
  return new Set(reads.flat().map((node) => node.id)).size;
}

export async function markNotificationsSeen(): Promise<void> {
  await write('rpc/mark_notifications_seen', 'POST', {}, 'return=minimal');
}
