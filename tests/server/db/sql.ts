// Turns a parsed query into parameterised SQL. Every identifier comes from the catalog; every value is a bind parameter.
import type { Catalog, ForeignKey, Table } from './database';
import { RestError, type Condition, type Field, type Level, type OrderTerm, type ParsedQuery, type SelectItem } from './grammar';

export const ident = (name: string) => `"${name.replace(/"/g, '""')}"`;

export class Params {
  readonly values: unknown[] = [];
  bind(value: unknown): string {
    this.values.push(value);
    return `$${this.values.length}`;
  }
}

interface Relationship {
  many: boolean;
  /** pairs of (column of the embedded table, column of the parent table) */
  joins: [string, string][];
}

export interface ReadPlan {
  table: Table;
  alias: string;
  items: SelectItem[];
  level: Level;
  children: { key: string; plan: ReadPlan; relationship: Relationship; inner: boolean; lateral: string }[];
}

export function tableOf(catalog: Catalog, name: string): Table {
  const table = catalog.tables.get(name);
  if (!table) {
    throw new RestError(404, 'PGRST205', `Could not find the table 'public.${name}' in the schema cache`);
  }
  return table;
}

export function checkColumn(table: Table, column: string): void {
  if (!table.columns.has(column)) {
    throw new RestError(400, '42703', `column ${table.name}.${column} does not exist`);
  }
}

function describe(fk: ForeignKey, from: string) {
  const many = fk.refTable === from;
  return {
    cardinality: many ? 'one-to-many' : 'many-to-one',
    embedding: `${from} with ${many ? fk.table : fk.refTable}`,
    relationship: `${fk.name} using ${fk.table}(${fk.columns.join(', ')}) and ${fk.refTable}(${fk.refColumns.join(', ')})`,
  };
}

function resolveRelationship(catalog: Catalog, parent: string, embedded: string, hint: string | undefined): Relationship {
  const candidates = catalog.foreignKeys.filter(
    (fk) => (fk.table === parent && fk.refTable === embedded) || (fk.table === embedded && fk.refTable === parent),
  );
  const matching = hint === undefined
    ? candidates
    : candidates.filter((fk) => fk.name === hint || (fk.columns.length === 1 && fk.columns[0] === hint));
  if (matching.length === 0) {
    throw new RestError(
      400,
      'PGRST200',
      `Could not find a relationship between '${parent}' and '${embedded}' in the schema cache`,
      `Searched for a foreign key relationship between '${parent}' and '${embedded}'${hint ? ` using the hint '${hint}'` : ''} in the schema 'public', but no matches were found.`,
      hint ? null : `Perhaps you meant '${embedded}' instead.`,
    );
  }
  if (matching.length > 1) {
    throw new RestError(
      300,
      'PGRST201',
      `Could not embed because more than one relationship was found for '${parent}' and '${embedded}'`,
      matching.map((fk) => describe(fk, parent)),
      `Try changing '${embedded}' to one of the following: ${matching.map((fk) => `'${embedded}!${fk.name}'`).join(', ')}. Find the desired relationship in the 'details' key.`,
    );
  }
  const fk = matching[0]!;
  if (fk.table === parent) {
    // the parent holds the key: at most one embedded row
    return { many: false, joins: fk.refColumns.map((column, index) => [column, fk.columns[index]!]) };
  }
  return { many: true, joins: fk.columns.map((column, index) => [column, fk.refColumns[index]!]) };
}

/** Builds the read tree: tables, embeds and the parameters addressed to each level. */
export function planRead(catalog: Catalog, tableName: string, query: ParsedQuery): ReadPlan {
  let counter = 0;
  const used = new Set<string>(['']);
  const build = (table: Table, items: SelectItem[], path: string): ReadPlan => {
    const plan: ReadPlan = { table, alias: `t${counter++}`, items, level: query.levels.get(path) ?? { conditions: [] }, children: [] };
    for (const item of items) {
      if (item.kind === 'field') checkColumn(table, item.field.column);
      if (item.kind !== 'embed') continue;
      const embedded = tableOf(catalog, item.relation);
      const relationship = resolveRelationship(catalog, table.name, embedded.name, item.hint);
      const key = item.alias ?? item.relation;
      const childPath = path ? `${path}.${key}` : key;
      used.add(childPath);
      const child = build(embedded, item.select, childPath);
      plan.children.push({ key, plan: child, relationship, inner: item.inner, lateral: `l${child.alias}` });
    }
    return plan;
  };
  const plan = build(tableOf(catalog, tableName), query.select, '');
  for (const path of query.levels.keys()) {
    if (!used.has(path)) {
      const name = path.split('.').pop()!;
      throw new RestError(
        400,
        'PGRST108',
        `'${name}' is not an embedded resource in this request`,
        null,
        `Verify that '${name}' is included in the 'select' query parameter.`,
      );
    }
  }
  return plan;
}

