// A document's page body, used as a person would: renaming, going live, picking a property, moving the due date.
import { act, fireEvent, screen, within } from '@testing-library/react';
import { render } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useApp } from '../../core/app';
import type { Node, NodeType } from '../../core/data/records';
import { routeHash } from '../../core/router';
import type { NodeData } from './nodeData';
import { NodeView } from './NodeView';
import { COLLEAGUE, ME, NOTE_TYPE, WithApp, testNode, testReference } from '../../../tests/support/documents';
import { UNTIL_SEEN } from '../../../tests/support/waits';

const data = vi.hoisted(() => ({
  updateNode: vi.fn(async (_id: string, _patch: Record<string, unknown>) => {}),
  setNodeProperty: vi.fn(async (_id: string, _key: string, _value: unknown) => {}),
}));

vi.mock('../../core/data/conversations', async (original) => ({
  ...(await original<typeof import('../../core/data/conversations')>()),
  listFavorites: vi.fn(async () => []),
  awaitingConversations: vi.fn(async () => [{ key: 'relance-semaine-50', title: 'Relance des devis — semaine 50' }]),
}));
vi.mock('../../core/data/nodes', () => ({ updateNode: data.updateNode, setNodeProperty: data.setNodeProperty }));
vi.mock('../../core/files', async (original) => ({
  ...(await original<typeof import('../../core/files')>()),
  loadErasure: vi.fn(async () => ({ title: 'Tarifs 2026.pdf', linked: [], linked_hidden: 0, conversations: 0, shared_objects: 0 })),
  eraseFile: vi.fn(async () => {}),
}));
vi.mock('../../core/data/relations', () => ({
  nodePeople: vi.fn(async () => []),
  addNodePerson: vi.fn(async () => {}),
  removeNodePerson: vi.fn(async () => {}),
}));

const AUTOMATION: NodeType = {
  type: 'automation', label: 'Automatisation', label_plural: 'Automatisations', icon: 'workflow', behaviors: { schedulable: true },
  properties_schema: { statuses: { draft: { label: 'Brouillon', phase: 'todo', order: 1 }, live: { label: 'En service', phase: 'doing', order: 2 }, paused: { label: 'En pause', phase: 'done', order: 3 }, retired: { label: 'Retirée', phase: 'rejected', order: 4 } } },
  content_schema: null, deprecated_properties: null,
};
const TASK: NodeType = {
  type: 'task', label: 'Tâche', label_plural: 'Tâches', icon: 'check-square', behaviors: { body: 'markdown' },
  properties_schema: { planned_label: 'Échéance', properties: { priority: { label: 'Priorité', enum: ['Basse', 'Normale', 'Haute'], order: 1 } } },
  content_schema: null, deprecated_properties: null,
};

const reload = vi.fn();

function show(node: Node, type: NodeType = NOTE_TYPE) {
  const nodeData: NodeData = { node, type, relations: [], revisions: [], peopleRevisions: [], followers: [], publication: null, publicationEvents: [] };
  return render(
    <WithApp reference={testReference([NOTE_TYPE, AUTOMATION, TASK])}>
      <NodeView data={nodeData} reload={reload} presentation="content" />
    </WithApp>,
  );
}

beforeEach(() => {
  reload.mockReset();
  data.updateNode.mockReset();
  data.updateNode.mockResolvedValue(undefined);
  data.setNodeProperty.mockReset();
  data.setNodeProperty.mockResolvedValue(undefined);
});

describe('renaming', () => {
  it.each([
    ['a new title is written', '  Journal 2026  ', { title: 'Journal 2026' }],
    ['a blank title writes nothing', '   ', null],
    ['the same title writes nothing', 'Journal de l’atelier', null],
  ])('%s', async (_case, typed, written) => {
    const user = userEvent.setup();
    show(testNode());
    await user.click(screen.getByRole('heading', { name: 'Journal de l’atelier' }));
    const field = screen.getByRole('textbox', { name: 'Titre' });
    await user.clear(field);
    await user.type(field, `${typed}{Enter}`);
    if (written) await vi.waitFor(() => expect(data.updateNode).toHaveBeenCalledWith('n-journal', written), UNTIL_SEEN);
    else expect(data.updateNode).not.toHaveBeenCalled();
    expect(screen.getByRole('heading', { level: 1 })).toBeInTheDocument();
  });
});

