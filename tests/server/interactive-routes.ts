// Interactive content: pages (their requests: read, patch with its version check, linked node, node reads and
// dataset queries) and calculators (parameters, runs, application of a run's proposed changes).
import type { Transaction } from '@electric-sql/pglite';
import { routes, type Context } from './context';
import { ApiError, type Exchange, type Json } from './exchange';
import type { Claims } from './tokens';
import { DatasetQueries, QueryTimeout } from './dataset-queries';
import type { Database } from './db/database';

const PATCH_LIMIT = 256_000;
const SQL_LIMIT = 10_000;
const READ_LIMIT = 100;

interface NodeRow {
  id: string;
  key: string;
  title: string;
  type: string;
  workspace: string;
  version: number;
  archived: boolean;
  updated_at: string;
  content_json: Json;
  interactive_config: Json | null;
}

interface Calculator {
  kind: 'calculator';
  revision: number;
  published: boolean;
  status: 'active' | 'inactive';
  source_version: number | null;
  draft_changed: boolean;
  writes: boolean;
  params_schema: Schema;
  params: Json;
  choices_schema: Schema;
  result_schema: Schema;
  code: string | null;
}

interface Schema {
  properties?: Record<string, Property>;
  required?: string[];
}

interface Property {
  type?: string;
  title?: string;
  enum?: unknown[];
  minimum?: number;
  maximum?: number;
  anyOf?: Property[];
  'x-kind'?: string;
}

interface Change {
  operation: 'create' | 'update';
  key: string;
  type?: string;
  workspace?: string;
  title?: string;
  content?: string;
  changes?: Record<string, unknown>;
  link?: { kind: string; target: string };
}

const refused = {
  notFound: () => new ApiError(404, 'NOT_FOUND', 'Ce document est introuvable.'),
  notInteractive: () => new ApiError(404, 'NOT_INTERACTIVE', 'Ce document n’a pas de contenu interactif.'),
  archived: () => new ApiError(409, 'ARCHIVED', 'Ce document est archivé : il ne peut plus être modifié.'),
  stalePage: () => new ApiError(409, 'STALE_PAGE', 'Cette note a été republiée entre-temps. Rouvrez-la pour continuer.'),
  forbidden: () => new ApiError(403, 'FORBIDDEN', 'Vous ne pouvez pas modifier ce document : votre accès à son espace est en lecture seule.'),
  conflict: () => new ApiError(409, 'CONFLICT', 'Ce document a changé depuis votre lecture.'),
  invalidPatch: (why: string) => new ApiError(422, 'INVALID_PATCH', why),
  tooLarge: () => new ApiError(413, 'TOO_LARGE', 'Ces données dépassent la taille autorisée.'),
  outOfScope: () => new ApiError(403, 'OUT_OF_SCOPE', 'Cette page ne peut lire que les documents qui lui sont liés.'),
  staleCalculator: () => new ApiError(409, 'STALE_CALCULATOR', 'Le calculateur a changé entre-temps.'),
  inactive: () => new ApiError(409, 'CALCULATOR_INACTIVE', 'Ce calculateur n’a pas de version publiée active.'),
};

