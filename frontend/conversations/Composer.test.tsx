import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useApp } from '../core/app';
import type { Membership } from '../core/data/records';
import type { ChatFile } from '../core/files';
import type { SessionRun } from '../core/runs';
import { InApp } from '../../tests/support/company';
import { FakeRecognizer, installFakeSpeech } from '../../tests/support/fake-speech';
import { captureName, clipboardImages, Composer, insertMention, mentionAt, readsEverywhere, SETTINGS_CHAT_NO_IMAGES, type ComposerProps } from './Composer';
import DocumentChatPanel from './DocumentChatPanel';

const stubs = vi.hoisted(() => ({
  record: undefined as SessionRun | undefined,
  uploadChatFile: vi.fn(),
  searchNodes: vi.fn(),
  holdQueued: vi.fn(),
}));
vi.mock('../core/files', async (actual) => ({ ...(await actual<typeof import('../core/files')>()), uploadChatFile: stubs.uploadChatFile }));
vi.mock('../core/data/nodes', async (actual) => ({ ...(await actual<typeof import('../core/data/nodes')>()), searchNodes: stubs.searchNodes }));
vi.mock('../core/levelChoice', async (actual) => ({ ...(await actual<typeof import('../core/levelChoice')>()), useAgentLevels: () => ['everyday', 'analysis'] }));
vi.mock('../core/runs', async (actual) => {
  const real = await actual<typeof import('../core/runs')>();
  return {
    ...real,
    useRunSummaries: () => (stubs.record ? [stubs.record] : []),
    useContextRun: (context: string | null) => (stubs.record && stubs.record.context === context ? stubs.record : undefined),
    useSessionRun: (session: string | null | undefined) => (session && stubs.record?.sessionId === session ? stubs.record : undefined),
    holdQueued: stubs.holdQueued,
  };
});

describe('names of pasted images', () => {
  const at = new Date('2026-12-17T06:40:46.123Z');
  it.each([
    ['image/png', 0, 'capture-2026-12-17_06-40-46-123.png'],
    ['image/png', 1, 'capture-2026-12-17_06-40-46-123-2.png'],
    ['image/jpeg', 2, 'capture-2026-12-17_06-40-46-123-3.jpg'],
    ['image/webp', 0, 'capture-2026-12-17_06-40-46-123.webp'],
    ['', 0, 'capture-2026-12-17_06-40-46-123.png'],
  ])('%j, %i before it in the paste → %j', (mime, index, name) => {
    expect(captureName(at, mime, index)).toBe(name);
  });
});

describe('pictures read from the clipboard during a paste', () => {
  const item = (parts: Record<string, string>) => ({
    types: Object.keys(parts),
    getType: async (type: string) => new Blob([parts[type]!], { type }),
  });
  it.each([
    ['a picture', [item({ 'image/png': 'png bytes' })], [['image/png', 9]]],
    ['text only', [item({ 'text/plain': 'bonjour' })], []],
    ['text beside a picture: the picture', [item({ 'text/html': '<img>', 'image/jpeg': 'jpeg' })], [['image/jpeg', 4]]],
    ['two pictures', [item({ 'image/png': 'a' }), item({ 'image/webp': 'bb' })], [['image/png', 1], ['image/webp', 2]]],
    ['nothing', [], []],
  ])('%s', async (_, items, expected) => {
    const images = await clipboardImages({ read: async () => items as unknown as ClipboardItems });
    expect(images.map((image) => [image.type, image.size])).toEqual(expected);
    // Unnamed, each is named as a capture when it is added.
    expect(images.every((image) => image.name === '')).toBe(true);
  });

  it('reads nothing where there is no asynchronous clipboard', async () => {
    expect(await clipboardImages(undefined)).toEqual([]);
  });
});

describe('the mention being typed', () => {
  it.each([
    ['@proj', 5, { start: 0, end: 5, query: 'proj' }],
    ['Voir @Projet Al', 15, { start: 5, end: 15, query: 'Projet Al' }],
    ['Voir @', 6, { start: 5, end: 6, query: '' }],
    ['mail@exemple', 12, null],
    ['@a @b', 5, { start: 3, end: 5, query: 'b' }],
    ['@deux\nlignes', 12, null],
    ['Voir @proj. Fin', 10, { start: 5, end: 10, query: 'proj' }],
  ])('%j with the caret at %i', (text, caret, mention) => {
    expect(mentionAt(text, caret)).toEqual(mention);
  });
});

describe('a picked mention', () => {
  it.each([
    ['Voir @proj. Fin', 10, 'Voir Projet Alpha. Fin', 17],
    ['Voir @proj', 10, 'Voir Projet Alpha ', 18],
    ['Voir @proj et', 10, 'Voir Projet Alpha et', 17],
  ])('%j at %i → %j, caret at %i', (text, caret, result, after) => {
    expect(insertMention(text, mentionAt(text, caret)!, 'Projet Alpha')).toEqual({ text: result, caret: after });
  });
});

