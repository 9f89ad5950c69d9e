import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { countBySpaceType, listNodes, searchNodeRows } from '../../core/data/nodes';
import type { Node } from '../../core/data/records';
import { uploadDocument } from '../../core/files';
import DocsPage from './DocsPage';
import { groupByKind, mayGrow, nextLimit, searchSummary, type LibraryChoice } from './library';
import { InApp, TYPES } from '../../../tests/support/company';
import { shellWithDroppedFiles } from '../../../tests/support/documents';
import { UNTIL_SEEN } from '../../../tests/support/waits';

vi.mock('../../core/data/nodes', async (original) => ({
  ...(await original<typeof import('../../core/data/nodes')>()),
  listNodes: vi.fn(),
  searchNodeRows: vi.fn(),
  countBySpaceType: vi.fn(),
}));
vi.mock('../../core/files', async (original) => ({
  ...(await original<typeof import('../../core/files')>()),
  uploadDocument: vi.fn(),
}));
vi.mock('../../core/data/conversations', async (original) => ({
  ...(await original<typeof import('../../core/data/conversations')>()),
  listFavorites: vi.fn(async () => []),
}));

const list = vi.mocked(listNodes);
const search = vi.mocked(searchNodeRows);
const counts = vi.mocked(countBySpaceType);
const TASK = TYPES.find((type) => type.type === 'task')!;

function node(title: string, fields: Partial<Node> = {}): Node {
  return {
    id: `id-${title}`, key: title.toLowerCase().replace(/\W+/g, '-'), title, type: 'note', workspace: 'ventes', kind: null, status: null,
    created_at: '2026-12-01T10:00:00+01:00', updated_at: '2026-12-10T10:00:00+01:00', archived: false, ...fields,
  } as Node;
}

/** An answer the test gives when it wants. */
function pending<T>() {
  let answer: (value: T) => void = () => {};
  const promise = new Promise<T>((resolve) => {
    answer = resolve;
  });
  return { promise, answer };
}

const show = () => render(<InApp><DocsPage /></InApp>);
const rowTitles = () => within(screen.getByRole('region', { name: 'Documents de la bibliothèque' })).queryAllByRole('link').map((row) => row.getAttribute('aria-label'));

beforeEach(() => {
  vi.useFakeTimers();
  list.mockReset().mockResolvedValue([]);
  search.mockReset().mockResolvedValue({ rows: [], total: 0 });
  counts.mockReset().mockResolvedValue([]);
});
afterEach(() => vi.useRealTimers());

describe('DocsPage', () => {
  it('searches once, 300 ms after the last key, for the trimmed text, and says how many matched', async () => {
    search.mockResolvedValue({ rows: [node('Devis Bellecour')], total: 1 });
    show();
    const box = screen.getByRole('searchbox', { name: 'Rechercher dans la bibliothèque' });
    for (const text of ['d', 'de', 'dev', 'devis ']) {
      fireEvent.change(box, { target: { value: text } });
      await act(() => vi.advanceTimersByTimeAsync(200));
    }
    expect(search).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(100));
    expect(search).toHaveBeenCalledTimes(1);
    expect(search).toHaveBeenCalledWith('devis', expect.objectContaining({ limit: 50, archive: 'hide' }));
    expect(screen.getByText('1 résultat pour « devis ».')).toBeInTheDocument();
    expect(rowTitles()).toEqual(['Devis Bellecour']);
  });

  it('never lets a late answer replace the list of a newer choice', async () => {
    const first = pending<Node[]>();
    const second = pending<Node[]>();
    list.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    show();
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole('button', { name: 'Afficher' }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(list).toHaveBeenLastCalledWith(expect.objectContaining({ archive: 'mix', limit: 50 }));

    await act(async () => second.answer([node('Inclus archivés')]));
    await act(async () => first.answer([node('Sans les archivés')]));
    expect(rowTitles()).toEqual(['Inclus archivés']);
    expect(screen.getByText('Archivés inclus.')).toBeInTheDocument();
  });

  it('shows the run’s documents without search box or archive footer', async () => {
    window.location.hash = '#docs:run-42';
    try {
      show();
      await act(() => vi.advanceTimersByTimeAsync(0));
      expect(screen.getByText('Les fiches écrites par une exécution.')).toBeInTheDocument();
      expect(screen.queryByRole('searchbox')).toBeNull();
      expect(screen.queryByText('Archivés masqués.')).toBeNull();
    } finally {
      window.location.hash = '';
    }
  });

  it('says so when there is no document, and offers a retry when the list fails', async () => {
    list.mockRejectedValueOnce(new Error('HTTP 500'));
    show();
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole('button', { name: /Réessayer/ }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText('Aucun document.')).toBeInTheDocument();
  });

  it('"Ajouter" opens the add sheet of the library', async () => {
    vi.useRealTimers();
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Ajouter' }));
    expect(await screen.findByRole('dialog', { name: 'Ajouter à la Bibliothèque' })).toBeInTheDocument();
  });
});

