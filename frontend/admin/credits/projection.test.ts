import { describe, expect, it } from 'vitest';
import { MAX_GRID_LINES, gridStep, projectCredits } from './projection';

const DECEMBER = { cycle_start: '2026-12-01', cycle_end: '2027-01-01', quota: 1000 };

describe('projectCredits', () => {
  it('cumulates the days so far as shares of the quota and carries the pace to the end of the cycle', () => {
    const daily = [
      { day: '2026-12-01', credits: 100 },
      { day: '2026-12-03', credits: 50 },
      { day: '2026-12-10', credits: 999 }, // after today: not counted
    ];
    const projection = projectCredits(daily, DECEMBER, '2026-12-05');
    expect(projection).toMatchObject({ span: 31, counted: 5, credits: [100, 100, 150, 150, 150] });
    expect(projection.curve).toEqual([0.1, 0.1, 0.15, 0.15, 0.15]);
    expect(projection.consumed).toBe(0.15);
    expect(projection.projected).toBeCloseTo((0.15 * 31) / 5);
  });

  it('a cycle that started today counts one day: the projection is that day times the cycle', () => {
    const projection = projectCredits([{ day: '2026-12-01', credits: 20 }], DECEMBER, '2026-12-01');
    expect(projection.counted).toBe(1);
    expect(projection.projected).toBeCloseTo(0.02 * 31);
  });

  it('divides by 1 at a quota of 0, and stops counting at the cycle’s end', () => {
    const projection = projectCredits([{ day: '2026-12-02', credits: 40 }], { ...DECEMBER, quota: 0 }, '2027-02-10');
    expect(projection.counted).toBe(31);
    expect(projection.consumed).toBe(40);
    expect(projection.projected).toBe(40);
  });

  it('a day before the cycle began still counts one day, and an empty cycle shows nothing used', () => {
    expect(projectCredits([], DECEMBER, '2026-11-20')).toMatchObject({ counted: 1, consumed: 0, projected: 0 });
  });
});

describe('gridStep', () => {
  it.each([
    ['a usual chart keeps a quarter', 1.3, 0.25, 0.25],
    ['mobile keeps a half', 1.3, 0.5, 0.5],
    ['ten lines still fit', 2.5, 0.25, 0.25],
    ['eleven do not', 2.75, 0.25, 0.5],
    ['at 4.2 times the quota', 4.2, 0.25, 0.5],
    ['at 9 times', 9, 0.25, 1],
    ['credits over a quota of 0', 4_321, 0.25, 500],
    ['a huge figure', 3e9, 0.5, 5e8],
  ])('%s', (_case, top, usual, step) => {
    expect(gridStep(top, usual)).toBe(step);
    expect(Math.floor(top / step)).toBeLessThanOrEqual(MAX_GRID_LINES);
  });
});