describe('who reads a mentioned document', () => {
  const memberships: Membership[] = [
    { user_id: 'a', workspace: 'ventes', read_only: false },
    { user_id: 'b', workspace: 'ventes', read_only: false },
    { user_id: 'a', workspace: 'direction', read_only: false },
    { user_id: 'a', workspace: 'common', read_only: false },
    { user_id: 'b', workspace: 'common', read_only: true },
  ];
  it.each([
    ['ventes', 'ventes', true],
    ['ventes', 'common', true],
    ['ventes', 'direction', false],
  ])('a conversation in %s, a document in %s: %s', (conversation, document, reads) => {
    expect(readsEverywhere(memberships, conversation, document)).toBe(reads);
  });
});

/** What the application asks of the composer: its add sheet, a mode to open in. */
let addingAsked = false;
let composeMode: string | undefined;
function AskToAddAgain() {
  const app = useApp();
  addingAsked = app.adding;
  composeMode = app.composeMode;
  return (
    <button type="button" onClick={() => app.set({ adding: true })}>
      Ajouter à nouveau
    </button>
  );
}

function renderComposer(hash: string, props: Partial<ComposerProps> = {}) {
  window.history.replaceState(null, '', `/${hash}`);
  const onSend = vi.fn<ComposerProps['onSend']>(async () => true);
  render(
    <InApp>
      <AskToAddAgain />
      <Composer onSend={onSend} {...props} />
    </InApp>,
  );
  return { onSend, field: screen.getByRole('textbox') as HTMLTextAreaElement };
}

const CONVERSATION = { conversation: 'devis-bellecour', conversationId: 'c-bellecour', conversationWorkspace: 'ventes' };
const picture = () => new File([new Uint8Array(64)], 'image.png', { type: 'image/png' });
const paste = (field: HTMLElement, files: File[]) => fireEvent.paste(field, { clipboardData: { files, items: [], types: ['Files'], getData: () => '' } });

// The add sheet's chunk, transformed once before the tests that open it rather than inside one.
beforeAll(() => import('../documents/files/adding'));
beforeEach(() => {
  stubs.record = undefined;
  stubs.uploadChatFile.mockReset();
  stubs.searchNodes.mockReset().mockResolvedValue([]);
  stubs.holdQueued.mockReset();
});
afterEach(cleanup);

describe('the composer on a settings screen', () => {
  it.each(['#types', '#workspaces', '#type:task'])('on %s takes text only: no attach button, level, mention or picture', async (hash) => {
    const { field } = renderComposer(hash);
    expect(screen.queryByRole('button', { name: 'Ajouter au contexte' })).toBeNull();
    expect(screen.queryByRole('button', { name: /^Niveau de réflexion/ })).toBeNull();

    paste(field, [picture()]);
    expect(await screen.findByText(SETTINGS_CHAT_NO_IMAGES)).toBeInTheDocument();
    expect(stubs.uploadChatFile).not.toHaveBeenCalled();
    expect(screen.queryByText(/^capture-/)).toBeNull();

    // Typing clears the notice; an "@" opens no search.
    await userEvent.type(field, 'Ajoute @proj');
    expect(screen.queryByText(SETTINGS_CHAT_NO_IMAGES)).toBeNull();
    await new Promise((done) => setTimeout(done, 200));
    expect(stubs.searchNodes).not.toHaveBeenCalled();
  });

  it('under a conversation, offers them all', async () => {
    stubs.uploadChatFile.mockReturnValue(new Promise(() => {}));
    const { field } = renderComposer('#conv:devis-bellecour', CONVERSATION);
    expect(screen.getByRole('button', { name: 'Ajouter au contexte' })).toBeInTheDocument();
    expect(await screen.findByRole('button', { name: /^Niveau de réflexion/ })).toBeInTheDocument();
    paste(field, [picture()]);
    expect(await screen.findByText(/^capture-.*\.png$/)).toBeInTheDocument();
    expect(screen.queryByText(SETTINGS_CHAT_NO_IMAGES)).toBeNull();
  });
});

