import { cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SessionRun, Turn } from '../core/runs';
import { InApp } from '../../tests/support/company';
import SettingsChat from './SettingsChat';

const bound = vi.hoisted(() => ({ record: undefined as SessionRun | undefined, sendMessage: vi.fn() }));

vi.mock('../core/runs', async (actual) => ({
  ...(await actual<typeof import('../core/runs')>()),
  useContextRun: (context: string | null) => (bound.record && bound.record.context === context ? bound.record : undefined),
  useSessionRun: (session: string | null | undefined) => (session && bound.record?.sessionId === session ? bound.record : undefined),
  sendMessage: bound.sendMessage,
}));

const QUESTION_STEP = {
  id: 'step-1',
  tool: 'ask_questions',
  done: true,
  view: null,
  args: { questions: [{ question: 'Quels statuts ?', header: 'Statuts', options: [{ label: 'Actif' }, { label: 'Inactif' }] }] },
};

function turn(fields: Partial<Turn> = {}): Turn {
  return {
    id: 'turn-1', runId: 'run-1', prompt: 'Ajoute un type Fournisseur', level: 'everyday', files: null, text: 'Le type Fournisseur est créé.',
    reasoning: null, steps: [], status: 'completed', seen: true, projected: false, finishedAt: 1, ...fields,
  };
}

function session(context: string, runs: Turn[]): SessionRun {
  const last = runs[runs.length - 1];
  return {
    sessionId: 'session-types', conversationId: null, key: null, context, turnId: last?.id ?? '', status: last?.status ?? 'completed',
    seen: true, finishedAt: 1, runs, queue: [], waiting: null,
  };
}

function renderOn(hash: string) {
  window.location.hash = hash;
  return render(
    <InApp>
      <SettingsChat />
    </InApp>,
  );
}

beforeEach(() => {
  bound.record = undefined;
  bound.sendMessage.mockReset();
});
afterEach(cleanup);

describe('the settings chat', () => {
  it('stays away until the screen’s session has turns', () => {
    bound.record = session('settings:types', []);
    const { container } = renderOn('#types');
    expect(container).toBeEmptyDOMElement();
  });

  it.each([
    ['#types', 'Types de documents', 'settings:types'],
    ['#workspaces', 'Espaces de travail', 'settings:workspaces'],
  ])('opens by itself on %s, whose context already talked, under the heading %j', async (hash, heading, context) => {
    bound.record = session(context, [turn()]);
    renderOn(hash);
    const chat = await screen.findByRole('region', { name: heading });
    expect(within(chat).getByText('Ajoute un type Fournisseur')).toBeVisible();
    expect(within(chat).getByText('Le type Fournisseur est créé.')).toBeVisible();
  });

  it('shows nothing for another screen’s session', () => {
    bound.record = session('settings:workspaces', [turn()]);
    const { container } = renderOn('#types');
    expect(container).toBeEmptyDOMElement();
  });

  it('closes to "Reprendre la conversation", reopens, and grows tall on demand', async () => {
    const user = userEvent.setup();
    bound.record = session('settings:types', [turn()]);
    renderOn('#types');
    const chat = await screen.findByRole('region', { name: 'Types de documents' });
    await user.click(within(chat).getByRole('button', { name: 'Ouvrir la conversation en grand' }));
    expect(within(chat).getByRole('button', { name: 'Réduire la conversation' })).toBeVisible();
    await user.click(within(chat).getByRole('button', { name: 'Fermer' }));
    expect(screen.queryByRole('region', { name: 'Types de documents' })).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Reprendre la conversation' }));
    expect(await screen.findByRole('region', { name: 'Types de documents' })).toBeVisible();
  });

  it('asks the pending questions tall, and sends the answers in the session with the screen’s context', async () => {
    const user = userEvent.setup();
    bound.record = session('settings:types', [turn({ text: '', steps: [QUESTION_STEP] })]);
    renderOn('#types');
    const chat = await screen.findByRole('region', { name: 'Types de documents' });
    // New questions make the chat tall.
    expect(within(chat).getByRole('button', { name: 'Réduire la conversation' })).toBeVisible();
    expect(within(chat).getByText('Quels statuts ?')).toBeVisible();
    await user.click(within(chat).getByRole('radio', { name: 'Actif' }));
    await user.click(within(chat).getByRole('button', { name: 'Envoyer' }));
    expect(bound.sendMessage).toHaveBeenCalledWith('session-types', 'Réponses aux questions :\nStatuts : Actif', { context: 'settings:types' });
  });

  it('hides the answers message among the person’s turns', async () => {
    bound.record = session('settings:types', [turn({ text: '', steps: [QUESTION_STEP] }), turn({ id: 'turn-2', runId: 'run-2', prompt: 'Réponses aux questions :\nStatuts : Actif', text: 'Les deux statuts sont ajoutés.' })]);
    renderOn('#types');
    const chat = await screen.findByRole('region', { name: 'Types de documents' });
    expect(within(chat).getByText('Les deux statuts sont ajoutés.')).toBeVisible();
    expect(within(chat).queryByText(/Réponses aux questions/)).toBeNull();
  });
});
