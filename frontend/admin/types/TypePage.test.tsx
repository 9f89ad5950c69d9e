import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppProvider } from '../../core/app';
import { PublicError } from '../../core/api';
import { setPreferredWorkspace } from '../../core/data/admin';
import { countByType } from '../../core/data/nodes';
import type { NodeType, ReferenceData, User } from '../../core/data/records';
import { TEST_APP_PARTS } from '../../../tests/support/app-parts';
import TypePage from './TypePage';
import TypesPage from './TypesPage';

vi.mock('../../core/data/nodes', async (original) => ({ ...(await original<typeof import('../../core/data/nodes')>()), countByType: vi.fn() }));
vi.mock('../../core/data/admin', async (original) => ({ ...(await original<typeof import('../../core/data/admin')>()), setPreferredWorkspace: vi.fn() }));
vi.mock('../../core/data/conversations', async (original) => ({
  ...(await original<typeof import('../../core/data/conversations')>()),
  listFavorites: vi.fn(async () => []),
}));

const counts = vi.mocked(countByType);
const setPreferred = vi.mocked(setPreferredWorkspace);

const admin: User = { id: 'u-admin', email: 'admin@exemple.fr', name: 'Aline Admin', role: 'admin', active: true };
const member: User = { id: 'u-member', email: 'membre@exemple.fr', name: 'Marc Membre', role: 'member', active: true };

const type = (key: string, label: string, plural: string, extra: Partial<NodeType> = {}): NodeType => ({
  type: key, label, label_plural: plural, icon: 'file-text', behaviors: {}, properties_schema: {}, content_schema: null, deprecated_properties: null, ...extra,
});

const PROJECT = type('project', 'Projet', 'Projets', {
  description: 'Un chantier pour un client. Il regroupe ses tâches.',
  properties_schema: {
    statuses: {
      idea: { label: 'Idée', phase: 'todo', order: 1, locked: true },
      running: { label: 'En cours', phase: 'doing', order: 2 },
    },
    initial_status: 'running',
    kinds: { client: { label: 'Client', description: 'Pour un client', order: 1 }, internal: { label: 'Interne', order: 2 } },
  },
});
const PDF = type('pdf', 'PDF', 'PDF');
const TASK = type('task', 'Tâche', 'Tâches');
const CONVERSATION = type('conversation', 'Conversation', 'Conversations');

function referenceFor(me: User, extra: Partial<ReferenceData> = {}): ReferenceData {
  return {
    types: [PROJECT, PDF, TASK, CONVERSATION],
    edgeKinds: [{ kind: 'depends_on', label: 'dépend de', inverse_label: 'bloque', source_types: ['project'], target_types: ['task'] }],
    workspaces: [
      { code: 'common', label: 'Commun', private_to: null, confidentiality: null, archived: false },
      { code: 'ventes', label: 'Ventes', private_to: null, confidentiality: null, archived: false },
      { code: 'salon', label: 'Salon 2024', private_to: null, confidentiality: null, archived: true },
      { code: 'perso-admin', label: 'Aline Admin', private_to: admin.id, confidentiality: 'private', archived: false },
    ],
    users: [admin, member],
    accounts: [],
    me,
    memberships: [{ user_id: member.id, workspace: 'ventes', read_only: false }],
    settings: {},
    userSettings: {},
    templates: {},
    preferredWorkspaces: {},
    mailScreen: false,
    ...extra,
  };
}

function show(page: 'types' | 'type', { me = admin, key, reference }: { me?: User; key?: string; reference?: Partial<ReferenceData> } = {}) {
  window.location.hash = key ? `#${page}:${key}` : `#${page}`;
  const refresh = vi.fn();
  const Screen = page === 'types' ? TypesPage : TypePage;
  const view = render(
    <AppProvider reference={referenceFor(me, reference)} me={me} refresh={refresh} parts={TEST_APP_PARTS}>
      <Screen />
    </AppProvider>,
  );
  return { refresh, ...view };
}

beforeEach(() => {
  counts.mockReset().mockResolvedValue({ project: 12, pdf: 1 });
  setPreferred.mockReset().mockResolvedValue(undefined);
});
afterEach(() => {
  cleanup();
  window.location.hash = '';
});

