// @vitest-environment node
// Every operation of the data layer against the stand-in server, whose translator refuses any query
// text the database interface would refuse.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { startServer, type StandIn } from '../../../tests/server/server';
import { CREDITS, LIBRARY, NODES, PEOPLE, RUNS, VENTES_LIVE_NODES } from '../../../tests/server/fixtures';
import { PublicError, row, setServer, setSession, write } from '../api';
import * as data from './index';
import type { Node, ReferenceData } from './records';
import { reviewMonth } from '../../admin/settings/reviewDue';
import { STAND_IN_START_MS } from '../../../tests/support/waits';

interface Recorded {
  method: string;
  path: string;
}

let standIn: StandIn;
const realFetch = globalThis.fetch;
let recorded: Recorded[] = [];
let inFlight = 0;
let mostInFlight = 0;
/** Lets a test hold or alter a request before it leaves. */
let beforeSend: ((request: Recorded) => Promise<void>) | null = null;

async function signIn(email: string) {
  const response = await realFetch(`${standIn.url}/api/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ email, password: standIn.settings.password }),
  });
  expect(response.status).toBe(200);
  setSession(await response.json());
}

/** Runs an operation and answers what it sent. */
async function measure<T>(operation: () => Promise<T>): Promise<{ result: T; requests: Recorded[]; mostInFlight: number }> {
  recorded = [];
  mostInFlight = 0;
  const result = await operation();
  return { result, requests: recorded, mostInFlight };
}

async function createNote(fields: Partial<Node> & { key: string }): Promise<string> {
  const [created] = await write<{ id: string }>('nodes?select=id', 'POST', { type: 'note', workspace: 'common', title: fields.key, ...fields });
  return created!.id;
}

const unique = () => Math.random().toString(36).slice(2, 8);

beforeAll(async () => {
  standIn = await startServer({ port: 0 });
  setServer(standIn.url);
  vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url);
    const request = { method: init?.method ?? 'GET', path: decodeURIComponent(url.pathname + url.search) };
    recorded.push(request);
    if (beforeSend) await beforeSend(request);
    inFlight += 1;
    mostInFlight = Math.max(mostInFlight, inFlight);
    try {
      return await realFetch(input, init);
    } finally {
      inFlight -= 1;
    }
  });
  await signIn(PEOPLE.camille.email);
}, STAND_IN_START_MS);

afterEach(async () => {
  beforeSend = null;
  vi.mocked(Math.random).mockRestore?.();
  await signIn(PEOPLE.camille.email);
});

afterAll(async () => {
  vi.restoreAllMocks();
  setSession(null);
  await standIn?.close();
});

describe('reference data', () => {
  it('loads everything an administrator needs, sorted in French', async () => {
    const { result: ref, requests } = await measure(() => data.loadReference(PEOPLE.camille.id));
    expect(requests).toHaveLength(10);
    expect(ref.me).toMatchObject({ id: PEOPLE.camille.id, role: 'admin' });
    expect(ref.me).toHaveProperty('notifications_seen_at');
    expect(ref.accounts).toBe(ref.users);
    expect(ref.users.find((u) => u.id === PEOPLE.lucas.id)).toMatchObject({ role: 'occasional', active: true });
    const labels = ref.types.map((t) => t.label);
    expect(labels).toEqual([...labels].sort(new Intl.Collator('fr-FR').compare));
    expect(ref.workspaces.map((w) => w.label).slice(0, 2)).toEqual(['Atelier', 'Camille Martin']);
    expect(ref.settings['company.name']).toBe('Atelier Lumière');
    expect(ref.settings).not.toHaveProperty('ventes.pipeline');
    expect(data.settingValue(ref, PEOPLE.camille.id, 'assistant.name')).toBe('Lumi');
    expect(ref.templates['card.task']).toMatchObject({ children: [{ type: 'title' }, { type: 'field', name: 'planned_at' }] });
    expect(ref.preferredWorkspaces).toEqual({ contact: 'ventes', task: 'atelier' });
    expect(ref.mailScreen).toBe(true);
  });

  it('gives a member the short user columns and no accounts', async () => {
    await signIn(PEOPLE.julien.email);
    const ref = await data.loadReference(PEOPLE.julien.id);
    expect(ref.accounts).toEqual([]);
    expect(ref.userSettings[PEOPLE.julien.id]).toEqual({ 'assistant.name': 'Hélios' });
    expect(data.settingValue(ref, PEOPLE.julien.id, 'assistant.name')).toBe('Hélios');
    expect(Object.keys(ref.users[0]!).sort()).toEqual(['email', 'id', 'name']);
  });

  it('fails when the signed-in account is missing', async () => {
    await expect(data.loadReference('00000000-0000-4000-8000-0000000000ff')).rejects.toThrow('le compte courant est introuvable');
  });
});

describe('search', () => {
  it('finds nodes and reads their rows in the order of the hits', async () => {
    const hits = await data.searchNodes('Bellecour', { limit: 5, types: ['project', 'conversation'], workspace: 'ventes', archive: 'mix' });
    expect(hits.length).toBeGreaterThan(0);
    expect(hits[0]).toHaveProperty('total');
    const { rows, total } = await data.searchNodeRows('Bellecour');
    const all = await data.searchNodes('Bellecour');
    expect(rows.map((node) => node.id)).toEqual(all.map((hit) => hit.id));
    expect(total).toBe(Number(all[0]!.total));
    expect(await data.searchNodeRows('aucun-document-ne-contient-ceci')).toEqual({ rows: [], total: 0 });
  });

  it('stops when aborted', async () => {
    const controller = new AbortController();
    controller.abort(new DOMException('stop', 'AbortError'));
    await expect(data.searchNodes('Bellecour', { signal: controller.signal })).rejects.toThrow('stop');
  });
});

describe('nodes', () => {
  it('lists 2,345 nodes without a limit in three requests, the short last page ending it, newest first', async () => {
    const { result, requests } = await measure(() => data.listNodes({ workspace: 'ventes' }));
    expect(result).toHaveLength(VENTES_LIVE_NODES);
    expect(requests).toHaveLength(3);
    expect(requests[0]!.path).not.toContain('id=gt.');
    expect(requests.slice(1).every((r) => r.path.includes('id=gt.') && r.path.endsWith('&order=id.asc&limit=1000'))).toBe(true);
    const times = result.map((node) => Date.parse(node.updated_at));
    expect(times).toEqual([...times].sort((a, b) => b - a));
  });

  it.each<[string, data.ListOptions, (nodes: Node[]) => boolean]>([
    ['a limit', { type: 'task', limit: 2 }, (nodes) => nodes.length === 2 && nodes.every((n) => n.type === 'task')],
    ['archived only', { archive: 'only' }, (nodes) => nodes.some((n) => n.key === 'stand-salon-2024') && nodes.every((n) => n.archived)],
    ['excluded types', { workspace: 'ventes', excludeTypes: ['contact', 'note'], limit: 50 }, (nodes) => nodes.length > 0 && nodes.every((n) => n.type !== 'contact' && n.type !== 'note')],
    ['mixed', { archive: 'mix', type: 'note', limit: 1000 }, (nodes) => nodes.some((n) => n.archived) && nodes.some((n) => !n.archived)],
  ])('lists with %s', async (_case, options, check) => {
    expect(check(await data.listNodes(options))).toBe(true);
  });

  it('reads nodes by key, id and title', async () => {
    const welcome = await data.nodeByKey(NODES.welcome.key);
    expect(welcome).toHaveProperty('content_json');
    await expect(data.nodeByKey('absente')).rejects.toThrow('Aucun document sous la clé « absente ».');
    expect(await data.nodeTitleByKey(NODES.welcome.key)).toBe('Bienvenue chez Atelier Lumière');
    expect(await data.nodeTitleByKey('stand-salon-2024')).toBeUndefined();
    expect((await data.commonNote(NODES.welcome.id))?.key).toBe(NODES.welcome.key);
    expect(await data.commonNoteTitle(NODES.welcome.id)).toBe('Bienvenue chez Atelier Lumière');
    expect(await data.commonNote(NODES.catalogue.id)).toBeNull();
    expect((await data.searchCommonNotes('devis')).map((n) => n.key)).toEqual([NODES.quoteProcedure.key]);
    expect((await data.searchNotes('brouillon : LETTRE')).map((n) => n.key)).toEqual(['brouillon-camille']);
    expect((await data.searchNotes('  ')).length).toBeGreaterThan(3);
  });

  it('reads keys holding any character, quoted so that they cannot reshape the filter', async () => {
    const odd = `cle,"(x)"\\${unique()}`;
    await createNote({ key: odd, title: 'Clé bizarre' });
    const keys = [odd, NODES.welcome.key, 'absente),key.neq.(x'];
    expect(await data.titlesByKey(keys)).toEqual({ [odd]: 'Clé bizarre', [NODES.welcome.key]: 'Bienvenue chez Atelier Lumière' });
    expect((await data.nodesByKeys(keys)).map((n) => n.key).sort()).toEqual([NODES.welcome.key, odd].sort());
    expect(await data.nodeRefsByKeys([odd])).toEqual([{ key: odd, title: 'Clé bizarre' }]);
    expect(await data.titlesByKey([])).toEqual({});
    expect(await data.nodesByKeys([])).toEqual([]);
  });

  describe('finds a title by the very text typed, whatever characters it holds', () => {
    const mark = unique();
    // Each search is paired with titles its characters used to widen it to, or to strip it away from.
    const titles = [
      `Tarif (A, B) ${mark}`,
      `Tarif A B ${mark}`,
      `Marge 100% ${mark}`,
      `Marge 1000 ${mark}`,
      `Lot 5*3 ${mark}`,
      `Lot 5 × 3 ${mark}`,
      `code_a ${mark}`,
      `codeXa ${mark}`,
      `Réf. "c:\\x" ${mark}`,
    ];
    beforeAll(async () => {
      for (const [index, title] of titles.entries()) await createNote({ key: `titre-${mark}-${index}`, title });
    });

    it.each([
      ['Tarif (A, B)', 'Tarif (A, B)'],
      ['Marge 100%', 'Marge 100%'],
      ['Lot 5*3', 'Lot 5*3'],
      ['code_a', 'code_a'],
      ['réf. "C:\\x"', 'Réf. "c:\\x"'],
    ])('%s', async (typed, title) => {
      expect((await data.searchNotes(`${typed} ${mark}`)).map((node) => node.title)).toEqual([`${title} ${mark}`]);
      expect((await data.searchCommonNotes(`${typed} ${mark}`)).map((node) => node.title)).toEqual([`${title} ${mark}`]);
    });
  });

  it('names calculators once per page', async () => {
    const tool = `calc_${NODES.calculator.id.replaceAll('-', '')}`;
    expect(await data.calculatorTitle(tool)).toBe('Calcul de marge');
    const { requests } = await measure(async () => data.calculatorTitle(tool));
    expect(requests).toHaveLength(0);
    expect(data.calculatorTitle('search_nodes')).toBeUndefined();
    expect(await data.calculatorTitle(`calc_${'0'.repeat(32)}`)).toBeUndefined();
  });

  it('reads table rows and counts', async () => {
    const rows = await data.tableRows({ source_type: 'contact', filters: [{ field: 'workspace', op: 'in', value: ['ventes'] }] }, 10, 5);
    expect(rows).toHaveLength(10);
    expect(rows.every((row) => row.type === 'contact' && row.workspace === 'ventes')).toBe(true);
    const counts = await data.countByType();
    expect(counts.contact).toBeGreaterThan(1000);
    expect(await data.countBySpaceType(true)).toEqual(expect.arrayContaining([expect.objectContaining({ workspace: 'salon-2024', type: 'note' })]));
  });

  it('updates nodes and tells the page when archiving', async () => {
    const id = await createNote({ key: `maj-${unique()}` });
    const page = new EventTarget();
    vi.stubGlobal('window', page);
    const heard = vi.fn();
    page.addEventListener(data.NOTIFICATIONS_CHANGED_EVENT, heard);
    await data.updateNode(id, { title: 'Nouveau titre' });
    expect(heard).not.toHaveBeenCalled();
    await data.saveContentJson(id, { blocs: [1, 2] });
    await data.updateNode(id, { archived: true });
    vi.unstubAllGlobals();
    expect(heard).toHaveBeenCalledTimes(1);
    expect(await row(`nodes?select=title,content_json,archived&id=eq.${id}`)).toEqual({ title: 'Nouveau titre', content_json: { blocs: [1, 2] }, archived: true });
  });

  it('lets two concurrent property writes both succeed, one on its second attempt', async () => {
    const id = await createNote({ key: `props-${unique()}`, properties: { keep: 1, drop: 2 } });
    let reads = 0;
    let bothRead!: () => void;
    const readsDone = new Promise<void>((resolve) => (bothRead = resolve));
    beforeSend = async (request) => {
      if (request.method === 'GET' && request.path.includes('select=properties,updated_at')) {
        reads += 1;
        if (reads === 2) setTimeout(bothRead, 50);
      }
      if (request.method === 'PATCH') await readsDone;
    };
    const { requests } = await measure(() =>
      Promise.all([data.setNodeProperty(id, 'city', 'Lyon'), data.setNodeProperty(id, 'drop', null)]),
    );
    expect(requests.filter((r) => r.method === 'PATCH')).toHaveLength(3);
    expect((await row<{ properties: unknown }>(`nodes?select=properties&id=eq.${id}`))?.properties).toEqual({ keep: 1, city: 'Lyon' });
  });

  it('gives up after three conflicting changes, and on a missing node', async () => {
    const id = await createNote({ key: `conflit-${unique()}` });
    beforeSend = async (request) => {
      if (request.method === 'PATCH' && request.path.includes('updated_at=eq.')) {
        await realFetch(`${standIn.url}/db/nodes?id=eq.${id}`, {
          method: 'PATCH',
          headers: { 'content-type': 'application/json', authorization: `Bearer ${(await import('../api')).accessToken()}` },
          body: JSON.stringify({ summary: unique() }),
        });
      }
    };
    await expect(data.setNodeProperty(id, 'city', 'Lyon')).rejects.toThrow(`node ${id} kept changing while setting city`);
    beforeSend = null;
    const missing = '10000000-0000-4000-8000-0000000000ff';
    await expect(data.setNodeProperty(missing, 'city', 'Lyon')).rejects.toThrow(`node ${missing} not found`);
  });

  it('moves a node and answers the followers who lost access', async () => {
    const id = await createNote({ key: `deplacer-${unique()}`, workspace: 'ventes' });
    await data.addNodePerson(id, PEOPLE.julien.id, PEOPLE.camille.id);
    await data.addNodePerson(id, PEOPLE.camille.id, PEOPLE.camille.id);
    expect(await data.moveNode(id, 'atelier')).toEqual([PEOPLE.julien.id]);
    expect(await data.nodePeople(id)).toEqual([PEOPLE.camille.id]);
    expect((await row<{ workspace: string }>(`nodes?select=workspace&id=eq.${id}`))?.workspace).toBe('atelier');
  });
});

describe('relations, people, revisions and runs', () => {
  it('reads relations of 250 nodes with three requests per direction in one batch', async () => {
    const ventes = (await data.listNodes({ workspace: 'ventes' })).filter((n) => n.key.startsWith('ventes-')).map((n) => n.id).sort();
    const ids = ventes.slice(0, 250);
    const { result, requests, mostInFlight: most } = await measure(() => data.relationsByNode(ids));
    expect(requests.filter((r) => r.path.includes('&source=in.('))).toHaveLength(3);
    expect(requests.filter((r) => r.path.includes('&target=in.('))).toHaveLength(3);
    expect(most).toBe(6);
    const first = result.get(ids[0]!)!;
    expect(first.map((r) => [r.kind, r.direct])).toEqual([
      ['mentions', true],
      ['related_to', false],
    ]);
    expect(first[1]!.other.key).toBe(NODES.catalogue.key);
    expect(await data.relationsByNode([])).toEqual(new Map());
  });

  it('unlinks by archiving, from either end', async () => {
    const a = await createNote({ key: `lien-a-${unique()}` });
    const b = await createNote({ key: `lien-b-${unique()}` });
    await write('edges', 'POST', [{ source: a, target: b }], 'return=minimal');
    const [relation] = await data.nodeRelations(b);
    expect(relation).toMatchObject({ kind: 'related_to', direct: false });
    await data.unlinkNodes(b, relation!);
    expect(await data.nodeRelations(a)).toEqual([]);
    expect(await row(`edges?select=archived&source=eq.${a}&target=eq.${b}`)).toEqual({ archived: true });
  });

  it('reads and changes followers', async () => {
    const people = await data.peopleByNode([NODES.brassTask.id, '10000000-0000-4000-8000-000000000021']);
    expect(people.get('10000000-0000-4000-8000-000000000021')).toEqual([PEOPLE.camille.id, PEOPLE.sophie.id]);
    const id = await createNote({ key: `suivi-${unique()}` });
    await data.addNodePerson(id, PEOPLE.sophie.id, PEOPLE.camille.id);
    await data.addNodePerson(id, PEOPLE.sophie.id, PEOPLE.camille.id);
    expect(await data.nodePeople(id)).toEqual([PEOPLE.sophie.id]);
    await data.removeNodePerson(id, PEOPLE.sophie.id);
    expect(await data.nodePeople(id)).toEqual([]);
  });

  it('reads revisions and follower changes', async () => {
    const revisions = await data.nodeRevisions(NODES.hotelProject.id, 1);
    expect(revisions).toHaveLength(1);
    expect(revisions[0]).toMatchObject({ operation: 'updated', run: { id: RUNS.bellecour, via: 'chat' } });
    const latest = await data.latestRevisions([NODES.hotelProject.id, NODES.welcome.id]);
    expect(latest.get(NODES.hotelProject.id)?.version).toBe(2);
    expect(latest.get(NODES.welcome.id)?.operation).toBe('created');
    expect(await data.latestRevisions([])).toEqual(new Map());
    expect((await data.peopleRevisions('10000000-0000-4000-8000-000000000021'))[0]).toMatchObject({ user_id: PEOPLE.sophie.id, operation: 'added', run: null });
    const events = await data.publicationEvents('10000000-0000-4000-8000-000000000002');
    expect(events.map((e) => e.type)).toEqual(['publication.created', 'publication.removed', 'publication.created']);
  });

  it('reads runs and what they changed', async () => {
    expect((await data.runById(RUNS.bellecour))?.status).toBe('completed');
    expect(await data.runById('20000000-0000-4000-8000-0000000000ff')).toBeNull();
    expect((await data.followUpRun(RUNS.failedAutomation))?.id).toBe(RUNS.followUp);
    expect(await data.followUpRun(RUNS.followUp)).toBeNull();
    const automation = '10000000-0000-4000-8000-000000000030';
    // Three of its own, and the reminder run the run reports seed.
    expect(await data.countNodeRuns(automation)).toBe(4);
    expect(await data.nodeRuns(automation)).toHaveLength(4);
    // Newest first: the follow-up, the automation's conversation run, then the failed run.
    expect((await data.nodeRuns(automation, 2, 1)).map((r) => r.id)).toEqual(['20000000-0000-4000-8000-000000000002', RUNS.failedAutomation]);
    expect((await data.runRevisions(RUNS.bellecour)).map((r) => r.node_id).sort()).toEqual([NODES.quoteProcedure.id, NODES.hotelProject.id].sort());
    expect(await data.runEdgeRevisions(RUNS.bellecour)).toEqual([
      expect.objectContaining({ kind: 'related_to', from: { key: NODES.hotelProject.key, title: 'Suspensions de l’hôtel Bellecour' }, to: { key: NODES.quoteProcedure.key, title: 'Procédure de devis' } }),
    ]);
    const touched = await data.runTouchedNodes(RUNS.bellecour);
    expect(touched.map((n) => n.key).sort()).toEqual([NODES.hotelProject.key, NODES.quoteProcedure.key].sort());
    expect(touched[0]).not.toHaveProperty('node_revisions');
  });
});

describe('conversations', () => {
  it.each([
    ['Réunion : budget/été 2027', 'reunion-budget-ete-2027'],
    ['  Ça déménage !!! -- Noël ', 'ca-demenage-noel'],
    ['?!…%$', 'conversation'],
    ['日本語', 'conversation'],
    ['ﬁchier ² œuvre', 'fichier-2-uvre'],
    [`${'a'.repeat(59)} b`, 'a'.repeat(59)],
  ])('the key of %j is %s', (title, key) => {
    expect(data.conversationKey(title)).toBe(key);
  });

  it('creates a conversation about a node with its context, and a second one with a suffixed key', async () => {
    const title = `Réunion : devis/été ${unique()}`;
    const base = data.conversationKey(title);
    const first = await data.createConversation({
      workspace: 'ventes', title, sessionId: 'sess-a', aboutId: NODES.hotelProject.id, contextIds: [NODES.welcome.id, NODES.welcome.id],
    });
    expect(first.key).toBe(base);
    const node = await data.nodeByKey(first.key);
    expect(node).toMatchObject({ type: 'conversation', status: 'active', origin: 'human', properties: { session_id: 'sess-a' } });
    const relations = await data.nodeRelations(first.id);
    expect(relations.map((r) => [r.kind, r.other.key]).sort()).toEqual([['related_to', NODES.welcome.key], ['related_to', NODES.hotelProject.key]]);

    const second = await data.createConversation({ workspace: 'ventes', title, sessionId: 'sess-b' });
    expect(second.key).toMatch(new RegExp(`^${base}-\\d{4}$`));

    await data.removeConversationContext(first.id, NODES.welcome.id);
    expect((await data.nodeRelations(first.id)).map((r) => r.kind)).toEqual(['related_to']);
    await data.addConversationContext(first.id, []);
  });

  it('fails after three key collisions in a row', async () => {
    const title = `Collision ${unique()}`;
    vi.spyOn(Math, 'random').mockReturnValue(0);
    await data.createConversation({ workspace: 'ventes', title, sessionId: 's1' });
    await data.createConversation({ workspace: 'ventes', title, sessionId: 's2' });
    await expect(data.createConversation({ workspace: 'ventes', title, sessionId: 's3' })).rejects.toThrow('trois collisions de clé d’affilée');
    vi.mocked(Math.random).mockRestore();
  });

  it('lists recent conversations with their links, what their runs produced and their last tool', async () => {
    const { items, more } = await data.recentConversations(PEOPLE.camille.id, 'ventes', 10, ['idees-vitrine']);
    expect(more).toBe(false);
    const keys = items.map((item) => item.node.key);
    expect(keys).toContain('devis-hotel-bellecour');
    expect(keys).toContain('idees-vitrine');
    const bellecour = items.find((item) => item.node.key === 'devis-hotel-bellecour')!;
    expect(bellecour.links.map((l) => l.key).sort()).toEqual([NODES.keptFile.key, NODES.hotelProject.key]);
    expect(bellecour.produced.map((p) => p.key)).toEqual([NODES.quoteProcedure.key]);
    expect(typeof bellecour.lastTool).toBe('string');
    expect(bellecour.lastRun?.status).toBe('completed');
    expect(bellecour.node).not.toHaveProperty('last_run');
    const times = items.map((item) => Date.parse(item.node.updated_at));
    expect(times).toEqual([...times].sort((a, b) => b - a));

    const limited = await data.recentConversations(PEOPLE.camille.id, null, 1);
    expect(limited.items).toHaveLength(1);
    expect(limited.more).toBe(true);
  });
});

describe('favorites', () => {
  it('lists, adds, flags and removes favorites', async () => {
    const favorites = await data.listFavorites();
    expect(favorites.map((f) => [f.key, f.content_only])).toEqual([
      [NODES.catalogue.key, true],
      [NODES.quoteProcedure.key, false],
    ]);
    await data.addFavorite(PEOPLE.camille.id, NODES.welcome.id);
    await data.addFavorite(PEOPLE.camille.id, NODES.welcome.id, true);
    await data.setFavoriteContentOnly(NODES.welcome.id, true);
    expect((await data.listFavorites())[0]).toMatchObject({ key: NODES.welcome.key, content_only: true });
    await data.removeFavorite(NODES.welcome.id);
    expect(await data.listFavorites()).toHaveLength(2);
  });
});

describe('notifications', () => {
  let types: ReferenceData['types'];
  beforeAll(async () => {
    types = (await data.loadReference(PEOPLE.camille.id)).types;
  });

  it('lists an awaiting conversation once, first, then at most 12 others', async () => {
    const before = await data.listNotifications(types, PEOPLE.camille.id);
    expect(before[0]?.key).toBe(NODES.awaiting.key);
    expect(before.filter((n) => n.key === NODES.awaiting.key)).toHaveLength(1);
    expect(before.map((n) => n.key)).toEqual(expect.arrayContaining([NODES.brassTask.key, 'rappeler-fournisseur']));
    expect(before[0]).not.toHaveProperty('node_people');

    for (let index = 0; index < 14; index += 1) {
      const id = await createNote({ key: `echeance-${unique()}`, type: 'task', workspace: 'atelier', status: 'todo', planned_at: `2026-0${1 + (index % 9)}-1${index % 10}` });
      await data.addNodePerson(id, PEOPLE.camille.id, PEOPLE.camille.id);
    }
    const after = await data.listNotifications(types, PEOPLE.camille.id);
    expect(after[0]?.key).toBe(NODES.awaiting.key);
    expect(after.filter((n) => n.key === NODES.awaiting.key)).toHaveLength(1);
    expect(after).toHaveLength(13);
    expect(new Set(after.map((n) => n.id)).size).toBe(13);
  });

  it('counts distinct notifications, since a moment when given', async () => {
    const all = await data.countNotifications(types, null, PEOPLE.camille.id);
    expect(all).toBeGreaterThanOrEqual(3);
    expect(await data.countNotifications(types, new Date(Date.now() + 3_600_000).toISOString(), PEOPLE.camille.id)).toBe(1);
    await data.markNotificationsSeen();
    expect((await row<{ notifications_seen_at: string | null }>(`users?select=notifications_seen_at&id=eq.${PEOPLE.camille.id}`))?.notifications_seen_at).not.toBeNull();
  });
});

describe('graph', () => {
  it('loads the whole base, its edges among the nodes kept and the total', async () => {
    const graph = await data.loadGraph(['contact']);
    expect(graph.nodes.every((n) => n.type !== 'contact')).toBe(true);
    expect(graph.total).toBe(graph.nodes.length);
    const ids = new Set(graph.nodes.map((n) => n.id));
    expect(graph.edges.every((e) => ids.has(e.source) && ids.has(e.target))).toBe(true);
    const whole = await data.loadGraph();
    expect(whole.total).toBeGreaterThan(VENTES_LIVE_NODES);
    expect(whole.nodes).toHaveLength(whole.total);
    expect(whole.edges.length).toBeGreaterThanOrEqual(200);
  });

  it('holds every direct neighbour of a node, and counts the second ring it leaves out', async () => {
    const graph = await data.loadNeighbourhood(NODES.catalogue.id);
    expect(graph.nodes).toHaveLength(103);
    expect(graph.total).toBe(203);
    expect(graph.nodes.some((n) => n.key === 'ventes-1001')).toBe(false);
    expect(graph.edges).toHaveLength(102);
  });

  it('fills the second ring up to 80 nodes', async () => {
    const first = (await data.nodesByKeys(['ventes-0001']))[0]!;
    const graph = await data.loadNeighbourhood(first.id);
    expect(graph.nodes).toHaveLength(data.NEIGHBOURHOOD_LIMIT);
    expect(graph.total).toBe(1 + 2 + 101);
    expect(graph.nodes.map((n) => n.key)).toEqual(expect.arrayContaining(['ventes-0001', 'ventes-1001', NODES.catalogue.key]));
  });
});

describe('settings, workspaces and accounts', () => {
  it('saves and reads settings', async () => {
    await data.saveUserSetting(PEOPLE.camille.id, 'ui.theme', 'dark');
    await data.saveUserSetting(PEOPLE.camille.id, 'ui.theme', 'light');
    expect(await data.readUserSetting(PEOPLE.camille.id, 'ui.theme')).toBe('light');
    expect(await data.readUserSetting(PEOPLE.camille.id, 'absent')).toBeUndefined();
    await data.saveCompanySetting('company.motto', 'La lumière sur mesure');
    expect((await data.loadReference(PEOPLE.camille.id)).settings['company.motto']).toBe('La lumière sur mesure');
    await data.setPreferredWorkspace('note', 'common');
    expect((await data.loadReference(PEOPLE.camille.id)).preferredWorkspaces.note).toBe('common');
    await data.setPreferredWorkspace('note', null);
    expect((await data.loadReference(PEOPLE.camille.id)).preferredWorkspaces).not.toHaveProperty('note');
  });

  it('sets welcome and news pages and marks them seen', async () => {
    expect(await data.newsPageSetting()).toMatchObject({ node: LIBRARY.news.id });
    await data.setNewsPage('10000000-0000-4000-8000-000000000004');
    expect(await data.newsPageSetting()).toMatchObject({ node: '10000000-0000-4000-8000-000000000004' });
    await data.setWelcomePage(NODES.welcome.id);
    await data.markWelcomed();
    await data.markNewsSeen();
    const state = await data.welcomeState(PEOPLE.camille.id);
    expect(state?.welcomed_at).not.toBeNull();
    expect(state?.news_seen_at).not.toBeNull();
  });


  it('administers accounts', async () => {
    const email = `nouveau-${unique()}@atelier-lumiere.fr`;
    const created = await data.createUser(email, 'Nouvelle Personne', 'member');
    expect(created).toMatchObject({ email, role: 'member' });
    await data.renameUser(created.id, 'Nouvelle Recrue');
    await data.setUserRole(created.id, 'occasional');
    expect(await row(`users?select=name,role&id=eq.${created.id}`)).toEqual({ name: 'Nouvelle Recrue', role: 'occasional' });
    expect(await data.neverSignedIn()).toEqual(expect.arrayContaining([PEOPLE.lucas.id, created.id]));
    await data.inviteAccount(email, 'link');
    await data.setAccountActive(created.id, false);
    expect((await row<{ active: boolean }>(`users?select=active&id=eq.${created.id}`))?.active).toBe(false);
    expect((await data.accountEvents(10, created.id)).map((e) => e.type)).toEqual([
      'admin.user.deactivated', 'admin.user.invited', 'admin.user.role_changed', 'admin.user.renamed', 'admin.user.created',
    ]);
    expect((await data.accountEvents(10, PEOPLE.lucas.id)).map((e) => e.type)).toEqual(['admin.user.created']);
  });

  it('lets a person deactivate their own account', async () => {
    const email = `depart-${unique()}@atelier-lumiere.fr`;
    const created = await data.createUser(email, 'Départ', 'member');
    // Its person has set a password since.
    await standIn.db.pg.query('update users set has_password = true where id = $1', [created.id]);
    await signIn(email);
    await data.deactivateMe();
    await signIn(PEOPLE.camille.email);
    expect((await row<{ active: boolean }>(`users?select=active&id=eq.${created.id}`))?.active).toBe(false);
  });

  it('changes memberships, and says when a level was not changed or a person not removed', async () => {
    await data.addMembership('atelier', PEOPLE.julien.id);
    await data.addMembership('atelier', PEOPLE.julien.id);
    await data.setMembershipReadOnly('atelier', PEOPLE.julien.id, true);
    expect(await row(`user_workspaces?select=read_only&user_id=eq.${PEOPLE.julien.id}&workspace=eq.atelier`)).toEqual({ read_only: true });
    const refusal = await data.setMembershipReadOnly('direction', PEOPLE.julien.id, true).catch((error: unknown) => error);
    expect(refusal).toBeInstanceOf(PublicError);
    expect(refusal).toMatchObject({ code: 'level_unchanged', message: 'Le niveau n’a pas été changé.', retry: false });
    await data.removeMembership('atelier', PEOPLE.julien.id);
    expect(await row(`user_workspaces?select=read_only&user_id=eq.${PEOPLE.julien.id}&workspace=eq.atelier`)).toBeNull();
    // Chloé ranks above an administrator: the server removes nothing.
    await expect(data.removeMembership('direction', PEOPLE.chloe.id)).rejects.toMatchObject({
      code: 'membership_kept', message: 'La personne n’a pas été retirée de cet espace.', retry: false,
    });
    expect(await row(`user_workspaces?select=read_only&user_id=eq.${PEOPLE.chloe.id}&workspace=eq.direction`)).toEqual({ read_only: false });
    await data.unarchiveWorkspace('salon-2024');
    expect(await row('workspaces?select=archived&code=eq.salon-2024')).toEqual({ archived: false });
  });

  it('reads mail boxes the user may reach', async () => {
    const boxes = await data.listMailboxes();
    expect(boxes.map((b) => b.address)).toEqual(['camille.martin@atelier-lumiere.fr', 'contact@atelier-lumiere.fr']);
    const shared = boxes.find((b) => b.shared)!;
    expect(await data.mailboxSubjectWeights(shared.id)).toEqual({ sales: 1, support: 3, devis: 2 });
    await data.saveSubjectWeights(shared.id, { devis: 5 });
    expect(await data.mailboxSubjectWeights(shared.id)).toEqual({ devis: 5 });
    await data.saveSubjectWeights(shared.id, { sales: 1, support: 3, devis: 2 });
    const julienBox = '40000000-0000-4000-8000-000000000002';
    await expect(data.mailboxSubjectWeights(julienBox)).rejects.toMatchObject({ code: 'mailbox_gone', message: 'Vous n’avez plus accès à cette boîte.', status: 403 });
    await expect(data.saveSubjectWeights(julienBox, {})).rejects.toMatchObject({ code: 'mailbox_gone' });
  });

  it('keeps the assistant’s monthly reviews', async () => {
    const month = reviewMonth();
    expect((await data.assistantReviews(PEOPLE.camille.id)).map((r) => r.month).at(-1)).toBe(month);
    const review = { month, useful: 5, accurate: 5, trust: 4, progress: 5, wish: null };
    await data.saveAssistantReview(PEOPLE.camille.id, review);
    await data.saveAssistantReview(PEOPLE.camille.id, { ...review, wish: 'Plus de graphiques.' });
    expect((await data.assistantReviews(PEOPLE.camille.id)).at(-1)).toEqual({ ...review, wish: 'Plus de graphiques.' });
    expect(await data.assistantRecap(month)).toMatchObject({ conversations: expect.any(Number), conversations_prev: expect.any(Number) });
  });

  it('reads credits by cycle, by person and by document, refusing the company’s figures to a member', async () => {
    const mine = (await data.myCredits())!;
    expect(mine.role).toBe('admin');
    expect(mine.quota).toBe(800);
    expect(mine.conversations + mine.automations + mine.system).toBeCloseTo(mine.used);
    expect(mine.everyday + mine.analysis + mine.in_depth + mine.image + mine.ocr).toBeCloseTo(mine.used);
    const company = (await data.companyCredits())!;
    expect(company.quota).toBe(CREDITS.companyQuota);
    expect(company.cycle_end).toMatch(/^\d{4}-\d{2}-01$/);
    const daily = await data.companyCreditsDaily();
    expect(daily.reduce((sum, day) => sum + day.credits, 0)).toBeCloseTo(company.used);
    expect(daily.every((day) => day.day >= company.cycle_start && day.day < company.cycle_end)).toBe(true);
    const people = await data.creditsByPerson();
    expect(people.find((p) => p.user_id === CREDITS.integrator.id)).toMatchObject({ role: 'integrator', quota: 0 });
    const lucas = people.find((p) => p.user_id === CREDITS.overQuota.id)!;
    expect(lucas).toMatchObject({ role: 'occasional', quota: CREDITS.occasionalQuota });
    expect(lucas.used).toBeGreaterThan(lucas.quota);
    expect(people.some((p) => p.user_id === PEOPLE.antoine.id)).toBe(false);
    expect(await data.companyStorage()).toBeGreaterThan(0);
    expect(Array.isArray(await data.creditEnvelope())).toBe(true);

    // Julien's own conversation is personal to an administrator: no title, no key.
    const julien = await data.personTopConsumption(PEOPLE.julien.id);
    const personal = julien.filter((item) => item.personal);
    expect(personal.length).toBeGreaterThan(0);
    expect(personal.every((item) => item.title === null && item.key === null)).toBe(true);
    expect(julien.find((item) => item.part === 'automation')).toMatchObject({ key: 'relance-devis', personal: false });
    expect((await data.myTopConsumption()).every((item) => !item.personal)).toBe(true);

    await signIn(PEOPLE.julien.email);
    try {
      for (const read of [data.companyCredits, data.companyCreditsDaily, data.creditsByPerson, data.companyStorage, () => data.companyFootprint(0), () => data.personTopConsumption(PEOPLE.camille.id)]) {
        await expect(read()).rejects.toMatchObject({ status: 403 });
      }
      expect((await data.myCredits())!.quota).toBe(500);
    } finally {
      await signIn(PEOPLE.camille.email);
    }
  });

  it('reads the footprint by cycle: projected while it runs, measured from halfway through the previous one', async () => {
    const current = (await data.companyFootprint(0))!;
    expect(current.ongoing).toBe(true);
    expect(current.measured_since).toBe(current.cycle_start);
    expect(current.month_g!).toBeGreaterThanOrEqual(current.measured_g!);
    const parts = [current.hosting_g, current.everyday_g, current.analysis_g, current.in_depth_g, current.image_g, current.ocr_g, current.background_g];
    expect(parts.reduce((sum: number, part) => sum + part!, 0)).toBeCloseTo(current.month_g!);
    const previous = (await data.companyFootprint(1))!;
    expect(previous).toMatchObject({ ongoing: false, cycle_end: current.cycle_start });
    expect(previous.measured_since! > previous.cycle_start).toBe(true);
    expect(previous.month_g).toBe(previous.measured_g);
    const unmeasured = (await data.companyFootprint(CREDITS.firstUnmeasuredOffset))!;
    expect(unmeasured).toMatchObject({ month_g: null, measured_g: null, month_water_ml: null });
    const mine = (await data.myFootprint(0))!;
    expect(mine).toMatchObject({ hosting_g: null, background_g: null });
    expect(mine.month_g!).toBeLessThan(current.month_g!);
  });
});

describe('publications', () => {
  it('reads live publications and publishes through the JSON interface', async () => {
    const ref = await data.loadReference(PEOPLE.camille.id);
    expect(data.publicationsEnabled(ref)).toBe(true);
    expect(data.publicationUrl('marque/charte-2')).toBe(`${standIn.url}/pub/marque/charte-2`);
    expect((await data.activePublication('10000000-0000-4000-8000-000000000002'))?.path).toBe('charte-2');
    expect(await data.activePublication(NODES.welcome.id)).toBeNull();
    const { lines, hidden } = await data.listPublications();
    expect(lines.map((l) => [l.path, l.document?.key])).toContainEqual(['charte-2', 'charte-graphique']);
    // Julien's own workspace keeps its publication to itself: Camille learns only that it exists.
    expect(lines.map((l) => l.path)).not.toContain('workspace/brouillon-julien');
    expect(hidden).toEqual(['perso-julien']);

    await data.publish(NODES.welcome.id, 'accueil', 7);
    const published = await data.activePublication(NODES.welcome.id);
    expect(published?.folder).toBe('accueil');
    expect(typeof (await data.publicationProof(published!.path))).toBe('string');
    await data.unpublish(published!.path);
    expect(await data.activePublication(NODES.welcome.id)).toBeNull();
    await data.setPublicLinks(false);
    expect(data.publicationsEnabled(await data.loadReference(PEOPLE.camille.id))).toBe(false);
  });
});
