// Credits, storage and footprint as people read them, and the dates of a credit cycle (counted in UTC days).

const frenchNumber = (n: number) => n.toLocaleString('fr-FR');

export function formatCount(n: number): string {
  return frenchNumber(Math.round(n));
}

/** A fraction as a whole percentage. */
export function formatPercent(fraction: number): string {
  return `${Math.round(fraction * 100)} %`;
}

/** Bytes in decimal units. */
export function formatStorage(bytes: number): string {
  if (bytes === 0) return '0 Mo';
  const kilo = Math.round(bytes / 1000);
  if (kilo < 1000) return `${Math.max(1, kilo)} Ko`;
  const mega = Math.round(bytes / 1_000_000);
  if (mega < 1000) return `${mega} Mo`;
  return `${(bytes / 1_000_000_000).toLocaleString('fr-FR', { maximumFractionDigits: 1 })} Go`;
}

/** The rounded value kept to two significant figures: 45 678 → 46 000, 987 → 990, 42 → 42. */
export function twoSignificant(x: number): number {
  const whole = Math.round(x);
  const digits = String(Math.abs(whole)).length;
  const unit = 10 ** Math.max(0, digits - 2);
  return Math.round(whole / unit) * unit;
}

export type FootprintKind = 'co2' | 'water';

export const FOOTPRINT_UNITS: Record<FootprintKind, { small: string; large: string }> = {
  co2: { small: 'g', large: 'kg' },
  water: { small: 'mL', large: 'L' },
};

/** Grams of CO2e or millilitres of water, in the larger unit from 1 000 on. */
export function formatFootprint(value: number, kind: FootprintKind): string {
  const { small, large } = FOOTPRINT_UNITS[kind];
  if (value === 0) return `0 ${small}`;
  if (value < 1) return `< 1 ${small}`;
  if (twoSignificant(value) >= 1000) return `${frenchNumber(twoSignificant(value / 1000))} ${large}`;
  return `${frenchNumber(twoSignificant(value))} ${small}`;
}

export interface FootprintEquivalent {
  kind: FootprintKind;
  icon: string;
  one: string;
  many: string;
  /** Grams of CO2e or millilitres of water for one unit. */
  value: number;
  shownUnit: string;
}

export const FOOTPRINT_EQUIVALENTS: readonly FootprintEquivalent[] = [
  { kind: 'co2', icon: 'car', one: 'km en voiture thermique', many: 'km en voiture thermique', value: 142.25, shownUnit: '142 g/km' },
  { kind: 'co2', icon: 'plane', one: 'km en avion, trajet court', many: 'km en avion, trajet court', value: 224.6, shownUnit: '225 g/km' },
  { kind: 'co2', icon: 'heater', one: 'jour de chauffage au gaz (100 m²)', many: 'jours de chauffage au gaz (100 m²)', value: 4887, shownUnit: '4,9 kg' },
  { kind: 'co2', icon: 'beef', one: 'repas avec du bœuf', many: 'repas avec du bœuf', value: 4970, shownUnit: '5 kg' },
  { kind: 'water', icon: 'toilet', one: 'chasse d’eau', many: 'chasses d’eau', value: 6000, shownUnit: '6 L' },
  { kind: 'water', icon: 'brush', one: 'minute de robinet ouvert', many: 'minutes de robinet ouvert', value: 12000, shownUnit: '12 L' },
  { kind: 'water', icon: 'shower-head', one: 'douche de 5 minutes', many: 'douches de 5 minutes', value: 70000, shownUnit: '70 L' },
  { kind: 'water', icon: 'car-front', one: 'lavage de voiture au jet', many: 'lavages de voiture au jet', value: 200000, shownUnit: '200 L' },
];

/** How many of the equivalent the value makes: a count when at least about one, else a fraction of one. */
export function footprintEquivalent(value: number, equivalent: FootprintEquivalent): { count: string; label: string } {
  const n = value / equivalent.value;
  const inverse = Math.round(1 / n);
  if (n >= 1 || inverse <= 1) {
    const count = Math.max(1, twoSignificant(n));
    return { count: frenchNumber(count), label: count > 1 ? equivalent.many : equivalent.one };
  }
  return { count: inverse > 100 ? 'moins de 1/100' : `1/${inverse}`, label: `de ${equivalent.one}` };
}

// ---- Cycle dates: calendar days "YYYY-MM-DD", compared at midnight UTC.

const DAY_MS = 86_400_000;

function dayTime(day: string): number {
  return Date.parse(`${day.slice(0, 10)}T00:00:00Z`);
}

export function daysBetween(from: string, to: string): number {
  return Math.round((dayTime(to) - dayTime(from)) / DAY_MS);
}

export function todayUtc(now: number = Date.now()): string {
  return new Date(now).toISOString().slice(0, 10);
}

export function addDays(day: string, days: number): string {
  return new Date(dayTime(day) + days * DAY_MS).toISOString().slice(0, 10);
}

/** `cycle_end` is the first day after the cycle. */
export const lastDayOf = (cycleEnd: string) => addDays(cycleEnd, -1);

/** "17/12" */
export function dayMonth(day: string): string {
  return `${day.slice(8, 10)}/${day.slice(5, 7)}`;
}

/** "17 décembre" */
export function longDay(day: string): string {
  return new Date(dayTime(day)).toLocaleDateString('fr-FR', { day: 'numeric', month: 'long', timeZone: 'UTC' });
}

/** "17 déc." */
export function shortMonthDay(day: string): string {
  return new Date(dayTime(day)).toLocaleDateString('fr-FR', { day: 'numeric', month: 'short', timeZone: 'UTC' });
}

/** "Réinitialisé demain" / "Réinitialisé dans 12 jours". */
export function resetLabel(cycleEnd: string, today: string): string {
  const left = Math.max(0, daysBetween(today, cycleEnd));
  return `Réinitialisé ${left <= 1 ? 'demain' : `dans ${left} jours`}`;
}
