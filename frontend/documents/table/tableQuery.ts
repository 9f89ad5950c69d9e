// The query of a table document and of the lists' filters: fields, operators, values and their French words.
import { joinOr } from '../../core/dates';
import type { NodeType } from '../../core/data/records';
import { propertyFormat, typeKinds, typeProperties, typeSchema, typeStatuses } from '../../core/rules';

export type FieldShape = 'choice' | 'text' | 'list' | 'number' | 'boolean' | 'date' | 'link' | 'node';

export interface FilterField {
  key: string;
  shape: FieldShape;
  label: string;
  icon?: string;
  format?: string;
}

export interface TableFilter {
  field: string;
  op: string;
  value?: unknown;
}

export interface TableSort {
  field: string;
  dir: 'asc' | 'desc';
}

export interface TableViewConfig {
  source_type: string;
  filters: TableFilter[];
  columns: string[];
  sort: TableSort;
}

export const DEFAULT_SORT: TableSort = { field: 'updated_at', dir: 'desc' };
export const MAX_FILTER_DAYS = 3650;
export const TABLE_PAGE_SIZE = 50;

export const SUMMARY_FIELD: FilterField = { key: 'summary', shape: 'text', label: 'Résumé', icon: 'align-left' };

/** Operators per shape; the first is the shape's default. */
export const FILTER_OPERATORS: Readonly<Record<FieldShape, readonly string[]>> = {
  choice: ['in'],
  text: ['contains', 'not_contains', 'is', 'starts', 'is_set', 'is_empty'],
  list: ['has', 'contains', 'is_set', 'is_empty'],
  number: ['eq', 'ne', 'lt', 'gt', 'between', 'is_set', 'is_empty'],
  boolean: ['is_true', 'is_false'],
  date: ['before', 'after', 'between', 'last_days', 'next_days', 'past', 'future', 'is_set', 'is_empty'],
  link: ['some', 'none'],
  node: ['with'],
};

const KNOWN_OPERATORS: ReadonlySet<string> = new Set(Object.values(FILTER_OPERATORS).flat());
const WITHOUT_VALUE: ReadonlySet<string> = new Set(['is_set', 'is_empty', 'past', 'future', 'is_true', 'is_false', 'some', 'none']);

export const OPERATOR_PHRASES: Readonly<Record<string, string>> = {
  contains: 'contient « {} »',
  not_contains: 'ne contient pas « {} »',
  is: 'est « {} »',
  has: 'inclut « {} »',
  starts: 'commence par « {} »',
  is_set: 'n’est pas vide',
  is_empty: 'est vide',
  eq: 'vaut {}',
  ne: 'ne vaut pas {}',
  lt: 'vaut moins de {}',
  gt: 'vaut plus de {}',
  before: 'est avant le {}',
  after: 'est après le {}',
  last_days: 'est dans les {} derniers jours',
  next_days: 'est dans les {} prochains jours',
  past: 'est avant aujourd’hui',
  future: 'est après aujourd’hui',
  is_true: 'est oui',
  is_false: 'est non',
  in: 'est {}',
};

export const FILTER_SUBJECTS: Readonly<Record<string, string>> = { kind: 'de nature', status: 'au statut', workspace: 'dans' };
export const FIELD_PHRASES: Readonly<Record<string, string>> = { title: 'le nom', created_at: 'la date de création', updated_at: 'la date de modification' };
export const SHORT_MONTHS = ['janv.', 'févr.', 'mars', 'avr.', 'mai', 'juin', 'juil.', 'août', 'sept.', 'oct.', 'nov.', 'déc.'] as const;

export function isKnownOperator(op: unknown): op is string {
  return typeof op === 'string' && KNOWN_OPERATORS.has(op);
}

export function operatorTakesValue(op: string): boolean {
  return !WITHOUT_VALUE.has(op);
}

// ---- Fields of a source type

/** The shape of a property of a type's schema. */
export function fieldShape(definition: { type?: unknown; enum?: unknown; format?: unknown }): FieldShape {
  const type = definition.type;
  if (Array.isArray(definition.enum) && (type === 'string' || type === 'number' || type === 'integer')) return 'choice';
  if (type === 'array') return 'list';
  if (type === 'number' || type === 'integer') return 'number';
  if (type === 'boolean') return 'boolean';
  if (definition.format === 'date' || definition.format === 'date-time') return 'date';
  return 'text';
}

