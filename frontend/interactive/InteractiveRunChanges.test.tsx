import { act, cleanup, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderInApp, testReference } from '../../tests/support/app';
import type { NodeType, Outcome, Run } from '../core/data/records';
import { UNTIL_SEEN } from '../../tests/support/waits';

const server = vi.hoisted(() => ({ followUpRun: vi.fn(), applyRunChanges: vi.fn() }));
vi.mock('../core/data/relations', () => ({ followUpRun: server.followUpRun }));
vi.mock('../core/interactive', async (actual) => ({ ...(await actual<typeof import('../core/interactive')>()), applyRunChanges: server.applyRunChanges }));
vi.mock('../core/data/conversations', () => ({ listFavorites: vi.fn(async () => []) }));

const { InteractiveError } = await import('../core/interactive');
const { default: InteractiveRunChanges, FOLLOW_UP_POLL_MS } = await import('./InteractiveRunChanges');

const type = (code: string, label: string, plural: string): NodeType => ({
  type: code, label, label_plural: plural, icon: null, behaviors: null, properties_schema: null, content_schema: null, deprecated_properties: null,
});
const REFERENCE = testReference({
  types: [type('note', 'Note', 'Notes'), type('project', 'Projet', 'Projets')],
  edgeKinds: [{ kind: 'related_to', label: 'Lié à' }, { kind: 'part_of', label: 'Fait partie de' }],
});
const OUTCOME: Outcome = { proposed: 2, apply: { types: ['note', 'project'], links: ['related_to', 'part_of'] }, changes_document: 'changements-bellecour' };
const application = (status: string | null, outcome: Outcome = { created: 1, updated: 1 }): Run =>
  ({ id: 'run-apply', status, outcome: { from_run: 'run-1', ...outcome }, started_at: null, finished_at: null, actor: null, via: 'calculator' }) as unknown as Run;

function show(outcome: Outcome = OUTCOME) {
  const seeCards = vi.fn();
  const onOpen = vi.fn();
  renderInApp(<InteractiveRunChanges id="run-1" outcome={outcome} seeCards={seeCards} onOpen={onOpen} />, REFERENCE);
  return { seeCards, onOpen };
}
const applyButton = () => screen.getByRole('button', { name: /^Appli/ });

beforeEach(() => {
  server.followUpRun.mockResolvedValue(null);
});
afterEach(() => {
  cleanup();
  vi.clearAllMocks();
  vi.useRealTimers();
});

describe('proposed changes before their application', () => {
  it('counts them, names what they may write, and applies them once the state is read', async () => {
    const user = userEvent.setup();
    let answer: (value: { summary: string }) => void = () => {};
    server.applyRunChanges.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    let read: (run: Run | null) => void = () => {};
    server.followUpRun.mockReturnValueOnce(new Promise((resolve) => (read = resolve)));
    show();
    expect(screen.getByText('2 changements proposés')).toBeTruthy();
    expect(screen.getByText('Types que ces changements peuvent écrire : Notes, Projets')).toBeTruthy();
    expect(screen.getByText('Relations que ces changements écrivent : Lié à (ajouts seulement), Fait partie de (ajouts et retraits)')).toBeTruthy();
    expect(applyButton()).toHaveProperty('disabled', true);
    await act(async () => read(null));
    await user.click(applyButton());
    expect(applyButton().textContent).toBe('Application…');
    expect(applyButton()).toHaveProperty('disabled', true);
    await act(async () => answer({ summary: '1 document créé, 1 modifié.' }));
    expect(screen.getByText('1 document créé, 1 modifié.')).toBeTruthy();
    expect(server.applyRunChanges).toHaveBeenCalledTimes(1);
    expect(server.applyRunChanges).toHaveBeenCalledWith('run-1');
  });

  it('says one change in the singular', async () => {
    show({ proposed: 1 });
    expect(screen.getByText('1 changement proposé')).toBeTruthy();
  });

  it('shows a refused application’s message and reads the state again', async () => {
    const user = userEvent.setup();
    server.applyRunChanges.mockRejectedValue(new InteractiveError('ALREADY_APPLIED', 'Ces changements ont déjà été appliqués.', false, 409));
    show();
    await vi.waitFor(() => expect(applyButton()).toHaveProperty('disabled', false), UNTIL_SEEN);
    server.followUpRun.mockResolvedValue(application('completed'));
    await user.click(applyButton());
    expect(await screen.findByText('Ces changements ont déjà été appliqués.')).toBeTruthy();
    expect(await screen.findByText('Appliqué aux documents')).toBeTruthy();
    expect(server.followUpRun).toHaveBeenCalledTimes(2);
  });

  it('opens the document listing the changes', async () => {
    const user = userEvent.setup();
    const { onOpen } = show();
    await user.click(screen.getByRole('button', { name: 'Voir les changements' }));
    expect(onOpen).toHaveBeenCalledWith('changements-bellecour');
  });
});

describe('proposed changes once applied', () => {
  it('shows the application’s chips, and opens the documents it wrote', async () => {
    const user = userEvent.setup();
    server.followUpRun.mockResolvedValue(application('completed'));
    const { seeCards } = show();
    expect(await screen.findByText('Appliqué aux documents')).toBeTruthy();
    expect(screen.queryByRole('button', { name: /^Appli/ })).toBeNull();
    expect(screen.queryByText(/^Relations que/)).toBeNull();
    expect(screen.getByText('Types que ces changements peuvent écrire : Notes, Projets')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Voir les documents écrits' }));
    expect(seeCards).toHaveBeenCalledWith('run-apply');
  });

  it('offers no written documents when the application wrote none', async () => {
    server.followUpRun.mockResolvedValue(application('completed', { unchanged: 2 }));
    show();
    expect(await screen.findByText('Appliqué aux documents')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Voir les documents écrits' })).toBeNull();
  });

  it('reads an application under way again every 5 s until it has a status', async () => {
    vi.useFakeTimers();
    server.followUpRun.mockResolvedValueOnce(application(null)).mockResolvedValueOnce(application(null)).mockResolvedValue(application('completed'));
    show();
    await act(async () => {});
    expect(screen.getByText('Application en cours ou interrompue')).toBeTruthy();
    await act(async () => vi.advanceTimersByTimeAsync(FOLLOW_UP_POLL_MS - 1));
    expect(server.followUpRun).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    await act(async () => vi.advanceTimersByTimeAsync(FOLLOW_UP_POLL_MS));
    expect(screen.getByText('Appliqué aux documents')).toBeTruthy();
    await act(async () => vi.advanceTimersByTimeAsync(FOLLOW_UP_POLL_MS * 3));
    expect(server.followUpRun).toHaveBeenCalledTimes(3);
  });
});