const queriesByDatabase = new WeakMap<Database, DatasetQueries>();
function datasetQueries(db: Database): DatasetQueries {
  let queries = queriesByDatabase.get(db);
  if (!queries) {
    queries = new DatasetQueries(db);
    queriesByDatabase.set(db, queries);
  }
  return queries;
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

async function nodeFor(tx: Transaction, idOrKey: string): Promise<NodeRow> {
  const found = await tx.query<NodeRow>(
    `select id, key, title, type, workspace, version, archived, updated_at, content_json, interactive_config
       from nodes where id::text = $1 or key = $1`,
    [idOrKey],
  );
  const node = found.rows[0];
  if (!node) throw refused.notFound();
  return node;
}

async function canWrite(tx: Transaction, workspace: string): Promise<boolean> {
  return (await tx.query<{ ok: boolean }>('select can_write_workspace($1) as ok', [workspace])).rows[0]?.ok === true;
}

function calculatorOf(node: NodeRow): Calculator | null {
  const config = node.interactive_config;
  return config && config.kind === 'calculator' ? (config as unknown as Calculator) : null;
}

function pageOf(node: NodeRow): Json {
  const config = node.interactive_config;
  if (!config || config.kind === 'calculator' || typeof config.body !== 'string') throw refused.notInteractive();
  return config;
}

/** Nodes linked to the page, either way, that the caller can see. */
async function linkedIds(tx: Transaction, pageId: string): Promise<Set<string>> {
  const linked = await tx.query<{ id: string }>(
    `select n.id from edges e join nodes n on n.id = case when e.source = $1 then e.target else e.source end
      where (e.source = $1 or e.target = $1) and not e.archived and not n.archived`,
    [pageId],
  );
  return new Set(linked.rows.map((row) => row.id));
}

const READ_COLUMNS = 'id, key, title, type, status, workspace, properties, content_json, version, updated_at';

/** A query of a dataset the caller may read through the page, run once the access checks' transaction is over. */
class DatasetQuery {
  constructor(readonly datasetId: string, readonly sql: string) {}

  async run(context: Context): Promise<unknown> {
    // The dataset's reader role is the server's own business: web_user cannot read that table.
    const dataset = (await context.db.pg.query<{ table_name: string }>(
      'select table_name from interactive_datasets where node_id::text = $1', [this.datasetId],
    )).rows[0];
    if (!dataset) throw refused.outOfScope();
    try {
      return await datasetQueries(context.db).query(dataset.table_name, this.sql);
    } catch (error) {
      if (error instanceof QueryTimeout) throw new ApiError(422, 'QUERY_TIMEOUT', 'La requête a pris trop de temps.');
      throw new ApiError(422, 'QUERY_FAILED', `La requête n’a pas pu s’exécuter : ${(error as Error).message}`);
    }
  }
}

async function pageRequest(tx: Transaction, page: NodeRow, method: unknown, args: Record<string, unknown>): Promise<unknown> {
  switch (method) {
    case 'self.read':
      return { id: page.id, key: page.key, title: page.title, version: page.version, updated_at: page.updated_at, data: page.content_json };
    case 'self.patch': {
      const { changes, ifVersion } = args;
      if (!isObject(changes)) throw refused.invalidPatch('Les changements doivent être un objet.');
      if (!Number.isSafeInteger(ifVersion)) throw refused.invalidPatch('La version lue manque à l’enregistrement.');
      if (JSON.stringify(changes).length > PATCH_LIMIT) throw refused.tooLarge();
      if (page.archived) throw refused.archived();
      if (!(await canWrite(tx, page.workspace))) throw refused.forbidden();
      const saved = await tx.query<{ version: number; updated_at: string }>(
        'update nodes set content_json = content_json || $2::jsonb where id = $1 and version = $3 returning version, updated_at',
        [page.id, JSON.stringify(changes), ifVersion],
      );
      if (!saved.rows[0]) throw refused.conflict();
      return saved.rows[0];
    }
    case 'self.linked_node': {
      const ids = [...(await linkedIds(tx, page.id))];
      if (ids.length === 0) return null;
      const found = await tx.query(`select ${READ_COLUMNS} from nodes where id = any($1::uuid[]) order by updated_at desc limit 1`, [ids]);
      return found.rows[0] ?? null;
    }
    case 'nodes.read': {
      const { ids } = args;
      if (!Array.isArray(ids) || ids.length > READ_LIMIT || !ids.every((id) => typeof id === 'string')) {
        throw refused.invalidPatch('La lecture attend une liste d’identifiants.');
      }
      const linked = await linkedIds(tx, page.id);
      if (!ids.every((id) => linked.has(id))) throw refused.outOfScope();
      return (await tx.query(`select ${READ_COLUMNS} from nodes where id = any($1::uuid[]) order by title`, [ids])).rows;
    }
    case 'nodes.query': {
      const { id, sql } = args;
      if (typeof id !== 'string' || typeof sql !== 'string' || sql.length > SQL_LIMIT) {
        throw new ApiError(422, 'INVALID_QUERY', 'La requête attend un jeu de données et un texte SQL.');
      }
      if (!(await linkedIds(tx, page.id)).has(id)) throw refused.outOfScope();
      return new DatasetQuery(id, sql);
    }
    default:
      throw new ApiError(422, 'INVALID_METHOD', 'Cette demande n’existe pas.');
  }
}

// Calculators: what each seeded calculator computes from its parameters and the user's choices.
type Compute = (params: Json, choices: Json) => { result: Json; summary: string; changes: Change[] };

const euros = (value: number) => `${value.toLocaleString('fr-FR', { minimumFractionDigits: 2, maximumFractionDigits: 2 })} €`;
const slug = (text: string) =>
  text.normalize('NFKD').replace(/[^\x00-\x7f]/g, '').toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '') || 'sans-client';

