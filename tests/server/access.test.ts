// @vitest-environment node
// What a person who does not administer may do through the database interface. Every table and every function the
// catalog holds is tried as a member and as an occasional account, and each answer is checked against the rules
// below: a table or function no rule names is refused. Each attempt is undone, so every one starts from the seed.
import type { Transaction } from '@electric-sql/pglite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { describeError } from './account-routes';
import { openDatabase, type Database, type DbFunction, type Table } from './db/database';
import { handleRest } from './db/rest';
import { MAIL, NODES, PEOPLE, PRIVATE_WORKSPACES } from './fixtures';

interface Person {
  id: string;
  /** a workspace they write, and one they only read */
  writes: string;
  reads: string;
}

const PERSONS: Record<'member' | 'occasional', Person> = {
  member: { id: PEOPLE.sophie.id, writes: 'atelier', reads: 'ventes' },
  occasional: { id: PEOPLE.lucas.id, writes: PRIVATE_WORKSPACES.lucas, reads: 'common' },
};
const SOMEONE_ELSE = PEOPLE.julien.id;

/** The answer to a write: rows written, nothing within reach, or the refusal the person reads in French. */
type Outcome = 'written' | 'untouched' | 'refused';
const REFUSAL = 'Vous n’avez pas accès à cet élément.';

interface Attempt {
  method: 'POST' | 'PATCH' | 'DELETE';
  /** after `/db/` */
  query: string;
  body?: unknown;
  /** rows the attempt needs, written by the server first and undone with it */
  setup?: string;
}

interface Probe {
  case: string;
  expect: Outcome;
  attempt: (me: Person) => Attempt;
}

type Operation = 'insert' | 'update' | 'delete';
const OPERATIONS: Operation[] = ['insert', 'update', 'delete'];

/** A rule in words; an operation without probes is refused. */
interface TableRule {
  rule: string;
  probes?: Partial<Record<Operation, Probe[]>>;
}

// Rows written for an attempt.
const DOC = 'ac000000-0000-4000-8000-000000000001';
const OTHER_DOC = 'ac000000-0000-4000-8000-000000000002';
const BOX = 'ac000000-0000-4000-8000-000000000003';
const note = (id: string, workspace: string) =>
  `insert into nodes (id, type, workspace, key, title) values ('${id}', 'note', '${workspace}', 'essai-${id}', 'Essai');`;
const linked = `${note(DOC, 'common')} ${note(OTHER_DOC, 'common')} insert into edges (source, target) values ('${DOC}', '${OTHER_DOC}');`;

const review = (userId: string) => ({ user_id: userId, month: '2026-01-01', useful: 3, accurate: 3, trust: 3, progress: 3 });
const reviewed = (userId: string) =>
  `insert into assistant_reviews (user_id, month, useful, accurate, trust, progress) values ('${userId}', '2026-01-01', 3, 3, 3, 3);`;
const sharedBox = (userId: string) =>
  `insert into mailboxes (id, provider, address, shared) values ('${BOX}', 'microsoft', 'essai@atelier-lumiere.fr', true);
   insert into mailbox_readers (mailbox, user_id) values ('${BOX}', '${userId}');`;

/** A write refused whatever rows it aims at. */
const refusing = (what: string, attempt: Attempt | ((me: Person) => Attempt)): Probe[] =>
  [{ case: what, expect: 'refused', attempt: typeof attempt === 'function' ? attempt : () => attempt }];

const ADMINISTRATORS: TableRule = { rule: 'administrators only' };
const SERVER: TableRule = { rule: 'the server’s own: read through the web role, written by the server' };

