// Parser of the PostgREST URL grammar the client uses. It only builds a tree; names are checked against the
// catalog when the tree is turned into SQL (sql.ts).

export class RestError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly details: unknown = null,
    readonly hint: string | null = null,
  ) {
    super(message);
  }
  body() {
    return { code: this.code, details: this.details, hint: this.hint, message: this.message };
  }
}

export const parseError = (what: string, input: string, details: string) =>
  new RestError(400, 'PGRST100', `failed to parse ${what} (${input})`, details);

export type PathStep = { arrow: '->' | '->>'; key: string | number };
export interface Field {
  column: string;
  path: PathStep[];
}

export type SelectItem =
  | { kind: 'star' }
  | { kind: 'field'; alias?: string; field: Field; cast?: string }
  | { kind: 'embed'; alias?: string; relation: string; hint?: string; inner: boolean; select: SelectItem[] };

export const OPERATORS = ['eq', 'neq', 'gt', 'gte', 'lt', 'lte', 'like', 'ilike', 'is', 'in', 'cs', 'cd', 'ov'] as const;
export type Operator = (typeof OPERATORS)[number];

export type Condition =
  | { kind: 'filter'; field: Field; negate: boolean; op: Operator; value: string | string[] }
  | { kind: 'logic'; op: 'and' | 'or'; negate: boolean; children: Condition[] };

export interface OrderTerm {
  field: Field;
  descending: boolean;
  nulls?: 'first' | 'last';
}

/** Parameters addressed to one embedding level: the top (empty path) or an embed named by its alias. */
export interface Level {
  conditions: Condition[];
  order?: OrderTerm[];
  limit?: number;
  offset?: number;
}

export interface ParsedQuery {
  select: SelectItem[];
  levels: Map<string, Level>; // key: embed path joined with '.'; '' for the top
  onConflict?: string[];
  columns?: string[];
}

const NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;
const CASTS = new Set(['text', 'int', 'integer', 'bigint', 'numeric', 'boolean', 'json', 'jsonb', 'date', 'timestamptz', 'uuid']);

/** Splits `text` on commas that are outside parentheses and double quotes. */
function splitTop(text: string, what: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let quoted = false;
  let start = 0;
  for (let index = 0; index < text.length; index++) {
    const char = text[index];
    if (quoted) {
      if (char === '\\') index++;
      else if (char === '"') quoted = false;
    } else if (char === '"') quoted = true;
    else if (char === '(') depth++;
    else if (char === ')') {
      depth--;
      if (depth < 0) throw parseError(what, text, `unexpected ")" at position ${index}`);
    } else if (char === ',' && depth === 0) {
      parts.push(text.slice(start, index));
      start = index + 1;
    }
  }
  if (depth !== 0 || quoted) throw parseError(what, text, 'unexpected end of input');
  parts.push(text.slice(start));
  return parts;
}

function unquote(value: string): string {
  if (value.length >= 2 && value.startsWith('"') && value.endsWith('"')) {
    return value.slice(1, -1).replace(/\\(.)/g, '$1');
  }
  return value;
}

/** `content_json->runs->-1->>tool_name` → column and JSON steps. */
export function parseField(text: string, what: string, whole = text): Field {
  const pieces = text.split(/(->>|->)/);
  const column = pieces[0]!.trim();
  if (!NAME.test(column)) throw parseError(what, whole, `unexpected "${column || text}" expecting field name`);
  const path: PathStep[] = [];
  for (let index = 1; index < pieces.length; index += 2) {
    const arrow = pieces[index] as '->' | '->>';
    const key = pieces[index + 1] ?? '';
    if (/^-?\d+$/.test(key)) path.push({ arrow, key: Number(key) });
    else if (/^[A-Za-z0-9_$ -]+$/.test(key) && key.trim() !== '') path.push({ arrow, key });
    else throw parseError(what, whole, `unexpected "${key}" expecting JSON key`);
    if (arrow === '->>' && index + 2 < pieces.length) throw parseError(what, whole, 'unexpected "->" after "->>"');
  }
  return { column, path };
}

