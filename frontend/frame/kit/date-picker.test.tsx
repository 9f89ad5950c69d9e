import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DatePicker, parseDay } from './date-picker';
import { Modal } from './overlays';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 2, 15, 10, 0));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const title = () => screen.getByRole('group').getAttribute('aria-label');
const focusedDay = () => (document.activeElement as HTMLElement).dataset.day;

describe('DatePicker', () => {
  it.each([
    ['ArrowRight on the last day of a month', '2026-01-31', '{ArrowRight}', '2026-02-01', 'février 2026'],
    ['ArrowLeft on New Year’s day', '2026-01-01', '{ArrowLeft}', '2025-12-31', 'décembre 2025'],
    ['ArrowDown across a leap day', '2024-02-25', '{ArrowDown}', '2024-03-03', 'mars 2024'],
    ['ArrowUp into the previous month', '2026-03-03', '{ArrowUp}', '2026-02-24', 'février 2026'],
    ['ArrowRight across the spring clock change', '2026-03-29', '{ArrowRight}', '2026-03-30', 'mars 2026'],
  ])('%s shows the right month and focuses the day', async (_case, value, keys, day, month) => {
    render(<DatePicker value={value} onPick={() => {}} />);
    expect(focusedDay()).toBe(value);
    await userEvent.keyboard(keys);
    expect(focusedDay()).toBe(day);
    expect(title()).toBe(month);
    expect(screen.getByRole('button', { name: `${Number(day.slice(8))} ${month}` })).toHaveAttribute('tabindex', '0');
  });

  it.each([
    ['2026-02', 6],
    ['2026-06', 0],
    ['2026-03', 6],
  ])('starts %s after %i blank cells', (month, blanks) => {
    const { container } = render(<DatePicker value={`${month}-10`} onPick={() => {}} />);
    const grid = container.querySelector('[role="group"]')!;
    const cells = Array.from(grid.children);
    expect(cells.slice(0, 7).map((cell) => cell.textContent)).toEqual(['L', 'M', 'M', 'J', 'V', 'S', 'D']);
    expect(cells.slice(7).findIndex((cell) => cell.tagName === 'BUTTON')).toBe(blanks);
  });

  it('marks the selected day and today, and keeps only the focused day in the tab order', () => {
    render(<DatePicker value="2026-03-20" onPick={() => {}} autoFocus={false} />);
    expect(screen.getByRole('button', { name: '20 mars 2026' })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByRole('button', { name: '15 mars 2026' })).toHaveAttribute('aria-current', 'date');
    expect(screen.getAllByRole('button').filter((button) => button.dataset.day && button.tabIndex === 0)).toHaveLength(1);
    expect(document.activeElement).toBe(document.body);
  });

  it('opens on the current month without a value, and picks a clicked day', async () => {
    const onPick = vi.fn();
    render(<DatePicker value={null} onPick={onPick} />);
    expect(title()).toBe('mars 2026');
    expect(focusedDay()).toBe('2026-03-15');
    await userEvent.click(screen.getByRole('button', { name: 'Mois suivant' }));
    expect(title()).toBe('avril 2026');
    await userEvent.click(screen.getByRole('button', { name: '2 avril 2026' }));
    expect(onPick).toHaveBeenCalledWith('2026-04-02');
  });

  it('offers clearing and today only with a footer handler', async () => {
    const onPick = vi.fn();
    const onClear = vi.fn();
    const { rerender } = render(<DatePicker value="2026-01-05" onPick={onPick} />);
    expect(screen.queryByRole('button', { name: 'Aujourd’hui' })).toBeNull();
    rerender(<DatePicker value="2026-01-05" onPick={onPick} onClear={onClear} />);
    await userEvent.click(screen.getByRole('button', { name: 'Effacer l’échéance' }));
    expect(onClear).toHaveBeenCalledOnce();
    await userEvent.click(screen.getByRole('button', { name: 'Aujourd’hui' }));
    expect(onPick).toHaveBeenCalledWith('2026-03-15');
  });

  it('closes only itself on Escape inside a dialog', async () => {
    const onDialogClose = vi.fn();
    function Deadline() {
      const [open, setOpen] = useState(true);
      return open ? <DatePicker value="2026-03-10" onPick={() => {}} onCancel={() => setOpen(false)} /> : <p>Calendrier fermé</p>;
    }
    render(
      <Modal open onClose={onDialogClose} title="Échéance">
        <Deadline />
      </Modal>,
    );
    await userEvent.click(screen.getByRole('button', { name: '10 mars 2026' }));
    await userEvent.keyboard('{Escape}');
    expect(screen.getByText('Calendrier fermé')).toBeInTheDocument();
    expect(onDialogClose).not.toHaveBeenCalled();
  });

  it.each([
    ['2026-02-29', null],
    ['2024-02-29', '2024-02-29'],
    ['15/03/2026', null],
  ])('reads %s as a calendar date: %s', (text, expected) => {
    const date = parseDay(text);
    expect(date ? text : null).toBe(expected);
  });
});
