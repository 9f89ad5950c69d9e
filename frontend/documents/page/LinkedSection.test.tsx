import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { AppProvider } from '../../core/app';
import type { Node, Relation } from '../../core/data/records';
import { LinkedPanel, LinkedSection } from './LinkedSection';
import { TYPES, camille, nodeType, reference, testRelation } from '../../../tests/support/company';
import { TEST_APP_PARTS } from '../../../tests/support/app-parts';

const folderReference = {
  ...reference,
  types: [
    ...TYPES.map((type) => ({ ...type, label_plural: `${type.label}s` })),
    { ...nodeType('folder', 'Dossier', {}, { presentation: 'link' }), label_plural: 'Dossiers' },
    { ...nodeType('table', 'Tableau', {}, { presentation: 'grid' }), label_plural: 'Tableaux' },
  ],
  edgeKinds: [
    { kind: 'related_to', label: 'Lié à', inverse_label: 'Lié à' },
    { kind: 'part_of', label: 'Fait partie de', inverse_label: 'Comprend' },
  ],
};

const folder = { id: 'f', key: 'dossier', title: 'Dossier client', type: 'folder', workspace: 'common', run_as: null } as Node;

let ids = 0;
function relation(title: string, type: string, updated_at: string, options: { kind?: string; direct?: boolean; otherKind?: string; id?: string } = {}): Relation {
  ids += 1;
  return testRelation(options.id ?? `n${ids}`, title, type, updated_at, options);
}

function show(Linked: typeof LinkedSection, node: Node, relations: Relation[]) {
  render(
    <AppProvider reference={{ ...folderReference, me: camille }} me={camille} refresh={() => {}} parts={TEST_APP_PARTS}>
      <Linked node={node} relations={relations} reference={folderReference} reload={() => {}} />
    </AppProvider>,
  );
}

const groupNames = () => screen.getAllByRole('group').map((group) => group.getAttribute('aria-label'));

describe.each([
  ['LinkedSection', LinkedSection],
  ['LinkedPanel', LinkedPanel],
])('%s', (_, Linked) => {
  it('says when nothing is linked', () => {
    show(Linked, folder, []);
    expect(screen.getByText('Rien n’est lié.')).toBeTruthy();
  });

  it('lists a folder’s sub-folders, tables, documents and, last, conversations, whatever their dates', () => {
    show(Linked, folder, [
      relation('Fil récent', 'conversation', '2026-03-01T10:00:00Z'),
      relation('Note', 'note', '2026-02-01T10:00:00Z'),
      relation('Suivi', 'table', '2025-06-01T10:00:00Z'),
      relation('Archives', 'folder', '2024-01-01T10:00:00Z'),
    ]);
    expect(groupNames()).toEqual(['Dossiers', 'Tableaux', 'Notes', 'Conversations']);
  });

  it('lists a document linked by two kinds twice, with the inverse words of the edge read backwards', () => {
    show(Linked, { ...folder, type: 'project' }, [
      relation('Devis', 'note', '2026-02-01T10:00:00Z', { id: 'same' }),
      relation('Devis', 'note', '2026-02-01T10:00:00Z', { id: 'same', kind: 'part_of', direct: false }),
    ]);
    const rows = screen.getAllByRole('link', { name: 'Devis' });
    expect(rows).toHaveLength(2);
    expect(within(rows[0]!).queryByText('Lié à')).toBeNull();
    expect(within(rows[1]!).getByText('Comprend')).toBeTruthy();
  });

  it('shows one type only once it is chosen', async () => {
    show(Linked, { ...folder, type: 'project' }, [relation('Appeler', 'task', '2026-02-01T10:00:00Z'), relation('Compte rendu', 'note', '2026-01-01T10:00:00Z')]);
    await userEvent.click(screen.getByRole('button', { name: /tout ce qui est lié/ }));
    await userEvent.click(screen.getByRole('button', { name: /^Notes/ }));
    expect(screen.queryByRole('link', { name: 'Appeler' })).toBeNull();
    expect(screen.getByRole('link', { name: 'Compte rendu' })).toBeTruthy();
  });
});

it('groups one chosen type by kind in a folder’s panel, “Sans nature” for the rest', async () => {
  show(LinkedPanel, folder, [
    relation('Appeler le client', 'task', '2026-02-01T10:00:00Z', { otherKind: 'call' }),
    relation('Ranger', 'task', '2026-01-01T10:00:00Z'),
    relation('Note', 'note', '2026-01-05T10:00:00Z'),
  ]);
  await userEvent.click(screen.getByRole('button', { name: /tout ce qui est lié/ }));
  await userEvent.click(screen.getByRole('button', { name: /^Tâches/ }));
  expect(groupNames()).toEqual(['Appel', 'Sans nature']);
});

it('opens the add sheet from a folder’s panel, which Escape closes', async () => {
  show(LinkedPanel, folder, []);
  await userEvent.click(screen.getByRole('button', { name: 'Ajouter…' }));
  expect(await screen.findByRole('dialog', { name: 'Ajouter des documents' })).toBeTruthy();
  await userEvent.keyboard('{Escape}');
  await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
});

it('offers no adding in a plain document’s section', () => {
  show(LinkedSection, { ...folder, type: 'project' }, []);
  expect(screen.queryByRole('button', { name: 'Ajouter…' })).toBeNull();
});