export function parseSelect(text: string): SelectItem[] {
  if (text.trim() === '') return [{ kind: 'star' }];
  return splitTop(text, 'select parameter').map((raw) => parseSelectItem(raw.trim(), text));
}

function parseSelectItem(item: string, whole: string): SelectItem {
  const what = 'select parameter';
  if (item === '*') return { kind: 'star' };
  if (item === '') throw parseError(what, whole, 'unexpected "," expecting field name');
  let alias: string | undefined;
  let rest = item;
  const colon = item.search(/:(?!:)/);
  const paren = item.indexOf('(');
  if (colon > 0 && (paren < 0 || colon < paren) && item[colon - 1] !== ':') {
    alias = item.slice(0, colon).trim();
    rest = item.slice(colon + 1).trim();
    if (!NAME.test(alias)) throw parseError(what, whole, `unexpected "${alias}" expecting alias`);
  }
  if (rest.includes('(')) {
    const open = rest.indexOf('(');
    if (!rest.endsWith(')')) throw parseError(what, whole, `unexpected end of "${rest}" expecting ")"`);
    const head = rest.slice(0, open).trim();
    const [relation, ...hints] = head.split('!');
    if (!relation || !NAME.test(relation)) throw parseError(what, whole, `unexpected "${head}" expecting relation name`);
    let inner = false;
    let hint: string | undefined;
    for (const part of hints) {
      if (part === 'inner') inner = true;
      else if (part === 'left') inner = false;
      else if (NAME.test(part) && hint === undefined) hint = part;
      else throw parseError(what, whole, `unexpected "!${part}"`);
    }
    const inside = rest.slice(open + 1, -1);
    return { kind: 'embed', alias, relation, hint, inner, select: parseSelect(inside) };
  }
  let cast: string | undefined;
  const castAt = rest.indexOf('::');
  if (castAt >= 0) {
    cast = rest.slice(castAt + 2).trim();
    rest = rest.slice(0, castAt);
    if (!CASTS.has(cast)) throw parseError(what, whole, `unexpected cast "${cast}"`);
  }
  return { kind: 'field', alias, field: parseField(rest, what, whole), cast };
}

function isOperator(text: string): text is Operator {
  return (OPERATORS as readonly string[]).includes(text);
}

function parseList(text: string, what: string, whole: string): string[] {
  if (!text.startsWith('(') || !text.endsWith(')')) throw parseError(what, whole, 'unexpected value expecting "("');
  const inside = text.slice(1, -1);
  if (inside === '') return [];
  return splitTop(inside, what).map(unquote);
}

/** `not.in.(a,b)` or `eq.x` after the column. `nested` tells a value inside a logic group, where quotes are lifted. */
function parseOperation(field: Field, text: string, whole: string, nested: boolean): Condition {
  const what = 'filter';
  let negate = false;
  let rest = text;
  if (rest.startsWith('not.')) {
    negate = true;
    rest = rest.slice(4);
  }
  const dot = rest.indexOf('.');
  const op = dot < 0 ? rest : rest.slice(0, dot);
  if (dot < 0 || !isOperator(op)) throw parseError(what, whole, `unknown operator in "${text}"`);
  const raw = rest.slice(dot + 1);
  if (op === 'in') return { kind: 'filter', field, negate, op, value: parseList(raw, what, whole) };
  if (op === 'is' && !['null', 'true', 'false', 'unknown'].includes(raw.toLowerCase())) {
    throw parseError(what, whole, `unexpected "${raw}" expecting null or trilean value (unknown, true, false)`);
  }
  return { kind: 'filter', field, negate, op, value: nested ? unquote(raw) : raw };
}

export function parseFilter(column: string, value: string): Condition {
  const whole = `${column}=${value}`;
  return parseOperation(parseField(column, 'filter', whole), value, whole, false);
}

/** `(a.eq.1,and(b.is.null,c.in.(x,y)))` for the group operator `op`. */
export function parseLogic(op: 'and' | 'or', negate: boolean, text: string): Condition {
  const whole = `${op}=${text}`;
  if (!text.startsWith('(') || !text.endsWith(')')) throw parseError('logic tree', whole, 'expecting "("');
  const children = splitTop(text.slice(1, -1), 'logic tree').map((part) => parseLogicItem(part, whole));
  if (children.length === 0) throw parseError('logic tree', whole, 'empty group');
  return { kind: 'logic', op, negate, children };
}