const COMPUTE: Record<string, Compute> = {
  'calcul-marge': (params, choices) => {
    const rate = Number(params.taux) / 100;
    const markup = { standard: 1, sur_mesure: 1.15, prestige: 1.3 }[String(params.gamme ?? 'standard')] ?? 1;
    const unit = Math.round((Number(params.cout) * markup + (params.pose === true ? 80 : 0)) * (1 + rate) * 100) / 100;
    const quantity = Number(choices.quantite);
    const total = Math.round(unit * quantity * 100) / 100;
    const margin = Math.round((total - Number(params.cout) * quantity) * 100) / 100;
    const client = typeof choices.client === 'string' && choices.client.trim() ? choices.client.trim() : '';
    const title = `Prix calculé${client ? ` — ${client}` : ''} (${quantity})`;
    return {
      result: { prix_unitaire: unit, prix_total: total, marge: margin },
      summary: `Prix unitaire ${euros(unit)} ; ${quantity} pièce${quantity > 1 ? 's' : ''} : ${euros(total)}.`,
      changes: [{
        operation: 'create', type: 'note', workspace: 'ventes', key: `prix-${slug(client)}-${quantity}`, title,
        content: `Prix unitaire : ${euros(unit)}. Total : ${euros(total)}. Marge : ${euros(margin)}.`,
      }],
    };
  },
  'calcul-transport': (params, choices) => {
    const fee = Math.round(Number(params.tarif_km) * Number(choices.distance) * 100) / 100;
    return { result: { frais: fee }, summary: `Frais de transport : ${euros(fee)}.`, changes: [] };
  },
};

function nullable(property: Property): Property | null {
  if (!property.anyOf) return null;
  if (!property.anyOf.some((member) => member.type === 'null')) return null;
  return property.anyOf.find((member) => member.type !== 'null') ?? {};
}

/** The values of `given` for `schema`, checked the way the server would; refuses with the field's title. */
async function checkedValues(tx: Transaction, schema: Schema, given: unknown, code: string): Promise<Json> {
  if (!isObject(given)) throw new ApiError(422, code, 'Les valeurs envoyées sont mal formées.');
  const values: Json = {};
  for (const [key, declared] of Object.entries(schema.properties ?? {})) {
    const shape = nullable(declared) ?? declared;
    const title = declared.title ?? key;
    const invalid = () => new ApiError(422, code, `Le champ « ${title} » n’est pas valide.`);
    const value = given[key];
    if (value === undefined || value === null) {
      if ((schema.required ?? []).includes(key)) throw new ApiError(422, code, `Le champ « ${title} » est obligatoire.`);
      values[key] = null;
      continue;
    }
    if (shape.enum && !shape.enum.includes(value)) throw invalid();
    if (shape['x-kind'] === 'decimal') {
      if (typeof value !== 'string' || !/^-?\d+(\.\d+)?$/.test(value.trim())) throw invalid();
    } else if (shape['x-kind'] === 'file') {
      if (typeof value !== 'string') throw invalid();
      if (!(await tx.query('select 1 from nodes where key = $1', [value])).rows[0]) throw invalid();
    } else if (shape.type === 'number' || shape.type === 'integer') {
      if (typeof value !== 'number' || !Number.isFinite(value) || (shape.type === 'integer' && !Number.isInteger(value))) throw invalid();
      if ((shape.minimum !== undefined && value < shape.minimum) || (shape.maximum !== undefined && value > shape.maximum)) throw invalid();
    } else if (shape.type === 'boolean') {
      if (typeof value !== 'boolean') throw invalid();
    } else if (shape.type === 'string' && typeof value !== 'string') {
      throw invalid();
    }
    values[key] = value;
  }
  return values;
}

function runnable(node: NodeRow, calculator: Calculator): boolean {
  return calculator.published && calculator.status === 'active' && !node.archived;
}

