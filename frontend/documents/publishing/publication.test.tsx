// Publishing a document from its page, as its editor or a reader would.
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { publicationUrl } from '../../core/data/publications';
import type { NodeType, Publication } from '../../core/data/records';
import type { NodeData } from '../page/nodeData';
import { PublicationArea, PublishButton, publicationDays } from './publication';
import { NOTE_TYPE, WithApp, testNode, testReference } from '../../../tests/support/documents';

const calls = vi.hoisted(() => ({
  publish: vi.fn(async (_node: string, _folder: string, _days: number | null) => {}),
  unpublish: vi.fn(async (_path: string) => {}),
  copyText: vi.fn(async (_text: string) => {}),
}));

vi.mock('../../core/data/publications', async (original) => ({
  ...(await original<typeof import('../../core/data/publications')>()),
  publish: calls.publish,
  unpublish: calls.unpublish,
}));
vi.mock('../../core/copy', () => ({ copyText: calls.copyText }));

const PUBLISHABLE: NodeType = { ...NOTE_TYPE, behaviors: { body: 'markdown', publishable: true } };

const day = (iso: string, days: number) => new Date(Date.parse(iso) + days * 86_400_000).toISOString();
const publication = (fields: Partial<Publication> = {}): Publication => ({
  path: 'atelier/journal', node: 'n-journal', folder: 'workspace', published_at: '2026-12-10T09:00:00Z', ends_at: day('2026-12-10T09:00:00Z', 7), removing: false, ...fields,
});

const reload = vi.fn();

function show({ type = PUBLISHABLE, published = null, workspace = 'atelier', settings = {} }: { type?: NodeType; published?: Publication | null; workspace?: string; settings?: Record<string, unknown> } = {}) {
  const node = testNode({ workspace });
  const data: NodeData = { node, type, relations: [], revisions: [], peopleRevisions: [], followers: [], publication: published, publicationEvents: [] };
  const editable = workspace === 'atelier';
  return render(
    <WithApp reference={{ ...testReference([type]), settings }}>
      <PublishButton node={node} type={type} publication={published} />
      <PublicationArea data={data} editable={editable} reload={reload} />
    </WithApp>,
  );
}

beforeEach(() => {
  reload.mockReset();
  calls.publish.mockReset().mockResolvedValue(undefined);
  calls.unpublish.mockReset().mockResolvedValue(undefined);
  calls.copyText.mockReset().mockResolvedValue(undefined);
});
afterEach(() => vi.useRealTimers());

describe('publicationDays', () => {
  it.each([
    ['a day', 1, 1],
    ['a month', 30, 30],
    ['14 days', 14, 7],
    ['6.9 days', 6.9, 7],
    ['29.6 days', 29.6, 30],
  ])('%s reads as the offered duration', (_case, days, offered) => {
    expect(publicationDays(publication({ ends_at: day('2026-12-10T09:00:00Z', days) }))).toBe(offered);
  });

  it('is none without an end', () => expect(publicationDays(publication({ ends_at: null }))).toBeNull());
});

describe('publishing', () => {
  it('a type that is not publishable shows neither the action nor a banner', () => {
    show({ type: NOTE_TYPE });
    expect(screen.queryByRole('button', { name: 'Publier' })).not.toBeInTheDocument();
  });

  it('publishes for the chosen audience and duration, then reloads', async () => {
    const user = userEvent.setup();
    show();
    await user.click(screen.getByRole('button', { name: 'Publier' }));
    const dialog = screen.getByRole('dialog', { name: 'Publier' });
    expect(within(dialog).getByRole('radio', { name: 'Espace « Atelier »' })).toBeChecked();
    expect(within(dialog).getByRole('radio', { name: '7 jours' })).toBeChecked();
    await user.click(within(dialog).getByRole('radio', { name: 'Tous les collaborateurs' }));
    await user.click(within(dialog).getByRole('radio', { name: 'Sans fin' }));
    await user.click(within(dialog).getByRole('button', { name: 'Publier' }));
    expect(calls.publish).toHaveBeenCalledWith('n-journal', 'company', null);
    expect(reload).toHaveBeenCalled();
  });

  it.each([
    ['offered when the company allows public links', {}, true],
    ['not offered when it does not', { 'publications.public': false }, false],
  ])('the public choice is %s', async (_case, settings, offered) => {
    const user = userEvent.setup();
    show({ settings });
    await user.click(screen.getByRole('button', { name: 'Publier' }));
    expect(screen.queryByRole('radio', { name: 'Public' }) !== null).toBe(offered);
  });

  it('keeps the dialog open with the failure', async () => {
    calls.publish.mockRejectedValue(new Error('Publication refusée.'));
    const user = userEvent.setup();
    show();
    await user.click(screen.getByRole('button', { name: 'Publier' }));
    await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Publier' }));
    expect(await screen.findByText('Publication refusée.')).toBeInTheDocument();
    expect(screen.getByRole('dialog', { name: 'Publier' })).toBeInTheDocument();
    expect(reload).not.toHaveBeenCalled();
  });
});

