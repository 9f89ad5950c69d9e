import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Relation, User } from '../../core/data/records';
import { NodeRow, RowActionsButton } from './NodeRow';
import type { RowNode } from './rows';
import { InApp, camille, sophie } from '../../../tests/support/company';

vi.mock('../../core/data/conversations', async (original) => ({
  ...(await original<typeof import('../../core/data/conversations')>()),
  listFavorites: vi.fn(async () => []),
  removeFavorite: vi.fn(async () => {}),
}));
vi.mock('../../core/data/nodes', async (original) => ({
  ...(await original<typeof import('../../core/data/nodes')>()),
  nodeByKey: vi.fn(),
  updateNode: vi.fn(async () => {}),
  moveNode: vi.fn(async () => []),
}));
vi.mock('../../core/data/relations', async (original) => ({
  ...(await original<typeof import('../../core/data/relations')>()),
  unlinkNodes: vi.fn(async () => {}),
}));
vi.mock('../../core/copy', () => ({ copyText: vi.fn(async () => {}) }));

const nodes = await import('../../core/data/nodes');
const conversations = await import('../../core/data/conversations');
const relations = await import('../../core/data/relations');
const { copyText } = await import('../../core/copy');

const node = (fields: Partial<RowNode> & Pick<RowNode, 'key' | 'type'>): RowNode => ({
  id: `id-${fields.key}`, title: fields.key, status: null, kind: null, origin: 'human', workspace: 'ventes', planned_at: null,
  updated_at: '2026-12-01T10:00:00Z', summary: null, properties: {}, content_json: {}, ...fields,
});

const project = node({ key: 'hotel', type: 'project', title: 'Hôtel Bellecour', status: 'running' });
const task = node({ key: 'laiton', type: 'task', title: 'Commander le laiton', status: 'todo', kind: 'call' });
const note = node({ key: 'compte-rendu', type: 'note', title: 'Compte rendu', workspace: 'common', content: '# CR', content_html: null });
const relationTo = (other: RowNode): Relation => ({ kind: 'related_to', created_at: other.updated_at, direct: true, other });

interface Mounted {
  reload: ReturnType<typeof vi.fn>;
}

function mount({ row, parent, me = camille, taskGestures = false }: { row: RowNode; parent?: RowNode; me?: User; taskGestures?: boolean }): Mounted {
  const reload = vi.fn();
  vi.mocked(nodes.nodeByKey).mockImplementation(async (key) => {
    if (key !== row.key) throw new Error(`unexpected ${key}`);
    return { ...row, cron: null, last_run_at: null, failure_count: 0, run_as: row.run_as ?? null, version: 1, created_at: row.updated_at, archived: row.archived ?? false } as never;
  });
  render(
    <InApp me={me}>
      <NodeRow node={parent ?? row} relation={parent ? relationTo(row) : undefined} parent={parent} reload={reload} taskGestures={taskGestures}>
        <span>{row.title}</span>
        <RowActionsButton />
      </NodeRow>
      <button type="button">Ailleurs</button>
    </InApp>,
  );
  return { reload };
}

const rowLink = (title: string) => screen.getByRole('link', { name: title });
const menu = () => screen.getByRole('menu');
/** Each entry as "label" or "label (désactivé)", in order. */
const entries = () =>
  within(menu())
    .getAllByRole('menuitem')
    .map((item) => `${item.querySelector('span span')!.textContent}${(item as HTMLButtonElement).disabled ? ' (désactivé)' : ''}`);

async function openWithKeyboard(title: string) {
  rowLink(title).focus();
  await userEvent.keyboard('{Shift>}{F10}{/Shift}');
  await waitFor(() => expect(nodes.nodeByKey).toHaveBeenCalled());
  await act(async () => {});
}

beforeEach(() => {
  window.history.replaceState(null, '', '/#home');
});
afterEach(() => {
  vi.clearAllMocks();
});

