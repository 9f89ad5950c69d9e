import { describe, expect, it } from 'vitest';
import {
  FOOTPRINT_EQUIVALENTS, dayMonth, daysBetween, footprintEquivalent, formatCount, formatFootprint, formatPercent, formatStorage,
  lastDayOf, longDay, resetLabel, todayUtc, twoSignificant,
} from './figures';

const equivalent = (icon: string) => FOOTPRINT_EQUIVALENTS.find((e) => e.icon === icon)!;
const NNBSP = '\u202f';

describe('numbers as people read them', () => {
  it.each([
    [1234.4, `1${NNBSP}234`],
    [0.5, '1'],
    [999, '999'],
  ])('formatCount(%s) = %s', (n, text) => expect(formatCount(n)).toBe(text));

  it.each([
    [0.804, '80 %'],
    [1.2, '120 %'],
    [0, '0 %'],
  ])('formatPercent(%s) = %s', (n, text) => expect(formatPercent(n)).toBe(text));

  it.each([
    [0, '0 Mo'],
    [300, '1 Ko'],
    [999_400, '999 Ko'],
    [999_600, '1 Mo'],
    [12_345_678, '12 Mo'],
    [999_499_999, '999 Mo'],
    [1_250_000_000, '1,3 Go'],
    [2_000_000_000, '2 Go'],
  ])('formatStorage(%s) = %s', (bytes, text) => expect(formatStorage(bytes)).toBe(text));

  it.each([
    [45_678, 46_000],
    [987, 990],
    [42, 42],
    [0.4, 0],
    [1_049, 1_000],
  ])('twoSignificant(%s) = %s', (x, kept) => expect(twoSignificant(x)).toBe(kept));

  it.each([
    [0, 'co2', '0 g'],
    [0.4, 'co2', '< 1 g'],
    [987, 'co2', '990 g'],
    [1_234, 'co2', '1 kg'],
    [995, 'co2', '1 kg'],
    [45_678, 'water', '46 L'],
    [0.2, 'water', '< 1 mL'],
    [123_456, 'co2', '120 kg'],
  ] as const)('formatFootprint(%s, %s) = %s', (value, kind, text) => expect(formatFootprint(value, kind)).toBe(text));
});

describe('footprint equivalents', () => {
  it.each([
    ['half a car kilometre', 71, 'car', '1/2', 'de km en voiture thermique'],
    ['a beef meal is far off', 1, 'beef', 'moins de 1/100', 'de repas avec du bœuf'],
    ['nothing at all', 0, 'beef', 'moins de 1/100', 'de repas avec du bœuf'],
    ['one flush, singular', 6_000, 'toilet', '1', 'chasse d’eau'],
    ['just under one rounds to one', 5_000, 'toilet', '1', 'chasse d’eau'],
    ['many flushes, plural', 60_000, 'toilet', '10', 'chasses d’eau'],
    ['two significant figures', 1_234_567, 'toilet', '210', 'chasses d’eau'],
    ['a hundredth of a shower', 700, 'shower-head', '1/100', 'de douche de 5 minutes'],
  ])('%s', (_case, value, icon, count, label) => {
    expect(footprintEquivalent(value, equivalent(icon))).toEqual({ count, label });
  });
});

describe('cycle dates, in UTC days', () => {
  it('counts days between calendar days, across a change of summer time', () => {
    expect(daysBetween('2026-03-01', '2026-04-01')).toBe(31);
    expect(daysBetween('2026-12-17', '2026-12-17')).toBe(0);
  });

  it('takes today from the UTC date, not Paris’s', () => {
    // 23:30 UTC on the 31st is already the 1st in Paris.
    expect(todayUtc(Date.parse('2026-12-31T23:30:00Z'))).toBe('2026-12-31');
  });

  it('shows days as day/month, the cycle’s last day one before its end, long dates in French', () => {
    expect(dayMonth('2026-03-05')).toBe('05/03');
    expect(lastDayOf('2027-01-01')).toBe('2026-12-31');
    expect(lastDayOf('2026-03-01')).toBe('2026-02-28');
    expect(longDay('2026-12-01')).toBe('1 décembre');
  });

  it.each([
    ['2026-12-17', '2027-01-01', 'Réinitialisé dans 15 jours'],
    ['2026-12-30', '2027-01-01', 'Réinitialisé dans 2 jours'],
    ['2026-12-31', '2027-01-01', 'Réinitialisé demain'],
    ['2027-01-02', '2027-01-01', 'Réinitialisé demain'],
  ])('on %s with a cycle ending %s: %s', (today, end, text) => expect(resetLabel(end, today)).toBe(text));
});