describe('TypePage', () => {
  it.each([
    ['project', 'Quels sont les différents statuts des projets ?', '12 documents'],
    ['pdf', 'Quels sont les différents statuts des PDF ?', '1 document'],
    ['task', 'Quels sont les différents statuts des tâches ?', '0 document'],
  ])('%s: its section titles and its document count', async (key, statusTitle, count) => {
    show('type', { key });
    expect(screen.getByRole('heading', { name: statusTitle })).toBeInTheDocument();
    expect(await screen.findByText(count)).toBeInTheDocument();
  });

  it('leaves the count out when the counts cannot be read', async () => {
    counts.mockRejectedValue(new PublicError('offline', 'Hors ligne.', true));
    show('type', { key: 'task' });
    await waitFor(() => expect(counts).toHaveBeenCalledOnce());
    await act(async () => {});
    expect(screen.queryByText(/^\d+ documents?$/)).not.toBeInTheDocument();
  });

  it('folds more than three linked types behind their number, and unfolds them', () => {
    const kind = { kind: 'about', label: 'porte sur', inverse_label: 'concerné par', source_types: ['project'], target_types: ['pdf', 'task', 'conversation', 'project'] };
    show('type', { key: 'project', reference: { edgeKinds: [kind], types: [PROJECT, PDF, TASK, CONVERSATION, ...['invoice', 'quote', 'order', 'memo', 'mail'].map((key) => type(key, key, `${key}s`))] } });
    const line = screen.getAllByRole('listitem').find((item) => item.textContent?.startsWith('Porte sur'))!;
    expect(within(line).queryByRole('button', { name: 'Tâches' })).not.toBeInTheDocument();
    fireEvent.click(within(line).getByRole('button', { name: '4 types de documents' }));
    expect(within(line).getAllByRole('button').map((chip) => chip.textContent)).toEqual(['Projets', 'PDF', 'Tâches', 'Conversations']);
  });

  it('shows nothing for a key that names no type', () => {
    const { container } = show('type', { key: 'inconnu' });
    expect(container).toBeEmptyDOMElement();
  });

  it('tells the statuses with their phase, the locked one and the default one', () => {
    show('type', { key: 'project' });
    const table = screen.getByRole('heading', { name: /statuts des projets/ }).parentElement!;
    const rows = within(table).getAllByRole('row');
    expect(rows.map((row) => row.textContent)).toEqual(['StatutCompte commePar défaut', 'Idéeà faire', 'En coursen cours']);
    expect(within(rows[1]!).getByRole('img', { name: 'Utilisé par Kelvo : se renomme, ne se retire pas.' })).toBeInTheDocument();
    expect(within(rows[2]!).getByRole('img', { name: 'par défaut' })).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: 'Quand l’employer ?' })).toBeInTheDocument();
  });

  it('says when a type has no nature, no field and no description', () => {
    show('type', { key: 'task' });
    expect(screen.getByText('Ce type n’a pas de nature.')).toBeInTheDocument();
    expect(screen.getByText('Aucun : les tâches n’ont que les champs communs.')).toBeInTheDocument();
    expect(screen.queryByRole('heading', { name: 'Quand l’employer ?' })).not.toBeInTheDocument();
  });

  it.each([
    ['no card template', {}, false],
    ['the default card', { 'card.default': { type: 'card', children: [{ type: 'title' }] } }, true],
  ])('%s: citation section shown %s', (_case, templates, shown) => {
    show('type', { key: 'project', reference: { templates } });
    expect(screen.queryByRole('heading', { name: 'Comment l’assistant cite les projets ?' }) !== null).toBe(shown);
  });

  it('opens a linked type’s sheet from its chip', () => {
    show('type', { key: 'project' });
    const links = screen.getByRole('heading', { name: 'À quoi se lient les projets ?' }).parentElement!;
    expect(within(links).getByRole('listitem').textContent).toBe('Dépend deTâchesuniquement');
    fireEvent.click(within(links).getByRole('button', { name: 'Tâches' }));
    expect(window.location.hash).toBe('#type:task');
  });

  it('has no filing section for conversations', () => {
    show('type', { key: 'conversation' });
    expect(screen.getByRole('heading', { name: /statuts des conversations/ })).toBeInTheDocument();
    expect(screen.queryByRole('heading', { name: 'Où les ranger à la création ?' })).not.toBeInTheDocument();
  });
});

