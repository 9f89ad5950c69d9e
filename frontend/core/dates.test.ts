import { describe, expect, it } from 'vitest';
import {
  audienceLabel,
  cronLabel,
  dateGroupLabel,
  dayOffset,
  daysLabel,
  earliestDateLabel,
  formatDate,
  formatDateTime,
  formatLongDate,
  formatPropertyValue,
  joinOr,
  relativeDay,
  relativeTime,
  timeAgo,
} from './dates';

// Local Paris times; the suite runs with TZ=Europe/Paris.
const at = (text: string) => new Date(text).getTime();
const NOW = at('2026-06-17T15:00:00');

describe('time zone of the suite', () => {
  it('runs in Paris time', () => {
    expect(new Date('2026-06-17T12:00:00Z').getHours()).toBe(14);
    expect(new Date('2026-01-17T12:00:00Z').getHours()).toBe(13);
  });
});

describe('day formats', () => {
  it.each([
    ['2026-03-01', '01/03/2026'],
    ['2026-06-17T23:30:00Z', '18/06/2026'], // past midnight in Paris
  ])('formatDate(%s) = %s', (value, expected) => {
    expect(formatDate(value)).toBe(expected);
  });

  it.each([
    ['2026-03-01', '1er mars 2026'],
    ['2026-03-11', '11 mars 2026'],
    ['2026-12-21', '21 décembre 2026'],
  ])('formatLongDate(%s) = %s', (value, expected) => {
    expect(formatLongDate(value)).toBe(expected);
  });

  it.each([
    ['2026-03-01', '01/03/2026'],
    ['2026-03-01T07:05:00Z', '01/03/2026 · 08:05'],
    ['2026-07-01T07:05:00Z', '01/07/2026 · 09:05'],
  ])('formatDateTime(%s) = %s', (value, expected) => {
    expect(formatDateTime(value)).toBe(expected);
  });
});

describe('dayOffset', () => {
  it.each([
    ['2026-06-17', NOW, 0],
    ['2026-06-18', NOW, 1],
    ['2026-06-16T23:59:00', NOW, -1],
    // Spring forward (29 March) and fall back (25 October) shorten and lengthen a day.
    ['2026-03-30', at('2026-03-28T12:00:00'), 2],
    ['2026-10-26', at('2026-10-24T00:30:00'), 2],
    ['2026-10-24', at('2026-10-26T23:30:00'), -2],
  ])('from %s relative to now is %i days', (value, now, expected) => {
    expect(dayOffset(value, now)).toBe(expected);
  });
});

describe('relativeTime', () => {
  it.each([
    ['2026-06-17T15:10:00', false, 'dans 10 minutes', false],
    ['2026-06-17T14:59:00', false, 'il y a 1 minute', true],
    ['2026-06-17T17:00:00', false, 'dans 2 heures', false],
    ['2026-06-17T12:00:00', true, 'il y a 3\u00a0h', true],
    ['2026-06-18T16:00:00', false, 'demain', false],
    ['2026-06-14T09:00:00', false, 'il y a 3 jours', true],
    ['2026-07-01T09:00:00', false, 'dans 2 semaines', false],
    ['2026-09-17T09:00:00', false, 'dans 3 mois', false],
    ['2024-06-17T09:00:00', false, 'il y a 2 ans', true],
  ])('%s (short %s) reads %s', (value, short, text, late) => {
    expect(relativeTime(value, NOW, short)).toEqual({ text, late });
  });
});

describe('relativeDay', () => {
  it.each([
    ['2026-06-17', 'aujourd’hui', false],
    ['2026-06-18', 'demain', false],
    ['2026-06-15', 'avant-hier', true],
    ['2026-06-27', 'la semaine prochaine', false],
    ['2026-07-08', 'dans 3 semaines', false],
    ['2026-06-17T18:30:00', 'dans 4 heures', false],
  ] as [string, string, boolean][])('%s reads %s', (value, text, late) => {
    expect(relativeDay(value, NOW)).toEqual({ text, late });
  });

  it('counts calendar days across the autumn change', () => {
    // 25 October 2026 lasts 25 hours in Paris: still one day per date.
    expect(relativeDay('2026-10-27', at('2026-10-24T10:00:00'))).toEqual({ text: 'dans 3 jours', late: false });
    expect(relativeDay('2026-03-27', at('2026-03-30T10:00:00'))).toEqual({ text: 'il y a 3 jours', late: true });
  });
});

describe('timeAgo', () => {
  it.each([
    [NOW - 20_000, 'à l’instant'],
    [NOW - 90_000, 'il y a 1 min'],
    [NOW - 59 * 60_000, 'il y a 59 min'],
    [NOW - 3 * 3_600_000, 'il y a 3 h'],
    [at('2026-06-16T23:50:00'), 'hier à 23:50'],
    [at('2026-06-12T08:05:00'), 'vendredi à 08:05'],
    [at('2026-02-03T10:00:00'), '3 févr. à 10:00'],
    [at('2025-12-24T10:00:00'), '24 déc. 2025'],
  ])('%s reads %s', (value, expected) => {
    expect(timeAgo(value, NOW)).toBe(expected);
  });

  it('says yesterday for late evening seen just after midnight, across the spring change', () => {
    expect(timeAgo(at('2026-03-28T23:50:00'), at('2026-03-29T04:00:00'))).toBe('hier à 23:50');
  });
});

