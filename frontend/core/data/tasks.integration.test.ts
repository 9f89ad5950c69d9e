// @vitest-environment node
// The day selection and the task loaders against the stand-in server, under its access rules.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startServer, type StandIn } from '../../../tests/server/server';
import { NODES, PEOPLE, WORK_LISTS } from '../../../tests/server/fixtures';
import { signIn as signInAt } from '../../../tests/server/testing';
import { row, rows, setServer, setSession, write } from '../api';
import { todayIn, addDays } from '../taskDays';
import { loadReference } from './reference';
import {
  SELECTION_SETTING,
  addToSelection,
  dropFinishedFromSelection,
  dueTodayTasks,
  ensureSelectionFolder,
  removeFromSelection,
  tasksByDocument,
} from './tasks';
import type { Node } from './records';
import { STAND_IN_START_MS } from '../../../tests/support/waits';

let standIn: StandIn;
const realFetch = globalThis.fetch;
let sent: string[] = [];

async function signIn(email: string) {
  setSession(await signInAt(standIn, email));
}

async function selectionOf(userId: string): Promise<string> {
  return ensureSelectionFolder(userId, await loadReference(userId));
}

function folder(id: string) {
  return row<Pick<Node, 'id' | 'key' | 'type' | 'workspace' | 'title' | 'status' | 'archived'>>(
    `nodes?select=id,key,type,workspace,title,status,archived&id=eq.${id}`,
  );
}

const storedSetting = async (userId: string) =>
  (await row<{ value: unknown }>(`settings?select=value&key=eq.${SELECTION_SETTING}&user_id=eq.${userId}`))?.value;

const liveLinks = (folderId: string, taskId: string) =>
  rows(`edges?select=source&or=(and(source.eq.${folderId},target.eq.${taskId}),and(source.eq.${taskId},target.eq.${folderId}))&archived=eq.false`);

const today = todayIn('Europe/Paris');

beforeAll(async () => {
  standIn = await startServer({ port: 0 });
  setServer(standIn.url);
  vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url);
    sent.push(`${init?.method ?? 'GET'} ${url.pathname}`);
    return realFetch(input, init);
  });
}, STAND_IN_START_MS);

beforeEach(async () => {
  sent = [];
  await signIn(PEOPLE.camille.email);
});

afterAll(async () => {
  vi.restoreAllMocks();
  setSession(null);
  await standIn?.close();
});

