// @vitest-environment node
// The database interface against the client's own query texts: what it accepts, and how it refuses the rest.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startServer, type StandIn } from './server';
import { NODES, PEOPLE, RUNS, VENTES_LIVE_NODES } from './fixtures';
import { signIn, type Tokens } from './testing';

let server: StandIn;
let camille: Tokens;
let julien: Tokens;

beforeAll(async () => {
  server = await startServer();
  [camille, julien] = await Promise.all([signIn(server), signIn(server, PEOPLE.julien.email)]);
}, 60_000);
afterAll(() => server.close());

interface Ask {
  method?: string;
  type?: string;
  accept?: string;
  prefer?: string;
  body?: unknown;
  as?: 'camille' | 'julien' | 'nobody';
}

async function db(path: string, ask: Ask = {}) {
  const headers: Record<string, string> = {};
  const who = ask.as ?? 'camille';
  if (who !== 'nobody') headers.authorization = `Bearer ${(who === 'camille' ? camille : julien).access_token}`;
  if (ask.accept) headers.accept = ask.accept;
  if (ask.prefer) headers.prefer = ask.prefer;
  if (ask.body !== undefined) headers['content-type'] = ask.type ?? 'application/json';
  const response = await fetch(`${server.url}/db/${path}`, {
    method: ask.method ?? (ask.body !== undefined ? 'POST' : 'GET'),
    headers,
    body: ask.body === undefined ? undefined : typeof ask.body === 'string' ? ask.body : JSON.stringify(ask.body),
  });
  const text = await response.text();
  return { status: response.status, headers: response.headers, body: text ? (JSON.parse(text) as unknown) : undefined };
}

type Rows = Record<string, any>[];
const enc = encodeURIComponent;
const NODE_COLUMNS = 'id,type,workspace,key,title,status,kind,origin,planned_at,cron,last_run_at,failure_count,run_as,summary,properties,version,created_at,updated_at,archived';
const RELATION_COLUMNS = 'id,key,title,type,status,kind,origin,workspace,planned_at,updated_at,summary,properties,content_json';
const REVISION_COLUMNS = 'id,at,node_id,version,operation,actor_kind,actor,previous,changes,run_id,run_via,run:runs(id,via,status,finished_at)';
const RUN_COLUMNS = 'id,started_at,finished_at,actor,status,via,outcome';
const OBJECT = 'application/vnd.pgrst.object+json';
const hub = NODES.catalogue.id;

/** The first day of the month `offset` months from this one, local time, as the reviews write it. */
function monthStart(offset: number): string {
  const now = new Date();
  const first = new Date(now.getFullYear(), now.getMonth() + offset, 1);
  return `${first.getFullYear()}-${String(first.getMonth() + 1).padStart(2, '0')}-01`;
}