describe('TypeWorkspaceSetting', () => {
  function openPicker() {
    const group = screen.getByRole('group', { name: 'Espace favori du type' });
    fireEvent.click(within(group).getByRole('button'));
    return within(group).getAllByRole('menuitem').map((item) => item.textContent);
  }

  it('offers the shared spaces still in use, sets one and refreshes', async () => {
    const { refresh } = show('type', { key: 'project' });
    expect(openPicker()).toEqual(['Aucun espace favoriLe personnel de qui crée', 'CommunTous les comptes', 'Ventes1 personne']);
    fireEvent.click(screen.getByRole('menuitem', { name: /Ventes/ }));
    await waitFor(() => expect(refresh).toHaveBeenCalledOnce());
    expect(setPreferred).toHaveBeenCalledWith('project', 'ventes');
  });

  it('removes the choice with "Aucun espace favori" and keeps an archived choice listed', async () => {
    const { refresh } = show('type', { key: 'project', reference: { preferredWorkspaces: { project: 'salon' } } });
    expect(screen.getByText('Cet espace est archivé : sans autre demande, les nouveaux documents vont dans l’espace personnel de qui les crée.')).toBeInTheDocument();
    expect(openPicker()).toContain('Salon 2024Archivé');
    fireEvent.click(screen.getByRole('menuitem', { name: /Aucun espace favori/ }));
    await waitFor(() => expect(refresh).toHaveBeenCalledOnce());
    expect(setPreferred).toHaveBeenCalledWith('project', null);
  });

  it('picking the current choice again writes nothing', () => {
    show('type', { key: 'project', reference: { preferredWorkspaces: { project: 'ventes' } } });
    openPicker();
    fireEvent.click(screen.getByRole('menuitem', { name: /Ventes/ }));
    expect(setPreferred).not.toHaveBeenCalled();
  });

  it('shows a refused change as an alert', async () => {
    setPreferred.mockRejectedValue(new PublicError('forbidden', 'Réservé aux administrateurs.', false));
    const { refresh } = show('type', { key: 'project' });
    openPicker();
    fireEvent.click(screen.getByRole('menuitem', { name: /Commun/ }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Réservé aux administrateurs.');
    expect(refresh).not.toHaveBeenCalled();
  });

  it.each([
    [{}, 'Aucun'],
    [{ project: 'ventes' }, 'Ventes'],
  ])('a member sees the choice %j without a picker', (preferredWorkspaces, shown) => {
    show('type', { me: member, key: 'project', reference: { preferredWorkspaces } });
    const section = screen.getByRole('heading', { name: 'Où les ranger à la création ?' }).parentElement!;
    expect(within(section).queryByRole('group', { name: 'Espace favori du type' })).not.toBeInTheDocument();
    expect(within(section).getByText(shown)).toBeInTheDocument();
    expect(within(section).getByText('Un administrateur peut modifier ce réglage pour toute l’entreprise.')).toBeInTheDocument();
  });
});

describe('TypesPage', () => {
  const rowTitles = () => within(screen.getByRole('list', { name: 'Types de documents' })).getAllByRole('listitem').map((item) => item.textContent);

  it('lists the types with their first sentence and natures, sorted both ways', async () => {
    show('types');
    expect(rowTitles()).toEqual(['Conversations', 'PDF', 'ProjetsUn chantier pour un clientClient · Interne', 'Tâches']);
    expect(screen.getByText('4 types')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'de A à Z' }));
    fireEvent.click(screen.getByRole('button', { name: /De Z à A/ }));
    await waitFor(() => expect(rowTitles()[0]).toBe('Tâches'));
  });

  it('says when no type matches, and clearing brings them back with the search focused', () => {
    show('types');
    const search = screen.getByRole('searchbox', { name: 'Rechercher un type' });
    fireEvent.change(search, { target: { value: 'zz' } });
    expect(screen.getByText('Aucun type ne correspond à « zz ».')).toBeInTheDocument();
    expect(screen.getByText('0 sur 4')).toBeInTheDocument();
    act(() => screen.getAllByRole('button', { name: 'Effacer la recherche' }).at(-1)!.click());
    expect(search).toHaveValue('');
    expect(search).toHaveFocus();
    expect(rowTitles()).toHaveLength(4);
  });

  it.each([
    [admin, true],
    [member, false],
  ])('the new-type row for %s: %s', (me, shown) => {
    show('types', { me });
    expect(screen.queryByRole('button', { name: 'Un nouveau type de document' }) !== null).toBe(shown);
  });

  it('opens a type’s sheet from its row', () => {
    show('types');
    fireEvent.click(screen.getByText('PDF'));
    expect(window.location.hash).toBe('#type:pdf');
  });
});