/** Writes a run's changes as the caller; a document already holding the same text is left as it is. */
async function applyChanges(tx: Transaction, changes: Change[]): Promise<{ created: string[]; updated: string[] }> {
  const created: string[] = [];
  const updated: string[] = [];
  for (const change of changes) {
    if (change.operation === 'create') {
      const workspace = change.workspace ?? 'common';
      if (!(await canWrite(tx, workspace))) throw refused.forbidden();
      const existing = (await tx.query<{ id: string; content: string | null; title: string }>('select id, content, title from nodes where key = $1', [change.key])).rows[0];
      let id = existing?.id;
      if (!existing) {
        id = (await tx.query<{ id: string }>(
          'insert into nodes (type, workspace, key, title, content) values ($1, $2, $3, $4, $5) returning id',
          [change.type ?? 'note', workspace, change.key, change.title ?? change.key, change.content ?? ''],
        )).rows[0]!.id;
        created.push(change.key);
      } else if (existing.content !== (change.content ?? '') || existing.title !== (change.title ?? existing.title)) {
        await tx.query('update nodes set title = $2, content = $3 where id = $1', [existing.id, change.title ?? existing.title, change.content ?? '']);
        updated.push(change.key);
      }
      if (change.link) {
        await tx.query(
          `insert into edges (source, target, kind) select $1, n.id, $3 from nodes n where n.key = $2
           on conflict (source, target, kind) where not archived do nothing`,
          [id, change.link.target, change.link.kind],
        );
      }
    } else {
      const target = (await tx.query<{ id: string; workspace: string }>('select id, workspace from nodes where key = $1', [change.key])).rows[0];
      if (!target) throw new ApiError(409, 'CONFLICT', `Le document « ${change.key} » n’existe plus.`);
      if (!(await canWrite(tx, target.workspace))) throw refused.forbidden();
      const fields = Object.entries(change.changes ?? {}).filter(([name]) => ['title', 'summary', 'content'].includes(name));
      if (fields.length === 0) continue;
      await tx.query(
        `update nodes set ${fields.map(([name], index) => `${name} = $${index + 2}`).join(', ')} where id = $1`,
        [target.id, ...fields.map(([, value]) => String(value))],
      );
      updated.push(change.key);
    }
  }
  return { created, updated };
}

function appliedSummary({ created, updated }: { created: string[]; updated: string[] }): string {
  const total = created.length + updated.length;
  if (total === 0) return 'Les documents étaient déjà à jour.';
  return `${total} document${total > 1 ? 's' : ''} écrit${total > 1 ? 's' : ''} : ${created.length} créé${created.length > 1 ? 's' : ''}, ${updated.length} mis à jour.`;
}

/** A request about a calculator, answered with what `work` returns, in the caller's transaction. */
async function calculatorRequest(
  context: Context,
  exchange: Exchange,
  match: string[],
  caller: Claims,
  work: (tx: Transaction, node: NodeRow, calculator: Calculator, body: Json) => Promise<unknown>,
): Promise<void> {
  const body = exchange.jsonBody();
  const answer = await context.db.asUser(caller.sub, async (tx) => {
    const node = await nodeFor(tx, decodeURIComponent(match[1]!));
    const calculator = calculatorOf(node);
    if (!calculator) throw refused.notInteractive();
    return work(tx, node, calculator, body);
  });
  exchange.json(200, answer);
}