describe('dateGroupLabel', () => {
  it.each([
    ['2026-06-20T10:00:00', 'Aujourd’hui'],
    ['2026-06-17T00:10:00', 'Aujourd’hui'],
    ['2026-06-16T23:59:00', 'Hier'],
    ['2026-06-11T10:00:00', 'Les 7 derniers jours'],
    ['2026-06-10T10:00:00', 'Plus tôt en juin'],
    ['2026-02-10T10:00:00', 'Février'],
    ['2025-08-10T10:00:00', 'Août 2025'],
  ])('%s is under %s', (value, expected) => {
    expect(dateGroupLabel(value, NOW)).toBe(expected);
  });
});

describe('earliestDateLabel', () => {
  it.each([
    [['2026-07-04', '2026-07-01T10:00:00', '2026-09-01'], '1er juillet'],
    [['2027-01-15', '2027-02-01'], '15 janvier 2027'],
    [[], ''],
  ])('%j reads %s', (values, expected) => {
    expect(earliestDateLabel(values, NOW)).toBe(expected);
  });
});

describe('cronLabel', () => {
  it.each([
    [null, false, 'Sans cadence'],
    [null, true, 'à la demande'],
    ['', false, 'Sans cadence'],
    ['0 8 * * 1-5', false, 'Du lundi au vendredi, 8 h'],
    ['0 8 * * 1-5', true, 'du lundi au vendredi à 8 h'],
    ['TZ=Europe/Paris 30 7 * * 0', false, 'Chaque dimanche, 7 h 30'],
    ['30 7 * * 7', false, 'Chaque dimanche, 7 h 30'],
    ['5 8 * * *', false, 'Tous les jours, 8 h 05'],
    ['5 18 * * 3', true, 'chaque mercredi à 18 h 05'],
    ['0 9 1 * *', false, 'Le 1er du mois, 9 h'],
    ['0 9 15 * *', true, 'le 15 du mois à 9 h'],
    ['0 9 1 6 *', false, '0 9 1 6 *'],
    ['*/5 * * * *', false, '*/5 * * * *'],
    ['  TZ=UTC   0 9 * *  ', false, '0 9 * *'],
    ['0 9 * * * *', false, '0 9 * * * *'],
    ['0 9 * * 1,3', false, '0 9 * * 1,3'],
  ])('%j (inline %s) reads %s', (schedule, inline, expected) => {
    expect(cronLabel(schedule, inline)).toBe(expected);
  });
});

describe('values that are not dates', () => {
  it.each(['fin mars', '', '2026-13-45'])('%j reads as its own text in every format', (value) => {
    expect(formatDate(value)).toBe(value);
    expect(formatDateTime(value)).toBe(value);
    expect(formatLongDate(value)).toBe(value);
    expect(timeAgo(value, NOW)).toBe(value);
    expect(relativeTime(value, NOW)).toEqual({ text: value, late: false });
    expect(relativeDay(value, NOW)).toEqual({ text: value, late: false });
    expect(formatPropertyValue(value, 'date')).toBe(value);
    expect(formatPropertyValue(value, 'date-time')).toBe(value);
  });
});

describe('small labels', () => {
  it.each([
    [[], ''],
    [['a'], 'a'],
    [['a', 'b'], 'a ou b'],
    [['a', 'b', 'c'], 'a, b ou c'],
  ])('joinOr(%j) = %s', (texts, expected) => {
    expect(joinOr(texts)).toBe(expected);
  });

  it.each([
    [null, undefined, ''],
    [['a', 'b'], undefined, 'a, b'],
    [['2026-01-02', '2026-03-04'], 'date', '02/01/2026, 04/03/2026'],
    ['2026-01-02T10:00:00Z', 'date-time', '02/01/2026 · 11:00'],
    [true, undefined, 'Oui'],
    [false, undefined, 'Non'],
    [{ a: 1 }, undefined, '{"a":1}'],
    [12.5, undefined, '12.5'],
  ])('formatPropertyValue(%j, %s) = %s', (value, format, expected) => {
    expect(formatPropertyValue(value, format)).toBe(expected);
  });

  it.each([
    [null, 'Sans fin'],
    [0, '0 jour'],
    [1, '1 jour'],
    [2, '2 jours'],
    [30, '30 jours'],
  ])('daysLabel(%j) = %s', (days, expected) => {
    expect(daysLabel(days)).toBe(expected);
  });

  it.each([
    ['workspace', 'Espace «\u00a0Ventes\u00a0»'],
    ['company', 'Tous les collaborateurs'],
    ['public', 'Public'],
  ])('audienceLabel(%s) = %s', (audience, expected) => {
    expect(audienceLabel(audience, 'Ventes')).toBe(expected);
  });
});
