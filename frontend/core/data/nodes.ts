// Reading and writing nodes.
import { PublicError, row, rows, write } from '../api';
import {
  NODE_COLUMNS,
  NOT_ARCHIVED,
  enc,
  inChunks,
  jsonCall,
  likeText,
  newestFirst,
  valueList,
} from './query';
import type { Node } from './records';
import { nodePeople } from './relations';

const PAGE_SIZE = 1000;
const COMMON_NOTE_FILTER = `type=eq.note&workspace=eq.common&${NOT_ARCHIVED}`;

export const NOTIFICATIONS_CHANGED_EVENT = 'kelvo-notifications-changed';

export type ArchiveMode = 'hide' | 'only' | 'mix';

export interface SearchOptions {
  signal?: AbortSignal;
  limit?: number;
  types?: string[];
  workspace?: string;
  archive?: ArchiveMode;
}

export interface SearchHit {
  id: string;
  total: number;
  [column: string]: unknown;
}

export async function searchNodes(text: string, options: SearchOptions = {}): Promise<SearchHit[]> {
  const body: Record<string, unknown> = { q: text, lim: options.limit ?? 20 };
  if (options.types && options.types.length > 0) body.type_filter = options.types;
  if (options.workspace !== undefined) body.p_workspace = options.workspace;
  if (options.archive !== undefined && options.archive !== 'hide') body.p_archive = options.archive;
  return (await jsonCall<SearchHit[]>('/db/rpc/search', 'POST', body, { signal: options.signal })) ?? [];
}

export async function searchNodeRows(text: string, options: SearchOptions = {}): Promise<{ rows: Node[]; total: number }> {
  const hits = await searchNodes(text, options);
  if (hits.length === 0) return { rows: [], total: 0 };
  const found = await inChunks(
    hits.map((hit) => hit.id),
    (ids) => rows<Node>(`nodes?select=${NODE_COLUMNS}&id=in.(${ids})`),
  );
  const byId = new Map(found.map((node) => [node.id, node]));
  return {
    rows: hits.flatMap((hit) => byId.get(hit.id) ?? []),
    total: Number(hits[0]?.total ?? 0),
  };
}

export interface ListOptions {
  archive?: ArchiveMode;
  type?: string;
  excludeTypes?: string[];
  workspace?: string;
  limit?: number;
}

export async function listNodes(options: ListOptions = {}): Promise<Node[]> {
  let query = `nodes?select=${NODE_COLUMNS}`;
  if (options.archive === 'only') query += '&archived=is.true';
  else if (options.archive !== 'mix') query += `&${NOT_ARCHIVED}`;
  if (options.type) query += `&type=eq.${enc(options.type)}`;
  else if (options.excludeTypes && options.excludeTypes.length > 0) query += `&type=not.in.(${valueList(options.excludeTypes)})`;
  if (options.workspace) query += `&workspace=eq.${enc(options.workspace)}`;
  if (options.limit !== undefined) return rows<Node>(`${query}&order=updated_at.desc,id.asc&limit=${options.limit}`);

  // Unbounded lists page by id so that rows written meanwhile cannot shift a page.
  const all: Node[] = [];
  let last: string | undefined;
  for (;;) {
    const after = last === undefined ? '' : `&id=gt.${enc(last)}`;
    const page = await rows<Node>(`${query}${after}&order=id.asc&limit=${PAGE_SIZE}`);
    all.push(...page);
    // A short page is the last one: no need to ask for the empty one after it.
    if (page.length < PAGE_SIZE) break;
    last = page[page.length - 1]!.id;
  }
  return all.sort(newestFirst);
}

export async function nodeByKey(key: string): Promise<Node> {
  const node = await row<Node>(`nodes?select=*&key=eq.${enc(key)}`);
  if (!node) throw new Error(`Aucun document sous la clé « ${key} ».`);
  return node;
}

export async function nodeTitleByKey(key: string): Promise<string | undefined> {
  return (await row<{ title: string }>(`nodes?select=title&key=eq.${enc(key)}&${NOT_ARCHIVED}`))?.title;
}

export async function commonNote(id: string): Promise<Node | null> {
  return row<Node>(`nodes?select=*&id=eq.${enc(id)}&${COMMON_NOTE_FILTER}`);
}

export async function commonNoteTitle(id: string): Promise<string | undefined> {
  return (await row<{ title: string }>(`nodes?select=title&id=eq.${enc(id)}&${COMMON_NOTE_FILTER}`))?.title;
}

function noteSearch(filter: string, text: string): Promise<Node[]> {
  const cleaned = text.trim();
  const title = cleaned ? `&title=ilike.*${likeText(cleaned)}*` : '';
  return rows<Node>(`nodes?select=${NODE_COLUMNS}&${filter}&order=updated_at.desc&limit=30${title}`);
}

