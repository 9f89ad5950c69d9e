import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { mountedRows, rowsMeeting, rowTops, WindowedRows } from './windowed';

describe('windowed rows', () => {
  // Rows of 50, 20, 30 and 100 pixels: they start at 0, 50, 70 and 100, and the list ends at 200.
  const tops = rowTops([50, 20, 30, 100]);

  it('places each row after the ones before it', () => {
    expect(tops).toEqual([0, 50, 70, 100, 200]);
    expect(rowTops([])).toEqual([0]);
  });

  it.each([
    ['the band inside the first row', 10, 40, { first: 0, end: 1 }],
    ['a band ending where a row starts leaves that row out', 0, 50, { first: 0, end: 1 }],
    ['a band starting where a row ends leaves that row out', 50, 71, { first: 1, end: 3 }],
    ['a band above the list meets nothing, at its start', -300, -10, { first: 0, end: 0 }],
    ['a band below the list meets nothing, at its end', 250, 900, { first: 4, end: 4 }],
    ['a band wider than the list meets every row', -100, 1000, { first: 0, end: 4 }],
  ])('%s', (_, from, to, range) => {
    expect(rowsMeeting(tops, from, to)).toEqual(range);
  });

  it.each([
    ['the range alone', { first: 3, end: 6 }, 10, -1, [3, 4, 5]],
    ['the focused row before the range', { first: 3, end: 6 }, 10, 0, [0, 3, 4, 5]],
    ['the focused row after the range', { first: 3, end: 6 }, 10, 8, [3, 4, 5, 8]],
    ['the focused row inside, once', { first: 3, end: 6 }, 10, 4, [3, 4, 5]],
    ['a range past a list that shrank', { first: 40, end: 60 }, 10, -1, []],
  ])('mounts %s', (_, range, count, focused, rows) => {
    expect(mountedRows(range, count, focused)).toEqual(rows);
  });
});

describe('WindowedRows', () => {
  const ITEMS = Array.from({ length: 500 }, (_, index) => `Ligne ${index + 1}`);
  const show = () =>
    render(
      <WindowedRows
        items={ITEMS}
        itemKey={(item) => item}
        estimate={50}
        overscan={100}
        label="Lignes"
        renderRow={(item) => (
          <button type="button" style={{ height: 50 }}>
            {item}
          </button>
        )}
      />,
    );
  const list = () => screen.getByRole('list', { name: 'Lignes' });
  /** The page scrolled so that the list's top is `top` pixels from the viewport's. */
  const scrollTo = (top: number) => {
    list().getBoundingClientRect = () => ({ top, bottom: top + 25_000, left: 0, right: 800, height: 25_000, width: 800, x: 0, y: top, toJSON: () => ({}) });
    act(() => {
      fireEvent.scroll(document);
    });
  };

  it('mounts the rows near the viewport, tells each its place among all, and keeps the height of the others', () => {
    show();
    const items = screen.getAllByRole('listitem');
    // The viewport (768 in jsdom) and the margin: a few rows of the 500.
    expect(items.length).toBeGreaterThan(10);
    expect(items.length).toBeLessThan(30);
    expect(items[0]).toHaveAttribute('aria-posinset', '1');
    expect(items[0]).toHaveAttribute('aria-setsize', '500');
    const after = list().lastElementChild as HTMLElement;
    expect(after).toHaveAttribute('aria-hidden');
    expect(parseFloat(after.style.height)).toBe((500 - items.length) * 50);

    scrollTo(-10_000);
    const places = screen.getAllByRole('listitem').map((item) => Number(item.getAttribute('aria-posinset')));
    // Row 201 starts at 10,000 pixels: the rows around it, and a spacer for the 200 rows above.
    expect(places).toContain(201);
    expect(places).not.toContain(1);
    expect(parseFloat((list().firstElementChild as HTMLElement).style.height)).toBe((places[0]! - 1) * 50);
  });

  it('keeps the focused row mounted when it scrolls away, and mounts the neighbours of a row taking the focus', () => {
    show();
    const first = screen.getByRole('button', { name: 'Ligne 1' });
    first.focus();
    scrollTo(-10_000);
    expect(screen.getByRole('button', { name: 'Ligne 1' })).toBe(first);
    expect(document.activeElement).toBe(first);
    expect(screen.queryByRole('button', { name: 'Ligne 2' })).toBeNull();

    scrollTo(0);
    const last = screen.getAllByRole('button').at(-1)!;
    const place = Number(last.closest('[role="listitem"]')!.getAttribute('aria-posinset'));
    act(() => last.focus());
    // Tab from it finds the next row.
    expect(screen.getByRole('button', { name: `Ligne ${place + 1}` })).toBeInTheDocument();
  });
});
