// @vitest-environment node
// Run reports, the settings chat's send and web captures against the stand-in: its real SQL, row rules and
// run streams. Runs in Node with the few page globals the core reads.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { NODES, PEOPLE, PRIVATE_WORKSPACES, REPORTED_RUNS } from '../../../tests/server/fixtures';
import { stubPageGlobals } from '../../../tests/server/page-globals';
import { startServer, type StandIn } from '../../../tests/server/server';
import { signIn } from '../../../tests/server/testing';
import { STAND_IN_START_MS, UNTIL_SEEN } from '../../../tests/support/waits';

const PAGE_ORIGIN = 'http://localhost:5173';

let server: StandIn;
let api: typeof import('../../core/api');
let data: typeof import('../../core/data');
let runsStore: typeof import('../../core/runs');
let composer: typeof import('../../core/composerSend');
let rows: typeof import('./rows');
let panel: typeof import('./runList');
let capture: typeof import('../capture/capture');

async function signInAs(email: string) {
  api.setSession(await signIn(server, email));
}

beforeAll(async () => {
  server = await startServer({ pacingMs: 2 });
  stubPageGlobals(PAGE_ORIGIN);
  api = await import('../../core/api');
  data = await import('../../core/data');
  runsStore = await import('../../core/runs');
  composer = await import('../../core/composerSend');
  rows = await import('./rows');
  panel = await import('./runList');
  capture = await import('../capture/capture');
  api.setServer(server.url);
  await signInAs(PEOPLE.camille.email);
}, STAND_IN_START_MS);

afterEach(async () => {
  server.faults.reset();
  await signInAs(PEOPLE.camille.email);
});

afterAll(async () => {
  vi.unstubAllGlobals();
  await server?.close();
});

async function reportOf(runId: string) {
  return rows.reportRowsBuilder([], () => [])(await data.runReportRevisions(runId));
}

describe('the runs of a calculator', () => {
  it('shows 5 of its 7 runs under day headings, and offers them all', async () => {
    const [latest, count] = await Promise.all([data.nodeRuns(NODES.calculator.id, panel.LATEST_RUNS), data.countNodeRuns(NODES.calculator.id)]);
    expect(count).toBe(REPORTED_RUNS.calculatorRuns);
    expect(latest).toHaveLength(7);
    const entries = panel.groupedRuns(latest.slice(0, panel.SHOWN_RUNS));
    expect(entries.filter((entry) => entry.kind === 'run')).toHaveLength(5);
    expect(entries[0]!.kind).toBe('group');
    const headings = entries.flatMap((entry) => (entry.kind === 'group' ? [entry.label] : []));
    expect(new Set(headings).size).toBe(headings.length);
    expect(headings.at(-1)).toBe('Plus tôt');
  });

  it('a first look at a run reads only its first revisions, in order', async () => {
    const first = await data.runReportRevisions(REPORTED_RUNS.import, 2);
    expect(first.map((revision) => revision.node.key)).toEqual(['import-verrerie-rhone', 'import-laiton-forez']);
  });

  it('reads further pages after the first ones, newest first', async () => {
    const page = await data.nodeRuns(NODES.calculator.id, 2, 5);
    expect(page.map((run) => run.id)).toEqual(['20000000-0000-4000-8000-000000001605', '20000000-0000-4000-8000-000000001606']);
  });
});

describe('the report of a run', () => {
  it('hides what the run wrote into someone else’s private workspace, and counts it', async () => {
    const run = await data.runById(REPORTED_RUNS.import);
    const found = await reportOf(REPORTED_RUNS.import);
    expect(found.map((row) => [row.key, row.created])).toEqual([
      ['import-verrerie-rhone', true],
      ['import-laiton-forez', true],
      ['import-ebenisterie-dupont', false],
    ]);
    const outcome = run!.outcome as { created: number; updated: number };
    expect(outcome.created + outcome.updated - found.length).toBe(1);
    const links = await data.runEdgeRevisions(REPORTED_RUNS.import);
    expect(links).toEqual([expect.objectContaining({ operation: 'created', kind: 'related_to', from: { key: 'import-verrerie-rhone', title: 'Verrerie du Rhône' } })]);
  });

  it('shows it all to the owner of that workspace', async () => {
    await signInAs(PEOPLE.julien.email);
    const found = await reportOf(REPORTED_RUNS.import);
    expect(found.map((row) => row.key)).toContain(REPORTED_RUNS.createdInJulienPrivate.key);
    expect(found).toHaveLength(4);
    expect(await data.runEdgeRevisions(REPORTED_RUNS.import)).toHaveLength(2);
  });

  it('never shows the revisions of a hidden document, even asked for directly', async () => {
    const direct = await api.rows(`node_revisions?select=id&node_id=eq.${REPORTED_RUNS.createdInJulienPrivate.id}`);
    expect(direct).toEqual([]);
  });
});