function parseLogicItem(text: string, whole: string): Condition {
  const group = /^(not\.)?(and|or)\((.*)\)$/s.exec(text);
  if (group) return parseLogic(group[2] as 'and' | 'or', Boolean(group[1]), `(${group[3]})`);
  const match = /^([^.]+)\.(.*)$/s.exec(text);
  if (!match) throw parseError('logic tree', whole, `unexpected "${text}"`);
  return parseOperation(parseField(match[1]!, 'logic tree', whole), match[2]!, whole, true);
}

export function parseOrder(text: string): OrderTerm[] {
  return splitTop(text, 'order').map((part) => {
    const pieces = part.split('.');
    const field = parseField(pieces[0] ?? '', 'order', text);
    let descending = false;
    let nulls: 'first' | 'last' | undefined;
    for (const modifier of pieces.slice(1)) {
      if (modifier === 'asc') descending = false;
      else if (modifier === 'desc') descending = true;
      else if (modifier === 'nullsfirst') nulls = 'first';
      else if (modifier === 'nullslast') nulls = 'last';
      else throw parseError('order', text, `unexpected "${modifier}" expecting "asc", "desc", "nullsfirst" or "nullslast"`);
    }
    return { field, descending, nulls };
  });
}

function parseCount(name: string, text: string): number {
  if (!/^\d+$/.test(text)) throw parseError(name, text, 'expecting a non-negative integer');
  return Number(text);
}

/** Splits a raw query string the way the server does: `&`, first `=`, percent and `+` decoding. */
export function splitQuery(search: string): [string, string][] {
  const text = search.startsWith('?') ? search.slice(1) : search;
  if (text === '') return [];
  return text.split('&').filter(Boolean).map((pair) => {
    const at = pair.indexOf('=');
    const key = at < 0 ? pair : pair.slice(0, at);
    const value = at < 0 ? '' : pair.slice(at + 1);
    try {
      return [decodeURIComponent(key.replace(/\+/g, ' ')), decodeURIComponent(value.replace(/\+/g, ' '))];
    } catch {
      throw parseError('query string', pair, 'invalid percent-encoding');
    }
  });
}

export function parseQuery(search: string): ParsedQuery {
  const parsed: ParsedQuery = { select: [{ kind: 'star' }], levels: new Map() };
  const level = (path: string) => {
    let found = parsed.levels.get(path);
    if (!found) {
      found = { conditions: [] };
      parsed.levels.set(path, found);
    }
    return found;
  };
  for (const [key, value] of splitQuery(search)) {
    if (key === 'select') {
      parsed.select = parseSelect(value);
      continue;
    }
    if (key === 'on_conflict') {
      parsed.onConflict = value.split(',').map((name) => parseField(name.trim(), 'on_conflict', value).column);
      continue;
    }
    if (key === 'columns') {
      parsed.columns = value.split(',').map((name) => parseField(name.trim(), 'columns', value).column);
      continue;
    }
    const segments = key.split('.');
    // `or`, `and`, `not.or` and the same under an embed path
    const logicAt = segments.findIndex((segment, index) =>
      (segment === 'or' || segment === 'and') && (index === segments.length - 1),
    );
    if (logicAt >= 0) {
      const negate = segments[logicAt - 1] === 'not';
      const path = segments.slice(0, negate ? logicAt - 1 : logicAt).join('.');
      level(path).conditions.push(parseLogic(segments[logicAt] as 'and' | 'or', negate, value));
      continue;
    }
    const last = segments[segments.length - 1]!;
    const path = segments.slice(0, -1).join('.');
    if (last === 'order') level(path).order = parseOrder(value);
    else if (last === 'limit') level(path).limit = parseCount('limit', value);
    else if (last === 'offset') level(path).offset = parseCount('offset', value);
    else level(path).conditions.push(parseFilter(last, value));
  }
  return parsed;
}
