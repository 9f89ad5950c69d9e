// Days of the task lists, counted in the company's time zone whatever the browser's own: a task due at
// 02:00 Paris time is due "today" for a colleague reading from New York too.
import type { Node, NodeType } from './data/records';
import { statusPhase, typeProperties, typeSchema, typeStatuses } from './rules';

export const DEFAULT_TIME_ZONE = 'Europe/Paris';
const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const DAY_MS = 86_400_000;
const frenchOrder = new Intl.Collator('fr').compare;

const knownZones = new Map<string, boolean>();
function isTimeZone(zone: unknown): zone is string {
  if (typeof zone !== 'string' || zone === '') return false;
  let known = knownZones.get(zone);
  if (known === undefined) {
    try {
      new Intl.DateTimeFormat('en-US', { timeZone: zone });
      known = true;
    } catch {
      known = false;
    }
    knownZones.set(zone, known);
  }
  return known;
}

/** The company setting `timezone` when it names a real time zone, else Paris. */
export function companyTimeZone(settings: Record<string, unknown>): string {
  const zone = settings.timezone;
  return isTimeZone(zone) ? zone : DEFAULT_TIME_ZONE;
}

const partFormats = new Map<string, Intl.DateTimeFormat>();
function zoneParts(instant: number, zone: string): { year: number; month: number; day: number; hour: number; minute: number; second: number } {
  let format = partFormats.get(zone);
  if (!format) {
    format = new Intl.DateTimeFormat('en-US', {
      timeZone: zone,
      hourCycle: 'h23',
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
    });
    partFormats.set(zone, format);
  }
  const parts = Object.fromEntries(format.formatToParts(instant).map((part) => [part.type, part.value]));
  return {
    year: Number(parts.year),
    month: Number(parts.month),
    day: Number(parts.day),
    hour: Number(parts.hour),
    minute: Number(parts.minute),
    second: Number(parts.second),
  };
}

const pad = (value: number, size = 2) => String(value).padStart(size, '0');

/** The day (YYYY-MM-DD) that an instant falls on in a time zone. */
export function todayIn(zone: string, now: number = Date.now()): string {
  const parts = zoneParts(now, zone);
  return `${pad(parts.year, 4)}-${pad(parts.month)}-${pad(parts.day)}`;
}

/** The day of a stored due value: a bare day is that day; an instant is its day in the zone. */
export function dueDay(value: string | null | undefined, zone: string): string | null {
  if (!value) return null;
  if (DAY.test(value)) return value;
  const instant = Date.parse(value);
  return Number.isNaN(instant) ? null : todayIn(zone, instant);
}

function dayNumber(day: string): number {
  const match = DAY.exec(day)!;
  return Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3])) / DAY_MS;
}

export function addDays(day: string, days: number): string {
  return new Date((dayNumber(day) + days) * DAY_MS).toISOString().slice(0, 10);
}

/** Whole days from one day to another. */
export function daysBetween(from: string, to: string): number {
  return dayNumber(to) - dayNumber(from);
}

/** 0 for Sunday … 6 for Saturday. */
export function weekday(day: string): number {
  return new Date(dayNumber(day) * DAY_MS).getUTCDay();
}

/** The instant at which a wall-clock time of a day happens in a zone. */
export function zonedInstant(day: string, time: { hour: number; minute: number; second: number }, zone: string): number {
  const match = DAY.exec(day)!;
  const wall = Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3]), time.hour, time.minute, time.second);
  const offsetAt = (instant: number) => {
    const parts = zoneParts(instant, zone);
    return Date.UTC(parts.year, parts.month - 1, parts.day, parts.hour, parts.minute, parts.second) - instant;
  };
  const guess = wall - offsetAt(wall);
  // A second look settles instants near a change of summer time.
  return wall - offsetAt(guess);
}

export const MIDNIGHT = { hour: 0, minute: 0, second: 0 };

/** A new due instant on `day`, keeping the previous due time of day as the company clock reads it. */
export function dueOnDay(day: string, previous: string | null | undefined, zone: string): string {
  const before = previous && !DAY.test(previous) ? Date.parse(previous) : NaN;
  const time = Number.isNaN(before) ? MIDNIGHT : zoneParts(before, zone);
  return new Date(zonedInstant(day, time, zone)).toISOString();
}

const shortDayFormat = new Intl.DateTimeFormat('fr-FR', { weekday: 'short', day: 'numeric', month: 'short', timeZone: 'UTC' });

/** "Jeu. 17 déc." */
export function shortDayLabel(day: string): string {
  const text = shortDayFormat.format(dayNumber(day) * DAY_MS);
  return text.charAt(0).toUpperCase() + text.slice(1);
}

/** "Aujourd’hui", "Hier", "Demain", else the short day. */
export function dueDayLabel(day: string, today: string): string {
  const offset = daysBetween(today, day);
  if (offset === 0) return 'Aujourd’hui';
  if (offset === -1) return 'Hier';
  if (offset === 1) return 'Demain';
  return shortDayLabel(day);
}

export interface DueShortcut {
  key: 'today' | 'tomorrow' | 'monday';
  label: string;
  icon: string;
  day: string;
}

