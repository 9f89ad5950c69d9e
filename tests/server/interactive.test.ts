// @vitest-environment node
// The interactive routes on real SQL: pages' requests with their access rules, hostile dataset queries,
// calculators, and the application of a run's proposed changes.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startServer, type StandIn } from './server';
import { INTERACTIVE, NODES, PEOPLE } from './fixtures';
import { signIn, type Tokens } from './testing';

let server: StandIn;
let camille: Tokens;
let sophie: Tokens;

beforeAll(async () => {
  server = await startServer({ pacingMs: 1 });
  [camille, sophie] = await Promise.all([signIn(server), signIn(server, PEOPLE.sophie.email)]);
}, 60_000);
afterAll(() => server.close());

async function api(path: string, method = 'GET', body?: unknown, tokens = camille): Promise<{ status: number; body: any }> {
  const response = await fetch(`${server.url}/api${path}`, {
    method,
    headers: { authorization: `Bearer ${tokens.access_token}`, ...(body === undefined ? {} : { 'content-type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

const page = async (id: string) => (await api(`/interactive/${id}`)).body as { hash: string };
const pageCall = async (id: string, method: string, args: Record<string, unknown>, tokens = camille, hash?: string) =>
  api(`/interactive/${id}/call`, 'POST', { hash: hash ?? (await page(id)).hash, method, args }, tokens);

const refusal = (status: number, code: string) => ({ status, body: { detail: expect.objectContaining({ code, message: expect.any(String) }) } });

describe('pages', () => {
  it('hands out a page with its scripts and publication hash, and refuses a document without one', async () => {
    const answer = await api(`/interactive/${INTERACTIVE.formNote.id}`);
    expect(answer).toMatchObject({
      status: 200,
      body: { kind: 'page', policy: 'quickjs-dom-2', kit: 'ferlow-1-echarts-6.1.0', hash: expect.stringMatching(/^[0-9a-f]{64}$/) },
    });
    expect(answer.body.scripts).toHaveLength(2);
    expect(await api(`/interactive/${NODES.welcome.id}`)).toMatchObject(refusal(404, 'NOT_INTERACTIVE'));
    expect(await api(`/interactive/${NODES.julienPrivate.id}`)).toMatchObject(refusal(404, 'NOT_FOUND'));
  });

  it('saves a patch at the version read, bumps the version and keeps a revision', async () => {
    const read = (await pageCall(INTERACTIVE.formNote.id, 'self.read', {})).body;
    const visite = { titre: 'Visite à Lyon', ville: 'Lyon', suite: true, notes: '' };
    const saved = await pageCall(INTERACTIVE.formNote.id, 'self.patch', { changes: { visite }, ifVersion: read.version });
    expect(saved).toMatchObject({ status: 200, body: { version: read.version + 1 } });
    const row = await server.db.pg.query<{ content_json: any; version: number }>('select content_json, version from nodes where id = $1', [INTERACTIVE.formNote.id]);
    expect(row.rows[0]).toMatchObject({ version: read.version + 1, content_json: { visite } });
    const revision = await server.db.pg.query<{ actor: string; changes: any }>(
      'select actor, changes from node_revisions where node_id = $1 and version = $2', [INTERACTIVE.formNote.id, read.version + 1],
    );
    expect(revision.rows[0]).toMatchObject({ actor: PEOPLE.camille.id, changes: { content_json: { visite } } });

    expect(await pageCall(INTERACTIVE.formNote.id, 'self.patch', { changes: { visite: { titre: 'Autre' } }, ifVersion: read.version }))
      .toMatchObject(refusal(409, 'CONFLICT'));
    const after = await server.db.pg.query<{ content_json: any }>('select content_json from nodes where id = $1', [INTERACTIVE.formNote.id]);
    expect(after.rows[0]!.content_json.visite.titre).toBe('Visite à Lyon');
  });

  it.each([
    ['changes that are not an object', { changes: ['x'], ifVersion: 1 }, 422, 'INVALID_PATCH'],
    ['no version read', { changes: {} }, 422, 'INVALID_PATCH'],
    ['changes above the size limit', { changes: { notes: 'x'.repeat(256_001) }, ifVersion: 1 }, 413, 'TOO_LARGE'],
  ])('refuses a patch with %s', async (_, args, status, code) => {
    expect(await pageCall(INTERACTIVE.formNote.id, 'self.patch', args)).toMatchObject(refusal(status, code));
  });

  it('refuses a reader’s save and a page published since it was read', async () => {
    const read = (await pageCall(INTERACTIVE.formNote.id, 'self.read', {}, sophie)).body;
    expect(read.title).toBe('Compte rendu de visite');
    expect(await pageCall(INTERACTIVE.formNote.id, 'self.patch', { changes: { visite: {} }, ifVersion: read.version }, sophie))
      .toMatchObject(refusal(403, 'FORBIDDEN'));
    expect(await pageCall(INTERACTIVE.formNote.id, 'self.read', {}, camille, 'an-older-hash')).toMatchObject(refusal(409, 'STALE_PAGE'));
    expect(await pageCall(INTERACTIVE.formNote.id, 'nodes.delete', {})).toMatchObject(refusal(422, 'INVALID_METHOD'));
  });

  it('reads only the documents linked to the page', async () => {
    const linked = await pageCall(INTERACTIVE.formNote.id, 'nodes.read', { ids: [NODES.hotelProject.id] });
    expect(linked).toMatchObject({ status: 200, body: [{ key: NODES.hotelProject.key }] });
    expect((await pageCall(INTERACTIVE.formNote.id, 'self.linked_node', {})).body).toMatchObject({ key: NODES.hotelProject.key });
    expect(await pageCall(INTERACTIVE.formNote.id, 'nodes.read', { ids: [NODES.hotelProject.id, NODES.welcome.id] }))
      .toMatchObject(refusal(403, 'OUT_OF_SCOPE'));
  });
});

describe('dataset queries', () => {
  const query = (sql: string, id: string = INTERACTIVE.dataset.id, pageId: string = INTERACTIVE.chartNote.id) =>
    pageCall(pageId, 'nodes.query', { id, sql });

  it('answers the dataset’s rows', async () => {
    const answer = await query('select mois, montant from ventes_mensuelles order by mois');
    expect(answer.status).toBe(200);
    expect(answer.body.truncated).toBe(false);
    expect(answer.body.rows).toHaveLength(12);
    expect(answer.body.rows[0]).toEqual({ mois: '2026-01', montant: expect.anything() });
    expect(Number(answer.body.rows[0].montant)).toBe(18400);
  }, 60_000); // the first query starts the thread holding the dataset's copy

  it.each([
    ['a table drop', 'drop table ventes_mensuelles'],
    ['a second statement', 'select 1; delete from ventes_mensuelles'],
    ['a write hidden in a query', 'with gone as (delete from ventes_mensuelles returning *) select * from gone'],
    ['another table', 'select * from public.nodes'],
    ['the users', 'select email from public.users'],
    ['a role change', 'select set_config(\'role\', \'postgres\', true)'],
  ])('changes and reveals nothing for %s', async (_, sql) => {
    const answer = await query(sql);
    expect(answer).toMatchObject(refusal(422, 'QUERY_FAILED'));
    const rows = await server.db.pg.query<{ total: number }>('select count(*)::int as total from datasets.ventes_mensuelles');
    expect(rows.rows[0]!.total).toBe(12);
  });

  it('caps the rows', async () => {
    const answer = await query('select g from generate_series(1, 5000) g');
    expect(answer.body.rows).toHaveLength(1000);
    expect(answer.body.truncated).toBe(true);
  });

  it('ends a query that runs too long, and answers the next one', async () => {
    const started = Date.now();
    expect(await query('select count(*) from generate_series(1, 2000000000)')).toMatchObject(refusal(422, 'QUERY_TIMEOUT'));
    expect(Date.now() - started).toBeLessThan(10_000);
    expect((await query('select count(*) as total from ventes_mensuelles')).body.rows).toEqual([{ total: 12 }]);
  }, 30_000);

  it('refuses a dataset the page is not linked to', async () => {
    expect(await query('select 1', INTERACTIVE.dataset.id, INTERACTIVE.formNote.id)).toMatchObject(refusal(403, 'OUT_OF_SCOPE'));
  });
});

describe('calculators', () => {
  const calculator = async (id: string = NODES.calculator.id) => (await api(`/interactive/${id}`)).body;

  it('hands out the calculator with its schemas', async () => {
    expect(await calculator()).toMatchObject({
      kind: 'calculator', published: true, status: 'active', writes: true, revision: 3,
      params_schema: { properties: { cout: { 'x-unit': '€' }, taux: { 'x-kind': 'decimal' }, gamme: { 'x-enum-labels': { prestige: 'Prestige' } }, devis: { 'x-kind': 'file' } } },
    });
    expect(await calculator(INTERACTIVE.draftCalculator.id)).toMatchObject({ published: false, code: null });
  });

  it('saves parameters at the version read and refuses a stale one', async () => {
    const current = await calculator();
    const params = { cout: 500, taux: '40.5', gamme: 'prestige', pose: true, devis: NODES.keptFile.key };
    const saved = await api(`/interactive/${NODES.calculator.id}/calculator/parameters`, 'PUT', { if_version: current.version, revision: current.revision, params });
    expect(saved).toEqual({ status: 200, body: { params, version: current.version + 1 } });
    expect((await calculator()).params).toEqual(params);

    const stale = await api(`/interactive/${NODES.calculator.id}/calculator/parameters`, 'PUT', { if_version: current.version, revision: current.revision, params });
    expect(stale).toMatchObject(refusal(409, 'STALE_CALCULATOR'));
  });

  it.each([
    ['a number as text', { cout: '12,5', taux: '35' }, 'Coût de revient'],
    ['a decimal that is not one', { cout: 12.5, taux: 'abc' }, 'Taux'],
    ['a value outside the choices', { cout: 12.5, taux: '35', gamme: 'luxe' }, 'Gamme'],
    ['a file that does not exist', { cout: 12.5, taux: '35', devis: 'introuvable' }, 'Devis du fournisseur'],
    ['a missing required value', { taux: '35' }, 'Coût de revient'],
  ])('refuses %s', async (_, params, title) => {
    const current = await calculator();
    const answer = await api(`/interactive/${NODES.calculator.id}/calculator/parameters`, 'PUT', { if_version: current.version, revision: current.revision, params });
    expect(answer).toMatchObject(refusal(422, 'INVALID_PARAMS'));
    expect(answer.body.detail.message).toContain(`« ${title} »`);
  });

  it('computes a run from the saved parameters and records it with its proposed changes', async () => {
    const current = await calculator();
    await api(`/interactive/${NODES.calculator.id}/calculator/parameters`, 'PUT', {
      if_version: current.version, revision: current.revision, params: { cout: 420, taux: '35', gamme: 'standard', pose: null, devis: null },
    });
    const run = await api(`/interactive/${NODES.calculator.id}/calculator/run`, 'POST', { revision: 3, choices: { quantite: 12, client: 'Hôtel Bellecour' }, apply: false });
    expect(run).toMatchObject({ status: 200, body: { result: { prix_unitaire: 567, prix_total: 6804, marge: 1764 }, documents: [] } });
    const recorded = await server.db.pg.query<{ outcome: any }>('select outcome from runs where id = $1', [run.body.run_id]);
    expect(recorded.rows[0]!.outcome).toMatchObject({ proposed: 1 });
    expect(recorded.rows[0]!.outcome.proposed_changes).toEqual([expect.objectContaining({ operation: 'create', key: 'prix-hotel-bellecour-12' })]);
    expect((await server.db.pg.query('select 1 from nodes where key = $1', ['prix-hotel-bellecour-12'])).rows).toEqual([]);
  });

  it('writes its document once however often the same run is applied', async () => {
    const body = { revision: 3, choices: { quantite: 2, client: 'Galerie Saint-Jean' }, apply: true };
    for (const _ of [1, 2]) expect((await api(`/interactive/${NODES.calculator.id}/calculator/run`, 'POST', body)).status).toBe(200);
    const written = await server.db.pg.query<{ version: number }>('select version from nodes where key = $1', ['prix-galerie-saint-jean-2']);
    expect(written.rows).toEqual([{ version: 1 }]);
  });

  it.each([
    ['a stale revision', NODES.calculator.id, 2, 409, 'STALE_CALCULATOR'],
    ['an inactive calculator', INTERACTIVE.inactiveCalculator.id, 2, 409, 'CALCULATOR_INACTIVE'],
    ['a draft', INTERACTIVE.draftCalculator.id, 1, 409, 'CALCULATOR_INACTIVE'],
  ])('refuses to run %s', async (_, id, revision, status, code) => {
    expect(await api(`/interactive/${id}/calculator/run`, 'POST', { revision, choices: { quantite: 1, distance: 10 }, apply: false })).toMatchObject(refusal(status, code));
  });

  it('refuses a reader’s parameters', async () => {
    const current = await calculator();
    const answer = await api(`/interactive/${NODES.calculator.id}/calculator/parameters`, 'PUT',
      { if_version: current.version, revision: current.revision, params: current.params }, { ...camille, access_token: (await signIn(server, PEOPLE.lucas.email)).access_token });
    expect(answer).toMatchObject(refusal(403, 'FORBIDDEN'));
  });
});

describe('applying a run’s proposed changes', () => {
  it('writes real documents once, and refuses a second application', async () => {
    const applied = await api(`/interactive/runs/${INTERACTIVE.proposedRun}/apply`, 'POST');
    expect(applied).toEqual({ status: 200, body: { summary: '2 documents écrits : 1 créé, 1 mis à jour.' } });
    const note = await server.db.pg.query<{ title: string; workspace: string }>('select title, workspace from nodes where key = $1', ['prix-suspensions-bellecour']);
    expect(note.rows).toEqual([{ title: 'Prix des suspensions Bellecour', workspace: 'ventes' }]);
    const project = await server.db.pg.query<{ summary: string }>('select summary from nodes where id = $1', [NODES.hotelProject.id]);
    expect(project.rows[0]!.summary).toBe('Prix des suspensions calculé : 7 764,12 €.');

    expect(await api(`/interactive/runs/${INTERACTIVE.proposedRun}/apply`, 'POST')).toMatchObject(refusal(409, 'ALREADY_APPLIED'));
    const followUps = await server.db.pg.query(`select 1 from runs where outcome->>'from_run' = $1`, [INTERACTIVE.proposedRun]);
    expect(followUps.rows).toHaveLength(1);
  });
});
