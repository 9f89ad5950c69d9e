import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { AssistantReview } from '../../core/data/admin';
import { ReviewChart } from './ReviewChart';
import { scoreText, shortMonth, trend } from './review';

describe('trend', () => {
  it.each([
    [3, 0, 'nouveau', 'up'],
    [9, 10, '-10 %', 'down'],
    [12, 10, '+20 %', 'up'],
    [1004, 1000, '≈ stable', 'flat'],
    [996, 1000, '≈ stable', 'flat'],
    [0, 0, '≈ stable', 'flat'],
    [7, 7, '≈ stable', 'flat'],
    [0, 4, '-100 %', 'down'],
    [1, 3, '-67 %', 'down'],
  ])('%i against %i the month before → %s (%s)', (value, previous, text, direction) => {
    expect(trend(value, previous)).toEqual({ text, direction });
  });
});

describe('month and score texts', () => {
  it.each([
    ['2026-01-01', 'janv.'],
    ['2026-02-01', 'févr.'],
    ['2026-08-01', 'août'],
    ['2026-12-01', 'déc.'],
  ])('%s is %s', (month, short) => {
    expect(shortMonth(month)).toBe(short);
  });

  it.each([
    [3.75, '3,8'],
    [4, '4,0'],
    [3.25, '3,3'],
  ])('a score of %f reads %s', (score, text) => {
    expect(scoreText(score)).toBe(text);
  });
});

const review = (month: string, useful: number, accurate: number, trust: number, progress: number): AssistantReview => ({ month, useful, accurate, trust, progress, wish: null });

function drawn(reviews: AssistantReview[]) {
  const { container } = render(<ReviewChart reviews={reviews} />);
  const svg = container.querySelector('svg')!;
  const dots = [...svg.querySelectorAll('circle')].map((dot) => ({ x: Number(dot.getAttribute('cx')), y: Number(dot.getAttribute('cy')), r: Number(dot.getAttribute('r')) }));
  const texts = [...svg.querySelectorAll('text')].map((text) => text.textContent);
  return { svg, dots, texts, paths: svg.querySelectorAll('path').length, score: svg.querySelector('[data-part="score"]')?.textContent };
}

describe('ReviewChart', () => {
  it('draws one review as a single dot in the middle, without line or area', () => {
    const chart = drawn([review('2026-11-01', 4, 4, 4, 4)]);
    expect(chart.dots).toEqual([{ x: 320, y: 47, r: 6 }]);
    expect(chart.paths).toBe(0);
    expect(chart.score).toBe('4,0');
  });

  it('spreads three reviews across the width, the last one ringed with its score', () => {
    const chart = drawn([review('2026-09-01', 1, 1, 1, 1), review('2026-10-01', 3, 3, 3, 3), review('2026-11-01', 4, 4, 4, 3)]);
    expect(chart.dots.map((dot) => dot.x)).toEqual([40, 320, 600]);
    expect(chart.dots.map((dot) => dot.y)).toEqual([152, 82, 47 + 8.75]);
    expect(chart.dots.map((dot) => dot.r)).toEqual([4, 4, 6]);
    expect(chart.paths).toBe(2);
    expect(chart.score).toBe('3,8');
    expect(chart.texts).toEqual(['5', '3', '1', 'sept.', 'oct.', 'nov.', '3,8']);
    expect(chart.svg).toHaveAccessibleName('Note globale : 3,8 sur 5 en nov.');
  });
});