const FORMAT_ICONS: Readonly<Record<string, string>> = { uri: 'globe', email: 'mail', phone: 'phone' };
const SHAPE_ICONS: Partial<Record<FieldShape, string>> = {
  choice: 'circle-dot',
  list: 'list',
  number: 'hash',
  boolean: 'circle-check',
  date: 'calendar',
  link: 'link',
  node: 'link',
};

export function pluralLabel(type: NodeType | undefined, fallback: string): string {
  return type?.label_plural || type?.label || fallback;
}

/** The fields a table over this type can show and filter on, in the order the menus list them. */
export function filterFields(type: NodeType, types: readonly NodeType[]): FilterField[] {
  const fields: FilterField[] = [{ key: 'title', shape: 'text', label: 'Nom' }];
  if (typeKinds(type).length > 0) fields.push({ key: 'kind', shape: 'choice', label: 'Nature', icon: 'circle-dot' });
  fields.push({ key: 'status', shape: 'choice', label: 'Statut', icon: 'circle-dot' });
  fields.push({ key: 'workspace', shape: 'choice', label: 'Espace', icon: 'layers' });
  for (const property of typeProperties(type)) {
    if (property.hidden) continue;
    const shape = fieldShape(property);
    const format = propertyFormat(property);
    const icon = (format && FORMAT_ICONS[format]) ?? SHAPE_ICONS[shape];
    fields.push({ key: `properties.${property.key}`, shape, label: property.label ?? property.key, ...(icon ? { icon } : {}), ...(format ? { format } : {}) });
  }
  const planned = typeSchema(type).planned_label;
  if (planned) fields.push({ key: 'planned_at', shape: 'date', label: planned, icon: 'calendar' });
  fields.push({ key: 'created_at', shape: 'date', label: 'Date de création', icon: 'calendar' });
  fields.push({ key: 'updated_at', shape: 'date', label: 'Date de modification', icon: 'clock' });
  for (const other of types) {
    if (other.type === 'table') continue;
    fields.push({ key: `links.${other.type}`, shape: 'link', label: pluralLabel(other, other.type), icon: other.icon ?? 'file-text' });
  }
  return fields;
}

export function isPropertyField(key: string): boolean {
  return key.startsWith('properties.');
}

export function isLinkField(key: string): boolean {
  return key.startsWith('links.');
}

// ---- Values

export type ValueKind = 'pair' | 'days' | 'day' | 'number' | 'text';

export function valueKind(op: string, shape: FieldShape | undefined): ValueKind {
  if (op === 'between') return 'pair';
  if (op === 'last_days' || op === 'next_days') return 'days';
  if (op === 'before' || op === 'after') return 'day';
  if (shape === 'number') return 'number';
  return 'text';
}

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A day written year-month-day that exists in the calendar, year above 0. */
export function isFilterDay(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  const match = DAY.exec(value);
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (year < 1) return false;
  const date = new Date(Date.UTC(2000, month - 1, day));
  date.setUTCFullYear(year);
  return date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day;
}

function isFiniteNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** Whether a filter's value is one the server can evaluate; only such filters are sent and saved. */
export function isFilterComplete(filter: TableFilter): boolean {
  const { op, value } = filter;
  if (!isKnownOperator(op)) return false;
  if (!operatorTakesValue(op)) return true;
  switch (op) {
    case 'in':
      return Array.isArray(value) && value.length > 0 && value.every((item) => typeof item === 'string');
    case 'between':
      return (
        Array.isArray(value) &&
        value.length === 2 &&
        (value.every(isFiniteNumber) || value.every(isFilterDay))
      );
    case 'last_days':
    case 'next_days':
      return Number.isInteger(value) && (value as number) >= 0 && (value as number) <= MAX_FILTER_DAYS;
    case 'before':
    case 'after':
      return isFilterDay(value);
    case 'eq':
    case 'ne':
    case 'lt':
    case 'gt':
      return isFiniteNumber(value);
    default:
      return typeof value === 'string' && value.trim() !== '';
  }
}

