import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useApp } from '../core/app';
import type { ToolStep } from '../core/stream';
import { InApp } from '../../tests/support/company';
import { OPEN_TO_DOWNLOAD } from './chatFiles';
import { CompactTranscript, type ChatTurns } from './CompactTranscript';
import type { DisplayTurn } from './displayTurns';

const calls = vi.hoisted(() => ({ chatFileUrl: vi.fn(), openUrl: vi.fn(), nodesByKeys: vi.fn() }));
vi.mock('../core/files', async (actual) => ({ ...(await actual<typeof import('../core/files')>()), chatFileUrl: calls.chatFileUrl }));
vi.mock('../core/shell', async (actual) => ({ ...(await actual<typeof import('../core/shell')>()), openUrl: calls.openUrl }));
vi.mock('../core/data/nodes', async (actual) => ({ ...(await actual<typeof import('../core/data/nodes')>()), nodesByKeys: calls.nodesByKeys }));

const FILE = 'tmp_0123456789abcdef';
const PROCEDURE = { id: 'n-procedure', key: 'procedure-devis', title: 'Procédure de devis', type: 'note', status: null, kind: null, summary: 'Les trois étapes.', workspace: 'common', archived: false };
const ASK: ToolStep = {
  id: 'ask-1', tool: 'ask_questions', done: true, view: null,
  args: { questions: [{ question: 'Quel format ?', header: 'Format', options: [{ label: 'Tableau' }, { label: 'Liste' }] }] },
};

const turn = (id: string, role: DisplayTurn['role'], text: string, steps: ToolStep[] = []): DisplayTurn => ({ id, role, text, steps, failed: false, files: [], views: [], live: false });
const chat = (turns: DisplayTurn[]): ChatTurns => ({ key: 'devis', turns, streaming: false, steps: [], reasoning: null });

let toast: unknown = null;
function ToastSpy() {
  toast = useApp().toast;
  return null;
}

function show(turns: DisplayTurn[], props: { conversationId?: string | null; questionsOpen?: boolean } = {}) {
  return render(
    <InApp>
      <ToastSpy />
      <CompactTranscript chat={chat(turns)} onOpenRun={() => {}} {...props} />
    </InApp>,
  );
}

beforeEach(() => {
  toast = null;
  calls.chatFileUrl.mockReset().mockResolvedValue('https://stockage.exemple/plan.pdf?signature=1');
  calls.openUrl.mockReset();
  calls.nodesByKeys.mockReset().mockResolvedValue([PROCEDURE]);
});
afterEach(cleanup);

describe('the narrow transcript of the bound chats', () => {
  const answer = turn('a-1', 'assistant', `Voici [le plan](${FILE}), selon [[node:procedure-devis]].`);

  it('downloads a file of the thread from its link at a fresh address', async () => {
    show([turn('u-1', 'user', 'Le plan ?'), answer], { conversationId: 'c-devis' });
    const link = screen.getByRole('link', { name: 'le plan' });
    expect(fireEvent.click(link)).toBe(false);
    await waitFor(() => expect(calls.openUrl).toHaveBeenCalledWith('https://stockage.exemple/plan.pdf?signature=1'));
    expect(calls.chatFileUrl).toHaveBeenCalledWith('c-devis', FILE, true);
  });

  it('without a conversation yet, says to open it to download the file', async () => {
    show([turn('u-1', 'user', 'Le plan ?'), answer], { conversationId: null });
    expect(fireEvent.click(screen.getByRole('link', { name: 'le plan' }))).toBe(false);
    await waitFor(() => expect(toast).toEqual({ title: 'Téléchargement impossible', body: OPEN_TO_DOWNLOAD }));
    expect(calls.chatFileUrl).not.toHaveBeenCalled();
  });

  it('shows a cited document as a compact row that opens it, not as a card', async () => {
    show([turn('u-1', 'user', 'Le plan ?'), answer], { conversationId: 'c-devis' });
    const row = await screen.findByRole('button', { name: /Procédure de devis.*Les trois étapes\./ });
    fireEvent.click(row);
    expect(window.location.hash).toBe('#fiche:procedure-devis');
  });

  it.each([
    ['while no card asks them', false, true],
    ['not while the card asks them', true, false],
  ])('shows questions still waiting for a reply %s', (_, questionsOpen, shown) => {
    show([turn('u-1', 'user', 'Un récapitulatif ?'), turn('a-1', 'assistant', 'Quelques questions.', [ASK])], { questionsOpen });
    expect(screen.queryByRole('button', { name: 'Questions · en attente' }) !== null).toBe(shown);
  });
});
