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

/** A value that can hold any character, percent-encoded for a filter. */
export function enc(value: string): string {
  return encodeURIComponent(value);
}

/**
 * A text value inside `in.(…)`, `or=(…)` or `and(…)`: double-quoted with `"` and `\` escaped, then
 * percent-encoded, so that commas, parentheses or quotes in it cannot reshape the filter.
 */
export function quoted(value: string): string {
  return encodeURIComponent(`"${value.replace(/["\\]/g, '\\$&')}"`);
}

export function quotedList(values: readonly string[]): string {
  return values.map(quoted).join(',');
}

/**
 * Sends ids 100 to a request, at most 6 requests at a time (each batch waits for the previous one),
 * and concatenates the answers in the order of the groups.
 */
export async function inChunks<T>(ids: readonly string[], read: (joinedIds: string) => Promise<T[]>): Promise<T[]> {
  const groups: string[] = [];
  for (let start = 0; start < ids.length; start += CHUNK_SIZE) {
    groups.push(ids.slice(start, start + CHUNK_SIZE).join(','));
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
