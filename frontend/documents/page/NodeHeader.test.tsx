// A document page's header as a person meets it: the scope, the parent crumb that leads to the parent and who
// sees the document, in the desktop's top bar; on a phone the node header with the menu and no audience.
import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useApp } from '../../core/app';
import type { NodeType } from '../../core/data/records';
import { routeHash } from '../../core/router';
import type { NodeData } from './nodeData';
import { NodeDetail } from './NodePage';
import { NOTE_TYPE, WithApp, testNode, testReference } from '../../../tests/support/documents';

vi.mock('../../core/data/conversations', async (original) => ({
  ...(await original<typeof import('../../core/data/conversations')>()),
  listFavorites: vi.fn(async () => []),
}));
vi.mock('../../core/data/nodes', () => ({ updateNode: vi.fn(async () => {}), setNodeProperty: vi.fn(async () => {}) }));
vi.mock('../../core/data/relations', () => ({ nodePeople: vi.fn(async () => []), addNodePerson: vi.fn(), removeNodePerson: vi.fn() }));

const PROJECT: NodeType = { ...NOTE_TYPE, type: 'project', label: 'Projet', label_plural: 'Projets', icon: 'folder-kanban' };
const parent = { id: 'n-vitrine', key: 'vitrine-printemps', title: 'Vitrine de printemps', type: 'project', workspace: 'atelier' };

function Route() {
  return <output aria-label="route">{routeHash(useApp().route)}</output>;
}

function show(workspace: string) {
  const data = {
    node: testNode({ workspace }),
    type: NOTE_TYPE,
    relations: [{ kind: 'related_to', created_at: '2026-01-01T10:00:00Z', direct: true, other: parent }],
    revisions: [],
    peopleRevisions: [],
    followers: [],
    publication: null,
    publicationEvents: [],
  } as unknown as NodeData;
  window.history.replaceState(null, '', '/#fiche:journal');
  return render(
    <WithApp reference={testReference([NOTE_TYPE, PROJECT])}>
      <NodeDetail data={data} reload={() => {}} />
      <Route />
    </WithApp>,
  );
}

function narrow(matches: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({ matches, media: query, addEventListener: () => {}, removeEventListener: () => {} }));
}

afterEach(() => vi.unstubAllGlobals());

describe('a document page’s header', () => {
  it('on the desktop, holds the scope, the parent crumb leading to the parent, and the audience in the top bar', async () => {
    narrow(false);
    const user = userEvent.setup();
    show('atelier');
    const bar = screen.getByRole('banner');
    expect(within(bar).getByText('Visible par')).toBeInTheDocument();
    await user.click(within(bar).getByRole('button', { name: /Vitrine de printemps/ }));
    expect(screen.getByLabelText('route').textContent).toBe('fiche:vitrine-printemps');
  });

  it('on the desktop, marks a shared space the person may only read as read-only, in the top bar', () => {
    narrow(false);
    show('ventes');
    const bar = screen.getByRole('banner');
    expect(within(bar).getByText('Lecture seule')).toBeInTheDocument();
    expect(within(bar).getByText('Visible par')).toBeInTheDocument();
  });

  it('on a phone, is the node header with the menu, and shows no audience', () => {
    narrow(true);
    show('atelier');
    expect(screen.getByRole('button', { name: 'Menu' })).toBeInTheDocument();
    expect(screen.queryByText('Visible par')).not.toBeInTheDocument();
  });
});
