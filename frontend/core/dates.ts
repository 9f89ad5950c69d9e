// French wording of dates, delays and schedules, in the page's local time zone.
import type { User } from './data/records';

export type DateValue = string | number | Date;

const DAY_MS = 86_400_000;
const DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/;

export const WEEKDAYS = ['dimanche', 'lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi'] as const;

const dayFormat = new Intl.DateTimeFormat('fr-FR', { day: '2-digit', month: '2-digit', year: 'numeric' });
const longDayFormat = new Intl.DateTimeFormat('fr-FR', { day: 'numeric', month: 'long', year: 'numeric' });
const timeFormat = new Intl.DateTimeFormat('fr-FR', { hour: '2-digit', minute: '2-digit' });
const shortDayFormat = new Intl.DateTimeFormat('fr-FR', { day: 'numeric', month: 'short' });
const shortDayYearFormat = new Intl.DateTimeFormat('fr-FR', { day: 'numeric', month: 'short', year: 'numeric' });
const monthFormat = new Intl.DateTimeFormat('fr-FR', { month: 'long' });
const monthYearFormat = new Intl.DateTimeFormat('fr-FR', { month: 'long', year: 'numeric' });
const relativeLong = new Intl.RelativeTimeFormat('fr-FR', { numeric: 'auto', style: 'long' });
const relativeShort = new Intl.RelativeTimeFormat('fr-FR', { numeric: 'auto', style: 'short' });
const relativeNumeric = new Intl.RelativeTimeFormat('fr-FR', { numeric: 'always', style: 'long' });

/** A date-only text is midnight of that day in local time; anything else is a full date-time. */
export function parseDate(value: DateValue): Date {
  if (value instanceof Date) return new Date(value.getTime());
  if (typeof value === 'number') return new Date(value);
  const day = DATE_ONLY.exec(value);
  if (day) {
    const date = new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3]));
    // A day that does not exist (13th month, 30 February) would roll over into another one.
    return date.getMonth() === Number(day[2]) - 1 && date.getDate() === Number(day[3]) ? date : new Date(NaN);
  }
  return new Date(value);
}

export function isDateOnly(value: DateValue): boolean {
  return typeof value === 'string' && DATE_ONLY.test(value);
}