describe('a file dropped on the list from another program, in the Linux shell', () => {
  const upload = vi.mocked(uploadDocument);
  // What the engine gives the page for a file manager's drag: its URIs, which the page may not read, no file.
  const fromFileManager = { types: ['text/uri-list', 'text/html'], files: [], getData: () => '' };
  const listRegion = () => screen.getByRole('region', { name: 'Documents de la bibliothèque' });

  let removeShell = () => {};
  beforeEach(() => {
    vi.useRealTimers();
    upload.mockReset().mockResolvedValue({ key: 'devis-laiton', existed: true } as Awaited<ReturnType<typeof uploadDocument>>);
  });
  afterEach(() => removeShell());

  it('deposits the files the shell hands over, and shows the ones it refused', async () => {
    const { invoke, remove } = shellWithDroppedFiles([
      { name: 'devis-laiton.pdf', type: 'application/pdf', content: '%PDF-1.4' },
      { name: 'scan.tiff', error: 'Le fichier dépasse 50 Mo.' },
    ]);
    removeShell = remove;
    show();
    await screen.findByText('Aucun document.');
    // Taken as a drop of files: otherwise the engine would never deliver the drop to the list.
    expect(fireEvent.dragOver(listRegion(), { dataTransfer: fromFileManager })).toBe(false);
    fireEvent.drop(listRegion(), { dataTransfer: fromFileManager });
    await vi.waitFor(() => expect(upload).toHaveBeenCalledTimes(1), UNTIL_SEEN);
    expect(invoke).toHaveBeenCalledWith('take_dropped_files');
    const [file] = upload.mock.calls[0]!;
    expect([file.name, file.type, await file.text()]).toEqual(['devis-laiton.pdf', 'application/pdf', '%PDF-1.4']);
    expect(await screen.findByRole('alert')).toHaveTextContent('« scan.tiff » : Le fichier dépasse 50 Mo.');
  });

  it('in a browser, a drag of links only is no drop of files', async () => {
    show();
    await screen.findByText('Aucun document.');
    expect(fireEvent.dragOver(listRegion(), { dataTransfer: fromFileManager })).toBe(true);
    fireEvent.drop(listRegion(), { dataTransfer: fromFileManager });
    await act(async () => {});
    expect(upload).not.toHaveBeenCalled();
  });
});

describe('library rules', () => {
  const choice = (fields: Partial<LibraryChoice> = {}): LibraryChoice => ({ archives: 'hide', typeFilter: 'Tout', space: 'Tous', search: '', ...fields });

  it.each([
    [1, 'plan', 1, 50, '1 résultat pour « plan ».'],
    [2500, 'générée', 50, 50, '2500 résultats pour « générée ».'],
    [2500, 'générée', 1000, 1000, '2500 résultats pour « générée ». Les 1000 premiers sont affichés : précisez la recherche.'],
    [1000, 'générée', 1000, 1000, '1000 résultats pour « générée ».'],
  ])('%i matches of "%s", %i shown at limit %i: %s', (total, text, shown, limit, expected) => {
    expect(searchSummary(total, text, shown, limit)).toBe(expected);
  });

  it.each([
    ['a full list grows', choice(), 50, 50, true],
    ['a short list does not', choice(), 12, 50, false],
    ['a run’s list never grows', choice({ runId: 'r1' }), 50, 50, false],
    ['a search grows below 1000', choice({ search: 'a' }), 950, 950, true],
    ['a search stops at 1000', choice({ search: 'a' }), 1000, 1000, false],
  ])('%s', (_, given, shown, limit, grows) => {
    expect(mayGrow(given, shown, limit)).toBe(grows);
  });

  it('grows by 50, a search never past 1000', () => {
    expect(nextLimit(choice(), 100)).toBe(150);
    expect(nextLimit(choice({ search: 'a' }), 980)).toBe(1000);
  });

  it('groups by kind in the type’s order, then the rows without a kind, leaving empty groups out', () => {
    const rows = [node('Visite A', { kind: 'visit' }), node('Sans nature'), node('Appel B', { kind: 'call' }), node('Visite C', { kind: 'visit' })];
    expect(groupByKind(rows, TASK).map((group) => [group.label, group.rows.map((row) => row.title)])).toEqual([
      ['Appel', ['Appel B']],
      ['Visite', ['Visite A', 'Visite C']],
      [null, ['Sans nature']],
    ]);
    expect(groupByKind([node('Visite A', { kind: 'visit' })], TASK).map((group) => group.label)).toEqual(['Visite']);
  });
});
