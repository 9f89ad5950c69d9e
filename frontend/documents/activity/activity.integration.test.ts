// @vitest-environment node
// A document's activity and downloads against the stand-in: the revisions its SQL writes (done dates,
// followers) read as the French sentences, and stored files come down from its storage or fail in French.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { startServer, type StandIn } from '../../../tests/server/server';
import { signIn } from '../../../tests/server/testing';
import { ACTIVITY, NODES, PEOPLE } from '../../../tests/server/fixtures';
import { setServer, setSession, write } from '../../core/api';
import * as data from '../../core/data';
import type { ReferenceData } from '../../core/data/records';
import { personVerb, followerName, revisionObject, revisionSentence } from './activity';
import { downloadFile } from '../rows/downloads';
import { STAND_IN_START_MS } from '../../../tests/support/waits';

vi.mock('../../core/files', async (original) => ({
  ...(await original<typeof import('../../core/files')>()),
  downloadBlob: vi.fn(),
}));
const files = await import('../../core/files');

let standIn: StandIn;
let reference: ReferenceData;
const camille = PEOPLE.camille;

const taskType = () => reference.types.find((type) => type.type === 'task');

/** The newest revisions of a node as "sentence — object". */
async function activity(id: string, title: string, limit = 6): Promise<string[]> {
  const revisions = await data.nodeRevisions(id, limit);
  return revisions.map(
    (revision) =>
      `${revisionSentence({ revision, reference, user: reference.me, type: taskType(), assistantName: 'Kelvo' })} — ${revisionObject(revision, taskType(), title, reference.users)}`,
  );
}

async function createTask(title: string, fields: Record<string, unknown> = {}): Promise<string> {
  const [created] = await write<{ id: string }>('nodes?select=id', 'POST', {
    type: 'task', workspace: 'atelier', key: `t-${Math.random().toString(36).slice(2, 8)}`, title, status: 'todo', ...fields,
  });
  return created!.id;
}

beforeAll(async () => {
  standIn = await startServer({ port: 0 });
  setServer(standIn.url);
  setSession(await signIn(standIn, camille.email));
  reference = await data.loadReference(camille.id);
}, STAND_IN_START_MS);

afterEach(() => {
  standIn.faults.reset();
  vi.mocked(files.downloadBlob).mockClear();
});

afterAll(async () => {
  setSession(null);
  await standIn?.close();
});

describe('revisions as sentences', () => {
  it('reads the seeded history: the assistant, MCP, a deleted account and a colleague', async () => {
    const lines = await activity(ACTIVITY.samples.id, ACTIVITY.samples.title);
    expect(lines).toEqual([
      'Julien Bernard a modifié le corps — +1 ligne',
      'Julien Bernard a modifié le statut et « Responsable » — le statut : À faire → En cours · Responsable : Camille Martin → Julien Bernard',
      'Un compte désactivé a modifié la nature — Administratif',
      'Julien Bernard (via MCP) a modifié le corps — +2 lignes',
      'Kelvo a écrit la tâche — Préparer les échantillons de laiton',
    ]);
  });

  it('a task set to its done status is dated by the server, and reads « Terminée »', async () => {
    const id = await createTask('Livrer la suspension');
    await data.updateNode(id, { status: 'done' });
    const [revision] = await data.nodeRevisions(id, 1);
    // The server wrote the done date in the same revision: the sentence still names the status alone.
    expect((revision!.changes as { properties?: Record<string, unknown> }).properties).toHaveProperty('done_on');
    expect(await activity(id, 'Livrer la suspension', 1)).toEqual(['Vous avez mis la tâche à « Terminée » — À faire → Terminée']);
  });

  it('three properties changed at once read "a modifié 3 champs" and "et 1 autre"', async () => {
    const id = await createTask('Chiffrer le lustre', { properties: { estimate: 2 } });
    await data.updateNode(id, { properties: { estimate: 4, owner: PEOPLE.julien.id, client: 'Hôtel Bellecour' } });
    const [line] = await activity(id, 'Chiffrer le lustre', 1);
    expect(line).toBe('Vous avez modifié 3 champs — Estimation (h) : 2 → 4 · Responsable : Julien Bernard · et 1 autre');
  });
});

describe('followers', () => {
  const followerLines = async (id: string) =>
    (await data.peopleRevisions(id)).map((revision) => `${personVerb(revision, reference.me)} ${followerName(reference, revision.user_id)}`);

  it('following and unfollowing each leave a follower revision', async () => {
    const id = await createTask('Monter l’échantillon');
    await data.addNodePerson(id, PEOPLE.sophie.id, camille.id);
    await data.removeNodePerson(id, PEOPLE.sophie.id);
    expect(await followerLines(id)).toEqual(['avez retiré Sophie Petit', 'avez ajouté Sophie Petit']);
  });

  it('moving a task where a follower cannot read it records that she stopped following', async () => {
    const id = await createTask('Réunion de chantier');
    await data.addNodePerson(id, PEOPLE.sophie.id, camille.id);
    expect(await data.moveNode(id, 'perso-camille')).toEqual([PEOPLE.sophie.id]);
    expect((await followerLines(id))[0]).toBe('avez retiré Sophie Petit');
  });
});

describe('downloading a stored file', () => {
  it('brings the stored bytes under the given name', async () => {
    await downloadFile(NODES.keptFile.id, 'cahier-des-charges.pdf');
    const [blob, name] = vi.mocked(files.downloadBlob).mock.calls[0]!;
    expect(name).toBe('cahier-des-charges.pdf');
    expect(blob.size).toBe(8192);
  });

  it.each<[string, () => void, string]>([
    [
      'storage that cannot be reached',
      () => standIn.faults.respond(1, 200, { url: 'http://127.0.0.1:9/storage/x?sig=y' }, { match: '/api/files/' }),
      'Le téléchargement a échoué : le stockage n’a pas répondu. Réessayez.',
    ],
    ['storage that refuses', () => standIn.faults.respond(1, 403, 'refusé', { match: '/storage/' }), 'Le stockage a refusé la lecture (statut 403).'],
  ])('%s: fails in French and saves nothing', async (_, fault, message) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    fault();
    await expect(downloadFile(NODES.keptFile.id, 'cahier.pdf')).rejects.toThrow(message);
    expect(files.downloadBlob).not.toHaveBeenCalled();
    warn.mockRestore();
  });

  it('storage that accepts the request and never answers counts as silent', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const url = await files.fileUrl(NODES.keptFile.id);
    standIn.faults.silence(1, '/storage/');
    await expect(files.readFromStorage(url, 300)).rejects.toThrow('Le téléchargement a échoué : le stockage n’a pas répondu. Réessayez.');
    expect(warn).toHaveBeenCalledWith(expect.stringContaining('CORS'));
    warn.mockRestore();
  });
});
