// The database interface: PostgREST requests under /db/ answered from the embedded database.
import type { Transaction } from '@electric-sql/pglite';
import type { Database, DbFunction, Table } from './database';
import { RestError, parseQuery, splitQuery, type ParsedQuery } from './grammar';
import { Params, checkColumn, conditionSql, ident, planRead, readSql, tableOf, type ReadPlan } from './sql';

export interface RestRequest {
  method: string;
  /** path after `/db/`, such as `nodes` or `rpc/search` */
  path: string;
  search: string;
  headers: Record<string, string | undefined>;
  body: string;
  userId: string | null;
}

export interface RestResponse {
  status: number;
  headers: Record<string, string>;
  body: string;
}

const OBJECT_TYPE = 'application/vnd.pgrst.object+json';
const NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;

interface Preferences {
  return?: string;
  count?: string;
  resolution?: string;
}

function preferences(header: string | undefined): Preferences {
  const found: Record<string, string> = {};
  for (const part of (header ?? '').split(',')) {
    const [name, value] = part.trim().split('=');
    if (name && value) found[name.trim()] = value.trim();
  }
  return found;
}

/** Status of a database error, as the PostgREST documentation lists it. */
export function statusOfSqlState(code: string): number {
  if (code === '23503' || code === '23505') return 409;
  if (code === '42883' || code === '42P01') return 404;
  if (code === '42501') return 403;
  if (code === 'P0001') return 400;
  if (code === '25006') return 405;
  if (/^(08|53)/.test(code)) return 503;
  if (/^(0L|0P|28)/.test(code)) return 403;
  if (/^(09|25|2D|38|39|3B|40|54|55|57|58|F0|HV|P0|XX)/.test(code)) return 500;
  return 400;
}

function fromDatabase(error: unknown): RestError {
  if (error instanceof RestError) return error;
  const failure = error as { code?: string; message?: string; detail?: string; hint?: string };
  if (typeof failure?.code === 'string') {
    return new RestError(statusOfSqlState(failure.code), failure.code, failure.message ?? '', failure.detail ?? null, failure.hint ?? null);
  }
  return new RestError(500, 'XX000', error instanceof Error ? error.message : String(error));
}

function json(status: number, body: unknown, headers: Record<string, string> = {}): RestResponse {
  return { status, headers: { 'content-type': 'application/json; charset=utf-8', ...headers }, body: JSON.stringify(body) };
}

export function errorResponse(error: unknown): RestResponse {
  const failure = fromDatabase(error);
  return json(failure.status, failure.body());
}

function wantsObject(accept: string | undefined): boolean {
  const types = (accept ?? '').split(',').map((part) => part.split(';')[0]!.trim().toLowerCase()).filter(Boolean);
  if (types.includes(OBJECT_TYPE)) return true;
  if (types.length === 0 || types.some((type) => ['*/*', 'application/json', 'application/*'].includes(type))) return false;
  throw new RestError(406, 'PGRST107', `None of these media types are available: ${types.join(', ')}`);
}

function readBody(text: string): unknown {
  if (text.trim() === '') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    throw new RestError(400, 'PGRST102', 'Empty or invalid json');
  }
}

function singleRow(rows: number): RestError {
  return new RestError(
    406,
    'PGRST116',
    'JSON object requested, multiple (or no) rows returned',
    `The result contains ${rows} rows`,
  );
}

export async function handleRest(db: Database, request: RestRequest): Promise<RestResponse> {
  try {
    const object = wantsObject(request.headers['accept']);
    const type = (request.headers['content-type'] ?? '').split(';')[0]!.trim().toLowerCase();
    if (request.body.trim() !== '' && type !== 'application/json') {
      throw new RestError(415, 'PGRST107', `Content-Type not acceptable: ${type || 'none'}`);
    }
    const prefer = preferences(request.headers['prefer']);
    const segments = request.path.split('/');
    if (segments.length === 2 && segments[0] === 'rpc' && NAME.test(segments[1]!)) {
      return await callFunction(db, request, segments[1]!, object);
    }
    if (segments.length !== 1 || !NAME.test(segments[0]!)) {
      throw new RestError(404, 'PGRST125', `Invalid path specified in request URL`);
    }
    const table = tableOf(db.catalog, segments[0]!);
    const query = parseQuery(request.search);
    switch (request.method) {
      case 'GET':
      case 'HEAD':
        return await read(db, request, table, query, prefer, object);
      case 'POST':
      case 'PATCH':
      case 'DELETE':
        return await write(db, request, table, query, prefer, object);
      default:
        throw new RestError(405, 'PGRST117', `Unsupported HTTP method: ${request.method}`);
    }
  } catch (error) {
    return errorResponse(error);
  }
}