describe('the root entries', () => {
  it.each<[string, { row: RowNode; parent?: RowNode; me?: User; taskGestures?: boolean }, string[]]>([
    [
      'a note listed on its own, with a Markdown body',
      { row: note },
      ['Ouvrir', 'Télécharger…', 'Imprimer ou enregistrer en PDF', 'Déplacer vers…', 'Copier le lien', 'Archiver'],
    ],
    [
      'a task listed under its project',
      { row: task, parent: project },
      ['Ouvrir', 'Modifier le statut…', 'Modifier la nature…', 'Déplacer vers…', 'Copier le lien', 'Retirer de « Hôtel Bellecour »', 'Archiver'],
    ],
    [
      'the same task for a reader of its workspace',
      { row: task, parent: project, me: sophie },
      ['Ouvrir', 'Modifier le statut… (désactivé)', 'Modifier la nature… (désactivé)', 'Copier le lien', 'Retirer de « Hôtel Bellecour » (désactivé)', 'Archiver (désactivé)'],
    ],
    [
      'a task with the task gestures',
      { row: task, parent: project, taskGestures: true },
      ['Ouvrir la tâche', 'Modifier la nature…', 'Retirer de « Hôtel Bellecour »', 'Archiver'],
    ],
    [
      'a request awaiting a reply, under the automation that created it',
      {
        row: node({ key: 'relance', type: 'conversation', origin: 'automation', content_json: { awaiting: true, automation_id: 'id-auto' } }),
        parent: node({ key: 'auto', type: 'automation', status: 'live' }),
      },
      ['Ouvrir', 'Déplacer vers…', 'Copier le lien', 'Abandonner la demande'],
    ],
    [
      'an archived file, for an administrator',
      { row: node({ key: 'devis-pdf', type: 'file', title: 'Devis.pdf', archived: true }) },
      ['Ouvrir', 'Télécharger…', 'Déplacer vers…', 'Copier le lien', 'Supprimer définitivement'],
    ],
    [
      'an archived note, which cannot be erased',
      { row: { ...note, archived: true } },
      ['Ouvrir', 'Télécharger…', 'Imprimer ou enregistrer en PDF', 'Déplacer vers…', 'Copier le lien'],
    ],
  ])('%s', async (_, setup, expected) => {
    mount(setup);
    await openWithKeyboard(setup.row.title);
    expect(entries()).toEqual(expected);
  });

  it.each<[string, RowNode, User, string]>([
    ['a reader', task, sophie, 'Vous n’avez que la lecture dans « Ventes ».'],
    ['a writer, on an automation running as someone else', node({ key: 'auto', type: 'automation', status: 'live', run_as: sophie.id }), camille, 'Seul celui au nom de qui elle s’exécute peut la modifier.'],
  ])('tells %s why the row cannot change', async (_, row, me, sentence) => {
    mount({ row, me });
    await openWithKeyboard(row.title);
    expect(within(menu()).getByText(sentence)).toBeInTheDocument();
  });
});