const TABLES: Record<string, TableRule> = {
  nodes: {
    rule: 'documents are added and changed in a workspace the person writes, and never deleted',
    probes: {
      insert: [
        { case: 'where they write', expect: 'written', attempt: (me) => ({ method: 'POST', query: 'nodes', body: { type: 'note', workspace: me.writes, key: 'essai', title: 'Essai' } }) },
        { case: 'where they only read', expect: 'refused', attempt: (me) => ({ method: 'POST', query: 'nodes', body: { type: 'note', workspace: me.reads, key: 'essai', title: 'Essai' } }) },
      ],
      update: [
        { case: 'where they write', expect: 'written', attempt: (me) => ({ method: 'PATCH', query: `nodes?id=eq.${DOC}`, body: { title: 'Autre' }, setup: note(DOC, me.writes) }) },
        { case: 'where they only read', expect: 'untouched', attempt: (me) => ({ method: 'PATCH', query: `nodes?id=eq.${DOC}`, body: { title: 'Autre' }, setup: note(DOC, me.reads) }) },
      ],
      delete: [
        { case: 'where they write', expect: 'refused', attempt: (me) => ({ method: 'DELETE', query: `nodes?id=eq.${DOC}`, setup: note(DOC, me.writes) }) },
      ],
    },
  },
  edges: {
    rule: 'documents are linked and unlinked (the link archived), never deleted',
    probes: {
      insert: [{ case: 'a link', expect: 'written', attempt: () => ({ method: 'POST', query: 'edges', body: { source: OTHER_DOC, target: DOC }, setup: linked }) }],
      update: [{ case: 'an unlinking', expect: 'written', attempt: () => ({ method: 'PATCH', query: `edges?source=eq.${DOC}&target=eq.${OTHER_DOC}`, body: { archived: true }, setup: linked }) }],
      delete: [{ case: 'a link', expect: 'refused', attempt: () => ({ method: 'DELETE', query: `edges?source=eq.${DOC}&target=eq.${OTHER_DOC}`, setup: linked }) }],
    },
  },
  node_people: {
    rule: 'followers are added and removed',
    probes: {
      insert: [{ case: 'themselves', expect: 'written', attempt: (me) => ({ method: 'POST', query: 'node_people', body: { node_id: DOC, user_id: me.id }, setup: note(DOC, 'common') }) }],
      delete: [{
        case: 'themselves',
        expect: 'written',
        attempt: (me) => ({
          method: 'DELETE',
          query: `node_people?node_id=eq.${DOC}&user_id=eq.${me.id}`,
          setup: `${note(DOC, 'common')} insert into node_people (node_id, user_id) values ('${DOC}', '${me.id}');`,
        }),
      }],
    },
  },
  node_favorites: {
    rule: 'one’s own favorites',
    probes: {
      insert: [
        { case: 'their own', expect: 'written', attempt: () => ({ method: 'POST', query: 'node_favorites', body: { node_id: NODES.welcome.id } }) },
        { case: 'someone else’s', expect: 'refused', attempt: () => ({ method: 'POST', query: 'node_favorites', body: { user_id: SOMEONE_ELSE, node_id: NODES.quoteProcedure.id } }) },
      ],
      update: [
        {
          case: 'their own',
          expect: 'written',
          attempt: (me) => ({
            method: 'PATCH', query: `node_favorites?node_id=eq.${NODES.welcome.id}`, body: { content_only: true },
            setup: `insert into node_favorites (user_id, node_id) values ('${me.id}', '${NODES.welcome.id}');`,
          }),
        },
        { case: 'someone else’s', expect: 'untouched', attempt: () => ({ method: 'PATCH', query: `node_favorites?user_id=eq.${SOMEONE_ELSE}`, body: { content_only: true } }) },
      ],
      delete: [
        {
          case: 'their own',
          expect: 'written',
          attempt: (me) => ({
            method: 'DELETE', query: `node_favorites?node_id=eq.${NODES.welcome.id}`,
            setup: `insert into node_favorites (user_id, node_id) values ('${me.id}', '${NODES.welcome.id}');`,
          }),
        },
        { case: 'someone else’s', expect: 'untouched', attempt: () => ({ method: 'DELETE', query: `node_favorites?user_id=eq.${SOMEONE_ELSE}` }) },
      ],
    },
  },
  settings: {
    rule: 'one’s own settings; the company’s are administrators’',
    probes: {
      insert: [
        { case: 'their own', expect: 'written', attempt: (me) => ({ method: 'POST', query: 'settings', body: { key: 'essai', value: 1, user_id: me.id } }) },
        { case: 'the company’s', expect: 'refused', attempt: () => ({ method: 'POST', query: 'settings', body: { key: 'essai', value: 1 } }) },
        { case: 'someone else’s', expect: 'refused', attempt: () => ({ method: 'POST', query: 'settings', body: { key: 'essai', value: 1, user_id: SOMEONE_ELSE } }) },
      ],
      update: [
        {
          case: 'their own',
          expect: 'written',
          attempt: (me) => ({
            method: 'PATCH', query: `settings?key=eq.essai&user_id=eq.${me.id}`, body: { value: 2 },
            setup: `insert into settings (key, value, user_id) values ('essai', '1', '${me.id}');`,
          }),
        },
        { case: 'the company’s', expect: 'untouched', attempt: () => ({ method: 'PATCH', query: 'settings?key=eq.company.name', body: { value: 'Autre' } }) },
        { case: 'someone else’s', expect: 'untouched', attempt: () => ({ method: 'PATCH', query: `settings?user_id=eq.${SOMEONE_ELSE}`, body: { value: 'Autre' } }) },
      ],
      delete: [
        {
          case: 'their own',
          expect: 'written',
          attempt: (me) => ({
            method: 'DELETE', query: `settings?key=eq.essai&user_id=eq.${me.id}`,
            setup: `insert into settings (key, value, user_id) values ('essai', '1', '${me.id}');`,
          }),
        },
        { case: 'the company’s', expect: 'untouched', attempt: () => ({ method: 'DELETE', query: 'settings?key=eq.company.name' }) },
      ],
    },
  },
  assistant_reviews: {
    rule: 'one’s own monthly reviews',
    probes: {
      insert: [
        { case: 'their own', expect: 'written', attempt: (me) => ({ method: 'POST', query: 'assistant_reviews', body: review(me.id) }) },
        { case: 'someone else’s', expect: 'refused', attempt: () => ({ method: 'POST', query: 'assistant_reviews', body: review(SOMEONE_ELSE) }) },
      ],
      update: [
        { case: 'their own', expect: 'written', attempt: (me) => ({ method: 'PATCH', query: `assistant_reviews?user_id=eq.${me.id}`, body: { useful: 5 }, setup: reviewed(me.id) }) },
        { case: 'someone else’s', expect: 'untouched', attempt: () => ({ method: 'PATCH', query: `assistant_reviews?user_id=eq.${PEOPLE.camille.id}`, body: { useful: 5 } }) },
      ],
      delete: [
        { case: 'their own', expect: 'written', attempt: (me) => ({ method: 'DELETE', query: `assistant_reviews?user_id=eq.${me.id}`, setup: reviewed(me.id) }) },
        { case: 'someone else’s', expect: 'untouched', attempt: () => ({ method: 'DELETE', query: `assistant_reviews?user_id=eq.${PEOPLE.camille.id}` }) },
      ],
    },
  },
  mailboxes: {
    rule: 'a reader of a box sets its subject weights; boxes come and go with the server',
    probes: {
      update: [
        { case: 'the weights of a box they read', expect: 'written', attempt: (me) => ({ method: 'PATCH', query: `mailboxes?id=eq.${BOX}`, body: { subject_weights: { devis: 3 } }, setup: sharedBox(me.id) }) },
        { case: 'the address of a box they read', expect: 'refused', attempt: (me) => ({ method: 'PATCH', query: `mailboxes?id=eq.${BOX}`, body: { address: 'autre@atelier-lumiere.fr' }, setup: sharedBox(me.id) }) },
        { case: 'the weights of a box they do not read', expect: 'untouched', attempt: () => ({ method: 'PATCH', query: `mailboxes?owner=eq.${SOMEONE_ELSE}`, body: { subject_weights: { devis: 3 } } }) },
      ],
    },
  },
  users: {
    rule: 'a person renames themselves; e-mails, roles and accounts are administrators’, passwords the server’s',
    probes: {
      update: [
        { case: 'their own name', expect: 'written', attempt: (me) => ({ method: 'PATCH', query: `users?id=eq.${me.id}`, body: { name: 'Autre Nom' } }) },
        { case: 'their own e-mail', expect: 'refused', attempt: (me) => ({ method: 'PATCH', query: `users?id=eq.${me.id}`, body: { email: 'autre@atelier-lumiere.fr' } }) },
        { case: 'their own password flag', expect: 'refused', attempt: (me) => ({ method: 'PATCH', query: `users?id=eq.${me.id}`, body: { has_password: false } }) },
        { case: 'their own role', expect: 'refused', attempt: (me) => ({ method: 'PATCH', query: `users?id=eq.${me.id}`, body: { role: 'admin' } }) },
        { case: 'someone else’s name', expect: 'untouched', attempt: () => ({ method: 'PATCH', query: `users?id=eq.${SOMEONE_ELSE}`, body: { name: 'Autre Nom' } }) },
      ],
    },
  },
  user_workspaces: {
    rule: 'memberships are administrators’, for accounts at or below their rank',
    probes: {
      insert: [{ case: 'themselves', expect: 'refused', attempt: (me) => ({ method: 'POST', query: 'user_workspaces', body: { user_id: me.id, workspace: 'direction' } }) }],
      update: [{ case: 'their own', expect: 'untouched', attempt: (me) => ({ method: 'PATCH', query: `user_workspaces?user_id=eq.${me.id}&workspace=eq.${me.reads}`, body: { read_only: false } }) }],
      delete: [{ case: 'their own', expect: 'untouched', attempt: (me) => ({ method: 'DELETE', query: `user_workspaces?user_id=eq.${me.id}&workspace=eq.${me.reads}` }) }],
    },
  },
  workspaces: { ...ADMINISTRATORS, probes: { update: refusing('reopening an archived one', { method: 'PATCH', query: 'workspaces?code=eq.salon-2024', body: { archived: false } }) } },
  node_types: { ...ADMINISTRATORS, probes: { update: refusing('renaming a type', { method: 'PATCH', query: 'node_types?type=eq.task', body: { label: 'Corvée' } }) } },
  edge_kinds: { ...ADMINISTRATORS, probes: { update: refusing('renaming a kind', { method: 'PATCH', query: 'edge_kinds?kind=eq.related_to', body: { label: 'Voisin de' } }) } },
  ui_templates: { ...ADMINISTRATORS, probes: { update: refusing('changing a card', { method: 'PATCH', query: 'ui_templates?key=eq.card.default', body: { tree: {} } }) } },
  type_preferred_workspaces: ADMINISTRATORS,
  provider_modules: {
    ...ADMINISTRATORS,
    probes: { update: refusing('switching a tool off for the company', { method: 'PATCH', query: 'provider_modules?key=eq.google_drive', body: { added: false } }) },
  },
  company_tools: ADMINISTRATORS,
  mcp_catalogue: { ...ADMINISTRATORS, probes: { insert: refusing('a store entry', { method: 'POST', query: 'mcp_catalogue', body: { key: 'essai', type: 'mcp', label: 'Essai' } }) } },
  mcp_installations: ADMINISTRATORS,
  mcp_installation_tools: ADMINISTRATORS,
  synology_nas: ADMINISTRATORS,
  dab_tests: ADMINISTRATORS,
  partner_keys: ADMINISTRATORS,
  events: {
    ...SERVER,
    probes: {
      insert: refusing('an account event in an administrator’s name', (me) => ({
        method: 'POST', query: 'events', body: { type: 'admin.user.role_changed', actor: PEOPLE.camille.id, subject: me.id, payload: { from: 'member', to: 'admin' } },
      })),
    },
  },
  runs: SERVER,
  node_revisions: SERVER,
  edge_revisions: SERVER,
  node_people_revisions: SERVER,
  credit_usage: SERVER,
  publications: SERVER,
  chat_files: SERVER,
  dataset_files: SERVER,
  mails: SERVER,
  mailbox_readers: {
    ...SERVER,
    probes: { insert: refusing('themselves as a reader of a shared box', (me) => ({ method: 'POST', query: 'mailbox_readers', body: { mailbox: MAIL.sharedBox.id, user_id: me.id } })) },
  },
  mail_automations: SERVER,
  personal_module_choices: SERVER,
  personal_keys: SERVER,
  drive_accounts: SERVER,
  connection_receipts: SERVER,
  imap_mailboxes: SERVER,
  mcp_tokens: SERVER,
  mcp_clients: SERVER,
  mcp_consent_requests: SERVER,
  mcp_scopes: SERVER,
  mcp_exposable_modules: SERVER,
};

