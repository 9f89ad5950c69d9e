import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { RunFailureActions } from './RunFailureActions';
import type { SessionRun, Turn } from '../../core/runs';

const actions = vi.hoisted(() => ({ retryTurn: vi.fn(), stopTurn: vi.fn() }));
vi.mock('../../core/runs', async (original) => ({ ...(await original<typeof import('../../core/runs')>()), ...actions }));

const STOPPED_NOTE = 'Réponse arrêtée. Le texte reçu est conservé ; les actions déjà effectuées ne sont pas annulées.';
const RETRY_NOTE = 'Relancer envoie une nouvelle demande et peut répéter les actions déjà effectuées.';

function recordWith(turn: Partial<Turn>): SessionRun {
  const full: Turn = {
    id: 't1',
    runId: 'r1',
    prompt: 'Bonjour',
    level: 'everyday',
    files: null,
    text: 'Début',
    reasoning: null,
    steps: [],
    status: 'completed',
    seen: true,
    projected: false,
    finishedAt: 1,
    ...turn,
  };
  return {
    sessionId: 's1',
    conversationId: null,
    key: null,
    context: null,
    turnId: full.id,
    status: full.status,
    seen: full.seen,
    finishedAt: full.finishedAt,
    runs: [full],
    queue: [],
    waiting: null,
  };
}

describe('RunFailureActions', () => {
  afterEach(cleanup);

  it('shows nothing under a turn that went well', () => {
    const { container } = render(<RunFailureActions record={recordWith({ status: 'completed' })} />);
    expect(container).toBeEmptyDOMElement();
  });

  it('offers a retry under a failed turn, with its warning', async () => {
    render(<RunFailureActions record={recordWith({ status: 'error', failed: { message: 'x', retry: true } })} />);
    await userEvent.click(screen.getByRole('button', { name: 'Relancer la demande' }));
    expect(actions.retryTurn).toHaveBeenCalledWith('s1');
    expect(screen.getByText(RETRY_NOTE)).toBeInTheDocument();
    expect(screen.queryByText(STOPPED_NOTE)).not.toBeInTheDocument();
  });

  it('explains a stop the user asked for', () => {
    render(<RunFailureActions record={recordWith({ status: 'cancelled', cancelRequested: true, cancelReason: 'Arrêt demandé.' })} />);
    expect(screen.getByText(STOPPED_NOTE)).toBeInTheDocument();
    expect(screen.getByText(RETRY_NOTE)).toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });

  it('shows the server’s safety stop in place of the stop note', () => {
    const reason = 'Arrêt de sécurité : trop d’appels d’outils.';
    render(<RunFailureActions record={recordWith({ status: 'cancelled', cancelReason: reason })} />);
    expect(screen.getByRole('alert')).toHaveTextContent(reason);
    expect(screen.queryByText(STOPPED_NOTE)).not.toBeInTheDocument();
  });

  it('lets the user ask again for a stop that was not confirmed', async () => {
    const record = recordWith({
      status: 'cancelling',
      cancelRequested: true,
      cancelFailed: { message: 'L’arrêt a été demandé mais n’est pas encore confirmé.', retry: false },
    });
    render(<RunFailureActions record={record} />);
    expect(screen.getByRole('alert')).toHaveTextContent('L’arrêt a été demandé mais n’est pas encore confirmé.');
    await userEvent.click(screen.getByRole('button', { name: 'Redemander l’arrêt' }));
    expect(actions.stopTurn).toHaveBeenCalledWith('s1');
    expect(screen.queryByText(RETRY_NOTE)).not.toBeInTheDocument();
  });
});
