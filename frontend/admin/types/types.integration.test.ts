// @vitest-environment node
// Document types as the stand-in serves them: descriptions, edge kinds with their types, and the preferred
// workspace only an administrator may choose.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startServer, type StandIn } from '../../../tests/server/server';
import { PEOPLE, TYPES } from '../../../tests/server/fixtures';
import { signIn } from '../../../tests/server/testing';
import { setServer, setSession } from '../../core/api';
import { setPreferredWorkspace } from '../../core/data/admin';
import { loadReference } from '../../core/data/reference';
import { firstSentence, linkLines } from './typeSheet';
import { STAND_IN_START_MS } from '../../../tests/support/waits';

let standIn: StandIn;

async function as(person: { id: string; email: string }) {
  setSession(await signIn(standIn, person.email));
  return loadReference(person.id);
}

beforeAll(async () => {
  standIn = await startServer({ port: 0 });
  setServer(standIn.url);
}, STAND_IN_START_MS);

afterAll(async () => {
  setSession(null);
  await standIn?.close();
});

describe('document types from the stand-in', () => {
  it('reads descriptions and the types edge kinds join', async () => {
    const reference = await as(PEOPLE.julien);
    const project = reference.types.find((type) => type.type === 'project');
    expect(firstSentence(project?.description)).toBe(TYPES.projectSummary);
    const lines = linkLines('note', reference.edgeKinds, reference.types).map((line) => [line.text, line.mode, line.types.map((type) => type.type)]);
    expect(lines.filter(([text]) => text === TYPES.symmetricKind)).toEqual([[TYPES.symmetricKind, 'only', ['note', 'project']]]);
    expect(lines).toContainEqual([TYPES.citedBy, 'except', ['conversation']]);
  });

  it('lets an administrator set and remove a preferred workspace', async () => {
    await as(PEOPLE.camille);
    await setPreferredWorkspace('note', 'common');
    expect((await loadReference(PEOPLE.camille.id)).preferredWorkspaces.note).toBe('common');
    await setPreferredWorkspace('note', 'atelier');
    expect((await loadReference(PEOPLE.camille.id)).preferredWorkspaces.note).toBe('atelier');
    await setPreferredWorkspace('note', null);
    expect((await loadReference(PEOPLE.camille.id)).preferredWorkspaces).not.toHaveProperty('note');
  });

  it('refuses a member’s choice and keeps the company’s', async () => {
    const before = (await as(PEOPLE.julien)).preferredWorkspaces;
    await expect(setPreferredWorkspace('project', 'ventes')).rejects.toMatchObject({ status: 403 });
    await expect(setPreferredWorkspace('contact', 'common')).rejects.toMatchObject({ status: 403 });
    await setPreferredWorkspace('contact', null).catch(() => undefined);
    expect((await loadReference(PEOPLE.julien.id)).preferredWorkspaces).toEqual(before);
  });
});