/** The answer to a call: what it returns, or the refusal. */
type CallOutcome = 'answers' | 'refused';

interface Call {
  case: string;
  expect: CallOutcome;
  /** named arguments; the required ones not given take a plain value of their type */
  args?: (me: Person) => Record<string, unknown>;
}

const answers = (args?: Call['args']): Call[] => [{ case: 'called', expect: 'answers', args }];
const refused = (args?: Call['args']): Call[] => [{ case: 'called', expect: 'refused', args }];
const FOR_ADMINISTRATORS = refused();

const FUNCTIONS: Record<string, Call[]> = {
  // What the client calls for everyone: the caller's rows, under the row rules.
  search: answers(),
  table_rows: answers(() => ({ config: { source_type: 'task' } })),
  count_by_type: answers(),
  count_by_space_type: answers(),
  add_conversation_context: answers(() => ({ conversation_id: NODES.welcome.id, node_ids: [NODES.quoteProcedure.id] })),
  remove_conversation_context: answers(() => ({ conversation_id: NODES.welcome.id, node_id: NODES.quoteProcedure.id })),
  mark_notifications_seen: answers(),
  mark_welcomed: answers(),
  mark_news_seen: answers(),
  deactivate_me: answers(),
  hidden_publication_workspaces: answers(),
  assistant_recap: answers(() => ({ for_month: '2026-11-01' })),
  my_credits: answers(),
  my_top_consumption: answers(),
  my_footprint: answers(),
  credit_quotas: answers(),
  credit_envelope: answers(),
  person_top_consumption: [
    { case: 'their own', expect: 'answers', args: (me) => ({ p_user: me.id }) },
    { case: 'someone else’s', expect: 'refused', args: () => ({ p_user: SOMEONE_ELSE }) },
  ],
  // What the client calls for administrators.
  accounts_never_signed_in: FOR_ADMINISTRATORS,
  set_account_active: FOR_ADMINISTRATORS,
  set_welcome_page: FOR_ADMINISTRATORS,
  set_news_page: FOR_ADMINISTRATORS,
  module_added_set: FOR_ADMINISTRATORS,
  company_credits: FOR_ADMINISTRATORS,
  company_credits_daily: FOR_ADMINISTRATORS,
  company_footprint: FOR_ADMINISTRATORS,
  company_storage: FOR_ADMINISTRATORS,
  credits_by_person: FOR_ADMINISTRATORS,
  require_admin: FOR_ADMINISTRATORS,
  // The server's routes: the caller's own things, or administrators' ones.
  personal_sources: answers(),
  personal_module_set: answers(() => ({ p_module: 'google_calendar', p_enabled: false })),
  account_connections: answers(),
  mcp_exposure: answers(),
  my_mail_status: answers(),
  my_mail_automations: answers(),
  mail_automation_set: refused(() => ({ p_standard: 'do_now', p_enabled: true })),
  shared_mailbox_add: [{ case: 'without an Outlook account', expect: 'refused', args: () => ({ p_address: 'ventes@atelier-lumiere.fr' }) }],
  company_tools_answer: FOR_ADMINISTRATORS,
  mcp_administration: FOR_ADMINISTRATORS,
  tool_app_set: FOR_ADMINISTRATORS,
  tool_key_set: FOR_ADMINISTRATORS,
  tool_key_delete: FOR_ADMINISTRATORS,
  tool_register: FOR_ADMINISTRATORS,
  // Pieces of row rules and of the functions above: they tell only what the caller may know.
  auth_uid: answers(),
  is_admin: answers(),
  admin_rank: answers(),
  role_rank: answers(),
  can_manage_membership: answers(),
  can_write_workspace: answers(),
  publication_closed_to_me: answers(),
  mcp_door_open: answers(),
  mcp_closed_modules: answers(),
  mcp_module_state: answers(),
  mcp_setting_keys: answers(),
  mcp_installation_json: answers(),
  credit_cycle: answers(),
  role_quota: answers(),
  short_french_date: answers(),
  table_field_value: answers(),
  table_filter_holds: answers(() => ({ f: { field: 'title', op: 'is_set' } })),
  table_is_empty: answers(),
  table_like: answers(),
  table_linked: answers(),
  table_sort_number: answers(),
  table_sort_text: answers(),
  // The server's alone: they read past the row rules.
  credit_sums: refused(),
  top_consumption: refused(),
  footprint: refused(),
  set_company_page: refused(),
  erasure_counts: refused(),
  tool_needs_setup: refused(),
  refuse: refused(),
};