describe('reads the client makes', () => {
  const cases: [string, string, Ask, (body: any) => void][] = [
    ['node types', 'node_types?select=*', {}, (rows: Rows) => expect(rows.map((row) => row.type)).toContain('task')],
    ['workspaces', 'workspaces?select=code,label,private_to,confidentiality,archived', {}, (rows: Rows) =>
      expect(rows.find((row) => row.code === 'perso-camille')).toEqual({ code: 'perso-camille', label: 'Camille Martin', private_to: PEOPLE.camille.id, confidentiality: 'private', archived: false })],
    ['the signed-in user as one object', `users?id=eq.${PEOPLE.camille.id}&select=id,email,name,role,active,created_at,notifications_seen_at,welcomed_at,news_seen_at`, { accept: OBJECT }, (user) =>
      expect(user).toMatchObject({ id: PEOPLE.camille.id, role: 'admin', notifications_seen_at: null })],
    ['templates newest origin first', 'ui_templates?select=key,origin,tree&order=origin.desc', {}, (rows: Rows) =>
      expect(rows.map((row) => row.origin)).toEqual([...rows.map((row) => row.origin)].sort().reverse())],
    ['provider modules in a list', 'provider_modules?select=key&key=in.(gmail,outlook_mail)', {}, (rows) => expect(rows).toEqual([{ key: 'gmail' }, { key: 'outlook_mail' }])],
    ['settings of the caller and of the company only', 'settings?select=key,value,workspace,user_id', {}, (rows: Rows) => {
      expect(rows.some((row) => row.user_id === PEOPLE.julien.id)).toBe(false);
      expect(rows).toContainEqual({ key: 'company.name', value: 'Atelier Lumière', workspace: null, user_id: null });
    }],
    ['a page of nodes by updated date', `nodes?select=${NODE_COLUMNS}&archived=is.false&type=not.in.(conversation,file)&workspace=eq.ventes&order=updated_at.desc,id.asc&limit=5`, {}, (rows: Rows) => {
      expect(rows).toHaveLength(5);
      expect(Object.keys(rows[0]!)).toEqual(NODE_COLUMNS.split(','));
      expect(rows.map((row) => row.updated_at)).toEqual([...rows.map((row) => row.updated_at)].sort().reverse());
    }],
    ['a node by key with every column', `nodes?select=*&key=eq.${NODES.welcome.key}`, { accept: OBJECT }, (node) =>
      expect(node).toMatchObject({ key: 'bienvenue', content_json: {}, content: expect.stringContaining('Bienvenue') })],
    ['notes whose title matches', `nodes?select=${NODE_COLUMNS}&type=eq.note&archived=is.false&order=updated_at.desc&limit=30&title=ilike.${enc('*devis*')}`, {}, (rows: Rows) =>
      expect(rows.map((row) => row.key)).toEqual(['procedure-devis'])],
    ['the common note filter', `nodes?select=title&id=eq.${NODES.welcome.id}&type=eq.note&workspace=eq.common&archived=is.false`, { accept: OBJECT }, (node) =>
      expect(node).toEqual({ title: 'Bienvenue chez Atelier Lumière' })],
    ['keys written as JSON strings', `nodes?select=key,title&key=in.(${enc('"bienvenue","procedure-devis","a,b"')})&order=key`, {}, (rows: Rows) =>
      expect(rows.map((row) => row.key)).toEqual(['bienvenue', 'procedure-devis'])],
    ['outgoing relations with the other end embedded', `edges?select=node_id:source,kind,created_at,other:nodes!target!inner(${RELATION_COLUMNS})&source=in.(${hub},${NODES.conversation.id})&archived=eq.false&other.archived=is.false`, {}, (rows: Rows) => {
      expect(rows).toHaveLength(102); // the hub's 100, the conversation's project and its kept file
      expect(rows[0]).toMatchObject({ node_id: expect.any(String), kind: expect.any(String), other: { id: expect.any(String), content_json: expect.any(Object) } });
    }],
    ['incoming relations', `edges?select=node_id:target,kind,created_at,other:nodes!source!inner(${RELATION_COLUMNS})&target=in.(${hub})&archived=eq.false&other.archived=is.false`, {}, (rows: Rows) =>
      expect(rows.map((row) => row.other.key).sort()).toEqual(['commander-laiton', 'rappeler-fournisseur'])],
    ['followers in order', `node_people?select=node_id,user_id&node_id=in.(${NODES.catalogue.id},${NODES.brassTask.id})&order=created_at`, {}, (rows: Rows) =>
      expect(rows.map((row) => row.node_id)).toEqual([NODES.catalogue.id, NODES.brassTask.id])],
    ['revisions with their run', `node_revisions?select=${REVISION_COLUMNS}&node_id=eq.${NODES.hotelProject.id}&order=at.desc&limit=6`, {}, (rows: Rows) =>
      expect(rows[0]).toMatchObject({ version: 2, run: { id: RUNS.bellecour, via: 'chat', status: 'completed' } })],
    ['follower revisions', `node_people_revisions?select=id,at,user_id,operation,actor_kind,actor,run_id,run_via,run:runs(id,via,status,finished_at)&node_id=eq.${NODES.quoteProcedure.id}&order=at.desc&limit=6`, {}, (rows) =>
      expect(rows).toEqual([])],
    ['publication events by a JSON member', `events?select=id,at,type,actor,workspace,payload&type=in.(publication.created,publication.removed)&payload->>node=eq.10000000-0000-4000-8000-000000000002&order=at.desc&limit=6`, {}, (rows: Rows) =>
      expect(rows.map((row) => row.type)).toEqual(['publication.created', 'publication.removed', 'publication.created'])],
    ['the run that follows a run', `runs?select=${RUN_COLUMNS}&outcome->>from_run=eq.${RUNS.failedAutomation}&or=(status.is.null,status.neq.error)&limit=1`, { accept: OBJECT }, (run) =>
      expect(run).toMatchObject({ id: RUNS.followUp, status: 'completed' })],
    ['runs of a node with an offset', `runs?select=${RUN_COLUMNS}&source_node_id=eq.10000000-0000-4000-8000-000000000030&order=started_at.desc&offset=1&limit=1`, {}, (rows: Rows) =>
      expect(rows.map((row) => row.id)).toEqual([RUNS.automationConversation])],
    ['edge revisions with both ends by constraint name', `edge_revisions?select=id,kind,properties,from:nodes!edge_revisions_source_fkey(key,title),to:nodes!edge_revisions_target_fkey(key,title)&run_id=eq.${RUNS.bellecour}&order=at.asc`, {}, (rows: Rows) =>
      expect(rows[0]).toMatchObject({ from: { key: 'hotel-bellecour' }, to: { key: 'procedure-devis' } })],
    ['nodes a run changed, files excepted', `nodes?select=${NODE_COLUMNS},node_revisions!inner(id)&node_revisions.run_id=eq.${RUNS.bellecour}&type=neq.file&order=updated_at.desc`, {}, (rows: Rows) =>
      expect(rows.map((row) => row.key).sort()).toEqual(['hotel-bellecour', 'procedure-devis'])],
    ['conversations with their last chat run', `nodes?select=${NODE_COLUMNS},last_run:runs!origin_node_id(status,started_at,finished_at)&type=eq.conversation&archived=is.false&last_run.capability=eq.assistant.chat&last_run.order=started_at.desc&last_run.limit=1&workspace=eq.ventes&order=updated_at.desc&limit=10`, {}, (rows: Rows) => {
      expect(rows.every((row) => Array.isArray(row.last_run) && row.last_run.length <= 1)).toBe(true);
      expect(rows.find((row) => row.key === NODES.conversation.key)!.last_run).toEqual([expect.objectContaining({ status: 'completed' })]);
    }],
    ['conversations the user started', `nodes?select=${NODE_COLUMNS},node_revisions!inner(id)&type=eq.conversation&archived=is.false&node_revisions.version=eq.1&node_revisions.actor_kind=eq.human&node_revisions.actor=eq.${PEOPLE.camille.id}&node_revisions.limit=1&order=updated_at.desc&limit=10`, {}, (rows: Rows) =>
      expect(rows.map((row) => row.key)).toContain(NODES.conversation.key)],
    ['nodes changed by runs of conversations', `node_revisions?select=node:nodes!inner(id,key,title,type),run:runs!inner(origin_node_id)&node.archived=is.false&run.origin_node_id=in.(${NODES.conversation.id})&order=at.asc`, {}, (rows: Rows) =>
      expect(rows.map((row) => row.node.key).sort()).toEqual(['hotel-bellecour', 'procedure-devis'])],
    ['the last tool by a JSON path with negative positions', `nodes?select=id,last_tool:content_json->runs->-1->tools->-1->>tool_name&id=in.(${NODES.conversation.id},${NODES.awaiting.id})&order=id`, {}, (rows) =>
      expect(rows).toEqual([{ id: NODES.conversation.id, last_tool: 'create_node' }, { id: NODES.awaiting.id, last_tool: 'ask_questions' }])],
    ['the caller’s favorites only', `node_favorites?select=content_only,node:nodes!inner(${NODE_COLUMNS})&order=created_at.desc`, {}, (rows: Rows) =>
      expect(rows.map((row) => [row.node.key, row.content_only])).toEqual([['catalogue-2027', true], ['procedure-devis', false]])],
    ['conversations awaiting a reply among followed nodes', `nodes?select=${NODE_COLUMNS},awaiting:content_json->awaiting,node_people!inner(user_id)&node_people.user_id=eq.${PEOPLE.camille.id}&archived=is.false&type=eq.conversation&origin=eq.automation&content_json->>awaiting=eq.true&order=created_at.desc`, {}, (rows: Rows) =>
      expect(rows.map((row) => [row.key, row.awaiting])).toEqual([[NODES.awaiting.key, true]])],
    ['due followed nodes by an or of and groups', `nodes?select=id,key,node_people!inner(user_id)&node_people.user_id=eq.${PEOPLE.camille.id}&archived=is.false&or=(and(type.eq.task,status.in.(todo,doing)),and(type.eq.project,status.in.(idea,running)))&planned_at=lte.${enc(new Date().toISOString())}&order=planned_at.desc&limit=20`, {}, (rows: Rows) =>
      expect(rows.map((row) => row.key)).toEqual(['rappeler-fournisseur', 'commander-laiton'])],
    ['a neighbourhood with both ends embedded', `edges?select=source,target,kind,source_node:nodes!source!inner(id),target_node:nodes!target!inner(id)&archived=eq.false&source_node.archived=is.false&target_node.archived=is.false&or=(source.eq.${hub},target.eq.${hub})`, {}, (rows: Rows) =>
      expect(rows).toHaveLength(102)],
    ['account events by a like pattern', `events?select=id,at,type,actor,subject,payload&type=like.${enc('admin.user.*')}&subject=eq.${PEOPLE.antoine.id}&order=at.desc&limit=5`, {}, (rows: Rows) =>
      expect(rows.map((row) => row.type)).toEqual(['admin.user.deactivated'])],
    ['one’s own boxes and the shared boxes one was given', 'mailboxes?select=id,provider,address,shared,subject_weights,last_sync_at,last_error,last_error_at&order=address', {}, (rows: Rows) =>
      expect(rows.map((row) => row.address)).toEqual(['camille.martin@atelier-lumiere.fr', 'contact@atelier-lumiere.fr'])],
    ['the same for their owner', 'mailboxes?select=address&order=address', { as: 'julien' }, (rows: Rows) =>
      expect(rows.map((row) => row.address)).toEqual(['contact@atelier-lumiere.fr', 'julien.bernard@atelier-lumiere.fr'])],
    ['monthly reviews', `assistant_reviews?user_id=eq.${PEOPLE.camille.id}&select=month,useful,accurate,trust,progress,wish&order=month.asc`, {}, (rows: Rows) =>
      expect(rows.map((row) => row.month)).toEqual([monthStart(-3), monthStart(-2), monthStart(-1)])],
    ['live publications with their document', 'publications?select=*,document:nodes!node(key,title,type)&removing=is.false&order=published_at.desc', {}, (rows: Rows) =>
      {
        // Julien's own workspace keeps its publication from Camille.
        expect(rows.map((row) => row.path).sort()).toEqual(['charte-2', 'company/inventaire-2025', 'public/plan-suspension-pdf', 'workspace/visite-showroom']);
        expect(rows).toContainEqual(expect.objectContaining({ path: 'charte-2', document: { key: 'charte-graphique', title: 'Charte graphique', type: 'note' } }));
      }],
    ['comparisons, a cast and ordering with nulls last', `nodes?select=key,version::text&failure_count=gte.0&version=lt.100&not.or=(type.eq.contact,type.eq.note)&workspace=eq.ventes&order=planned_at.desc.nullslast,key.asc&limit=2`, {}, (rows) =>
      expect(rows).toEqual([{ key: 'hotel-bellecour', version: '1' }, { key: 'visite-showroom', version: '1' }])],
    ['containment of a JSON object', `nodes?select=key&properties=cs.${enc('{"client":"interne"}')}`, {}, (rows) =>
      expect(rows).toEqual([{ key: 'catalogue-2027' }])],
    ['negated is and like', `nodes?select=key&archived=not.is.true&key=not.like.${enc('ventes-*')}&workspace=eq.ventes&type=eq.automation`, {}, (rows) =>
      expect(rows).toEqual([{ key: 'relance-devis' }])],
    ['an embed inside an embed, limited', `nodes?select=key,outgoing:edges!source(kind,other:nodes!target(key))&key=eq.${NODES.catalogue.key}&outgoing.order=target.asc&outgoing.limit=2`, {}, (rows) =>
      expect(rows).toEqual([{ key: 'catalogue-2027', outgoing: [{ kind: 'related_to', other: { key: 'ventes-0001' } }, { kind: 'related_to', other: { key: 'ventes-0002' } }] }])],
    ['no row as an object: 406', `nodes?select=title&key=eq.${enc('nulle-part')}&archived=is.false`, { accept: OBJECT }, (error) =>
      expect(error).toMatchObject({ code: 'PGRST116' })],
  ];

  it.each(cases)('%s', async (_label, path, ask, check) => {
    const answer = await db(path, ask);
    if (ask.accept === OBJECT && (answer.body as { code?: string })?.code === 'PGRST116') expect(answer.status).toBe(406);
    else expect(answer.status).toBe(200);
    check(answer.body);
  });

  it('hides another person’s private workspace', async () => {
    expect((await db(`nodes?select=id&key=eq.${NODES.julienPrivate.key}`)).body).toEqual([]);
    expect((await db(`nodes?select=id&key=eq.${NODES.julienPrivate.key}`, { as: 'julien' })).body).toEqual([{ id: NODES.julienPrivate.id }]);
  });

  it('pages a workspace by id: 1,000, 1,000, 345, then an empty page', async () => {
    const sizes: number[] = [];
    let last: string | undefined;
    for (;;) {
      const after = last ? `&id=gt.${last}` : '';
      const { body } = await db(`nodes?select=${NODE_COLUMNS}&archived=is.false&workspace=eq.ventes&order=id.asc&limit=1000${after}`);
      const rows = body as Rows;
      sizes.push(rows.length);
      if (rows.length === 0) break;
      last = rows.at(-1)!.id;
    }
    expect(sizes).toEqual([1000, 1000, VENTES_LIVE_NODES - 2000, 0]);
  });

  it('counts with content-range on HEAD and marks a partial answer 206', async () => {
    const head = await db('runs?select=id&source_node_id=eq.10000000-0000-4000-8000-000000000030', { method: 'HEAD', prefer: 'count=exact' });
    expect(head.status).toBe(200);
    expect(head.headers.get('content-range')).toBe('0-3/4'); // three runs of its own and the reminder the run reports seed
    const partial = await db('nodes?select=id&workspace=eq.ventes&limit=10&offset=20', { prefer: 'count=exact' });
    expect(partial.status).toBe(206);
    expect(partial.headers.get('content-range')).toBe(`20-29/${VENTES_LIVE_NODES}`);
  });
});

