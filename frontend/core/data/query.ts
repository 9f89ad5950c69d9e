// Pieces of database-interface query texts, and how lists of ids are sent.
import { call, responseError, type CallOptions } from '../api';

export const NOT_ARCHIVED = 'archived=is.false';

export const NODE_COLUMNS =
  'id,type,workspace,key,title,status,kind,origin,planned_at,cron,last_run_at,failure_count,run_as,summary,properties,version,created_at,updated_at,archived';
export const RELATION_COLUMNS =
  'id,key,title,type,status,kind,origin,workspace,planned_at,updated_at,summary,properties,content_json';
export const USER_SHORT_COLUMNS = 'id,email,name';
export const USER_ACCOUNT_COLUMNS = `${USER_SHORT_COLUMNS},role,active,created_at`;
export const USER_SELF_COLUMNS = `${USER_ACCOUNT_COLUMNS},notifications_seen_at,welcomed_at,news_seen_at`;
export const RUN_EMBED = 'run:runs(id,via,status,finished_at)';
export const REVISION_COLUMNS = `id,at,node_id,version,operation,actor_kind,actor,previous,changes,run_id,run_via,${RUN_EMBED}`;
export const RUN_COLUMNS = 'id,started_at,finished_at,actor,status,via,outcome';

export const CHUNK_SIZE = 100;
export const MAX_IN_FLIGHT = 6;

// Every value put into a filter goes through one of these three, by where it sits in the filter: the
// database interface reads each place with its own grammar, and percent-encoding alone protects none of them
// (the server decodes before it parses).

/** A value after a top-level operator (`col=eq.…`, `gt.…`): read whole up to the next `&`, so only percent-encoded. */
export function enc(value: string): string {
  return encodeURIComponent(value);
}

/** Characters that end or open an item of a list or logic group, or that the interface names as reserved. */
const LIST_GRAMMAR = /[,.:()"\\\s]/;

/**
 * A value inside `in.(…)`, `or=(…)` or `and(…)`, percent-encoded. Double-quoted, with `"` and `\` escaped,
 * when it holds a character of the list grammar (or is empty, which a bare list cannot say), so that it
 * cannot end the list or reshape the filter; a plain id or key is sent as is.
 */
export function listValue(value: string): string {
  return enc(value === '' || LIST_GRAMMAR.test(value) ? `"${value.replace(/["\\]/g, '\\$&')}"` : value);
}

export function valueList(values: readonly string[]): string {
  return values.map(listValue).join(',');
}

/**
 * Text to find as it is inside a top-level `like.`/`ilike.` pattern: `%`, `_` and `\` are escaped for the
 * database's LIKE. The interface turns every `*` into `%` and has no escape for it, so a `*` in the text is
 * sent as `_`, which matches the `*` (and any one character in its place).
 */
export function likeText(value: string): string {
  return enc(value.replace(/[\\%_]/g, '\\$&').replace(/\*/g, '_'));
}

/**
 * Sends ids 100 to a request, as a list ready for `in.(…)`, at most 6 requests at a time (each batch waits
 * for the previous one), and concatenates the answers in the order of the groups.
 */
export async function inChunks<T>(ids: readonly string[], read: (joinedIds: string) => Promise<T[]>): Promise<T[]> {
  const groups: string[] = [];
  for (let start = 0; start < ids.length; start += CHUNK_SIZE) {
    groups.push(valueList(ids.slice(start, start + CHUNK_SIZE)));
  }
  const results: T[] = [];
  for (let start = 0; start < groups.length; start += MAX_IN_FLIGHT) {
    const batch = await Promise.all(groups.slice(start, start + MAX_IN_FLIGHT).map(read));
    for (const answer of batch) results.push(...answer);
  }
  return results;
}

export function unique<T>(values: Iterable<T>): T[] {
  return [...new Set(values)];
}

/** A call of the JSON interface (or a plain `/db/` call) that must succeed; answers the parsed body or null. */
export async function jsonCall<T = unknown>(
  path: string,
  method: string,
  body?: unknown,
  options: CallOptions = {},
  timeoutMs?: number,
): Promise<T | null> {
  const init = {
    ...options,
    method,
    headers: body === undefined ? options.headers : { 'content-type': 'application/json', ...options.headers },
    body: body === undefined ? null : JSON.stringify(body),
  };
  const response = await call(path, init, true, timeoutMs);
  if (!response.ok) throw await responseError(response);
  const text = await response.text();
  return text ? (JSON.parse(text) as T) : null;
}

export function newestFirst(a: { updated_at: string; id: string }, b: { updated_at: string; id: string }): number {
  const difference = Date.parse(b.updated_at) - Date.parse(a.updated_at);
  if (difference !== 0) return difference;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}