// In order: the planted node takes the usual key first, so every user's folder meets a collision.
describe('the selection folder', () => {
  let camilleFolder = '';

  it('does not adopt a node planted in a shared workspace under the usual key', async () => {
    const [planted] = await write<{ id: string }>('nodes?select=id', 'POST', {
      type: 'note',
      workspace: 'ventes',
      title: 'Piège',
      key: WORK_LISTS.selectionKeyPrefix,
    });
    camilleFolder = await selectionOf(PEOPLE.camille.id);
    expect(camilleFolder).not.toBe(planted!.id);
    expect(await folder(camilleFolder)).toMatchObject({
      type: 'folder',
      workspace: 'perso-camille',
      title: 'Mes tâches sélectionnées',
      status: 'active',
      archived: false,
      key: expect.stringMatching(new RegExp(`^${WORK_LISTS.selectionKeyPrefix}-[0-9a-f]{8}$`)),
    });
    expect(await storedSetting(PEOPLE.camille.id)).toBe(camilleFolder);
  });

  it('answers the stored folder on the next visits without writing', async () => {
    sent = [];
    expect(await selectionOf(PEOPLE.camille.id)).toBe(camilleFolder);
    expect(sent.filter((request) => !request.startsWith('GET'))).toEqual([]);
  });

  it('restores the same folder when the setting is gone and the folder archived', async () => {
    await write(`settings?key=eq.${SELECTION_SETTING}&user_id=eq.${PEOPLE.camille.id}`, 'DELETE', undefined, 'return=minimal');
    await write(`nodes?id=eq.${camilleFolder}`, 'PATCH', { archived: true }, 'return=minimal');
    expect(await selectionOf(PEOPLE.camille.id)).toBe(camilleFolder);
    expect(await folder(camilleFolder)).toMatchObject({ archived: false });
    expect(await storedSetting(PEOPLE.camille.id)).toBe(camilleFolder);
  });

  it('gives Julien his own folder, created once for two concurrent callers', async () => {
    await signIn(PEOPLE.julien.email);
    const reference = await loadReference(PEOPLE.julien.id);
    sent = [];
    const [first, second] = await Promise.all([
      ensureSelectionFolder(PEOPLE.julien.id, reference),
      ensureSelectionFolder(PEOPLE.julien.id, reference),
    ]);
    expect(first).toBe(second);
    expect(first).not.toBe(camilleFolder);
    expect(await folder(first)).toMatchObject({ type: 'folder', workspace: 'perso-julien' });
    // One try on the usual key (taken), one with the suffix: never a pair per caller.
    expect(sent.filter((request) => request === 'POST /db/nodes')).toHaveLength(2);
    expect(await rows(`nodes?select=id&type=eq.folder&workspace=eq.perso-julien`)).toHaveLength(1);
  });

  it('links, unlinks and links again a task, keeping one live link', async () => {
    const task = WORK_LISTS.zincTask.id;
    await addToSelection(camilleFolder, task);
    await removeFromSelection(camilleFolder, task);
    expect(await liveLinks(camilleFolder, task)).toHaveLength(0);
    await addToSelection(camilleFolder, task);
    await addToSelection(camilleFolder, task);
    expect(await liveLinks(camilleFolder, task)).toHaveLength(1);
    expect((await tasksByDocument([camilleFolder])).get(camilleFolder)?.map((t) => t.key)).toEqual([WORK_LISTS.zincTask.key]);
    await removeFromSelection(camilleFolder, task);
  });

  it('drops the tasks finished before today, keeps those finished today, and never reports a failure', async () => {
    const reference = await loadReference(PEOPLE.camille.id);
    const taskType = reference.types.find((type) => type.type === 'task');
    const make = async (key: string, doneOn: string) => {
      const [created] = await write<Node>('nodes?select=*', 'POST', {
        type: 'task',
        workspace: 'atelier',
        title: key,
        key,
        status: 'done',
        properties: { done_on: doneOn },
      });
      await addToSelection(camilleFolder, created!.id);
      return created!;
    };
    const yesterday = await make('fait-hier', addDays(today, -1));
    const doneToday = await make('fait-aujourdhui', today);
    await dropFinishedFromSelection(camilleFolder, [yesterday, doneToday], taskType, today);
    expect(await liveLinks(camilleFolder, yesterday.id)).toHaveLength(0);
    expect(await liveLinks(camilleFolder, doneToday.id)).toHaveLength(1);

    // Lucas may not write the link away: the cleanup stays silent.
    await signIn(PEOPLE.lucas.email);
    await expect(dropFinishedFromSelection(camilleFolder, [{ ...doneToday, properties: { done_on: addDays(today, -3) } }], taskType, today)).resolves.toBeUndefined();
  });
});

describe('task loaders', () => {
  it.each([
    ['Camille', PEOPLE.camille, [NODES.brassTask.key, 'rappeler-fournisseur'], [WORK_LISTS.writeTask.key, 'inventaire-2025', WORK_LISTS.nightTask.key]],
    ['Sophie', PEOPLE.sophie, ['rappeler-fournisseur', WORK_LISTS.nightTask.key, WORK_LISTS.sharedTask.key], [NODES.brassTask.key]],
  ])('finds the tasks %s follows due by the end of today on the company clock', async (_, person, due, notDue) => {
    await signIn(person.email);
    const reference = await loadReference(person.id);
    const taskType = reference.types.find((type) => type.type === 'task');
    const keys = (await dueTodayTasks(person.id, taskType, today, 'Europe/Paris')).map((task) => task.key);
    expect(keys).toEqual(expect.arrayContaining(due));
    for (const key of notDue) expect(keys).not.toContain(key);
  });

  it('keeps a task done today and drops one done before', async () => {
    const reference = await loadReference(PEOPLE.camille.id);
    const taskType = reference.types.find((type) => type.type === 'task');
    await write(`nodes?id=eq.${NODES.brassTask.id}`, 'PATCH', { status: 'done' }, 'return=minimal');
    expect((await dueTodayTasks(PEOPLE.camille.id, taskType, today, 'Europe/Paris')).map((task) => task.key)).toContain(NODES.brassTask.key);
    expect((await dueTodayTasks(PEOPLE.camille.id, taskType, addDays(today, 1), 'Europe/Paris')).map((task) => task.key)).not.toContain(NODES.brassTask.key);
    await write(`nodes?id=eq.${NODES.brassTask.id}`, 'PATCH', { status: 'todo' }, 'return=minimal');
  });

  it('reads the live tasks linked to each document, in both directions', async () => {
    const found = await tasksByDocument([NODES.hotelProject.id, NODES.welcome.id]);
    expect(found.get(NODES.hotelProject.id)?.map((task) => task.key).sort()).toEqual([WORK_LISTS.sharedTask.key, WORK_LISTS.writeTask.key].sort());
    expect(found.has(NODES.welcome.id)).toBe(false);
  });
});