describe('writes and functions the client makes', () => {
  it('rewrites a property only while updated_at is unchanged', async () => {
    const read = await db(`nodes?select=properties,updated_at&id=eq.${NODES.brassTask.id}`, { accept: OBJECT });
    const { properties, updated_at } = read.body as { properties: Record<string, unknown>; updated_at: string };
    const patch = (stamp: string) => db(`nodes?id=eq.${NODES.brassTask.id}&updated_at=eq.${enc(stamp)}&select=id`, {
      method: 'PATCH', prefer: 'return=representation', body: { properties: { ...properties, estimate: 3 } },
    });
    expect((await patch(updated_at)).body).toEqual([{ id: NODES.brassTask.id }]);
    expect((await patch(updated_at)).body).toEqual([]);
    const after = await db(`node_revisions?select=version,actor,changes&node_id=eq.${NODES.brassTask.id}&order=at.desc&limit=1`);
    expect((after.body as Rows)[0]).toMatchObject({ version: 2, actor: PEOPLE.camille.id, changes: { properties: { estimate: 3 } } });
  });

  it('creates a conversation, refuses its key twice, links it and gives it context', async () => {
    const node = { type: 'conversation', workspace: 'common', title: 'Étude : lampes/appliques', status: 'active', origin: 'human', content_json: {}, properties: { session_id: 'sess-test' }, key: 'etude-lampes-appliques' };
    const created = await db('nodes?select=id', { body: node, prefer: 'return=representation' });
    expect(created.status).toBe(201);
    const id = (created.body as Rows)[0]!.id as string;
    const again = await db('nodes?select=id', { body: node, prefer: 'return=representation' });
    expect(again).toMatchObject({ status: 409, body: { code: '23505' } });
    expect((await db('edges', { body: [{ source: id, target: NODES.catalogue.id }], prefer: 'return=minimal' })).status).toBe(201);
    expect((await db('rpc/add_conversation_context', { body: { conversation_id: id, node_ids: [NODES.welcome.id, NODES.quoteProcedure.id] } })).status).toBe(204);
    expect((await db('rpc/remove_conversation_context', { body: { conversation_id: id, node_id: NODES.welcome.id } })).status).toBe(204);
    const links = await db(`edges?select=target,kind&source=eq.${id}&archived=eq.false`);
    expect(links.body).toHaveLength(2);
    expect(links.body).toEqual(expect.arrayContaining([{ target: NODES.quoteProcedure.id, kind: 'related_to' }, { target: NODES.catalogue.id, kind: 'related_to' }]));
  });

  it('upserts a user setting and ignores duplicate memberships', async () => {
    const save = (value: unknown) => db('settings?on_conflict=key,workspace,user_id', {
      body: { key: 'ui.theme', workspace: null, user_id: PEOPLE.camille.id, value }, prefer: 'resolution=merge-duplicates,return=minimal',
    });
    expect((await save('dark')).status).toBe(201);
    expect((await save('light')).status).toBe(201);
    const read = await db(`settings?select=value&key=eq.ui.theme&user_id=eq.${PEOPLE.camille.id}&workspace=is.null`, { accept: OBJECT });
    expect(read.body).toEqual({ value: 'light' });
    const join = () => db('user_workspaces', { body: { user_id: PEOPLE.lucas.id, workspace: 'atelier' }, prefer: 'resolution=ignore-duplicates,return=minimal' });
    expect((await join()).status).toBe(201);
    expect((await join()).status).toBe(201);
    const level = await db(`user_workspaces?user_id=eq.${PEOPLE.lucas.id}&workspace=eq.direction&select=user_id`, { method: 'PATCH', body: { read_only: true }, prefer: 'return=representation' });
    expect(level.body).toEqual([]);
  });

  it('refuses to write another person’s setting', async () => {
    const answer = await db('settings', { body: { key: 'ui.theme', user_id: PEOPLE.julien.id, value: 'dark' }, prefer: 'return=minimal' });
    expect(answer).toMatchObject({ status: 403, body: { code: '42501' } });
  });

  it('keeps one review per person and month, in its month form with ratings from 1 to 5', async () => {
    const review = { user_id: PEOPLE.camille.id, month: '2025-06-01', useful: 5, accurate: 4, trust: 4, progress: 3, wish: null };
    const save = (body: object, as: Ask['as'] = 'camille') =>
      db('assistant_reviews?on_conflict=user_id,month', { body, as, prefer: 'resolution=merge-duplicates,return=minimal' });
    expect((await save(review)).status).toBe(201);
    expect((await save({ ...review, wish: 'Relancer les devis.' })).status).toBe(201);
    expect((await db(`assistant_reviews?select=wish&user_id=eq.${PEOPLE.camille.id}&month=eq.2025-06-01`)).body).toEqual([{ wish: 'Relancer les devis.' }]);
    for (const refused of [{ month: '2025-06' }, { month: '2025-06-15' }, { useful: 6 }, { progress: 0 }]) {
      expect(await save({ ...review, ...refused })).toMatchObject({ status: 400, body: { code: '23514' } });
    }
    expect(await save({ ...review, trust: null })).toMatchObject({ status: 400, body: { code: '23502' } });
    expect(await save(review, 'julien')).toMatchObject({ status: 403, body: { code: '42501' } });
    expect((await db(`assistant_reviews?select=month&user_id=eq.${PEOPLE.camille.id}`, { as: 'julien' })).body).toEqual([]);
  });

  it('counts the month’s figures of the person who asks, beside the month before', async () => {
    const recap = async (month: string, as: Ask['as'] = 'camille') => ((await db('rpc/assistant_recap', { body: { for_month: month }, as })).body as Rows)[0]!;
    // Camille's chat run of six days ago falls in this month or the last one.
    const busy = new Date(Date.now() - 6 * 86_400_000);
    const offset = (busy.getFullYear() - new Date().getFullYear()) * 12 + busy.getMonth() - new Date().getMonth();
    const month = await recap(monthStart(offset));
    expect(month.conversations).toBeGreaterThan(0);
    const next = await recap(monthStart(offset + 1));
    expect([next.conversations_prev, next.files_analyzed_prev, next.files_generated_prev]).toEqual([month.conversations, month.files_analyzed, month.files_generated]);
    expect((await recap(monthStart(offset), 'julien')).conversations).toBeLessThan(month.conversations);
  });

  it.each([
    ['rpc/search', { q: 'devis', lim: 5 }, (rows: Rows) => expect(rows[0]).toMatchObject({ id: expect.any(String), total: expect.any(Number) })],
    ['rpc/search', { q: 'devis', type_filter: ['note'], p_workspace: 'common', p_archive: 'mix' }, (rows: Rows) => expect(rows.map((row) => row.key)).toEqual(['procedure-devis'])],
    ['rpc/count_by_type', {}, (rows: Rows) => expect(rows).toContainEqual({ type: 'calculator', total: 3 })],
    ['rpc/count_by_space_type', { p_archived: true }, (rows: Rows) => expect(rows).toContainEqual({ workspace: 'salon-2024', type: 'note', total: 1 })],
    ['rpc/table_rows', { config: { source_type: 'task' }, row_limit: 2, row_offset: 0 }, (rows: Rows) => expect(rows).toHaveLength(2)],
    ['rpc/accounts_never_signed_in', {}, (rows: Rows) => expect(rows).toEqual([{ user_id: PEOPLE.lucas.id }])],
    // Only Julien's own workspace has a live publication Camille may not see.
    ['rpc/hidden_publication_workspaces', {}, (rows: string[]) => expect(rows).toEqual(['perso-julien'])],
    ['rpc/assistant_recap', { for_month: '2026-11-01' }, (rows: Rows) =>
      expect(Object.keys(rows[0]!).sort()).toEqual(['conversations', 'conversations_prev', 'files_analyzed', 'files_analyzed_prev', 'files_generated', 'files_generated_prev'])],
    ['rpc/person_top_consumption', { p_user: PEOPLE.julien.id }, (rows: Rows) => expect(rows.length).toBeGreaterThan(0)],
    ['rpc/company_footprint', { p_offset: 0 }, (rows: Rows) => expect(rows[0]!.month_g).toBeGreaterThan(0)],
    ['rpc/company_storage', {}, (bytes: number) => expect(bytes).toBeGreaterThan(0)],
  ])('%s with %j', async (path, body, check) => {
    const answer = await db(path, { body });
    expect(answer.status).toBe(200);
    check(answer.body as never);
  });

  it('marks the caller welcomed and sets the company news page', async () => {
    expect((await db('rpc/mark_welcomed', { body: {}, prefer: 'return=minimal' })).status).toBe(204);
    expect((await db('rpc/set_news_page', { body: { p_node: NODES.welcome.id } })).status).toBe(204);
    const news = await db('settings?select=value&key=eq.company.news_page&workspace=is.null&user_id=is.null', { accept: OBJECT });
    expect(news.body).toEqual({ value: { node: NODES.welcome.id, shown_at: expect.any(String) } });
    expect(await db('rpc/set_news_page', { body: { p_node: NODES.welcome.id }, as: 'julien' })).toMatchObject({ status: 403 });
  });
});