function contentRange(offset: number, rows: number, total: number | undefined): string {
  return `${rows ? `${offset}-${offset + rows - 1}` : '*'}/${total ?? '*'}`;
}

async function read(db: Database, request: RestRequest, table: Table, query: ParsedQuery, prefer: Preferences, object: boolean): Promise<RestResponse> {
  const plan = planRead(db.catalog, table.name, query);
  return db.asWebUser(request.userId, async (tx) => {
    const params = new Params();
    const sql = readSql(plan, params);
    const result = await tx.query<{ body: string; first: string | null; rows: number }>(
      `select coalesce(json_agg(_r), '[]'::json)::text as body, (json_agg(_r)->0)::text as first, count(*)::int as rows from (${sql}) _r`,
      params.values,
    );
    const { body, first, rows } = result.rows[0]!;
    let total: number | undefined;
    if (prefer.count) {
      const countParams = new Params();
      const counted = await tx.query<{ total: number }>(
        `select count(*)::int as total from (${readSql(plan, countParams, { counting: true })}) _c`,
        countParams.values,
      );
      total = counted.rows[0]!.total;
    }
    if (object && rows !== 1) throw singleRow(rows);
    const offset = plan.level.offset ?? 0;
    const status = total !== undefined && rows < total ? 206 : 200;
    const headers: Record<string, string> = {
      'content-type': `${object ? OBJECT_TYPE : 'application/json'}; charset=utf-8`,
      'content-range': contentRange(offset, rows, total),
    };
    return { status, headers, body: request.method === 'HEAD' ? '' : object ? first! : body };
  });
}

function bodyColumns(table: Table, rows: Record<string, unknown>[], declared: string[] | undefined): string[] {
  const columns = declared ?? Object.keys(rows[0] ?? {});
  if (!declared) {
    const expected = [...columns].sort().join(',');
    if (rows.some((row) => Object.keys(row).sort().join(',') !== expected)) {
      throw new RestError(400, 'PGRST102', 'All object keys must match');
    }
  }
  for (const column of columns) {
    if (!table.columns.has(column)) {
      throw new RestError(400, 'PGRST204', `Could not find the '${column}' column of '${table.name}' in the schema cache`);
    }
  }
  return columns;
}

function asRows(body: unknown, allowArray: boolean): Record<string, unknown>[] {
  const isObject = (value: unknown): value is Record<string, unknown> =>
    typeof value === 'object' && value !== null && !Array.isArray(value);
  if (isObject(body)) return [body];
  if (allowArray && Array.isArray(body) && body.every(isObject)) return body;
  throw new RestError(400, 'PGRST102', 'Empty or invalid json');
}

function writeSql(request: RestRequest, table: Table, plan: ReadPlan, query: ParsedQuery, prefer: Preferences, params: Params): string {
  const name = ident(table.name);
  const where = plan.level.conditions.map((condition) => conditionSql(plan, condition, params));
  const whereSql = where.length ? ` where ${where.join(' and ')}` : '';
  if (request.method === 'DELETE') return `delete from ${name} ${plan.alias}${whereSql} returning ${plan.alias}.*`;
  const body = readBody(request.body);
  if (request.method === 'PATCH') {
    const [row] = asRows(body ?? {}, false);
    const columns = bodyColumns(table, [row!], undefined);
    if (columns.length === 0) return `select ${plan.alias}.* from ${name} ${plan.alias}${whereSql}`;
    const sets = columns.map((column) => `${ident(column)} = _p.${ident(column)}`).join(', ');
    return `update ${name} ${plan.alias} set ${sets} from json_populate_record(null::${name}, ${params.bind(JSON.stringify(row))}::json) _p${whereSql} returning ${plan.alias}.*`;
  }
  const rows = asRows(body, true);
  const columns = bodyColumns(table, rows, query.columns);
  if (columns.length === 0) return `insert into ${name} default values returning *`;
  const list = columns.map(ident).join(', ');
  let sql = `insert into ${name} (${list}) select ${list} from json_populate_recordset(null::${name}, ${params.bind(JSON.stringify(rows))}::json)`;
  if (prefer.resolution === 'merge-duplicates' || prefer.resolution === 'ignore-duplicates') {
    const target = query.onConflict ?? table.primaryKey;
    for (const column of target) checkColumn(table, column);
    sql += ` on conflict (${target.map(ident).join(', ')})`;
    const updates = columns.filter((column) => !target.includes(column));
    sql += prefer.resolution === 'ignore-duplicates' || updates.length === 0
      ? ' do nothing'
      : ` do update set ${updates.map((column) => `${ident(column)} = excluded.${ident(column)}`).join(', ')}`;
  }
  return `${sql} returning *`;
}

