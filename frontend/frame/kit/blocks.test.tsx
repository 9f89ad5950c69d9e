import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { countLabel, DocumentCard, FileTile, Page, PropertyRow, Row, SearchBar, Table } from './blocks';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('countLabel', () => {
  it.each([
    [3, 10, '3 sur 10'],
    [10, 10, '10 documents'],
    [1, 1, '1 document'],
    [0, 0, '0 document'],
    [1200, 1200, '1\u202f200 documents'],
  ])('%i shown of %i gives %s', (shown, total, label) => {
    expect(countLabel(shown, total, 'document', 'documents')).toBe(label);
  });
});

describe('Row', () => {
  it('keeps an empty cell for an absent "when" in grid mode, so that columns align', () => {
    const { container } = render(
      <>
        <Row columns="1fr 120px 90px" title="Avec date" trailing="Marie" when="hier" menu={<button>Actions</button>} />
        <Row columns="1fr 120px 90px" title="Sans date" trailing="Marie" menu={<button>Actions</button>} />
      </>,
    );
    const [withWhen, withoutWhen] = Array.from(container.querySelectorAll<HTMLElement>('.ds-row'));
    expect(withWhen!.children).toHaveLength(withoutWhen!.children.length);
    expect(withoutWhen!.children[2]!.textContent).toBe('');
    expect(withoutWhen!.style.gridTemplateColumns).toBe('1fr 120px 90px auto');
  });

  it('has no hairline when last and the hover tint when clickable', () => {
    const { container } = render(<Row title="Dernier" last onClick={() => {}} />);
    const row = container.querySelector<HTMLElement>('.ds-row')!;
    expect(row).toHaveClass('ds-hover');
    expect(row.style.borderBottom).toBe('');
  });
});

describe('clickable blocks', () => {
  it('open with Enter or Space on the block, not on a button inside it', () => {
    const onRow = vi.fn();
    const onMenu = vi.fn();
    const { container } = render(<Row title="Budget" onClick={onRow} menu={<button onClick={onMenu}>Actions</button>} />);
    const row = container.querySelector<HTMLElement>('.ds-row')!;
    expect(row.tabIndex).toBe(0);
    fireEvent.keyDown(row, { key: 'Enter' });
    fireEvent.keyDown(row, { key: ' ' });
    expect(onRow).toHaveBeenCalledTimes(2);
    fireEvent.keyDown(screen.getByRole('button', { name: 'Actions' }), { key: 'Enter' });
    expect(onRow).toHaveBeenCalledTimes(2);
  });
});

describe('Table', () => {
  it('renders a row given as an object with cells like a plain list', () => {
    render(<Table columns={['Nom', { label: 'Montant', align: 'right' }]} rows={[['Loyer', '1 200 €'], { cells: ['Eau', '35 €'] }]} />);
    const rows = screen.getAllByRole('row').slice(1);
    expect(rows.map((row) => Array.from(row.children).map((cell) => cell.textContent))).toEqual([
      ['Loyer', '1 200 €'],
      ['Eau', '35 €'],
    ]);
    expect(screen.getByRole('cell', { name: '35 €' }).style.fontFamily).toBe('var(--font-mono)');
  });
});

describe('FileTile', () => {
  it.each([
    ['an action of null', { action: null }, 0],
    ['no action', {}, 1],
    ['no chevron', { chevron: false }, 0],
  ])('shows at its right, for %s, %i chevron', (_case, props, chevrons) => {
    const { container } = render(<FileTile name="contrat.pdf" {...props} />);
    expect(container.querySelectorAll('.lucide-chevron-right')).toHaveLength(chevrons);
    expect(container.firstElementChild).toHaveAttribute('title', 'contrat.pdf');
  });
});

describe('PropertyRow', () => {
  it('names its lock and shows the relative text after a middle dot', () => {
    render(<PropertyRow label="Échéance" value="12 mars" rel="en retard" late locked />);
    expect(screen.getByRole('img', { name: 'Ne se modifie pas' })).toBeInTheDocument();
    expect(screen.getByText(/en retard/).textContent).toBe(' · en retard');
  });
});

describe('Page and SearchBar', () => {
  it('gives the sticky bar the page’s top padding to cancel', () => {
    const { container } = render(
      <Page padding="28px 32px">
        <SearchBar search={{ placeholder: 'Rechercher…' }} count="3 sur 10" />
      </Page>,
    );
    const scroller = container.querySelector<HTMLElement>('.ds-scroll')!;
    expect(scroller.style.getPropertyValue('--page-top')).toBe('28px');
    expect(screen.getByRole('search').style.top).toBe('calc(-1 * var(--page-top))');
    expect(screen.getByText('3 sur 10')).toHaveAttribute('aria-live', 'polite');
  });
});

describe('DocumentCard', () => {
  it.each([
    ['fits in two lines', 40, 40, false],
    ['is cut', 80, 40, true],
  ])('offers "Lire la suite" only when the summary %s', (_case, scrollHeight, clientHeight, shown) => {
    vi.spyOn(HTMLElement.prototype, 'scrollHeight', 'get').mockReturnValue(scrollHeight);
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(clientHeight);
    render(<DocumentCard title="Compte rendu" summary="Un résumé." onOpen={() => {}} />);
    expect(screen.queryByText('Lire la suite') !== null).toBe(shown);
  });
});
