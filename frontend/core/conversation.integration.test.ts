// @vitest-environment node
// The files client, conversation start and reply against the stand-in: its real routes, storage, SQL and run
// streams. The stand-in needs Node's own URL and files, so this runs in Node with the few page globals the core
// reads; the storage PUT goes through jsdom's XMLHttpRequest, which checks CORS as a page would.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { CHAT_FILES, NODES, PEOPLE, PRIVATE_WORKSPACES } from '../../tests/server/fixtures';
import { startServer, type StandIn } from '../../tests/server/server';
import { stubPageWithRequests } from '../../tests/server/page-globals';
import { signIn } from '../../tests/server/testing';
import type { ConversationApp } from './conversation';
import type { ChatFile } from './files';
import { STAND_IN_START_MS, UNTIL_SEEN } from '../../tests/support/waits';

const PAGE_ORIGIN = 'http://localhost:5173';

let server: StandIn;
const requested: { method: string; path: string }[] = [];
let storagePuts = 0;
let core: {
  api: typeof import('./api');
  conversation: typeof import('./conversation');
  data: typeof import('./data');
  files: typeof import('./files');
  levels: typeof import('./levelChoice');
  runs: typeof import('./runs');
  stream: typeof import('./stream');
};

function stubPage() {
  stubPageWithRequests(PAGE_ORIGIN, (method) => {
    if (method === 'PUT') storagePuts += 1;
  });
}

async function signInAs(email: string = PEOPLE.camille.email) {
  core.api.setSession(await signIn(server, email));
}

beforeAll(async () => {
  server = await startServer({ pacingMs: 2 });
  stubPage();
  core = {
    api: await import('./api'),
    conversation: await import('./conversation'),
    data: await import('./data'),
    files: await import('./files'),
    levels: await import('./levelChoice'),
    runs: await import('./runs'),
    stream: await import('./stream'),
  };
  core.api.setServer(server.url);
  await signInAs();
  const realFetch = globalThis.fetch;
  vi.spyOn(globalThis, 'fetch').mockImplementation((input, init) => {
    const url = new URL(String(input));
    requested.push({ method: init?.method ?? 'GET', path: url.pathname + url.search });
    return realFetch(input, init);
  });
}, STAND_IN_START_MS);

afterEach(async () => {
  requested.length = 0;
  storagePuts = 0;
  server.faults.reset();
  if (!core.api.hasSession()) await signInAs();
});

afterAll(async () => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  await server?.close();
});

let unique = 0;
/** A file whose bytes no other test uses, so the library has no copy of it yet. */
function freshFile(name: string, size = 64, type = 'application/pdf'): File {
  unique += 1;
  const bytes = new Uint8Array(size);
  bytes.fill(unique % 251);
  new DataView(bytes.buffer).setFloat64(0, Date.now() + Math.random());
  return new File([bytes], name, { type });
}

async function nodeRow(where: string, values: unknown[]) {
  const found = await server.db.pg.query<{ id: string; key: string; type: string; archived: boolean; content: string | null; properties: Record<string, unknown>; content_json: Record<string, unknown> }>(
    `select id, key, type, archived, content, properties, content_json from nodes where ${where}`,
    values,
  );
  return found.rows;
}

const apiCalls = (prefix: string) => requested.filter((request) => request.path.startsWith(`/api${prefix}`));