export function searchCommonNotes(text: string): Promise<Node[]> {
  return noteSearch(COMMON_NOTE_FILTER, text);
}

export function searchNotes(text: string): Promise<Node[]> {
  return noteSearch(`type=eq.note&${NOT_ARCHIVED}`, text);
}

export async function nodeRefsByKeys(keys: readonly string[]): Promise<{ key: string; title: string }[]> {
  if (keys.length === 0) return [];
  return rows<{ key: string; title: string }>(`nodes?select=key,title&key=in.(${valueList(keys)})`);
}

export async function titlesByKey(keys: readonly string[]): Promise<Record<string, string>> {
  const refs = await nodeRefsByKeys(keys);
  return Object.fromEntries(refs.map((ref) => [ref.key, ref.title]));
}

/** The documents' `content_json`, read only for those asked (lists leave it out: it can be large). */
export async function contentsById(ids: readonly string[]): Promise<Map<string, unknown>> {
  if (ids.length === 0) return new Map();
  const found = await rows<{ id: string; content_json: unknown }>(`nodes?select=id,content_json&id=in.(${valueList(ids)})`);
  return new Map(found.map((node) => [node.id, node.content_json]));
}

export async function nodesByKeys(keys: readonly string[]): Promise<Node[]> {
  if (keys.length === 0) return [];
  return rows<Node>(`nodes?select=${NODE_COLUMNS}&key=in.(${valueList(keys)})`);
}

/** A calculator's tool name carries its node id as 32 hex digits. */
export const CALCULATOR_TOOL = /^calc_([0-9a-f]{32})$/;
const calculatorTitles = new Map<string, Promise<string | undefined>>();

export function calculatorTitle(toolName: string): Promise<string | undefined> | undefined {
  const digits = CALCULATOR_TOOL.exec(toolName)?.[1];
  if (!digits) return undefined;
  const id = [digits.slice(0, 8), digits.slice(8, 12), digits.slice(12, 16), digits.slice(16, 20), digits.slice(20)].join('-');
  let title = calculatorTitles.get(id);
  if (!title) {
    title = row<{ title: string }>(`nodes?id=eq.${enc(id)}&select=title`).then(
      (found) => found?.title,
      () => undefined,
    );
    calculatorTitles.set(id, title);
  }
  return title;
}

export function tableRows(config: unknown, limit: number, offset: number): Promise<Record<string, unknown>[]> {
  return write('rpc/table_rows', 'POST', { config, row_limit: limit, row_offset: offset });
}

export const NOT_WRITTEN = 'Ce document n’a pas été modifié : vous ne pouvez pas y écrire, ou il n’existe plus.';

/** Throws when the server changed no row: a change the access rules filtered away is not a success. */
export async function updateNode(id: string, patch: Record<string, unknown>): Promise<void> {
  const written = await write(`nodes?id=eq.${enc(id)}&select=id`, 'PATCH', patch);
  if (written.length === 0) throw new PublicError('not_written', NOT_WRITTEN);
  if ('archived' in patch && typeof window !== 'undefined') window.dispatchEvent(new Event(NOTIFICATIONS_CHANGED_EVENT));
}

export function saveContentJson(id: string, content: unknown): Promise<void> {
  return updateNode(id, { content_json: content });
}

const PROPERTY_ATTEMPTS = 3;

/** Rewrites the whole properties object only if nobody changed the node since it was read. */
export async function setNodeProperty(id: string, key: string, value: unknown): Promise<void> {
  for (let attempt = 0; attempt < PROPERTY_ATTEMPTS; attempt += 1) {
    const current = await row<{ properties: Record<string, unknown> | null; updated_at: string }>(
      `nodes?select=properties,updated_at&id=eq.${enc(id)}`,
    );
    if (!current) throw new Error(`node ${id} not found`);
    const properties = { ...(current.properties ?? {}) };
    if (value === null || value === undefined) delete properties[key];
    else properties[key] = value;
    const written = await write(`nodes?id=eq.${enc(id)}&updated_at=eq.${enc(current.updated_at)}&select=id`, 'PATCH', { properties });
    if (written.length === 1) return;
  }
  throw new Error(`node ${id} kept changing while setting ${key}`);
}

/** Moves a node to another workspace; answers the followers who lost access to it. */
export async function moveNode(id: string, workspace: string): Promise<string[]> {
  const before = await nodePeople(id);
  await updateNode(id, { workspace });
  const after = new Set(await nodePeople(id));
  return before.filter((userId) => !after.has(userId));
}

export async function countByType(): Promise<Record<string, number>> {
  const counts = await write<{ type: string; total: number | string }>('rpc/count_by_type', 'POST', {});
  return Object.fromEntries(counts.map((entry) => [entry.type, Number(entry.total)]));
}

export function countBySpaceType(archived: boolean): Promise<Record<string, unknown>[]> {
  return write('rpc/count_by_space_type', 'POST', { p_archived: archived });
}