describe('putting an automation in service', () => {
  const automation = testNode({ id: 'n-relance', type: 'automation', title: 'Relance des devis', status: 'draft', cron: 'TZ=Europe/Paris 0 9 * * 1', content: null });

  it('asks first, in the user’s name and with its schedule, and writes only once confirmed', async () => {
    const user = userEvent.setup();
    show(automation, AUTOMATION);
    await user.click(screen.getByRole('button', { name: /Brouillon/ }));
    await user.click(screen.getByRole('menuitem', { name: /En service/ }));
    const dialog = screen.getByRole('dialog', { name: 'Mettre « Relance des devis » en service ?' });
    expect(dialog).toHaveTextContent('Elle sera exécutée chaque lundi à 9 h, en votre nom, avec vos droits et vos outils branchés.');
    expect(data.updateNode).not.toHaveBeenCalled();
    await user.click(within(dialog).getByRole('button', { name: 'Mettre en service' }));
    await vi.waitFor(() => expect(data.updateNode).toHaveBeenCalledWith('n-relance', { status: 'live' }), UNTIL_SEEN);
  });

  it('closing the question writes nothing; a status that is not in service is written at once', async () => {
    const user = userEvent.setup();
    show(automation, AUTOMATION);
    await user.click(screen.getByRole('button', { name: /Brouillon/ }));
    await user.click(screen.getByRole('menuitem', { name: /En service/ }));
    await user.click(screen.getByRole('button', { name: 'Annuler' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(data.updateNode).not.toHaveBeenCalled();

    await user.click(screen.getByRole('button', { name: /Brouillon/ }));
    await user.click(screen.getByRole('menuitem', { name: /Retirée/ }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    await vi.waitFor(() => expect(data.updateNode).toHaveBeenCalledWith('n-relance', { status: 'retired' }), UNTIL_SEEN);
  });
});

describe('an automation waiting for a reply', () => {
  it('says so and opens the conversation that waits', async () => {
    const user = userEvent.setup();
    show(testNode({ id: 'n-relance', type: 'automation', title: 'Relance des devis', status: 'live', run_as: ME.id, content: null }), AUTOMATION);
    const status = await screen.findByRole('status');
    expect(status).toHaveTextContent('Les nouvelles passes attendent une réponse dans le fil.');
    await user.click(within(status).getByRole('button', { name: 'Relance des devis — semaine 50' }));
    expect(window.location.hash).toBe('#conv:relance-semaine-50');
  });
});

describe('a task’s properties', () => {
  const task = testNode({ id: 'n-lustre', type: 'task', title: 'Poser le lustre', planned_at: '2026-01-20T13:30:00.000Z', properties: { priority: 'Normale' }, content: null });

  it('"Non renseigné" clears a picked value', async () => {
    const user = userEvent.setup();
    show(task, TASK);
    await user.click(screen.getByRole('button', { name: 'Normale' }));
    await user.click(screen.getByRole('menuitem', { name: 'Non renseigné' }));
    await vi.waitFor(() => expect(data.setNodeProperty).toHaveBeenCalledWith('n-lustre', 'priority', null), UNTIL_SEEN);
    expect(reload).toHaveBeenCalled();
  });

  it.each([
    ['a colleague', COLLEAGUE.id, 'Claire Roux'],
    ['the person reading', ME.id, 'Bruno Lemaire'],
    ['a colleague among two', [COLLEAGUE.id, ME.id], 'Claire Roux, Bruno Lemaire'],
    ['an account gone from the company', '3f0c2a1e-7d4b-4c8e-9a51-0b6e2d9f4c17', 'Un compte désactivé'],
  ])('names %s in a person property rather than showing an account id', (_case, owner, shown) => {
    const typed: NodeType = { ...TASK, properties_schema: { ...TASK.properties_schema, properties: { owner: { label: 'Responsable', format: 'user', order: 2 } } } };
    show(testNode({ ...task, properties: { owner } }), typed);
    const row = screen.getByText('Responsable').parentElement!;
    expect(row).toHaveTextContent(shown);
    expect(row).not.toHaveTextContent(/u-claire|u-bruno|3f0c2a1e/);
  });

  it('a due date the server refused goes back to the stored one and says why under the row', async () => {
    const user = userEvent.setup();
    data.updateNode.mockRejectedValueOnce(new Error('Ce document n’a pas été modifié.'));
    show(task, TASK);
    await user.click(screen.getByRole('button', { name: '20/01/2026' }));
    await user.click(screen.getByRole('button', { name: /^22 / }));
    expect(data.updateNode).toHaveBeenCalledWith('n-lustre', { planned_at: '2026-01-22T13:30:00.000Z' });
    expect(await screen.findByRole('alert')).toHaveTextContent('Ce document n’a pas été modifié.');
    expect(screen.getByRole('button', { name: '20/01/2026' })).toBeInTheDocument();
  });
});

describe('definitive deletion', () => {
  const FILE: NodeType = { ...NOTE_TYPE, type: 'file', label: 'Fichier', label_plural: 'Fichiers', icon: 'file' };
  const archivedFile = testNode({
    id: 'n-tarifs', type: 'file', key: 'tarifs-2026-pdf', title: 'Tarifs 2026.pdf', archived: true, content: null,
    content_json: { filename: 'Tarifs 2026.pdf', size: 2048, mime_type: 'application/pdf', storage_key: 'k/tarifs' },
  });

  /** The file's reader, from which its page is opened, and the page itself. */
  function Screen() {
    const { route, go } = useApp();
    if (route.view === 'reader') {
      return (
        <button type="button" onClick={() => go({ screen: 'fiche', key: archivedFile.key })}>
          Ouvrir la fiche
        </button>
      );
    }
    const nodeData: NodeData = { node: archivedFile, type: FILE, relations: [], revisions: [], peopleRevisions: [], followers: [], publication: null, publicationEvents: [] };
    return <NodeView data={nodeData} reload={reload} presentation="content" />;
  }

  it('goes home once the file is erased, not back to a view that may show it', async () => {
    const user = userEvent.setup();
    window.history.replaceState(null, '', '/#fiche:tarifs-2026-pdf/reader');
    function Route() {
      return <output aria-label="route">{routeHash(useApp().route)}</output>;
    }
    render(
      <WithApp reference={testReference([NOTE_TYPE, FILE])} me={{ ...ME, role: 'admin' }}>
        <Route />
        <Screen />
      </WithApp>,
    );
    await user.click(screen.getByRole('button', { name: 'Ouvrir la fiche' }));
    await user.click(screen.getByRole('button', { name: 'Supprimer définitivement' }));
    const dialog = await screen.findByRole('dialog', { name: 'Supprimer définitivement « Tarifs 2026.pdf » ?' });
    fireEvent.change(within(dialog).getByRole('textbox', { name: 'Recopiez le titre pour confirmer' }), { target: { value: 'Tarifs 2026.pdf' } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Supprimer définitivement' })));
    await vi.waitFor(() => expect(screen.getByLabelText('route')).toHaveTextContent(/^home$/));
  });
});