function midnight(date: Date): number {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

/** The text with its first letter in capital. */
export function capitalize(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

function lowerFirst(text: string): string {
  return text.charAt(0).toLowerCase() + text.slice(1);
}

function firstOfMonth(day: number): string {
  return day === 1 ? '1er' : String(day);
}

export function isValidDate(value: DateValue): boolean {
  return !Number.isNaN(parseDate(value).getTime());
}

/** Free values ("fin mars") reach the formatters too: a value that is not a date reads as its own text. */
function formatOrText(value: DateValue, format: (date: Date) => string): string {
  const date = parseDate(value);
  return Number.isNaN(date.getTime()) ? String(value) : format(date);
}

export function formatTime(value: DateValue): string {
  return formatOrText(value, (date) => timeFormat.format(date));
}

export function formatDate(value: DateValue): string {
  return formatOrText(value, (date) => dayFormat.format(date));
}

export function formatLongDate(value: DateValue): string {
  return formatOrText(value, (date) => longDayFormat.format(date).replace(/^1 /, '1er '));
}

export function formatDateTime(value: DateValue): string {
  if (isDateOnly(value) || !isValidDate(value)) return formatDate(value);
  return `${formatDate(value)} · ${formatTime(value)}`;
}

export function formatShortDay(value: DateValue, withYear = false): string {
  return formatOrText(value, (date) => (withYear ? shortDayYearFormat : shortDayFormat).format(date));
}

export function formatMonth(value: DateValue, withYear = false): string {
  return formatOrText(value, (date) => (withYear ? monthYearFormat : monthFormat).format(date));
}

/** Whole calendar days from today's midnight to the value's; rounding absorbs daylight-saving changes. */
export function dayOffset(value: DateValue, now: number = Date.now()): number {
  return Math.round((midnight(parseDate(value)) - midnight(new Date(now))) / DAY_MS);
}

export interface Relative {
  text: string;
  late: boolean;
}

function inLargerUnits(days: number, formatter: Intl.RelativeTimeFormat): string {
  const size = Math.abs(days);
  if (size < 7) return formatter.format(days, 'day');
  if (size < 31) return formatter.format(Math.round(days / 7), 'week');
  if (size < 365) return formatter.format(Math.round(days / 30), 'month');
  return formatter.format(Math.round(days / 365), 'year');
}

export function relativeTime(value: DateValue, now: number = Date.now(), short = false): Relative {
  const formatter = short ? relativeShort : relativeLong;
  if (!isValidDate(value)) return { text: String(value), late: false };
  const difference = parseDate(value).getTime() - now;
  const late = difference < 0;
  const minutes = Math.round(difference / 60_000);
  if (Math.abs(minutes) < 60) return { text: formatter.format(minutes, 'minute'), late };
  const hours = Math.round(difference / 3_600_000);
  if (Math.abs(hours) < 24) return { text: formatter.format(hours, 'hour'), late };
  return { text: inLargerUnits(dayOffset(value, now), formatter), late };
}

/** How long ago, in whole units and without "il y a": "3 semaines", "1 mois". */
export function elapsedSince(value: DateValue, now: number = Date.now()): string {
  return inLargerUnits(dayOffset(value, now), relativeNumeric).replace(/^il y a /, '');
}

export function relativeDay(value: DateValue, now: number = Date.now(), short = false): Relative {
  const date = parseDate(value);
  if (Number.isNaN(date.getTime())) return relativeTime(value, now, short);
  if (date.getHours() || date.getMinutes() || date.getSeconds() || date.getMilliseconds()) {
    return relativeTime(value, now, short);
  }
  const days = dayOffset(date, now);
  return { text: inLargerUnits(days, short ? relativeShort : relativeLong), late: days < 0 };
}

export function timeAgo(value: DateValue, now: number = Date.now()): string {
  const date = parseDate(value);
  if (Number.isNaN(date.getTime())) return String(value);
  const elapsed = now - date.getTime();
  const minutes = Math.floor(elapsed / 60_000);
  if (minutes < 1) return 'à l’instant';
  if (minutes < 60) return `il y a ${minutes} min`;
  const days = dayOffset(date, now);
  if (days === 0) return `il y a ${Math.floor(elapsed / 3_600_000)} h`;
  if (days === -1) return `hier à ${formatTime(date)}`;
  if (days >= -6) return `${WEEKDAYS[date.getDay()]} à ${formatTime(date)}`;
  if (date.getFullYear() === new Date(now).getFullYear()) return `${formatShortDay(date)} à ${formatTime(date)}`;
  return formatShortDay(date, true);
}

export function dateGroupLabel(value: DateValue, now: number = Date.now()): string {
  const date = parseDate(value);
  const days = dayOffset(date, now);
  if (days >= 0) return 'Aujourd’hui';
  if (days === -1) return 'Hier';
  if (days >= -6) return 'Les 7 derniers jours';
  const today = new Date(now);
  if (date.getFullYear() === today.getFullYear()) {
    if (date.getMonth() === today.getMonth()) return `Plus tôt en ${formatMonth(date)}`;
    return capitalize(formatMonth(date));
  }
  return capitalize(formatMonth(date, true));
}

export function earliestDateLabel(values: readonly DateValue[], now: number = Date.now()): string {
  const dates = values.filter(isValidDate).map(parseDate);
  if (dates.length === 0) return '';
  const earliest = dates.reduce((a, b) => (b.getTime() < a.getTime() ? b : a));
  const year = earliest.getFullYear() === new Date(now).getFullYear() ? '' : ` ${earliest.getFullYear()}`;
  return `${firstOfMonth(earliest.getDate())} ${formatMonth(earliest)}${year}`;
}

function schedulePhrase(dayOfMonth: string, month: string, dayOfWeek: string): string | null {
  if (month === '*' && dayOfMonth === '*') {
    if (dayOfWeek === '*') return 'Tous les jours';
    if (dayOfWeek === '1-5') return 'Du lundi au vendredi';
    if (/^[0-7]$/.test(dayOfWeek)) return `Chaque ${WEEKDAYS[Number(dayOfWeek) % 7]}`;
  }
  if (month === '*' && dayOfWeek === '*' && /^\d{1,2}$/.test(dayOfMonth)) {
    return `Le ${firstOfMonth(Number(dayOfMonth))} du mois`;
  }
  return null;
}

export function cronLabel(schedule: string | null | undefined, inline = false): string {
  if (!schedule) return inline ? 'à la demande' : 'Sans cadence';
  const text = schedule.trim().replace(/^TZ=\S+\s+/, '');
  const fields = text.split(/\s+/);
  if (fields.length !== 5) return text;
  const [minute, hour, dayOfMonth, month, dayOfWeek] = fields as [string, string, string, string, string];
  if (!/^\d{1,2}$/.test(minute) || !/^\d{1,2}$/.test(hour)) return text;
  const time = `${Number(hour)} h${Number(minute) === 0 ? '' : ` ${minute.padStart(2, '0')}`}`;
  const phrase = schedulePhrase(dayOfMonth, month, dayOfWeek);
  if (phrase === null) return text;
  return inline ? `${lowerFirst(phrase)} à ${time}` : `${phrase}, ${time}`;
}

export function joinOr(texts: readonly string[]): string {
  if (texts.length <= 1) return texts[0] ?? '';
  return `${texts.slice(0, -1).join(', ')} ou ${texts[texts.length - 1]}`;
}

/** How a person whose account is gone from the company's list is named. */
export const DEACTIVATED_ACCOUNT = 'Un compte désactivé';
export const ACCOUNT_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/** The people a value of format `user` may name: the company's accounts. */
export type NamedPeople = readonly Pick<User, 'id' | 'name' | 'email'>[];

/** A property's value as text in its format; given the company's people, a `user` value reads as a name rather than an account id. */
export function formatPropertyValue(value: unknown, format?: string, people?: NamedPeople): string {
  if (value === null || value === undefined) return '';
  if (Array.isArray(value)) return value.map((item) => formatPropertyValue(item, format, people)).join(', ');
  if (format === 'user' && people && typeof value === 'string') {
    const person = people.find((candidate) => candidate.id === value);
    if (person) return person.name || person.email;
    if (ACCOUNT_ID.test(value)) return DEACTIVATED_ACCOUNT;
  }
  if (format === 'date' && typeof value === 'string') return formatDate(value);
  if (format === 'date-time' && typeof value === 'string') return formatDateTime(value);
  if (typeof value === 'boolean') return value ? 'Oui' : 'Non';
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

export function daysLabel(days: number | null | undefined): string {
  if (days === null || days === undefined) return 'Sans fin';
  // Singular for 0 and 1, as every counted noun.
  return `${days} ${Math.abs(days) <= 1 ? 'jour' : 'jours'}`;
}

export function audienceLabel(audience: string, workspaceLabel: string): string {
  if (audience === 'workspace') return `Espace «\u00a0${workspaceLabel}\u00a0»`;
  if (audience === 'company') return 'Tous les collaborateurs';
  return 'Public';
}