/** Another operator keeps the value only when both take a value of the same kind. */
export function withOperator(filter: TableFilter, op: string, shape: FieldShape | undefined): TableFilter {
  const keep =
    operatorTakesValue(filter.op) && operatorTakesValue(op) && valueKind(filter.op, shape) === valueKind(op, shape);
  return keep ? { field: filter.field, op, value: filter.value } : { field: filter.field, op };
}

// ---- The stored view

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Reads a stored view: defaults for what is missing, bad entries dropped, `title` first. */
export function normalizeTableView(stored: unknown): TableViewConfig {
  const raw = isObject(stored) ? stored : {};
  const filters = Array.isArray(raw.filters)
    ? raw.filters.flatMap((entry): TableFilter[] => {
        if (!isObject(entry) || typeof entry.field !== 'string' || !entry.field || !isKnownOperator(entry.op)) return [];
        return [entry.value === undefined ? { field: entry.field, op: entry.op } : { field: entry.field, op: entry.op, value: entry.value }];
      })
    : [];
  const stored_columns = Array.isArray(raw.columns) ? raw.columns.filter((column): column is string => typeof column === 'string' && column !== '') : [];
  const columns = ['title', ...new Set(stored_columns.filter((column) => column !== 'title'))];
  const sort = raw.sort;
  const validSort = isObject(sort) && typeof sort.field === 'string' && sort.field !== '' && (sort.dir === 'asc' || sort.dir === 'desc');
  return {
    source_type: typeof raw.source_type === 'string' ? raw.source_type : '',
    filters,
    columns,
    sort: validSort ? { field: sort.field as string, dir: sort.dir as 'asc' | 'desc' } : { ...DEFAULT_SORT },
  };
}

/** The view as it is sent and saved: complete filters only. */
export function completeView(view: TableViewConfig): TableViewConfig {
  return { ...view, filters: view.filters.filter(isFilterComplete) };
}

// ---- Words

export function formatFilterDay(value: unknown): string {
  if (!isFilterDay(value)) return '…';
  const [year, month, day] = value.split('-').map(Number) as [number, number, number];
  return `${day} ${SHORT_MONTHS[month - 1]} ${year}`;
}

function isBlank(value: unknown): boolean {
  return value === undefined || value === null || (typeof value === 'string' && value.trim() === '') || (Array.isArray(value) && value.length === 0);
}

function valueText(value: unknown, day: boolean): string {
  if (isBlank(value)) return '…';
  if (day) return formatFilterDay(value);
  if (Array.isArray(value)) return joinOr(value.map((item) => String(item)));
  return String(value);
}

export function operatorPhrase(op: string, value: unknown, shape: FieldShape | undefined): string {
  if (op === 'between') {
    const pair = Array.isArray(value) ? value : [];
    if (shape === 'number') return `vaut entre ${valueText(pair[0], false)} et ${valueText(pair[1], false)}`;
    return `est entre le ${formatFilterDay(pair[0])} et le ${formatFilterDay(pair[1])}`;
  }
  const phrase = OPERATOR_PHRASES[op] ?? op;
  return phrase.replace('{}', valueText(value, op === 'before' || op === 'after'));
}

/** An operator's entry in its chooser. */
export function operatorLabel(op: string, shape: FieldShape | undefined, plural: string): string {
  if (op === 'some') return `en lien avec des ${plural.toLowerCase()}`;
  if (op === 'none') return `sans lien avec des ${plural.toLowerCase()}`;
  if (op === 'between') return shape === 'number' ? 'vaut entre…' : 'est entre…';
  if (op === 'last_days') return 'est dans les N derniers jours';
  if (op === 'next_days') return 'est dans les N prochains jours';
  const phrase = OPERATOR_PHRASES[op] ?? op;
  return phrase.replace(' « {} »', '').replace(' le {}', ' le…').replace(' {}', '…');
}

export interface ChoiceOption {
  key: string;
  label: string;
  phase?: string;
}

/** The labels of the chosen options, in option order; chosen values the options lack are labelled by themselves. */
export function chosenLabels(value: unknown, options: readonly ChoiceOption[]): string[] {
  const chosen = new Set(Array.isArray(value) ? value.map(String) : []);
  const known = options.filter((option) => chosen.has(option.key)).map((option) => option.label);
  const unknown = [...chosen].filter((key) => !options.some((option) => option.key === key));
  return [...known, ...unknown];
}

