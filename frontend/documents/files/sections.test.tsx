// The file, data and drive folder sections of a document, used as a person would.
import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Node } from '../../core/data/records';
import { WithApp, testNode, testReference } from '../../../tests/support/documents';
import { DatasetSection } from './DatasetSection';
import { ExternalFolderView } from './ExternalFolderView';
import { FileSection } from './FileSection';
import { parseExternalListing } from './rules';

const calls = vi.hoisted(() => ({
  transformFile: vi.fn(async (_key: string, _to: string, _summary?: string) => ({ id: 'n-new', key: 'nouveau', title: 'Nouveau', type: 'note' })),
  replaceDatasetFile: vi.fn(async (_dataset: string, _key: string) => {}),
  uploadChatFile: vi.fn(async (file: File) => ({ filename: file.name, size: file.size, mime_type: 'text/csv', handle: 'tmp_00000000000000aa' })),
}));
vi.mock('../../core/datasets', async (original) => ({
  ...(await original<typeof import('../../core/datasets')>()),
  transformFile: calls.transformFile,
  replaceDatasetFile: calls.replaceDatasetFile,
}));
vi.mock('../../core/files', async (original) => ({
  ...(await original<typeof import('../../core/files')>()),
  uploadChatFile: calls.uploadChatFile,
  fileUrl: vi.fn(async () => 'https://stockage.exemple.fr/fichier'),
}));

const fileNode = (filename: string, content: string | null, fields: Partial<Node> = {}) =>
  testNode({ id: 'n-file', key: 'fichier', type: 'file', title: filename, content, content_json: { filename, size: 4096, mime_type: 'application/pdf', storage_key: 'library/abc' }, ...fields });

function show(element: React.ReactNode) {
  return render(<WithApp reference={testReference()}>{element}</WithApp>);
}

beforeEach(() => {
  calls.transformFile.mockClear();
  calls.replaceDatasetFile.mockReset().mockResolvedValue(undefined);
});

describe('FileSection', () => {
  it.each([
    ['a PDF without text offers no transformation', 'scan.pdf', null, []],
    ['a CSV without text offers only the dataset', 'ventes.csv', null, ['Transformer en base de données']],
    ['a PDF with text offers note, template and skill', 'devis.pdf', 'Devis', ['Transformer en note', 'Transformer en gabarit', 'Transformer en compétence']],
  ])('%s', async (_case, name, text, offered) => {
    const user = userEvent.setup();
    show(<FileSection node={fileNode(name, text)} editable onReplaced={() => {}} />);
    await user.click(screen.getByRole('button', { name: 'Autres actions' }));
    expect(screen.getByRole('menuitem', { name: 'Remplacer le fichier…' })).toBeInTheDocument();
    expect(screen.queryAllByRole('menuitem', { name: /^Transformer en/ }).map((button) => button.textContent)).toEqual(offered);
  });

  it.each([
    [300, 'application/pdf · 1 Ko'],
    [2 * 1_048_576, 'application/pdf · 2 Mo'],
  ])('a file of %i bytes reads its size as every file does: %s', (size, meta) => {
    show(<FileSection node={fileNode('plan.pdf', null, { content_json: { filename: 'plan.pdf', size, mime_type: 'application/pdf', storage_key: 'library/abc' } })} editable={false} onReplaced={() => {}} />);
    expect(screen.getByText(meta)).toBeInTheDocument();
  });

  it('an archived document offers no transformation, a reader no menu at all', async () => {
    const user = userEvent.setup();
    const { unmount } = show(<FileSection node={fileNode('devis.pdf', 'Devis', { archived: true })} editable onReplaced={() => {}} />);
    await user.click(screen.getByRole('button', { name: 'Autres actions' }));
    expect(screen.queryByRole('menuitem', { name: /^Transformer en/ })).not.toBeInTheDocument();
    unmount();
    show(<FileSection node={fileNode('devis.pdf', 'Devis')} editable={false} onReplaced={() => {}} />);
    expect(screen.queryByRole('button', { name: 'Autres actions' })).not.toBeInTheDocument();
  });

  it('a skill needs to know when it serves, and gets the trimmed answer', async () => {
    const user = userEvent.setup();
    show(<FileSection node={fileNode('procedure.pdf', 'Étapes', { content_json: { filename: 'procedure.pdf', size: 10, mime_type: 'application/pdf', extraction: { method: 'pdf', unread_pages: [4, 5] } } })} editable onReplaced={() => {}} />);
    await user.click(screen.getByRole('button', { name: 'Autres actions' }));
    await user.click(screen.getByRole('menuitem', { name: 'Transformer en compétence' }));
    const dialog = screen.getByRole('dialog', { name: 'Transformer en compétence ?' });
    expect(dialog).toHaveTextContent('Les 2 pages sans texte ne sont pas reprises.');
    const confirm = within(dialog).getByRole('button', { name: 'Transformer' });
    expect(confirm).toBeDisabled();
    await user.type(within(dialog).getByRole('textbox', { name: 'Quand l’assistante doit-elle s’en servir ?' }), '   ');
    expect(confirm).toBeDisabled();
    await user.type(within(dialog).getByRole('textbox'), ' on demande la procédure ');
    await user.click(confirm);
    expect(calls.transformFile).toHaveBeenCalledWith('fichier', 'skill', 'on demande la procédure');
  });

  it('shows the extraction notice and the storage key', () => {
    show(<FileSection node={fileNode('scan.pdf', null, { content_json: { filename: 'scan.pdf', size: 4096, mime_type: 'application/pdf', storage_key: 'library/abc', extraction: { method: 'skipped:too_large' } } })} editable={false} onReplaced={() => {}} />);
    expect(screen.getByText('Trop volumineux pour être lu. Le fichier reste stocké et téléchargeable.')).toBeInTheDocument();
    expect(screen.getByText('library/abc')).toBeInTheDocument();
    expect(screen.getByText('scan.pdf')).toBeInTheDocument();
  });
});