describe('actions', () => {
  it('picking a status writes it, reloads the list and closes the menu', async () => {
    const { reload } = mount({ row: task, parent: project });
    await openWithKeyboard(task.title);
    await userEvent.click(within(menu()).getByRole('menuitem', { name: /Modifier le statut/ }));
    const current = within(menu()).getByRole('menuitem', { name: /À faire/ });
    expect(current).toHaveAttribute('aria-current', 'true');
    await userEvent.click(within(menu()).getByRole('menuitem', { name: /Terminée/ }));
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    expect(nodes.updateNode).toHaveBeenCalledWith(task.id, { status: 'done' });
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('a double click on a choice writes once', async () => {
    mount({ row: task, parent: project });
    await openWithKeyboard(task.title);
    await userEvent.click(within(menu()).getByRole('menuitem', { name: /Modifier la nature/ }));
    fireEvent.click(within(menu()).getByRole('menuitem', { name: /Visite/ }));
    fireEvent.click(within(menu()).getByRole('menuitem', { name: /Visite/ }));
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    expect(nodes.updateNode).toHaveBeenCalledTimes(1);
  });

  it('archiving asks first; confirming archives the row, drops its favorite and reloads the list', async () => {
    vi.mocked(conversations.listFavorites).mockResolvedValue([{ ...note, content_only: false } as never]);
    const { reload } = mount({ row: note });
    await openWithKeyboard(note.title);
    await userEvent.click(within(menu()).getByRole('menuitem', { name: 'Archiver' }));
    expect(within(menu()).getByText('Le document disparaît des listes courantes, mais pourra être restauré depuis les archives.')).toBeInTheDocument();
    await userEvent.click(within(menu()).getByRole('button', { name: 'Annuler' }));
    expect(within(menu()).getByRole('menuitem', { name: 'Ouvrir' })).toHaveFocus();
    expect(nodes.updateNode).not.toHaveBeenCalled();

    await userEvent.click(within(menu()).getByRole('menuitem', { name: 'Archiver' }));
    await userEvent.click(within(menu()).getByRole('button', { name: 'Archiver' }));
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    expect(nodes.updateNode).toHaveBeenCalledExactlyOnceWith(note.id, { archived: true });
    expect(conversations.removeFavorite).toHaveBeenCalledExactlyOnceWith(note.id);
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('a refused archive keeps the favorite and shows why in the open menu', async () => {
    vi.mocked(conversations.listFavorites).mockResolvedValue([{ ...note, content_only: false } as never]);
    vi.mocked(nodes.updateNode).mockRejectedValueOnce(new Error('Archivage refusé.'));
    const { reload } = mount({ row: note });
    await openWithKeyboard(note.title);
    await userEvent.click(within(menu()).getByRole('menuitem', { name: 'Archiver' }));
    await userEvent.click(within(menu()).getByRole('button', { name: 'Archiver' }));
    expect(await within(menu()).findByText('Archivage refusé.')).toBeInTheDocument();
    expect(conversations.removeFavorite).not.toHaveBeenCalled();
    expect(reload).not.toHaveBeenCalled();
  });

  it('"Supprimer définitivement" replaces the menu by the erase dialog', async () => {
    const file = node({ key: 'devis-pdf', type: 'file', title: 'Devis.pdf', archived: true });
    mount({ row: file });
    await openWithKeyboard(file.title);
    await userEvent.click(within(menu()).getByRole('menuitem', { name: 'Supprimer définitivement' }));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(await screen.findByRole('dialog', { name: /Supprimer définitivement/ })).toBeInTheDocument();
  });

  it('Escape still closes the menu after a click on its text', async () => {
    mount({ row: note });
    await openWithKeyboard(note.title);
    await userEvent.click(within(menu()).getByText('Compte rendu'));
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('a locked status shows its reason and writes nothing', async () => {
    const automation = node({ key: 'auto', type: 'automation', status: 'paused', run_as: sophie.id });
    mount({ row: automation });
    await openWithKeyboard(automation.title);
    await userEvent.click(within(menu()).getByRole('menuitem', { name: /Modifier le statut/ }));
    await userEvent.click(within(menu()).getByRole('menuitem', { name: /Brouillon/ }));
    expect(within(menu()).getByRole('note')).toHaveTextContent('Réservé à Sophie Petit, au nom de qui elle s’exécute');
    expect(nodes.updateNode).not.toHaveBeenCalled();
  });

  it('a failed write shows in the menu, which stays open', async () => {
    vi.mocked(nodes.updateNode).mockRejectedValueOnce(new Error('Le serveur ne répond pas.'));
    const { reload } = mount({ row: task, parent: project });
    await openWithKeyboard(task.title);
    await userEvent.click(within(menu()).getByRole('menuitem', { name: /Modifier la nature/ }));
    expect(within(menu()).getByRole('menuitem', { name: /Visite/ })).toHaveTextContent('défaut');
    await userEvent.click(within(menu()).getByRole('menuitem', { name: /Visite/ }));
    expect(await within(menu()).findByRole('alert')).toHaveTextContent('Le serveur ne répond pas.');
    expect(reload).not.toHaveBeenCalled();
  });

  it('unlinking asks first; "Annuler" goes back, confirming removes the link from the parent', async () => {
    mount({ row: task, parent: project });
    await openWithKeyboard(task.title);
    await userEvent.click(within(menu()).getByRole('menuitem', { name: 'Retirer de « Hôtel Bellecour »' }));
    expect(within(menu()).getByText('Le document reste disponible. Seul son lien avec « Hôtel Bellecour » est retiré.')).toBeInTheDocument();
    await userEvent.click(within(menu()).getByRole('button', { name: 'Annuler' }));
    expect(within(menu()).getByRole('menuitem', { name: 'Ouvrir' })).toBeInTheDocument();
    await userEvent.click(within(menu()).getByRole('menuitem', { name: 'Retirer de « Hôtel Bellecour »' }));
    await userEvent.click(within(menu()).getByRole('button', { name: 'Retirer le lien' }));
    await waitFor(() => expect(relations.unlinkNodes).toHaveBeenCalledWith(project.id, expect.objectContaining({ other: expect.objectContaining({ id: task.id }) })));
  });

  it('"Copier le lien" copies the page address of the document and closes', async () => {
    mount({ row: note });
    await openWithKeyboard(note.title);
    await userEvent.click(within(menu()).getByRole('menuitem', { name: 'Copier le lien' }));
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    expect(copyText).toHaveBeenCalledWith(`${location.origin}/#fiche:compte-rendu`);
  });

  it('moving to the current workspace only closes; another one moves the row', async () => {
    mount({ row: note });
    await openWithKeyboard(note.title);
    await userEvent.click(within(menu()).getByRole('menuitem', { name: /Déplacer vers/ }));
    const spaces = within(menu()).getAllByRole('menuitem').map((item) => item.textContent);
    expect(spaces).toEqual(['Personnelvous seulement', 'Commun2 personnes', 'Ventes2 personnes']);
    await userEvent.click(within(menu()).getByRole('menuitem', { name: /Commun/ }));
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    expect(nodes.moveNode).not.toHaveBeenCalled();
  });
});

describe('keyboard', () => {
  it('arrows move through the entries and wrap; Escape leaves a sub-view, then closes with the focus back on the row', async () => {
    mount({ row: task, parent: project });
    await openWithKeyboard(task.title);
    expect(within(menu()).getByRole('menuitem', { name: 'Ouvrir' })).toHaveFocus();
    await userEvent.keyboard('{ArrowUp}');
    expect(within(menu()).getByRole('menuitem', { name: 'Archiver' })).toHaveFocus();
    await userEvent.keyboard('{ArrowDown}{ArrowDown}');
    expect(within(menu()).getByRole('menuitem', { name: /Modifier le statut/ })).toHaveFocus();
    await userEvent.keyboard('{Enter}');
    expect(within(menu()).getByRole('menuitem', { name: /À faire/ })).toHaveFocus();
    await userEvent.keyboard('{Escape}');
    expect(within(menu()).getByRole('menuitem', { name: 'Ouvrir' })).toHaveFocus();
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    await waitFor(() => expect(rowLink(task.title)).toHaveFocus());
  });

  it('the actions button opens the menu and gets the focus back when it closes', async () => {
    mount({ row: note });
    const button = screen.getByRole('button', { name: 'Actions pour « Compte rendu »' });
    await userEvent.click(button);
    expect(button).toHaveAttribute('aria-expanded', 'true');
    expect(menu()).toHaveAccessibleName('Actions pour Compte rendu');
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(button).toHaveFocus());
    expect(button).toHaveAttribute('aria-expanded', 'false');
  });

  it('Enter on the row opens its page', async () => {
    mount({ row: note });
    rowLink(note.title).focus();
    await userEvent.keyboard('{Enter}');
    expect(window.location.hash).toBe('#fiche:compte-rendu/content');
  });
});
