import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { StackedBar } from './StackedBar';
import type { Segment } from './parts';

const segment = (key: string, value: number, extra: Partial<Segment> = {}): Segment => ({ key, label: key, value, color: '#000', ...extra });
const widths = () => [...document.querySelectorAll<HTMLElement>('[data-segment]')].map((element) => [element.dataset.segment, element.style.width]);
const separated = () => [...document.querySelectorAll<HTMLElement>('[data-segment]')].map((element) => element.style.borderLeft !== '');

afterEach(cleanup);

describe('StackedBar', () => {
  it.each([
    ['shares of the maximum, empty segments left out', [segment('a', 100), segment('b', 0), segment('c', 300)], 1000, [['a', '10%'], ['c', '30%']]],
    ['the total as scale when it passes the maximum', [segment('a', 150), segment('b', 50)], 100, [['a', '75%'], ['b', '25%']]],
    ['no maximum: the total', [segment('a', 1), segment('b', 3)], 0, [['a', '25%'], ['b', '75%']]],
    ['nothing at all draws nothing', [segment('a', 0)], 0, []],
  ])('%s', (_case, segments, max, expected) => {
    render(<StackedBar segments={segments} max={max} />);
    expect(widths()).toEqual(expected);
  });

  it('separates two neighbours only when both are at least 1 % wide', () => {
    render(<StackedBar segments={[segment('a', 50), segment('b', 0.5), segment('c', 49.5)]} max={100} />);
    expect(separated()).toEqual([false, false, false]);
    cleanup();
    render(<StackedBar segments={[segment('a', 50), segment('b', 2), segment('c', 48)]} max={100} />);
    expect(separated()).toEqual([false, true, true]);
  });

  it.each([
    ['under the quota: no marker', 80, false],
    ['at the quota: no marker', 100, false],
    ['over the quota: the marker and its label', 130, true],
  ])('%s', (_case, used, marked) => {
    render(<StackedBar segments={[segment('a', used)]} max={100} marker={100} markerLabel="Votre quota" />);
    expect(screen.queryByText('Votre quota') !== null).toBe(marked);
  });

  it('hovering a segment shows its label, amount and note', () => {
    render(<StackedBar segments={[segment('Conversations', 12), segment('Hébergement', 3, { amount: '47 g', note: '2 % du mois' })]} max={100} />);
    fireEvent.mouseMove(screen.getByLabelText('Conversations : 12 crédits'), { clientX: 10, clientY: 10 });
    expect(screen.getByRole('tooltip')).toHaveTextContent('Conversations · 12 crédits');
    fireEvent.mouseMove(screen.getByLabelText('Hébergement : 47 g'), { clientX: 20, clientY: 10 });
    expect(screen.getByRole('tooltip')).toHaveTextContent('Hébergement · 47 g2 % du mois');
    fireEvent.mouseLeave(screen.getByLabelText('Hébergement : 47 g'));
    expect(screen.queryByRole('tooltip')).toBeNull();
  });
});