describe('what the database interface refuses', () => {
  const refusals: [string, string, Ask, number, string][] = [
    ['an unknown column', 'nodes?select=id,nope', {}, 400, '42703'],
    ['an unknown filter column', 'nodes?select=id&nope=eq.1', {}, 400, '42703'],
    ['an unknown table', 'nopes?select=*', {}, 404, 'PGRST205'],
    ['an ambiguous embed', 'edges?select=source,nodes(id)', {}, 300, 'PGRST201'],
    ['an embed by a wrong hint', 'edges?select=source,nodes!owner(id)', {}, 400, 'PGRST200'],
    ['an embed without relationship', 'nodes?select=id,edge_kinds(kind)', {}, 400, 'PGRST200'],
    ['an unknown operator', 'nodes?select=id&title=zz.x', {}, 400, 'PGRST100'],
    ['a bad is value', 'nodes?select=id&archived=is.maybe', {}, 400, 'PGRST100'],
    ['an unclosed in list', 'nodes?select=id&key=in.(a,b', {}, 400, 'PGRST100'],
    ['an unclosed embed', 'edges?select=source,other:nodes!target(id', {}, 400, 'PGRST100'],
    ['an unclosed or group', 'nodes?select=id&or=(type.eq.note', {}, 400, 'PGRST100'],
    ['a word as limit', 'nodes?select=id&limit=ten', {}, 400, 'PGRST100'],
    ['an unknown order direction', 'nodes?select=id&order=updated_at.sideways', {}, 400, 'PGRST100'],
    ['SQL in the select list', `nodes?select=${enc('id;drop table nodes')}`, {}, 400, 'PGRST100'],
    ['a filter on an embed not selected', 'nodes?select=id&last_run.limit=1', {}, 400, 'PGRST108'],
    ['a malformed id', 'nodes?select=id&id=eq.not-a-uuid', {}, 400, '22P02'],
    ['many rows as an object', 'nodes?select=id&workspace=eq.common', { accept: OBJECT }, 406, 'PGRST116'],
    ['a media type it cannot give', 'nodes?select=id', { accept: 'text/csv' }, 406, 'PGRST107'],
    ['an unknown column in a body', 'nodes', { body: { nope: 1 } }, 400, 'PGRST204'],
    ['rows with different keys', 'nodes', { body: [{ key: 'a' }, { key: 'b', title: 'x' }] }, 400, 'PGRST102'],
    ['a body that is not JSON', 'nodes', { body: '{"key":' }, 400, 'PGRST102'],
    ['an upsert without a matching constraint', 'nodes?on_conflict=title', { body: { title: 'x', type: 'note', key: 'x-1' }, prefer: 'resolution=merge-duplicates' }, 400, '42P10'],
    ['a body that is not declared JSON', 'rpc/search', { body: { q: 'x' }, type: 'text/plain;charset=UTF-8' }, 415, 'PGRST107'],
    ['an unknown function', 'rpc/nope', { body: {} }, 404, 'PGRST202'],
    ['an unknown argument', 'rpc/search', { body: { q: 'x', bogus: 1 } }, 404, 'PGRST202'],
    ['a missing argument', 'rpc/search', { body: {} }, 404, 'PGRST202'],
    ['a call without a token', 'nodes?select=id', { as: 'nobody' }, 401, 'PGRST302'],
  ];

  it.each(refusals)('refuses %s', async (_label, path, ask, status, code) => {
    const answer = await db(path, ask);
    expect(answer.status).toBe(status);
    expect(answer.body).toMatchObject({ code, message: expect.any(String) });
    expect(Object.keys(answer.body as object).sort()).toEqual(['code', 'details', 'hint', 'message']);
  });

  it('reads double-quoted values with escaped quotes, backslashes, commas and parentheses', async () => {
    const key = 'clé "spéciale", (test) \\ a+b&c=d';
    const created = await db('nodes?select=key', { body: { type: 'note', workspace: 'common', key, title: 'Clé spéciale' }, prefer: 'return=representation' });
    expect(created.body).toEqual([{ key }]);
    const quoted = `"${key.replace(/[\\"]/g, (char) => `\\${char}`)}"`;
    expect((await db(`nodes?select=key&key=in.(${enc(quoted)},bienvenue)&order=key`)).body).toEqual([{ key: 'bienvenue' }, { key }]);
    expect((await db(`nodes?select=key&or=(key.eq.${enc(quoted)},key.eq.nulle-part)`)).body).toEqual([{ key }]);
    expect((await db(`nodes?select=key&key=eq.${enc(key)}`)).body).toEqual([{ key }]);
  });

  it('keeps values as values', async () => {
    const hostile = `x'; drop table nodes; --`;
    expect((await db(`nodes?select=id&key=eq.${enc(hostile)}`)).body).toEqual([]);
    expect((await db(`nodes?select=id&or=(key.eq.${enc(`"${hostile}"`)},key.eq.bienvenue)`)).body).toEqual([{ id: NODES.welcome.id }]);
    expect((await db('nodes?select=id&limit=1')).body).toHaveLength(1);
  });
});