async function write(db: Database, request: RestRequest, table: Table, query: ParsedQuery, prefer: Preferences, object: boolean): Promise<RestResponse> {
  const plan = planRead(db.catalog, table.name, query);
  return db.asWebUser(request.userId, async (tx: Transaction) => {
    const params = new Params();
    const change = writeSql(request, table, plan, query, prefer, params);
    // The written rows are shown as they are now: the filters that chose them are not applied again.
    const shown: ReadPlan = { ...plan, level: { conditions: [], order: plan.level.order } };
    const minimal = prefer.return !== 'representation';
    const sql = minimal
      ? `with _w as (${change}) select '[]' as body, null as first, count(*)::int as rows from _w`
      : `with _w as (${change}) select coalesce(json_agg(_r), '[]'::json)::text as body, (json_agg(_r)->0)::text as first, count(*)::int as rows from (${readSql(shown, params, { from: '_w' })}) _r`;
    const result = await tx.query<{ body: string; first: string | null; rows: number }>(sql, params.values);
    const { body, first, rows } = result.rows[0]!;
    if (object && rows !== 1) throw singleRow(rows);
    const applied = [prefer.return && `return=${prefer.return}`, prefer.resolution && `resolution=${prefer.resolution}`].filter(Boolean).join(', ');
    const headers: Record<string, string> = { 'content-range': contentRange(0, rows, undefined) };
    if (applied) headers['preference-applied'] = applied;
    if (minimal) return { status: request.method === 'POST' ? 201 : 204, headers, body: '' };
    headers['content-type'] = `${object ? OBJECT_TYPE : 'application/json'}; charset=utf-8`;
    return { status: request.method === 'POST' ? 201 : 200, headers, body: object ? first! : body };
  });
}

function missingFunction(name: string, keys: string[]): RestError {
  const list = [...keys].sort().join(', ');
  return new RestError(
    404,
    'PGRST202',
    `Could not find the function public.${name}(${list}) in the schema cache`,
    `Searched for the function public.${name} with parameter${keys.length === 1 ? '' : 's'} ${list || 'none'} or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.`,
  );
}

async function callFunction(db: Database, request: RestRequest, name: string, object: boolean): Promise<RestResponse> {
  let args: Record<string, unknown>;
  if (request.method === 'POST') {
    const body = readBody(request.body) ?? {};
    [args] = asRows(body, false) as [Record<string, unknown>];
  } else if (request.method === 'GET' || request.method === 'HEAD') {
    args = Object.fromEntries(splitQuery(request.search));
  } else {
    throw new RestError(405, 'PGRST101', 'Only GET or POST requests are allowed for RPC');
  }
  const fn: DbFunction | undefined = db.catalog.functions.get(name);
  const keys = Object.keys(args);
  if (!fn || keys.some((key) => !fn.args.some((arg) => arg.name === key)) || fn.args.some((arg) => !arg.hasDefault && !(arg.name in args))) {
    throw missingFunction(name, keys);
  }
  const given = fn.args.filter((arg) => arg.name in args);
  const params = new Params();
  const source = given.length
    ? `json_to_record(${params.bind(JSON.stringify(args))}::json) as _a(${given.map((arg) => `${ident(arg.name)} ${arg.type}`).join(', ')})`
    : '(select 1) _a';
  const call = `${ident(fn.name)}(${given.map((arg) => `${ident(arg.name)} => _a.${ident(arg.name)}`).join(', ')})`;
  // a single named result column still gives objects, as for wider tables
  const rowSource = fn.outNames.length === 1 ? `(select * from ${call} _f(${ident(fn.outNames[0]!)})) _r` : `${call} _r`;
  let sql: string;
  if (fn.returnType === 'void') sql = `select ${call} is null as done, null as body, null as first, 0 as rows from ${source}`;
  else if (fn.returnsSet) {
    sql = `select coalesce(json_agg(_r), '[]'::json)::text as body, (json_agg(_r)->0)::text as first, count(*)::int as rows from ${source}, lateral ${rowSource}`;
  } else if (fn.returnsComposite) {
    sql = `select row_to_json(_r)::text as body, row_to_json(_r)::text as first, 1 as rows from ${source}, lateral ${rowSource}`;
  } else sql = `select to_json(_s._v)::text as body, to_json(_s._v)::text as first, 1 as rows from (select ${call} as _v from ${source}) _s`;
  return db.asWebUser(request.userId, async (tx) => {
    const result = await tx.query<{ body: string | null; first: string | null; rows: number }>(sql, params.values);
    if (fn.returnType === 'void') return { status: 204, headers: {} as Record<string, string>, body: '' };
    const { body, first, rows } = result.rows[0]!;
    if (object && rows !== 1) throw singleRow(rows);
    return {
      status: 200,
      headers: { 'content-type': `${object ? OBJECT_TYPE : 'application/json'}; charset=utf-8` },
      body: request.method === 'HEAD' ? '' : (object ? first : body) ?? 'null',
    };
  });
}