/** Today, tomorrow and next Monday (7 days ahead on a Monday; left out when it is tomorrow). */
export function dueShortcuts(today: string): DueShortcut[] {
  const shortcuts: DueShortcut[] = [
    { key: 'today', label: 'Aujourd’hui', icon: 'calendar-check', day: today },
    { key: 'tomorrow', label: 'Demain', icon: 'arrow-right', day: addDays(today, 1) },
  ];
  const toMonday = (8 - weekday(today)) % 7 || 7;
  if (toMonday > 1) shortcuts.push({ key: 'monday', label: 'Lundi prochain', icon: 'chevrons-right', day: addDays(today, toMonday) });
  return shortcuts;
}

// ---- Statuses and importance

export type TaskFields = Pick<Node, 'title' | 'status' | 'planned_at' | 'properties'>;

/** A done task goes back to the type's first status; another to the first done status. */
export function toggleDoneStatus(type: NodeType | undefined, status: string | null): string | null {
  const statuses = typeStatuses(type);
  if (statusPhase(type, status) === 'done') return typeSchema(type).initial_status ?? statuses[0]?.key ?? status;
  return statuses.find((entry) => entry.phase === 'done')?.key ?? status;
}

export function isOpenTask(type: NodeType | undefined, status: string | null): boolean {
  const phase = statusPhase(type, status);
  return phase === 'todo' || phase === 'doing';
}

export function isDoneTask(type: NodeType | undefined, status: string | null): boolean {
  return statusPhase(type, status) === 'done';
}

/** The values of the type's `importance` property, in schema order. */
export function importanceValues(type: NodeType | undefined): string[] {
  const values = typeProperties(type).find((property) => property.key === 'importance')?.enum;
  return Array.isArray(values) ? values.map(String) : [];
}

function importanceIndex(task: TaskFields, values: readonly string[]): number {
  const value = task.properties?.importance;
  const at = typeof value === 'string' ? values.indexOf(value) : -1;
  return at < 0 ? values.length : at;
}

export function doneOn(task: TaskFields): string | null {
  const value = task.properties?.done_on;
  return typeof value === 'string' ? value : null;
}

// ---- Groups

export type TaskSort = 'due' | 'importance';

export interface TaskGroup<T> {
  key: string;
  title: string;
  late: boolean;
  tasks: T[];
}

export interface DayContext {
  today: string;
  zone: string;
  importance: readonly string[];
}

const BUCKETS = [
  { key: 'late', title: 'En retard' },
  { key: 'today', title: 'Aujourd’hui' },
  { key: 'week', title: 'Dans les 7 jours' },
  { key: 'later', title: 'Plus tard' },
  { key: 'undated', title: 'Sans échéance' },
] as const;

type Bucket = (typeof BUCKETS)[number]['key'];

export function dueBucket(task: TaskFields, context: Pick<DayContext, 'today' | 'zone'>): Bucket {
  const day = dueDay(task.planned_at, context.zone);
  if (day === null) return 'undated';
  const offset = daysBetween(context.today, day);
  if (offset < 0) return 'late';
  if (offset === 0) return 'today';
  return offset <= 7 ? 'week' : 'later';
}

function byDueThenTitle(zone: string) {
  return (a: TaskFields, b: TaskFields) => {
    const dayA = a.planned_at ? Date.parse(a.planned_at) : NaN;
    const dayB = b.planned_at ? Date.parse(b.planned_at) : NaN;
    const missingA = Number.isNaN(dayA);
    const missingB = Number.isNaN(dayB);
    if (missingA !== missingB) return missingA ? 1 : -1;
    if (!missingA && dayA !== dayB) {
      // Bare days and instants compare on the company's clock.
      const keyA = dueDay(a.planned_at, zone)!;
      const keyB = dueDay(b.planned_at, zone)!;
      if (keyA !== keyB) return keyA < keyB ? -1 : 1;
      return dayA - dayB;
    }
    return frenchOrder(a.title, b.title);
  };
}

/** The tasks grouped by due bucket or by importance; empty groups are left out. */
export function taskGroups<T extends TaskFields>(tasks: readonly T[], sort: TaskSort, context: DayContext): TaskGroup<T>[] {
  const byDue = byDueThenTitle(context.zone);
  if (sort === 'importance') {
    const titles = [...context.importance, 'Importance non précisée'];
    const groups = titles.map((title, index) => ({ key: `importance-${index}`, title, late: false, tasks: [] as T[] }));
    for (const task of tasks) groups[importanceIndex(task, context.importance)]!.tasks.push(task);
    for (const group of groups) group.tasks.sort(byDue);
    return groups.filter((group) => group.tasks.length > 0);
  }
  const groups = BUCKETS.map((bucket) => ({ key: bucket.key, title: bucket.title, late: bucket.key === 'late', tasks: [] as T[] }));
  const at = new Map<Bucket, number>(BUCKETS.map((bucket, index) => [bucket.key, index]));
  for (const task of tasks) groups[at.get(dueBucket(task, context))!]!.tasks.push(task);
  for (const group of groups) {
    group.tasks.sort((a, b) => importanceIndex(a, context.importance) - importanceIndex(b, context.importance) || byDue(a, b));
  }
  return groups.filter((group) => group.tasks.length > 0);
}

/** A task whose due day has passed and that is neither done nor rejected. */
export function isLate(type: NodeType | undefined, task: TaskFields, context: Pick<DayContext, 'today' | 'zone'>): boolean {
  const phase = statusPhase(type, task.status);
  return phase !== 'done' && phase !== 'rejected' && dueBucket(task, context) === 'late';
}