export interface SentenceContext {
  /** the field of the source type, absent when the type lacks it */
  field: FilterField | undefined;
  /** the options of a choice field */
  options?: readonly ChoiceOption[];
  /** the titles of linked documents, by key (`links` filters) */
  titles?: Readonly<Record<string, string>>;
}

export interface FilterWords {
  lead?: string;
  text: string;
}

/** The words of one filter in the table's sentence. */
export function filterSentence(filter: TableFilter, { field, options = [], titles = {} }: SentenceContext): FilterWords {
  if (filter.field === 'links') {
    const key = typeof filter.value === 'string' ? filter.value : '';
    return { lead: 'en lien avec', text: `« ${titles[key] || key || '…'} »` };
  }
  if (!field) {
    const name = filter.field.replace(/^properties\./, '');
    return { lead: 'dont', text: `« ${name} » ${operatorPhrase(filter.op, filter.value, undefined)}` };
  }
  if (field.shape === 'link') {
    const plural = field.label.toLowerCase();
    return { text: filter.op === 'none' ? `sans lien avec des ${plural}` : `en lien avec des ${plural}` };
  }
  if (field.shape === 'choice' && filter.op === 'in') {
    const labels = chosenLabels(filter.value, options);
    const joined = labels.length > 0 ? joinOr(labels) : '…';
    const subject = FILTER_SUBJECTS[field.key];
    if (subject) return { lead: subject, text: joined };
    return { lead: 'dont', text: `« ${field.label} » est ${joined}` };
  }
  const subject = FIELD_PHRASES[field.key] ?? `« ${field.label} »`;
  return { lead: 'dont', text: `${subject} ${operatorPhrase(filter.op, filter.value, field.shape)}` };
}

/** The first line of the sentence. */
export function sentenceHead(type: NodeType, filterCount: number): string {
  return `Les ${pluralLabel(type, type.type).toLowerCase()}${filterCount === 0 ? ', sans filtre' : ''}`;
}

// ---- Sorting and paging

const NEWEST_FIRST_FIELDS: ReadonlySet<string> = new Set(['created_at', 'updated_at', 'planned_at']);

/** A click on a column's header: the same field flips, a new one starts by its natural direction. */
export function nextSort(sort: TableSort, field: string): TableSort {
  if (sort.field === field) return { field, dir: sort.dir === 'asc' ? 'desc' : 'asc' };
  return { field, dir: NEWEST_FIRST_FIELDS.has(field) || isLinkField(field) ? 'desc' : 'asc' };
}

export function pageCount(total: number): number {
  return Math.max(1, Math.ceil(total / TABLE_PAGE_SIZE));
}

export type PageEntry = number | 'gap';

/** Page indexes to offer (from 0): first, previous, current, next and last, with gaps where numbers skip. */
export function pageWindow(page: number, count: number): PageEntry[] {
  const wanted = [...new Set([0, page - 1, page, page + 1, count - 1])].filter((index) => index >= 0 && index < count).sort((a, b) => a - b);
  const entries: PageEntry[] = [];
  wanted.forEach((index, position) => {
    if (position > 0 && index - wanted[position - 1]! > 1) entries.push('gap');
    entries.push(index);
  });
  return entries;
}

/** "{first}–{last} sur {total}" of a page of rows. */
export function pageRange(page: number, shown: number, total: number): string {
  const first = shown === 0 ? 0 : page * TABLE_PAGE_SIZE + 1;
  const last = Math.min(total, (page + 1) * TABLE_PAGE_SIZE);
  return `${first}–${last} sur ${total}`;
}

/** The statuses, kinds or property values a choice field offers, and chosen values missing from them. */
export function typeChoiceOptions(type: NodeType, fieldKey: string): ChoiceOption[] {
  if (fieldKey === 'status') return typeStatuses(type).map((status) => ({ key: status.key, label: status.label, phase: status.phase }));
  if (fieldKey === 'kind') return typeKinds(type).map((kind) => ({ key: kind.key, label: kind.label }));
  if (isPropertyField(fieldKey)) {
    const property = typeSchema(type).properties?.[fieldKey.slice('properties.'.length)];
    const values = Array.isArray(property?.enum) ? (property.enum as unknown[]) : [];
    return values.map((value) => ({ key: String(value), label: String(value) }));
  }
  return [];
}