describe('the files client', () => {
  it('refuses an empty file before any request', async () => {
    await expect(core.files.uploadChatFile(new File([], 'vide.png'))).rejects.toThrow('« vide.png » est vide.');
    await expect(core.files.uploadDocument(new File([], 'vide.pdf'), 'common')).rejects.toThrow('« vide.pdf » est vide.');
    expect(requested).toEqual([]);
  });

  it('takes a file of exactly 50 MiB and refuses one byte more', async () => {
    const cap = core.files.MAX_FILE_BYTES;
    expect(cap).toBe(52_428_800);
    const progress: number[] = [];
    const kept = await core.files.uploadDocument(freshFile('scan-complet.pdf', cap), 'common', [], (fraction) => progress.push(fraction));
    expect(kept).toMatchObject({ title: 'scan-complet.pdf', existed: false });
    expect(progress.at(-1)).toBe(1);
    const [node] = await nodeRow('id = $1', [kept.id]);
    expect(node).toMatchObject({ type: 'file', properties: { size: cap } });

    requested.length = 0;
    await expect(core.files.uploadDocument(freshFile('scan-trop-lourd.pdf', cap + 1), 'common')).rejects.toThrow(
      '« scan-trop-lourd.pdf » pèse 50 Mo — le plafond est de 50 Mo.',
    );
    expect(requested).toEqual([]);
  }, 30_000);

  it('sends a .MD file as a Markdown note and an ordinary text file as a file document', async () => {
    const note = await core.files.uploadDocument(new File(['# Relevé\n\nTrois luminaires à reprendre.'], 'RELEVE.MD', { type: '' }), 'common');
    expect(apiCalls('/files').map((request) => request.path)).toEqual(['/api/files/content']);
    const [stored] = await nodeRow('id = $1', [note.id]);
    expect(stored).toMatchObject({ type: 'note', content: '# Relevé\n\nTrois luminaires à reprendre.' });

    const text = await core.files.uploadDocument(freshFile('inventaire.txt', 40, 'text/plain'), 'common');
    const [file] = await nodeRow('id = $1', [text.id]);
    expect(file).toMatchObject({ type: 'file' });
  });

  it('refuses a Latin-1 .html file with the UTF-8 message and sends nothing', async () => {
    const latin1 = new Uint8Array([0x3c, 0x70, 0x3e, 0x45, 0x74, 0xe9, 0x3c, 0x2f, 0x70, 0x3e]); // <p>Eté</p> with é as 0xE9
    await expect(core.files.uploadDocument(new File([latin1], 'ete.html', { type: 'text/html' }), 'common')).rejects.toThrow(
      '« ete.html » n’est pas en UTF-8 : réenregistrez-le dans cet encodage avant de le déposer.',
    );
    expect(requested).toEqual([]);
  });

  it('reuses a file already in the library, without sending its bytes again', async () => {
    const file = freshFile('devis-signe.pdf');
    const first = await core.files.uploadDocument(file, 'common');
    expect(storagePuts).toBe(1);
    const again = await core.files.uploadDocument(file, 'common');
    expect(again).toEqual({ ...first, existed: true });
    const attached = await core.files.uploadChatFile(file);
    expect(attached).toEqual({ filename: 'devis-signe.pdf', size: file.size, mime_type: 'application/pdf', document: first.key, id: first.id });
    expect(storagePuts).toBe(1);
  });

  it('reports a storage refusal and registers nothing', async () => {
    server.faults.respond(2, 403, undefined, { match: '/storage/' });
    const file = freshFile('refuse.pdf');
    await expect(core.files.uploadDocument(file, 'common')).rejects.toThrow('Le stockage a refusé l’envoi (HTTP 403).');
    expect(apiCalls('/files').map((request) => request.path)).toEqual(['/api/files/upload-url']);
    expect(await nodeRow(`title = 'refuse.pdf'`, [])).toEqual([]);

    await expect(core.files.uploadChatFile(file)).rejects.toThrow('Le stockage a refusé l’envoi (HTTP 403).');
    const conversation = await core.conversation.openConversation(`test:${crypto.randomUUID()}`, 'Rien à joindre.', { workspace: PRIVATE_WORKSPACES.camille });
    const listed = await core.files.loadChatFiles(conversation!.id);
    expect(listed).toEqual([]);
  });

  it('tells when the storage does not answer, with a hint for developers, and registers nothing', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    server.faults.respond(1, 200, { upload_url: 'http://127.0.0.1:9/storage/library/x', headers: {}, storage_key: 'library/x' }, { match: '/files/upload-url' });
    await expect(core.files.uploadDocument(freshFile('muet.pdf'), 'common')).rejects.toThrow('L’envoi a échoué : le stockage n’a pas répondu. Réessayez.');
    expect(warn).toHaveBeenCalledWith('Upload failed: storage did not answer, check that the bucket allows this origin (CORS)');
    expect(apiCalls('/files').map((request) => request.path)).toEqual(['/api/files/upload-url']);
    warn.mockRestore();
  });

  it('attaches, confirms, lists and keeps a chat file as a linked document', async () => {
    const file = freshFile('releve-chantier.pdf', 3000);
    const attached = await core.files.uploadChatFile(file);
    expect(attached).toEqual({ filename: 'releve-chantier.pdf', size: 3000, mime_type: 'application/pdf', handle: expect.stringMatching(core.files.TEMPORARY_ID) });
    const conversationId = NODES.conversation.id;
    const [confirmed] = await core.files.confirmChatFiles(conversationId, [attached]);
    const days = (Date.parse(confirmed!.expires_at!) - Date.now()) / 86_400_000;
    expect(days).toBeGreaterThan(29.9);
    const listed = await core.files.loadChatFiles(conversationId);
    expect(listed.map((entry) => entry.id)).toEqual(expect.arrayContaining([attached.handle, CHAT_FILES.threeDaysLeft.id, CHAT_FILES.kept.id]));
    expect(listed.map((entry) => entry.id)).not.toContain(CHAT_FILES.goneYesterday.id);

    const url = await core.files.chatFileUrl(conversationId, attached.handle!, true);
    expect(url).toContain('download');
    const kept = await core.files.keepChatFile(conversationId, attached.handle!, 'common', NODES.hotelProject.key);
    const [document] = await nodeRow('id = $1', [kept.id]);
    expect(document).toMatchObject({ type: 'file', content_json: { thread_file: attached.handle } });
    const related = await core.data.nodeRelations(conversationId);
    expect(related.map((relation) => relation.other.key)).toContain(kept.key);
    expect((await core.data.nodeRelations(kept.id)).map((relation) => relation.other.key)).toContain(NODES.hotelProject.key);
    const relisted = await core.files.loadChatFiles(conversationId);
    expect(relisted.find((entry) => entry.id === attached.handle)?.kept).toEqual({ id: kept.id, key: kept.key, title: 'releve-chantier.pdf' });

    const bytes = await (await fetch(await core.files.fileUrl(kept.id))).arrayBuffer();
    expect(new Uint8Array(bytes)).toEqual(new Uint8Array(await file.arrayBuffer()));
  });

  it('replaces a document’s file, and erases the archived document only when its title is retyped', async () => {
    const uploaded = await core.files.uploadDocument(freshFile('tarifs-2026.pdf'), 'common');
    const replacement = freshFile('tarifs-2027.pdf', 96);
    await core.files.replaceFile(uploaded.id, replacement);
    const bytes = await (await fetch(await core.files.fileUrl(uploaded.id))).arrayBuffer();
    expect(new Uint8Array(bytes)).toEqual(new Uint8Array(await replacement.arrayBuffer()));

    await core.data.updateNode(uploaded.id, { archived: true });
    expect(await core.files.loadErasure(uploaded.id)).toMatchObject({ title: 'tarifs-2027.pdf' });
    await expect(core.files.eraseFile(uploaded.id, 'tarifs')).rejects.toThrow('Le titre retapé ne correspond pas.');
    await core.files.eraseFile(uploaded.id, 'tarifs-2027.pdf');
    expect(await nodeRow('id = $1', [uploaded.id])).toEqual([]);
  });

  it('says so when a document carries no file', async () => {
    await expect(core.files.fileUrl(NODES.welcome.id)).rejects.toThrow('Ce document ne porte pas de fichier.');
  });

  it('keeps a hostile id inside one path piece', async () => {
    const hostile = 'tmp_0000000000000003/../../auth/sessions';
    await expect(core.files.chatFileUrl(NODES.conversation.id, hostile)).rejects.toThrow();
    expect(requested).toEqual([]);

    await expect(core.files.chatFileUrl(`${NODES.conversation.id}/../../auth/sessions`, CHAT_FILES.threeDaysLeft.id)).rejects.toThrow(
      'Cette conversation est introuvable.',
    );
    await expect(core.files.loadChatFiles('..')).rejects.toThrow('Cet identifiant est invalide.');
    expect(requested.map((request) => request.path)).toEqual([
      `/api/files/chat/${NODES.conversation.id}%2F..%2F..%2Fauth%2Fsessions/${CHAT_FILES.threeDaysLeft.id}`,
    ]);
  });
});