function fieldSql(plan: ReadPlan, field: Field, params: Params): string {
  checkColumn(plan.table, field.column);
  let sql = `${plan.alias}.${ident(field.column)}`;
  for (const step of field.path) {
    sql += `${step.arrow}${params.bind(String(step.key))}::${typeof step.key === 'number' ? 'int' : 'text'}`;
  }
  return sql;
}

const COMPARISONS: Record<string, string> = { eq: '=', neq: '<>', gt: '>', gte: '>=', lt: '<', lte: '<=', like: 'like', ilike: 'ilike', cs: '@>', cd: '<@', ov: '&&' };

export function conditionSql(plan: ReadPlan, condition: Condition, params: Params): string {
  let sql: string;
  if (condition.kind === 'logic') {
    const parts = condition.children.map((child) => conditionSql(plan, child, params));
    sql = `(${parts.join(condition.op === 'and' ? ' and ' : ' or ')})`;
  } else {
    const expression = fieldSql(plan, condition.field, params);
    const { op, value } = condition;
    if (op === 'in') {
      const list = value as string[];
      sql = list.length === 0 ? 'false' : `${expression} in (${list.map((item) => params.bind(item)).join(', ')})`;
    } else if (op === 'is') {
      sql = `${expression} is ${(value as string).toLowerCase()}`; // one of four keywords, checked by the parser
    } else {
      const text = op === 'like' || op === 'ilike' ? (value as string).replace(/\*/g, '%') : (value as string);
      sql = `${expression} ${COMPARISONS[op]} ${params.bind(text)}`;
    }
  }
  return condition.negate ? `not (${sql})` : sql;
}

function orderSql(plan: ReadPlan, terms: OrderTerm[], params: Params): string {
  return terms
    .map((term) => {
      let sql = `${fieldSql(plan, term.field, params)} ${term.descending ? 'desc' : 'asc'}`;
      if (term.nulls) sql += ` nulls ${term.nulls}`;
      return sql;
    })
    .join(', ');
}

function selectList(plan: ReadPlan, params: Params): string {
  const columns: string[] = [];
  for (const item of plan.items) {
    if (item.kind === 'star') {
      for (const column of plan.table.columns.keys()) columns.push(`${plan.alias}.${ident(column)}`);
    } else if (item.kind === 'field') {
      const last = item.field.path[item.field.path.length - 1];
      const key = item.alias ?? (last && typeof last.key === 'string' ? last.key : item.field.column);
      const expression = fieldSql(plan, item.field, params);
      columns.push(`${item.cast ? `(${expression})::${item.cast}` : expression} as ${ident(key)}`);
    }
  }
  for (const child of plan.children) columns.push(`${child.lateral}.v as ${ident(child.key)}`);
  return columns.length ? columns.join(', ') : 'null as "_"';
}

export interface RenderOptions {
  /** SQL of the rows to read, `"table"` by default (a CTE name for writes). */
  from?: string;
  extraWhere?: string[];
  /** Leave out order, limit and offset (for counts). */
  counting?: boolean;
}

export function readSql(plan: ReadPlan, params: Params, options: RenderOptions = {}): string {
  const from = options.from ?? ident(plan.table.name);
  const joins: string[] = [];
  const where = [...(options.extraWhere ?? [])];
  for (const condition of plan.level.conditions) where.push(conditionSql(plan, condition, params));
  for (const child of plan.children) {
    const on = child.relationship.joins.map(
      ([childColumn, parentColumn]) => `${child.plan.alias}.${ident(childColumn)} = ${plan.alias}.${ident(parentColumn)}`,
    );
    const inner = readSql(child.plan, params, { extraWhere: on });
    const json = child.relationship.many
      ? `select coalesce(json_agg(_e), '[]'::json) as v from (${inner}) _e`
      : `select row_to_json(_e) as v from (${inner}) _e`;
    joins.push(`left join lateral (${json}) ${child.lateral} on true`);
    if (child.inner) {
      where.push(child.relationship.many ? `json_array_length(${child.lateral}.v) > 0` : `${child.lateral}.v is not null`);
    }
  }
  let sql = `select ${options.counting ? '1' : selectList(plan, params)} from ${from} ${plan.alias} ${joins.join(' ')}`;
  if (where.length) sql += ` where ${where.join(' and ')}`;
  if (!options.counting) {
    if (plan.level.order?.length) sql += ` order by ${orderSql(plan, plan.level.order, params)}`;
    if (plan.level.limit !== undefined) sql += ` limit ${params.bind(plan.level.limit)}`;
    if (plan.level.offset !== undefined) sql += ` offset ${params.bind(plan.level.offset)}`;
  }
  return sql;
}