let db: Database;
/** One row of each table, read past the row rules, that a write without its own probe aims at. */
const samples = new Map<string, Record<string, unknown>>();

beforeAll(async () => {
  db = await openDatabase();
  for (const table of db.catalog.tables.values()) {
    const found = await db.pg.query<{ row: Record<string, unknown> }>(`select to_jsonb(t) as row from "${table.name}" t limit 1`);
    if (found.rows[0]) samples.set(table.name, found.rows[0].row);
  }
}, 60_000);
afterAll(() => db.close());

/** A write aiming at one row (or, in an empty table, at none) with values of its own. */
function plainAttempt(table: Table, operation: Operation): Attempt {
  const sample = samples.get(table.name);
  const row = sample ? table.primaryKey.map((column) => `${column}=eq.${encodeURIComponent(String(sample[column]))}`).join('&') : '';
  const query = row ? `${table.name}?${row}` : table.name;
  if (operation === 'insert') return { method: 'POST', query: table.name, body: {} };
  if (operation === 'delete') return { method: 'DELETE', query };
  const columns = [...table.columns.keys()];
  const column = columns.find((name) => !table.primaryKey.includes(name)) ?? columns[0]!;
  return { method: 'PATCH', query, body: { [column]: sample?.[column] ?? null } };
}