describe('a published document', () => {
  it('a 14-day publication opens the edit dialog on "7 jours"', async () => {
    const user = userEvent.setup();
    show({ published: publication({ folder: 'company', ends_at: day('2026-12-10T09:00:00Z', 14) }) });
    expect(screen.queryByRole('button', { name: 'Publier' })).not.toBeInTheDocument();
    expect(screen.getByRole('status')).toHaveTextContent('Publiée pour tous les collaborateurs, jusqu’au 24 décembre 2026');
    await user.click(screen.getByRole('button', { name: 'Voir' }));
    await user.click(screen.getByRole('button', { name: 'Modifier' }));
    const dialog = screen.getByRole('dialog', { name: 'Modifier la publication' });
    expect(within(dialog).getByRole('radio', { name: '7 jours' })).toBeChecked();
    expect(within(dialog).getByRole('radio', { name: 'Tous les collaborateurs' })).toBeChecked();
    await user.click(within(dialog).getByRole('button', { name: 'Republier' }));
    expect(calls.publish).toHaveBeenCalledWith('n-journal', 'company', 7);
  });

  it('without an end, the banner names no date and the panel reads "Sans fin"', async () => {
    const user = userEvent.setup();
    show({ published: publication({ folder: 'public', ends_at: null }) });
    expect(screen.getByRole('status')).toHaveTextContent(/^Publiée sur Internet pour tout le mondeVoir$/);
    await user.click(screen.getByRole('button', { name: 'Voir' }));
    const panel = screen.getByRole('dialog', { name: 'Publiée' });
    expect(panel).toHaveTextContent('PubliéeSans fin');
  });

  it('a reader sees the panel without withdrawing nor changing it', async () => {
    const user = userEvent.setup();
    show({ published: publication(), workspace: 'ventes' });
    await user.click(screen.getByRole('button', { name: 'Voir' }));
    const panel = screen.getByRole('dialog', { name: 'Publiée' });
    expect(within(panel).queryByRole('button', { name: 'Retirer la publication' })).not.toBeInTheDocument();
    expect(within(panel).queryByRole('button', { name: 'Modifier' })).not.toBeInTheDocument();
  });

  it('an editor withdraws it, then the document reloads', async () => {
    const user = userEvent.setup();
    show({ published: publication() });
    await user.click(screen.getByRole('button', { name: 'Voir' }));
    await user.click(screen.getByRole('button', { name: 'Retirer la publication' }));
    expect(calls.unpublish).toHaveBeenCalledWith('atelier/journal');
    expect(reload).toHaveBeenCalled();
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it.each([
    ['each segment encoded', 'atelier/plan #2?x', publicationUrl('atelier/plan%20%232%3Fx')],
    ['a climbing path refused', 'atelier/../admin', null],
  ])('shows the address with %s', async (_case, path, address) => {
    const user = userEvent.setup();
    show({ published: publication({ path }) });
    await user.click(screen.getByRole('button', { name: 'Voir' }));
    const panel = screen.getByRole('dialog', { name: 'Publiée' });
    if (address) expect(within(panel).getByText(address)).toBeInTheDocument();
    else expect(panel).toHaveTextContent('Ce lien public n’est pas valide.');
  });

  it.each([
    ['copied', () => Promise.resolve(), 'Copié'],
    ['refused', () => Promise.reject(new Error('non')), 'La copie a échoué'],
  ])('the copy says it was %s for a moment', async (_case, outcome, label) => {
    calls.copyText.mockImplementation(outcome);
    vi.useFakeTimers();
    show({ published: publication() });
    fireEvent.click(screen.getByRole('button', { name: 'Voir' }));
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Copier' }));
    });
    expect(calls.copyText).toHaveBeenCalledWith(publicationUrl('atelier/journal'));
    expect(screen.getByRole('button', { name: label })).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(1599));
    expect(screen.getByRole('button', { name: label })).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByRole('button', { name: 'Copier' })).toBeInTheDocument();
  });
});