export const interactiveRoutes = routes(
  {
    method: 'POST', path: /^\/interactive\/runs\/([^/]+)\/apply$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const runId = decodeURIComponent(match[1]!);
      const summary = await context.db.asUser(caller!.sub, async (tx) => {
        const run = (await tx.query<{ id: string; outcome: Json }>('select id, outcome from runs where id::text = $1', [runId])).rows[0];
        if (!run) throw new ApiError(404, 'NOT_FOUND', 'Ce calcul est introuvable.');
        const proposed = run.outcome.proposed_changes;
        if (!Array.isArray(proposed) || proposed.length === 0) throw new ApiError(422, 'NOTHING_TO_APPLY', 'Ce calcul ne propose aucun changement.');
        const followUp = await tx.query(
          `select 1 from runs where outcome->>'from_run' = $1 and (status is null or status <> 'error') limit 1`,
          [run.id],
        );
        if (followUp.rows[0]) throw new ApiError(409, 'ALREADY_APPLIED', 'Ces changements ont déjà été appliqués.');
        const written = await applyChanges(tx, proposed as Change[]);
        const text = appliedSummary(written);
        await tx.query(
          `insert into runs (actor, status, via, capability, outcome, finished_at) values ($1, 'completed', 'calculator', 'calculator.apply', $2, clock_timestamp())`,
          [caller!.sub, JSON.stringify({ from_run: run.id, ...written, summary: text })],
        );
        return text;
      });
      exchange.json(200, { summary });
    },
  },
  {
    method: 'GET', path: /^\/interactive\/([^/]+)$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const answer = await context.db.asUser(caller!.sub, async (tx) => {
        const node = await nodeFor(tx, decodeURIComponent(match[1]!));
        const calculator = calculatorOf(node);
        if (calculator) {
          const { kind, revision, published, status, source_version, draft_changed, writes, params_schema, params, choices_schema, result_schema, code } = calculator;
          return {
            kind, version: node.version, revision, published, status, archived: node.archived, source_version, draft_changed, writes,
            params_schema, params, choices_schema, result_schema, code: published ? code : null,
          };
        }
        const page = pageOf(node);
        return { kind: 'page', policy: page.policy, kit: page.kit, body: page.body, scripts: page.scripts ?? [], css: page.css ?? '', hash: page.code_hash };
      });
      exchange.json(200, answer);
    },
  },
  {
    method: 'POST', path: /^\/interactive\/([^/]+)\/call$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const { hash, method, args } = exchange.jsonBody();
      const result = await context.db.asUser(caller!.sub, async (tx) => {
        const node = await nodeFor(tx, decodeURIComponent(match[1]!));
        const page = pageOf(node);
        if (hash !== page.code_hash) throw refused.stalePage();
        return pageRequest(tx, node, method, isObject(args) ? args : {});
      });
      exchange.json(200, (result instanceof DatasetQuery ? await result.run(context) : result) ?? null);
    },
  },
  {
    method: 'PUT', path: /^\/interactive\/([^/]+)\/calculator\/parameters$/, signedIn: true,
    handle: (context, exchange, match, caller) =>
      calculatorRequest(context, exchange, match, caller!, async (tx, node, calculator, body) => {
        if (body.if_version !== node.version || body.revision !== calculator.revision) throw refused.staleCalculator();
        if (!runnable(node, calculator)) throw refused.inactive();
        if (!(await canWrite(tx, node.workspace))) throw refused.forbidden();
        const params = await checkedValues(tx, calculator.params_schema, body.params, 'INVALID_PARAMS');
        const saved = await tx.query<{ version: number }>(
          `update nodes set interactive_config = jsonb_set(interactive_config, '{params}', $2::jsonb) where id = $1 returning version`,
          [node.id, JSON.stringify(params)],
        );
        return { params, version: saved.rows[0]!.version };
      }),
  },
  {
    method: 'POST', path: /^\/interactive\/([^/]+)\/calculator\/run$/, signedIn: true,
    handle: (context, exchange, match, caller) =>
      calculatorRequest(context, exchange, match, caller!, async (tx, node, calculator, body) => {
        if (body.revision !== calculator.revision) throw refused.staleCalculator();
        const compute = COMPUTE[node.key];
        if (!runnable(node, calculator) || !compute) throw refused.inactive();
        const choices = await checkedValues(tx, calculator.choices_schema, body.choices, 'INVALID_CHOICES');
        const { result, summary, changes } = compute(calculator.params, choices);
        const apply = body.apply === true && calculator.writes;
        const written = apply ? await applyChanges(tx, changes) : null;
        const outcome = written
          ? { result, summary, ...written }
          : { result, summary, ...(calculator.writes && changes.length > 0 ? { proposed: changes.length, proposed_changes: changes, apply: { types: ['note'], links: [] } } : {}) };
        const run = await tx.query<{ id: string }>(
          `insert into runs (actor, status, via, capability, outcome, source_node_id, origin_node_id, finished_at)
           values ($1, 'completed', 'calculator', 'calculator.run', $2, $3, $3, clock_timestamp()) returning id`,
          [caller!.sub, JSON.stringify(outcome), node.id],
        );
        return { result, documents: [], summary: written ? `${summary} ${appliedSummary(written)}` : summary, run_id: run.rows[0]!.id };
      }),
  },
);