function probesOf(table: Table, operation: Operation): Probe[] {
  return TABLES[table.name]?.probes?.[operation] ?? [{ case: 'any row', expect: 'refused', attempt: () => plainAttempt(table, operation) }];
}

const fingerprint = async (tx: Transaction, table: string) =>
  (await tx.query<{ print: string }>(`select md5(coalesce(string_agg(t::text, '|' order by t::text), '')) as print from "${table}" t`)).rows[0]!.print;

/** Sends one request as the person; what it wrote is measured on `table`, then undone. */
async function send(me: Person, request: Attempt, table: string | null): Promise<{ status: number; body: unknown; changed: boolean }> {
  let changed = false;
  const undone: Database = {
    ...db,
    asWebUser: (userId, work) =>
      db.pg.transaction(async (tx) => {
        if (request.setup) await tx.exec(request.setup);
        const before = table ? await fingerprint(tx, table) : '';
        await tx.query(`select set_config('request.user_id', $1, true)`, [userId ?? '']);
        await tx.exec('set local role web_user');
        try {
          const result = await work(tx);
          await tx.exec('reset role');
          changed = table !== null && (await fingerprint(tx, table)) !== before;
          return result;
        } finally {
          await tx.rollback();
        }
      }),
  };
  const [path, search = ''] = request.query.split('?') as [string, string?];
  const response = await handleRest(undone, {
    method: request.method,
    path,
    search,
    headers: { 'content-type': 'application/json', prefer: 'return=representation' },
    body: request.body === undefined ? '' : JSON.stringify(request.body),
    userId: me.id,
  });
  return { status: response.status, body: response.body ? JSON.parse(response.body) : undefined, changed };
}

