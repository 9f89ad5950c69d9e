import { afterEach, describe, expect, it } from 'vitest';
import { REVIEW_SNOOZE_KEY, isReviewDue, reviewMonth, snoozeReview } from './reviewDue';

const at = (text: string) => new Date(text).getTime();
const MID_DECEMBER = at('2026-12-17T10:00:00+01:00');

afterEach(() => localStorage.clear());

describe('reviewMonth', () => {
  it.each([
    ['2026-12-17T10:00:00+01:00', '2026-11-01'],
    ['2027-01-01T00:10:00+01:00', '2026-12-01'],
    ['2027-03-31T23:30:00+02:00', '2027-02-01'],
    // 23:30 UTC on 30 November is already December in Paris.
    ['2026-11-30T23:30:00Z', '2026-11-01'],
  ])('on %s reviews %s', (now, month) => {
    expect(reviewMonth(at(now))).toBe(month);
  });
});

describe('isReviewDue', () => {
  it.each([
    ['an account older than the month, never reviewed', [], '2025-02-03T08:30:00+01:00', MID_DECEMBER, true],
    ['the month already reviewed', [{ month: '2026-10-01' }, { month: '2026-11-01' }], '2025-02-03T08:30:00+01:00', MID_DECEMBER, false],
    ['only older months reviewed', [{ month: '2026-10-01' }], '2025-02-03T08:30:00+01:00', MID_DECEMBER, true],
    ['created on the first day of the month reviewed', [], '2026-11-01T09:00:00+01:00', MID_DECEMBER, false],
    ['created the day before', [], '2026-10-31T18:00:00+01:00', MID_DECEMBER, true],
    ['created at 00:30 Paris on the first, written in UTC', [], '2026-10-31T23:30:00Z', MID_DECEMBER, false],
    ['created during the current month', [], '2026-12-02T09:00:00+01:00', MID_DECEMBER, false],
    ['in January, December is reviewed', [{ month: '2026-11-01' }], '2025-02-03T08:30:00+01:00', at('2027-01-05T09:00:00+01:00'), true],
    ['in January, once December is reviewed', [{ month: '2026-12-01' }], '2025-02-03T08:30:00+01:00', at('2027-01-05T09:00:00+01:00'), false],
    ['an account without a creation time', [], undefined, MID_DECEMBER, false],
  ])('%s → %s', (_case, reviews, createdAt, now, due) => {
    expect(isReviewDue(reviews, createdAt, now)).toBe(due);
  });

  it('waits five hours after a snooze, in this browser only', () => {
    const created = '2025-02-03T08:30:00+01:00';
    snoozeReview(MID_DECEMBER);
    expect(isReviewDue([], created, MID_DECEMBER + 1)).toBe(false);
    expect(isReviewDue([], created, MID_DECEMBER + 5 * 3600_000 - 1)).toBe(false);
    expect(isReviewDue([], created, MID_DECEMBER + 5 * 3600_000)).toBe(true);
    localStorage.setItem(REVIEW_SNOOZE_KEY, 'bientôt');
    expect(isReviewDue([], created, MID_DECEMBER)).toBe(true);
  });
});