describe('the composer under a conversation and its add sheet', () => {
  it('opens the sheet when a file gone from the thread asks to be added again, and clears the request', async () => {
    renderComposer('#conv:devis-bellecour', CONVERSATION);
    await userEvent.click(screen.getByRole('button', { name: 'Ajouter à nouveau' }));
    expect(await screen.findByRole('button', { name: 'Parcourir les fichiers' })).toBeInTheDocument();
    expect(addingAsked).toBe(false);
  });

  it('leaves the request to a composer bound to a conversation', async () => {
    renderComposer('#docs');
    await userEvent.click(screen.getByRole('button', { name: 'Ajouter à nouveau' }));
    expect(addingAsked).toBe(true);
    expect(screen.queryByRole('button', { name: 'Parcourir les fichiers' })).toBeNull();
  });

  it('sends nothing while a file is still joining, then sends the message with it', async () => {
    let joined!: (file: ChatFile) => void;
    stubs.uploadChatFile.mockReturnValue(new Promise<ChatFile>((done) => (joined = done)));
    const { field, onSend } = renderComposer('#conv:devis-bellecour', CONVERSATION);
    await userEvent.click(screen.getByRole('button', { name: 'Ajouter à nouveau' }));
    fireEvent.drop(await screen.findByRole('button', { name: 'Parcourir les fichiers' }), { dataTransfer: { files: [new File(['plan'], 'plan-hall.pdf', { type: 'application/pdf' })] } });
    await waitFor(() => expect(stubs.uploadChatFile).toHaveBeenCalledOnce());

    fireEvent.change(field, { target: { value: 'Voici le plan' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onSend).not.toHaveBeenCalled();
    expect(field.value).toBe('Voici le plan');

    const file: ChatFile = { filename: 'plan-hall.pdf', size: 4, mime_type: 'application/pdf', handle: 'tmp_0123456789abcdef' };
    await act(async () => joined(file));
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onSend).toHaveBeenCalledWith('Voici le plan', [file], []);
  });
});

describe('home opened to write or to dictate', () => {
  beforeEach(installFakeSpeech);
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['#home/voice', 1],
    ['#home/text', 0],
  ])('%s focuses the field, listens %i time(s), and the mode is spent', async (hash, listens) => {
    const { field } = renderComposer(hash);
    await waitFor(() => expect(composeMode).toBeUndefined());
    expect(window.location.hash).toBe('#home');
    expect(document.activeElement).toBe(field);
    expect(FakeRecognizer.made.flatMap((made) => made.calls).filter((call) => call === 'start')).toHaveLength(listens);
  });
});

describe('a message waiting for another person’s run', () => {
  const waitingRecord = (unavailable: boolean, fields: Partial<SessionRun> = {}): SessionRun => ({
    sessionId: 'sess-bellecour', conversationId: 'c-bellecour', key: 'devis-bellecour', context: null, turnId: 't-1', status: 'pending',
    seen: true, finishedAt: null, runs: [], queue: [{ id: 'q-1', prompt: 'Peux-tu relancer le fournisseur ?' }],
    waiting: { id: 'q-1', holder: 'Julien Bernard', unavailable }, ...fields,
  });
  const NOTICE = /^Julien Bernard échange avec .+ : votre message partira à la fin\.$/;
  const renderPanel = () =>
    render(
      <InApp>
        <DocumentChatPanel node={{ id: 'n-procedure', key: 'procedure-devis', title: 'Procédure de devis' }} onClose={() => {}} />
      </InApp>,
    );
  const places = [
    ['the composer', () => renderComposer('#conv:devis-bellecour', CONVERSATION).field, 'draft'],
    ['the document chat', () => (renderPanel(), screen.getByRole('textbox')), 'doc-chat'],
  ] as const;
  const recordFor = (place: string, unavailable: boolean) => waitingRecord(unavailable, place === 'the document chat' ? { context: 'document:procedure-devis' } : {});

  it.each(places)('in %s, says who holds the thread, and "Annuler" takes the message back into the field', async (place, show) => {
    stubs.record = recordFor(place, false);
    stubs.holdQueued.mockReturnValue('Peux-tu relancer le fournisseur ?');
    const field = show() as HTMLTextAreaElement;
    const notice = screen.getByText(NOTICE).closest('[role="status"]') as HTMLElement;
    await userEvent.click(within(notice).getByRole('button', { name: 'Annuler' }));
    expect(stubs.holdQueued).toHaveBeenCalledWith('sess-bellecour', 'q-1');
    expect(field.value).toBe('Peux-tu relancer le fournisseur ?');
  });

  it.each(places)('in %s, comes back into the field once it can no longer be sent', async (place, show) => {
    stubs.record = recordFor(place, true);
    stubs.holdQueued.mockReturnValue('Peux-tu relancer le fournisseur ?');
    const field = show() as HTMLTextAreaElement;
    await waitFor(() => expect(field.value).toBe('Peux-tu relancer le fournisseur ?'));
    expect(screen.queryByText(NOTICE)).toBeNull();
    expect(screen.getByText('Modification d’un message en attente')).toBeInTheDocument();
  });
});
