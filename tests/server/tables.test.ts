// @vitest-environment node
// The rows of a table's query as the stand-in evaluates them: every operator, the sort, the count, and access.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startServer, type StandIn } from './server';
import { NODES, PEOPLE } from './fixtures';
import { signIn, type Tokens } from './testing';

let server: StandIn;
let camille: Tokens;
let julien: Tokens;

async function db(path: string, body: unknown, as: Tokens = camille) {
  const response = await fetch(`${server.url}/db/${path}`, {
    method: 'POST',
    headers: { authorization: `Bearer ${as.access_token}`, 'content-type': 'application/json', prefer: 'return=minimal' },
    body: JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, body: text ? (JSON.parse(text) as unknown) : undefined };
}

type Row = Record<string, unknown> & { key: string; total: number };

async function tableRows(config: unknown, as: Tokens = camille, limit = 50, offset = 0): Promise<Row[]> {
  const answer = await db('rpc/table_rows', { config, row_limit: limit, row_offset: offset }, as);
  expect(answer.status).toBe(200);
  return answer.body as Row[];
}

const day = (offset: number) => {
  const date = new Date();
  date.setDate(date.getDate() + offset);
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
};

// A small type of its own so that every answer is known in full.
const SPECIMENS = [
  { key: 'lampe-a', title: 'Applique 50%', properties: { size: 3, tags: ['laiton', 'verre'], finish: 'mat', lit: true, site: 'https://a.fr' }, planned_at: day(-3) },
  { key: 'lampe-b', title: 'Suspension Bellevue', properties: { size: 12, tags: ['verre'], finish: 'brillant', lit: false }, planned_at: day(5) },
  { key: 'lampe-c', title: 'Lampadaire', properties: { size: 7, tags: [], finish: 'mat' }, planned_at: null },
  { key: 'lampe-d', title: 'suspension Confluence', properties: {}, planned_at: '2020-02-29' },
];

beforeAll(async () => {
  server = await startServer();
  [camille, julien] = await Promise.all([signIn(server), signIn(server, PEOPLE.julien.email)]);
  const type = await db('node_types', {
    type: 'specimen',
    label: 'Spécimen',
    label_plural: 'Spécimens',
    properties_schema: {
      statuses: { draft: { label: 'Brouillon', phase: 'todo', order: 2 }, ready: { label: 'Prêt', phase: 'done', order: 1 } },
      properties: {
        size: { label: 'Taille', type: 'number' },
        tags: { label: 'Étiquettes', type: 'array' },
        finish: { label: 'Finition', type: 'string', enum: ['mat', 'brillant'] },
        lit: { label: 'Allumée', type: 'boolean' },
        site: { label: 'Site', type: 'string', format: 'uri' },
      },
    },
  });
  expect(type.status).toBe(201);
  const nodes = SPECIMENS.map((specimen, index) => ({
    ...specimen,
    type: 'specimen',
    workspace: 'atelier',
    status: index % 2 === 0 ? 'draft' : 'ready',
  }));
  nodes.push({ key: 'lampe-privee', title: 'Lampe privée', properties: { size: 5, tags: [], finish: 'mat' }, planned_at: null, type: 'specimen', workspace: 'perso-camille', status: 'draft' });
  expect((await db('nodes', nodes)).status).toBe(201);
  expect((await db('edges', { source: NODES.catalogue.id, target: await idOf('lampe-a'), kind: 'related_to' })).status).toBe(201);
}, 60_000);
afterAll(() => server.close());

async function idOf(key: string): Promise<string> {
  const response = await fetch(`${server.url}/db/nodes?select=id&key=eq.${key}`, { headers: { authorization: `Bearer ${camille.access_token}` } });
  return ((await response.json()) as { id: string }[])[0]!.id;
}

const keysOf = (rows: Row[]) => rows.map((row) => row.key).sort();
const query = (filters: unknown[], sort = { field: 'title', dir: 'asc' }) => ({ source_type: 'specimen', filters, sort });
const EVERY = ['lampe-a', 'lampe-b', 'lampe-c', 'lampe-d', 'lampe-privee'];

describe('table_rows', () => {
  it.each<[string, unknown, string[]]>([
    ['title contains, wildcards taken literally', { field: 'title', op: 'contains', value: '50%' }, ['lampe-a']],
    ['title contains, any case', { field: 'title', op: 'contains', value: 'SUSPENSION' }, ['lampe-b', 'lampe-d']],
    ['title does not contain', { field: 'title', op: 'not_contains', value: 'suspension' }, ['lampe-a', 'lampe-c', 'lampe-privee']],
    ['title is', { field: 'title', op: 'is', value: 'lampadaire' }, ['lampe-c']],
    ['title starts', { field: 'title', op: 'starts', value: 'Susp' }, ['lampe-b', 'lampe-d']],
    ['property is set', { field: 'properties.site', op: 'is_set' }, ['lampe-a']],
    ['list is empty', { field: 'properties.tags', op: 'is_empty' }, ['lampe-c', 'lampe-d', 'lampe-privee']],
    ['list has', { field: 'properties.tags', op: 'has', value: 'verre' }, ['lampe-a', 'lampe-b']],
    ['list contains', { field: 'properties.tags', op: 'contains', value: 'lait' }, ['lampe-a']],
    ['number equals', { field: 'properties.size', op: 'eq', value: 7 }, ['lampe-c']],
    ['number differs', { field: 'properties.size', op: 'ne', value: 7 }, ['lampe-a', 'lampe-b', 'lampe-privee']],
    ['number below', { field: 'properties.size', op: 'lt', value: 6 }, ['lampe-a', 'lampe-privee']],
    ['number above', { field: 'properties.size', op: 'gt', value: 6 }, ['lampe-b', 'lampe-c']],
    ['number between', { field: 'properties.size', op: 'between', value: [3, 7] }, ['lampe-a', 'lampe-c', 'lampe-privee']],
    ['boolean true', { field: 'properties.lit', op: 'is_true' }, ['lampe-a']],
    ['boolean false or missing', { field: 'properties.lit', op: 'is_false' }, ['lampe-b', 'lampe-c', 'lampe-d', 'lampe-privee']],
    ['choice among', { field: 'properties.finish', op: 'in', value: ['brillant'] }, ['lampe-b']],
    ['status among', { field: 'status', op: 'in', value: ['ready'] }, ['lampe-b', 'lampe-d']],
    ['workspace among', { field: 'workspace', op: 'in', value: ['perso-camille'] }, ['lampe-privee']],
    ['day before', { field: 'planned_at', op: 'before', value: day(0) }, ['lampe-a', 'lampe-d']],
    ['day after', { field: 'planned_at', op: 'after', value: day(0) }, ['lampe-b']],
    ['days between', { field: 'planned_at', op: 'between', value: ['2020-01-01', day(0)] }, ['lampe-a', 'lampe-d']],
    ['last days', { field: 'planned_at', op: 'last_days', value: 7 }, ['lampe-a']],
    ['next days', { field: 'planned_at', op: 'next_days', value: 4 }, []],
    ['past', { field: 'planned_at', op: 'past' }, ['lampe-a', 'lampe-d']],
    ['future', { field: 'planned_at', op: 'future' }, ['lampe-b']],
    ['date empty', { field: 'planned_at', op: 'is_empty' }, ['lampe-c', 'lampe-privee']],
    ['created in the last days', { field: 'created_at', op: 'last_days', value: 0 }, EVERY],
    ['linked to projects', { field: 'links.project', op: 'some' }, ['lampe-a']],
    ['linked to no project', { field: 'links.project', op: 'none' }, ['lampe-b', 'lampe-c', 'lampe-d', 'lampe-privee']],
    ['linked to one document', { field: 'links', op: 'with', value: NODES.catalogue.key }, ['lampe-a']],
  ])('%s', async (_, filter, expected) => {
    const rows = await tableRows(query([filter]));
    expect(keysOf(rows)).toEqual(expected);
    for (const row of rows) expect(row.total).toBe(expected.length);
  });

  it('applies every filter at once', async () => {
    const rows = await tableRows(query([{ field: 'title', op: 'contains', value: 'suspension' }, { field: 'status', op: 'in', value: ['ready'] }, { field: 'properties.size', op: 'gt', value: 10 }]));
    expect(keysOf(rows)).toEqual(['lampe-b']);
  });

  it.each<[string, { field: string; dir: string }, keyof Row, unknown[]]>([
    ['title ascending', { field: 'title', dir: 'asc' }, 'key', ['lampe-a', 'lampe-c', 'lampe-privee', 'lampe-b', 'lampe-d']],
    ['a number descending, missing last', { field: 'properties.size', dir: 'desc' }, 'key', ['lampe-b', 'lampe-c', 'lampe-privee', 'lampe-a', 'lampe-d']],
    ['the planned day ascending, undated last', { field: 'planned_at', dir: 'asc' }, 'planned_at', ['2020-02-29', day(-3), day(5), null, null]],
    ['status by the type’s order', { field: 'status', dir: 'asc' }, 'status', ['ready', 'ready', 'draft', 'draft', 'draft']],
    ['status by the type’s order, descending', { field: 'status', dir: 'desc' }, 'status', ['draft', 'draft', 'draft', 'ready', 'ready']],
  ])('sorts by %s', async (_, sort, column, expected) => {
    const rows = await tableRows(query([], sort));
    expect(rows.map((row) => row[column])).toEqual(expected);
  });

  it('pages with a total of every matching row, without document bodies', async () => {
    const rows = await tableRows(query([]), camille, 2, 2);
    expect(rows.map((row) => row.key)).toEqual(['lampe-privee', 'lampe-b']);
    expect(rows[0]).toMatchObject({ total: 5, type: 'specimen', status: 'draft', properties: expect.any(Object) });
    expect(rows[0]).not.toHaveProperty('content_json');
  });

  it('shows a reader only the rows his access allows', async () => {
    const rows = await tableRows(query([]), julien);
    expect(keysOf(rows)).toEqual(['lampe-a', 'lampe-b', 'lampe-c', 'lampe-d']);
    expect(rows[0]!.total).toBe(4);
    const notes = await tableRows({ source_type: 'note', filters: [{ field: 'workspace', op: 'in', value: ['perso-camille'] }] }, julien);
    expect(notes).toEqual([]);
  });

  it('counts thousands of contacts across pages of 50', async () => {
    const rows = await tableRows({ source_type: 'contact', filters: [], sort: { field: 'title', dir: 'asc' } }, camille, 50, 1600);
    expect(rows.length).toBeGreaterThan(0);
    expect(Math.ceil(rows[0]!.total / 50)).toBe(33);
  });

  it.each<[string, unknown]>([
    ['no source type', { filters: [] }],
    ['an unknown operator', query([{ field: 'title', op: 'resembles', value: 'x' }])],
    ['an unknown field', query([{ field: 'colour', op: 'is', value: 'x' }])],
    ['a number operator with text', query([{ field: 'properties.size', op: 'gt', value: 'big' }])],
  ])('refuses %s', async (_, config) => {
    const answer = await db('rpc/table_rows', { config, row_limit: 5, row_offset: 0 });
    expect(answer.status).toBeGreaterThanOrEqual(400);
  });
});
