// @vitest-environment node
// The document chat's sending against the stand-in: the conversation it creates for a document, and the run
// each message starts, read back from the database and the stand-in's runs.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { NODES, PEOPLE, PRIVATE_WORKSPACES } from '../../tests/server/fixtures';
import { stubPageGlobals } from '../../tests/server/page-globals';
import { startServer, type StandIn } from '../../tests/server/server';
import { signIn } from '../../tests/server/testing';
import { STAND_IN_START_MS, UNTIL_SEEN } from '../../tests/support/waits';

const PAGE_ORIGIN = 'http://localhost:5173';

let server: StandIn;
let api: typeof import('../core/api');
let data: typeof import('../core/data');
let runsStore: typeof import('../core/runs');
let chat: typeof import('./documentChatSender');

beforeAll(async () => {
  server = await startServer({ pacingMs: 2 });
  stubPageGlobals(PAGE_ORIGIN);
  api = await import('../core/api');
  data = await import('../core/data');
  runsStore = await import('../core/runs');
  chat = await import('./documentChatSender');
  api.setServer(server.url);
  api.setSession(await signIn(server, PEOPLE.camille.email));
}, STAND_IN_START_MS);

afterAll(async () => {
  vi.unstubAllGlobals();
  await server?.close();
});

async function conversationsAbout(nodeId: string) {
  const found = await server.db.pg.query<{ key: string; workspace: string }>(
    `select c.key, c.workspace from nodes c join edges e on e.source = c.id where c.type = 'conversation' and e.target = $1`,
    [nodeId],
  );
  return found.rows;
}

const runsSaying = (message: string) => [...server.runs.runs.values()].filter((run) => run.message === message && !run.refused);

describe('sending from the document chat', () => {
  it('sends once when a second message comes while the document’s conversation is being created, then continues it', async () => {
    const reference = await data.loadReference(PEOPLE.camille.id);
    const creating: boolean[] = [];
    const sender = chat.documentChatSender({ reference, me: reference.me }, NODES.quoteProcedure, (flag) => creating.push(flag));

    const first = sender.send('Ajoute une étape de relance');
    expect(sender.creating).toBe(true);
    await expect(sender.send('Ajoute une étape de relance')).resolves.toBe(false);
    await expect(first).resolves.toBe(true);
    expect(creating).toEqual([true, false]);

    const conversations = await conversationsAbout(NODES.quoteProcedure.id);
    expect(conversations).toEqual([{ key: expect.any(String), workspace: PRIVATE_WORKSPACES.camille }]);
    const summary = runsStore.getRunSummaries().find((entry) => entry.context === chat.documentContext(NODES.quoteProcedure.key));
    expect(summary?.key).toBe(conversations[0]!.key);
    await vi.waitFor(() => expect(runsStore.getSessionRun(summary!.sessionId)?.status).toBe('completed'), UNTIL_SEEN);
    expect(runsSaying('Ajoute une étape de relance')).toHaveLength(1);

    // The next message goes into the same conversation's session.
    await expect(sender.send('Et une étape de signature')).resolves.toBe(true);
    await vi.waitFor(() => expect(runsSaying('Et une étape de signature')).toHaveLength(1), UNTIL_SEEN);
    expect(runsSaying('Et une étape de signature')[0]!.sessionId).toBe(summary!.sessionId);
    expect(await conversationsAbout(NODES.quoteProcedure.id)).toHaveLength(1);
  });

  it('fails without creating anything when the person has no private workspace', async () => {
    const reference = await data.loadReference(PEOPLE.camille.id);
    const withoutPrivate = { ...reference, workspaces: reference.workspaces.filter((space) => space.private_to !== PEOPLE.camille.id) };
    const sender = chat.documentChatSender({ reference: withoutPrivate, me: reference.me }, NODES.welcome);
    await expect(sender.send('Résume ce document')).rejects.toThrow('Votre espace personnel est introuvable.');
    expect(sender.creating).toBe(false);
    expect(await conversationsAbout(NODES.welcome.id)).toEqual([]);
  });
});