/** `refused` only for a 403 the client words as the French refusal; any other failure is shown as it came. */
function outcomeOf(answer: { status: number; body: unknown; changed: boolean }): Outcome | string {
  if (answer.status < 300) return answer.changed ? 'written' : 'untouched';
  const error = answer.body as { code: string; message: string };
  const described = describeError({ status: answer.status, code: error.code, message: error.message });
  return answer.status === 403 && described.message === REFUSAL ? 'refused' : `${answer.status} ${error.code} ${error.message}`;
}

/** A plain value of an argument's type; composite types (table rows) take an empty row. */
function plainValue(type: string, me: Person): unknown {
  if (type.endsWith('[]')) return [];
  if (type === 'uuid') return me.id;
  if (type === 'text') return 'essai';
  if (type === 'boolean') return false;
  if (['integer', 'bigint', 'numeric', 'double precision'].includes(type)) return 0;
  if (type === 'date') return '2026-12-01';
  return {};
}

function argumentsOf(fn: DbFunction, call: Call, me: Person): Record<string, unknown> {
  const given = call.args?.(me) ?? {};
  const required = fn.args.filter((arg) => !arg.hasDefault && !(arg.name in given));
  return { ...Object.fromEntries(required.map((arg) => [arg.name, plainValue(arg.type, me)])), ...given };
}

