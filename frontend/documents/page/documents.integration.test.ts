// @vitest-environment node
// Saving a document's text and moving a document, against the stand-in's real SQL, revisions and policies.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { DOCUMENT_PAGES, NODES, PEOPLE, PRIVATE_WORKSPACES } from '../../../tests/server/fixtures';
import { startServer, type StandIn } from '../../../tests/server/server';
import { signIn } from '../../../tests/server/testing';
import { setServer, setSession } from '../../core/api';
import { NOT_WRITTEN, awaitingConversations, loadReference, moveNode, updateNode } from '../../core/data';
import { accessLossToast } from './accessLoss';
import { TextSaver } from './savedText';

let standIn: StandIn;
const realFetch = globalThis.fetch;
let patches: string[] = [];

async function signInAs(email: string) {
  setSession(await signIn(standIn, email));
}

async function stored(id: string): Promise<{ content: string | null; revisions: number }> {
  const { rows } = await standIn.db.pg.query<{ content: string | null; revisions: number }>(
    'select content, (select count(*)::int from node_revisions r where r.node_id = n.id) as revisions from nodes n where id = $1',
    [id],
  );
  return rows[0]!;
}

function noteSaver(initial: string) {
  return new TextSaver(initial, (content) => updateNode(DOCUMENT_PAGES.markdownNote.id, { content }));
}

beforeAll(async () => {
  standIn = await startServer({ port: 0 });
  setServer(standIn.url);
  vi.spyOn(globalThis, 'fetch').mockImplementation((input, init) => {
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url);
    if (init?.method === 'PATCH') patches.push(url.pathname);
    return realFetch(input, init);
  });
  await signInAs(PEOPLE.camille.email);
});

afterEach(() => {
  patches = [];
  standIn.faults.reset();
});

afterAll(async () => {
  vi.restoreAllMocks();
  await standIn.close();
});

describe('saving a note’s text', () => {
  it('pressing "Enregistrer" twice, or again after it landed, writes once and makes one revision', async () => {
    const before = await stored(DOCUMENT_PAGES.markdownNote.id);
    const saver = noteSaver(before.content ?? '');
    saver.change('# Journal\n\nMercredi : montage.');
    expect(await Promise.all([saver.save(), saver.save()])).toEqual([true, true]);
    expect(await saver.save()).toBe(true);
    expect(patches).toHaveLength(1);
    expect(await stored(DOCUMENT_PAGES.markdownNote.id)).toEqual({ content: '# Journal\n\nMercredi : montage.', revisions: before.revisions + 1 });
  });

  it('a save the server refused keeps the text and the failure; saving again stores it', async () => {
    const before = await stored(DOCUMENT_PAGES.markdownNote.id);
    const saver = noteSaver(before.content ?? '');
    saver.change('Jeudi : livraison à Bellecour.');
    standIn.faults.serverError(1, { status: 500, match: '/db/nodes' });
    expect(await saver.save()).toBe(false);
    expect(saver.failed?.message).toBeTruthy();
    expect(saver.text).toBe('Jeudi : livraison à Bellecour.');
    expect((await stored(DOCUMENT_PAGES.markdownNote.id)).content).toBe(before.content);

    expect(await saver.save()).toBe(true);
    expect(saver.failed).toBeNull();
    expect(await stored(DOCUMENT_PAGES.markdownNote.id)).toEqual({ content: 'Jeudi : livraison à Bellecour.', revisions: before.revisions + 1 });
  });

  it('text typed while a save is on its way is sent after it, so the last text is the one kept', async () => {
    const saver = noteSaver((await stored(DOCUMENT_PAGES.markdownNote.id)).content ?? '');
    saver.change('Vendredi : inventaire.');
    const first = saver.save();
    saver.change('Vendredi : inventaire, puis rangement.');
    const second = saver.save();
    expect(await Promise.all([first, second])).toEqual([true, true]);
    expect(patches).toHaveLength(2);
    expect((await stored(DOCUMENT_PAGES.markdownNote.id)).content).toBe('Vendredi : inventaire, puis rangement.');
  });
});

describe('moving a document', () => {
  it('to a private workspace tells who no longer follows it', async () => {
    const reference = await loadReference(PEOPLE.camille.id);
    const lost = await moveNode(DOCUMENT_PAGES.followedTask.id, PRIVATE_WORKSPACES.camille);
    expect(accessLossToast(reference, lost, PRIVATE_WORKSPACES.camille)).toEqual({
      title: 'Sophie Petit ne suit plus ce document',
      body: 'Le document est maintenant personnel.',
    });
    const { rows } = await standIn.db.pg.query<{ user_id: string }>('select user_id from node_people where node_id = $1', [DOCUMENT_PAGES.followedTask.id]);
    expect(rows.map((row) => row.user_id)).toEqual([PEOPLE.camille.id]);
  });

  it('a reader of the workspace cannot change or move its documents, and is told so', async () => {
    await signInAs(PEOPLE.sophie.email);
    try {
      await expect(updateNode(NODES.hotelProject.id, { title: 'Renommé par une lectrice' })).rejects.toThrow(NOT_WRITTEN);
      await expect(moveNode(NODES.hotelProject.id, PRIVATE_WORKSPACES.sophie)).rejects.toThrow(NOT_WRITTEN);
      const { rows } = await standIn.db.pg.query<{ title: string; workspace: string }>('select title, workspace from nodes where id = $1', [NODES.hotelProject.id]);
      expect(rows[0]).toEqual({ title: 'Suspensions de l’hôtel Bellecour', workspace: 'ventes' });
    } finally {
      await signInAs(PEOPLE.camille.email);
    }
  });
});

describe('an automation’s conversations that wait for a reply', () => {
  it('are the live ones that name it', async () => {
    const relance = '10000000-0000-4000-8000-000000000030';
    expect((await awaitingConversations(relance)).map((node) => node.key)).toEqual([NODES.awaiting.key]);
    expect(await awaitingConversations(DOCUMENT_PAGES.followedTask.id)).toEqual([]);
  });
});