function appFor(me: { id: string }, reference: Awaited<ReturnType<typeof import('./data').loadReference>>) {
  const app = {
    route: { screen: 'home' as const },
    me: reference.users.find((user) => user.id === me.id)!,
    reference,
    go: vi.fn(),
    restoreDraft: vi.fn(),
  };
  return app satisfies ConversationApp;
}

async function runOfSession(sessionId: string) {
  await vi.waitFor(() => expect([...server.runs.runs.values()].some((run) => run.sessionId === sessionId)).toBe(true), UNTIL_SEEN);
  return [...server.runs.runs.values()].find((run) => run.sessionId === sessionId)!;
}

describe('starting a conversation', () => {
  it('creates it in the private workspace, confirms its files first, then sends in the conversation’s own session', async () => {
    const reference = await core.data.loadReference(PEOPLE.camille.id);
    const app = appFor(PEOPLE.camille, reference);
    const attached = await core.files.uploadChatFile(freshFile('plan-salon.pdf'));
    core.levels.setLevel('', 'analysis');
    const text = 'Prépare une proposition pour le salon, avec le plan joint et la procédure.';

    const opened = await core.conversation.startConversation(app, text, null, [attached], [NODES.quoteProcedure.id]);
    expect(opened).toBe(true);
    expect(app.restoreDraft).not.toHaveBeenCalled();
    const key = app.go.mock.calls[0]![0].key as string;
    expect(app.go).toHaveBeenCalledWith({ screen: 'conv', key });
    const [node] = await nodeRow('key = $1', [key]);
    expect(node).toMatchObject({ type: 'conversation', archived: false });
    const sessionId = node!.properties.session_id as string;
    const created = await server.db.pg.query<{ workspace: string; title: string }>('select workspace, title from nodes where key = $1', [key]);
    expect(created.rows[0]).toEqual({ workspace: PRIVATE_WORKSPACES.camille, title: `${text.slice(0, 57)}…` });

    const run = await runOfSession(sessionId);
    expect(run.level).toBe('analysis');
    expect(await core.stream.loadConversationTurn(node!.id, true)).toEqual({ busy: expect.any(Boolean), session: sessionId, owner: PEOPLE.camille.id });
    const [sentFile] = run.metadata.files as ChatFile[];
    expect(sentFile).toMatchObject({ handle: attached.handle, expires_at: expect.any(String) });
    const confirm = requested.findIndex((request) => request.method === 'POST' && request.path === `/api/files/chat/${node!.id}`);
    const send = requested.findIndex((request) => request.path === '/api/agents/kelvo/runs');
    expect(confirm).toBeGreaterThan(-1);
    expect(send).toBeGreaterThan(confirm);
    expect(core.runs.getSessionRun(sessionId)).toMatchObject({ key, conversationId: node!.id });
    expect([core.levels.levelOf(key), core.levels.levelOf('')]).toEqual(['analysis', 'everyday']);
    expect((await core.data.nodeRelations(node!.id)).map((relation) => relation.other.key)).toContain(NODES.quoteProcedure.key);

    await vi.waitFor(async () => {
      const [written] = await nodeRow('key = $1', [key]);
      expect(written!.content_json.runs).toEqual([expect.objectContaining({ input: { input_content: text }, metadata: expect.objectContaining({ level: 'analysis' }) })]);
    }, UNTIL_SEEN);
  });

  it('archives the conversation when its files cannot be confirmed, and gives the text back with the failure', async () => {
    const reference = await core.data.loadReference(PEOPLE.camille.id);
    const app = appFor(PEOPLE.camille, reference);
    const attached = await core.files.uploadChatFile(freshFile('photo-vitrine.jpg', 80, 'image/jpeg'));
    server.faults.serverError(1, { match: '/api/files/chat/', body: { detail: { code: 'storage_down', message: 'Le stockage est indisponible.', retry: true, tone: 'error' } } });
    const text = 'Que penses-tu de cette vitrine ?';

    expect(await core.conversation.startConversation(app, text, null, [attached])).toBe(false);
    expect(app.restoreDraft).toHaveBeenCalledWith(text, { message: 'Le stockage est indisponible.', retry: true, code: 'storage_down' });
    expect(app.go).not.toHaveBeenCalled();
    const created = await server.db.pg.query<{ archived: boolean; session: string }>(
      `select archived, properties->>'session_id' as session from nodes where type = 'conversation' and title = $1`, [text],
    );
    expect(created.rows).toEqual([{ archived: true, session: expect.any(String) }]);
    expect(apiCalls('/agents/kelvo/runs')).toEqual([]);
  });

  it('archives a conversation whose subject cannot be related, and sends nothing', async () => {
    const text = 'À propos d’un document disparu';
    await expect(core.conversation.openConversation(`test:${crypto.randomUUID()}`, text, {
      workspace: PRIVATE_WORKSPACES.camille,
      aboutId: '10000000-0000-4000-8000-0000000000ff',
    })).rejects.toThrow();
    const created = await server.db.pg.query<{ archived: boolean }>(`select archived from nodes where title = $1`, [text]);
    expect(created.rows).toEqual([{ archived: true }]);
    expect(apiCalls('/agents/kelvo/runs')).toEqual([]);
  });

  it('refuses a second message while the same context’s conversation is being created', async () => {
    server.faults.delay(200, 1, '/db/nodes');
    const context = `document:${crypto.randomUUID()}`;
    const first = core.conversation.openConversation(context, 'Premier message', { workspace: PRIVATE_WORKSPACES.camille });
    await expect(core.conversation.openConversation(context, 'Second message', { workspace: PRIVATE_WORKSPACES.camille })).rejects.toThrow(
      'Le fil est en train de s’ouvrir ; renvoyez ce message dans un instant.',
    );
    expect(await first).toMatchObject({ key: expect.any(String) });
    expect(await core.conversation.openConversation(context, 'Troisième message', { workspace: PRIVATE_WORKSPACES.camille })).not.toBeNull();
  });

  it('sends nothing after a sign-out during the creation, and leaves no context marked', async () => {
    const reference = await core.data.loadReference(PEOPLE.camille.id);
    const app = appFor(PEOPLE.camille, reference);
    server.faults.delay(200, 1, '/db/nodes');
    const starting = core.conversation.startConversation(app, 'Un message qui ne partira pas');
    await vi.waitFor(() => expect(requested.some((request) => request.path.startsWith('/db/nodes'))).toBe(true), UNTIL_SEEN);
    core.api.setSession(null);
    expect(await starting).toBe(false);
    expect(app.restoreDraft).not.toHaveBeenCalled();
    expect(app.go).not.toHaveBeenCalled();
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect([...server.runs.runs.values()].filter((run) => run.message === 'Un message qui ne partira pas')).toEqual([]);

    await signInAs();
    expect(await core.conversation.startConversation(app, 'Ce message-ci part bien')).toBe(true);
  });

  it('without a private workspace, fails with its message and creates nothing', async () => {
    await server.db.pg.query(`delete from workspaces where code = $1`, [PRIVATE_WORKSPACES.sophie]);
    await signInAs(PEOPLE.sophie.email);
    const reference = await core.data.loadReference(PEOPLE.sophie.id);
    const app = appFor(PEOPLE.sophie, reference);
    requested.length = 0;

    expect(await core.conversation.startConversation(app, 'Où ranger mes notes ?')).toBe(false);
    expect(app.restoreDraft).toHaveBeenCalledWith('Où ranger mes notes ?', expect.objectContaining({ message: 'Votre espace personnel est introuvable.' }));
    expect(requested).toEqual([]);
    expect(await nodeRow(`title = 'Où ranger mes notes ?'`, [])).toEqual([]);
    await signInAs();
  });
});