describe.each(Object.entries(PERSONS))('as %s', (_, me) => {
  it('writes in each table only what its rule allows', async () => {
    const wrong: string[] = [];
    for (const table of db.catalog.tables.values()) {
      for (const operation of OPERATIONS) {
        for (const probe of probesOf(table, operation)) {
          const outcome = outcomeOf(await send(me, probe.attempt(me), table.name));
          if (outcome !== probe.expect) {
            wrong.push(`${table.name} (${TABLES[table.name]?.rule ?? 'no rule'}): ${operation} ${probe.case} → ${outcome}, not ${probe.expect}`);
          }
        }
      }
    }
    expect(wrong).toEqual([]);
  });

  it('calls only the functions a rule opens', async () => {
    const wrong: string[] = [];
    for (const fn of db.catalog.functions.values()) {
      for (const call of FUNCTIONS[fn.name] ?? refused()) {
        const answer = await send(me, { method: 'POST', query: `rpc/${fn.name}`, body: argumentsOf(fn, call, me) }, null);
        const outcome = outcomeOf(answer);
        const got = outcome === 'written' || outcome === 'untouched' ? 'answers' : outcome;
        if (got !== call.expect) wrong.push(`${fn.name} ${call.case} → ${got}, not ${call.expect}`);
      }
    }
    expect(wrong).toEqual([]);
  });

  it('reads their own credit usage only', async () => {
    const answer = await handleRest(db, {
      method: 'GET', path: 'credit_usage', search: 'select=user_id', headers: {}, body: '', userId: me.id,
    });
    const owners = (JSON.parse(answer.body) as { user_id: string }[]).map((row) => row.user_id);
    const own = await db.pg.query<{ rows: number }>('select count(*)::int as rows from credit_usage where user_id = $1', [me.id]);
    expect(owners).toEqual(Array(own.rows[0]!.rows).fill(me.id));
  });
});

it('names only tables and functions the catalog holds', () => {
  expect(Object.keys(TABLES).filter((name) => !db.catalog.tables.has(name))).toEqual([]);
  expect(Object.keys(FUNCTIONS).filter((name) => !db.catalog.functions.has(name))).toEqual([]);
});