describe('sending from the composer of a settings screen', () => {
  it('runs in the screen’s settings context, opens the settings chat and refreshes the reference data once done', async () => {
    const set = vi.fn();
    const refresh = vi.fn();
    const reference = await data.loadReference(PEOPLE.camille.id);
    const app = { route: { screen: 'types' as const }, me: reference.me, reference, go: vi.fn(), restoreDraft: vi.fn(), set, refresh };
    await expect(composer.sendFromComposer(app, 'Ajoute un type Fournisseur')).resolves.toBe(true);
    expect(set).toHaveBeenCalledWith({ chatOpen: true });
    const summary = runsStore.getRunSummaries().find((entry) => entry.context === 'settings:types');
    expect(summary).toBeDefined();
    await vi.waitFor(() => expect(runsStore.getSessionRun(summary!.sessionId)?.status).toBe('completed'), UNTIL_SEEN);
    expect(refresh).toHaveBeenCalled();
    expect(app.go).not.toHaveBeenCalled();

    // A second message on the same screen continues the same session.
    await composer.sendFromComposer(app, 'Et un statut Actif');
    expect(runsStore.getRunSummaries().filter((entry) => entry.context === 'settings:types')).toHaveLength(1);
  });
});

describe('a web capture', () => {
  const PAYLOAD = {
    prompt: 'Résume cette page',
    template: { createNote: true },
    capture: { capturedAt: '2026-12-17T09:00:00Z', page: { url: 'https://exemple.fr/lampes?token=x', title: 'Lampes en laiton' }, contentMarkdown: 'Texte de la page.' },
  };

  // The page's window, with an extension that answers every request with the capture.
  function pageWithExtension() {
    const page = Object.assign(new EventTarget(), {
      location: { origin: PAGE_ORIGIN },
      postMessage(message: { type: string; key: string }) {
        if (message.type !== 'KELVO_CAPTURE_REQUEST') return;
        setTimeout(() => {
          const answer = new Event('message') as Event & { data: unknown; origin: string; source: unknown };
          Object.assign(answer, { data: { source: 'kelvo-extension', type: 'KELVO_CAPTURE_RESPONSE', key: message.key, ok: true, payload: PAYLOAD }, origin: PAGE_ORIGIN, source: page });
          page.dispatchEvent(answer);
        }, 1);
      },
    });
    vi.stubGlobal('window', page);
  }

  it('failing after its note, retried, leaves one note and opens one conversation', async () => {
    pageWithExtension();
    server.faults.respond(1, 403, { message: 'refusé' }, { match: '/db/nodes' });
    await expect(capture.captureOnce('capture-1', { workspace: PRIVATE_WORKSPACES.camille })).rejects.toThrow();
    const key = await capture.captureOnce('capture-1', { workspace: PRIVATE_WORKSPACES.camille });
    const notes = await server.db.pg.query<{ n: number }>(`select count(*)::int as n from nodes where title like 'Lampes en laiton%' and workspace = $1`, [PRIVATE_WORKSPACES.camille]);
    expect(notes.rows[0]!.n).toBe(1);
    const conversation = await server.db.pg.query<{ key: string; workspace: string }>(`select key, workspace from nodes where type = 'conversation' and key = $1`, [key]);
    expect(conversation.rows).toEqual([{ key, workspace: PRIVATE_WORKSPACES.camille }]);
  });
});