describe('replying in a conversation', () => {
  async function conversation() {
    const opened = await core.conversation.openConversation(`test:${crypto.randomUUID()}`, 'Ouvre un fil pour le devis Bellecour.', {
      workspace: PRIVATE_WORKSPACES.camille,
    });
    const run = await runOfSession(opened!.sessionId);
    await vi.waitFor(() => expect(run.status).toBe('COMPLETED'), UNTIL_SEEN);
    return opened!;
  }

  it('relates the picked documents and confirms the files, then sends with the key, id and level', async () => {
    const { key, id, sessionId } = await conversation();
    const attached = await core.files.uploadChatFile(freshFile('mesures.pdf'));
    core.levels.setLevel(key, 'in_depth');
    const reload = vi.fn();
    requested.length = 0;

    const sent = await core.conversation.sendReply({ restoreDraft: vi.fn() }, {
      conversationId: id, key, session: sessionId, text: 'Ajoute les mesures jointes.', files: [attached], contextIds: [NODES.hotelProject.id], reload,
    });
    expect(sent).toBe(true);
    expect(reload).toHaveBeenCalledOnce();
    expect((await core.data.nodeRelations(id)).map((relation) => relation.other.key)).toContain(NODES.hotelProject.key);
    const send = requested.findIndex((request) => request.path === '/api/agents/kelvo/runs');
    expect(send).toBeGreaterThan(requested.findIndex((request) => request.path === `/api/files/chat/${id}`));
    expect(send).toBeGreaterThan(requested.findIndex((request) => request.path.startsWith('/db/rpc/add_conversation_context')));
    await vi.waitFor(() => expect([...server.runs.runs.values()].filter((run) => run.sessionId === sessionId)).toHaveLength(2), UNTIL_SEEN);
    const reply = [...server.runs.runs.values()].filter((run) => run.sessionId === sessionId).at(-1)!;
    expect(reply).toMatchObject({ message: 'Ajoute les mesures jointes.', level: 'in_depth' });
    expect(reply.metadata.files).toEqual([expect.objectContaining({ handle: attached.handle, expires_at: expect.any(String) })]);
    expect(core.runs.getSessionRun(sessionId)).toMatchObject({ key, conversationId: id });
  });

  it('gives the text back with the failure when the documents cannot be related, and sends nothing', async () => {
    const { key, id, sessionId } = await conversation();
    server.faults.serverError(1, { match: 'add_conversation_context', status: 503 });
    const restoreDraft = vi.fn();
    requested.length = 0;

    const sent = await core.conversation.sendReply({ restoreDraft }, {
      conversationId: id, key, session: sessionId, text: 'Relie le projet.', contextIds: [NODES.hotelProject.id], reload: vi.fn(),
    });
    expect(sent).toBe(false);
    expect(restoreDraft).toHaveBeenCalledWith('Relie le projet.', expect.objectContaining({ retry: true }));
    expect(apiCalls('/agents/kelvo/runs')).toEqual([]);
  });
});