describe('DatasetSection', () => {
  const dataset = (fields: Partial<Node> = {}) =>
    testNode({ id: 'n-data', key: 'stock-laiton', type: 'dataset', content_json: { data: { rows: 12500, source_name: 'stock.csv', updated_at: '2026-12-14T15:42:00Z', updated_by: 'u-bruno', updated_origin: 'agent' } }, ...fields });

  it.each([
    ['a managed base downloads first', false, ['Télécharger en CSV', 'Déposer une version modifiée'], 'Modifiée'],
    ['an export copy offers a new export first', true, ['Déposer un nouvel export', 'Télécharger en CSV'], 'Dernier dépôt'],
  ])('%s', (_case, readOnly, buttons, dateLabel) => {
    show(<DatasetSection node={dataset()} readOnly={readOnly} editable onReplaced={() => {}} />);
    expect(screen.getAllByRole('button').map((button) => button.textContent)).toEqual(buttons);
    expect(screen.getByText(dateLabel)).toBeInTheDocument();
    expect(screen.getByText('14/12/2026 à 16:42')).toBeInTheDocument();
    expect(screen.getByText('12 500')).toBeInTheDocument();
    expect(screen.getByText(/^.+, pour Bruno Lemaire$/)).toBeInTheDocument();
  });

  it('a deposit the server refuses shows its message as it comes, and nothing reloads', async () => {
    calls.replaceDatasetFile.mockRejectedValue(new Error('Il manque la colonne « quantite » à « stock.csv » : le dépôt est refusé.'));
    const reload = vi.fn();
    const user = userEvent.setup();
    const { container } = show(<DatasetSection node={dataset()} readOnly={false} editable onReplaced={reload} />);
    await user.upload(container.querySelector<HTMLInputElement>('input[type="file"]')!, new File(['_id,reference\n'], 'stock.csv', { type: 'text/csv' }));
    expect(await screen.findByText('Il manque la colonne « quantite » à « stock.csv » : le dépôt est refusé.')).toBeInTheDocument();
    expect(calls.replaceDatasetFile).toHaveBeenCalledWith('stock-laiton', 'tmp_00000000000000aa');
    expect(reload).not.toHaveBeenCalled();
  });

  it('a reader cannot deposit', () => {
    show(<DatasetSection node={dataset()} readOnly editable={false} onReplaced={() => {}} />);
    expect(screen.getAllByRole('button').map((button) => button.textContent)).toEqual(['Télécharger en CSV']);
  });
});

describe('ExternalFolderView', () => {
  const listing = parseExternalListing({
    provider: 'google', url: 'https://drive.example.com/dossier', listed_at: '2026-12-15T10:00:00Z',
    items: [
      { name: 'devis.pdf', kind: 'file', size: 1_572_864, modified: '2026-12-12T16:30:00Z', url: 'https://drive.example.com/devis' },
      { name: 'ancien.pdf', kind: 'file', size: 1_048_575, url: 'http://drive.example.com/ancien' },
      { name: 'Plans', kind: 'folder', url: 'javascript:alert(1)' },
    ],
  })!;

  it('lists folders first, links only secure addresses, and gives dates and sizes', () => {
    show(<ExternalFolderView listing={listing} />);
    const table = screen.getByRole('table', { name: 'Premier niveau du dossier, liste du 15/12/2026' });
    const rows = within(table).getAllByRole('row').slice(1).map((row) => within(row).getAllByRole('cell').map((cell) => cell.textContent));
    expect(rows).toEqual([
      ['Plans', '—', '—'],
      ['ancien.pdf', '—', '1024 Ko'],
      ['devis.pdf', '12/12/2026', '1,5 Mo'],
    ]);
    expect(screen.getAllByRole('link').map((link) => link.getAttribute('aria-label'))).toEqual([
      'Ouvrir dans Google Drive (nouvel onglet)',
      'devis.pdf : ouvrir dans Google Drive (nouvel onglet)',
    ]);
    expect(screen.getByText('3 éléments')).toBeInTheDocument();
  });

  it('an empty folder says so', () => {
    show(<ExternalFolderView listing={{ ...listing, items: [] }} />);
    expect(screen.getByText('Ce dossier était vide le 15/12/2026.')).toBeInTheDocument();
  });
});
