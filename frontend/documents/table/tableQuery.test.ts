import { describe, expect, it } from 'vitest';
import type { NodeType } from '../../core/data/records';
import {
  filterFields,
  filterSentence,
  isFilterComplete,
  nextSort,
  normalizeTableView,
  operatorLabel,
  operatorPhrase,
  pageRange,
  pageWindow,
  sentenceHead,
  typeChoiceOptions,
  withOperator,
  type TableFilter,
} from './tableQuery';

const task: NodeType = {
  type: 'task',
  label: 'Tâche',
  label_plural: 'Tâches',
  icon: 'check-square',
  behaviors: {},
  properties_schema: {
    statuses: {
      doing: { label: 'En cours', phase: 'doing', order: 2 },
      todo: { label: 'À faire', phase: 'todo', order: 1 },
      done: { label: 'Terminée', phase: 'done', order: 3 },
    },
    kinds: { call: { label: 'Appel', order: 1 } },
    properties: {
      site: { label: 'Site', type: 'string', format: 'uri', order: 3 },
      estimate: { label: 'Estimation', type: 'number', order: 1 },
      importance: { label: 'Importance', type: 'string', enum: ['basse', 'haute'], order: 2 },
      secret: { label: 'Secret', type: 'string', hidden: true },
      tags: { label: 'Étiquettes', type: 'array', items: { format: 'email' } },
    },
    planned_label: 'Échéance',
  },
  content_schema: {},
  deprecated_properties: {},
};
const contact: NodeType = { ...task, type: 'contact', label: 'Contact', label_plural: 'Contacts', icon: 'user', properties_schema: {} };
const table: NodeType = { ...contact, type: 'table', label: 'Tableau', label_plural: 'Tableaux' };

describe('fields of a source type', () => {
  it('lists common fields, visible properties by order, dates and the links of every other type', () => {
    const fields = filterFields(task, [task, contact, table]);
    expect(fields.map((field) => [field.key, field.shape, field.label, field.icon ?? null])).toEqual([
      ['title', 'text', 'Nom', null],
      ['kind', 'choice', 'Nature', 'circle-dot'],
      ['status', 'choice', 'Statut', 'circle-dot'],
      ['workspace', 'choice', 'Espace', 'layers'],
      ['properties.estimate', 'number', 'Estimation', 'hash'],
      ['properties.importance', 'choice', 'Importance', 'circle-dot'],
      ['properties.site', 'text', 'Site', 'globe'],
      ['properties.tags', 'list', 'Étiquettes', 'mail'],
      ['planned_at', 'date', 'Échéance', 'calendar'],
      ['created_at', 'date', 'Date de création', 'calendar'],
      ['updated_at', 'date', 'Date de modification', 'clock'],
      ['links.task', 'link', 'Tâches', 'check-square'],
      ['links.contact', 'link', 'Contacts', 'user'],
    ]);
  });

  it('leaves out kinds and the planned date when the type has none', () => {
    const keys = filterFields(contact, []).map((field) => field.key);
    expect(keys).toEqual(['title', 'status', 'workspace', 'created_at', 'updated_at']);
  });

  it('offers statuses in the type’s order', () => {
    expect(typeChoiceOptions(task, 'status').map((option) => option.label)).toEqual(['À faire', 'En cours', 'Terminée']);
    expect(typeChoiceOptions(task, 'properties.importance').map((option) => option.key)).toEqual(['basse', 'haute']);
  });
});

describe('isFilterComplete', () => {
  it.each<[string, TableFilter, boolean]>([
    ['last_days 3650', { field: 'created_at', op: 'last_days', value: 3650 }, true],
    ['last_days 0', { field: 'created_at', op: 'last_days', value: 0 }, true],
    ['last_days 3651', { field: 'created_at', op: 'last_days', value: 3651 }, false],
    ['last_days 2.5', { field: 'created_at', op: 'last_days', value: 2.5 }, false],
    ['last_days -1', { field: 'created_at', op: 'last_days', value: -1 }, false],
    ['next_days as text', { field: 'created_at', op: 'next_days', value: '3' }, false],
    ['before 2024-02-29', { field: 'created_at', op: 'before', value: '2024-02-29' }, true],
    ['before 2023-02-29', { field: 'created_at', op: 'before', value: '2023-02-29' }, false],
    ['after 0000-01-01', { field: 'created_at', op: 'after', value: '0000-01-01' }, false],
    ['after 2024-1-05', { field: 'created_at', op: 'after', value: '2024-1-05' }, false],
    ['between two numbers', { field: 'properties.estimate', op: 'between', value: [1, 4] }, true],
    ['between two days', { field: 'created_at', op: 'between', value: ['2024-01-01', '2024-02-01'] }, true],
    ['between number and day', { field: 'created_at', op: 'between', value: [3, '2024-02-01'] }, false],
    ['between one number', { field: 'properties.estimate', op: 'between', value: [3] }, false],
    ['eq finite', { field: 'properties.estimate', op: 'eq', value: 2 }, true],
    ['eq infinite', { field: 'properties.estimate', op: 'eq', value: Infinity }, false],
    ['eq blank', { field: 'properties.estimate', op: 'eq', value: '' }, false],
    ['contains text', { field: 'title', op: 'contains', value: 'laiton' }, true],
    ['contains blank', { field: 'title', op: 'contains', value: '   ' }, false],
    ['in two statuses', { field: 'status', op: 'in', value: ['todo', 'doing'] }, true],
    ['in nothing', { field: 'status', op: 'in', value: [] }, false],
    ['is_set without value', { field: 'title', op: 'is_set' }, true],
    ['none without value', { field: 'links.contact', op: 'none' }, true],
    ['unknown operator', { field: 'title', op: 'resembles', value: 'x' }, false],
  ])('%s → %s', (_, filter, complete) => {
    expect(isFilterComplete(filter)).toBe(complete);
  });
});

describe('switching operators', () => {
  it.each<[string, TableFilter, string, 'date' | 'number', unknown]>([
    ['before → after keeps the day', { field: 'created_at', op: 'before', value: '2024-03-02' }, 'after', 'date', '2024-03-02'],
    ['before → last_days drops it', { field: 'created_at', op: 'before', value: '2024-03-02' }, 'last_days', 'date', undefined],
    ['last_days → next_days keeps the count', { field: 'created_at', op: 'last_days', value: 7 }, 'next_days', 'date', 7],
    ['eq → lt keeps the number', { field: 'properties.estimate', op: 'eq', value: 3 }, 'lt', 'number', 3],
    ['eq → between drops it', { field: 'properties.estimate', op: 'eq', value: 3 }, 'between', 'number', undefined],
    ['eq → is_set drops it', { field: 'properties.estimate', op: 'eq', value: 3 }, 'is_set', 'number', undefined],
  ])('%s', (_, filter, op, shape, value) => {
    const next = withOperator(filter, op, shape);
    expect(next.op).toBe(op);
    expect(next.value).toEqual(value);
  });
});

describe('normalizeTableView', () => {
  it('takes defaults for a missing or broken value', () => {
    const defaults = { source_type: '', filters: [], columns: ['title'], sort: { field: 'updated_at', dir: 'desc' } };
    expect(normalizeTableView(null)).toEqual(defaults);
    expect(normalizeTableView({ filters: 'status' })).toEqual(defaults);
  });

  it('drops bad filters, non-text columns and a malformed sort, and puts title first', () => {
    const view = normalizeTableView({
      source_type: 'task',
      filters: [{ field: 'status', op: 'in', value: ['todo'] }, { field: 3, op: 'in' }, { field: 'title', op: 'resembles' }, null, 'status'],
      columns: ['status', 'title', 7, null, 'planned_at'],
      sort: { field: 'title', dir: 'sideways' },
    });
    expect(view).toEqual({
      source_type: 'task',
      filters: [{ field: 'status', op: 'in', value: ['todo'] }],
      columns: ['title', 'status', 'planned_at'],
      sort: { field: 'updated_at', dir: 'desc' },
    });
  });
});

describe('the sentence', () => {
  const fields = filterFields(task, [task, contact]);
  const field = (key: string) => fields.find((candidate) => candidate.key === key);

  it('opens on the plural label, saying when nothing filters', () => {
    expect(sentenceHead(task, 0)).toBe('Les tâches, sans filtre');
    expect(sentenceHead(task, 1)).toBe('Les tâches');
  });

  it.each<[string, TableFilter, { lead?: string; text: string }]>([
    ['two statuses in the type’s order', { field: 'status', op: 'in', value: ['doing', 'todo'] }, { lead: 'au statut', text: 'À faire ou En cours' }],
    ['no status yet', { field: 'status', op: 'in', value: [] }, { lead: 'au statut', text: '…' }],
    ['a chosen value the type lost', { field: 'status', op: 'in', value: ['todo', 'gone'] }, { lead: 'au statut', text: 'À faire ou gone' }],
    ['a property choice', { field: 'properties.importance', op: 'in', value: ['haute'] }, { lead: 'dont', text: '« Importance » est haute' }],
    ['the name', { field: 'title', op: 'starts', value: 'Zing' }, { lead: 'dont', text: 'le nom commence par « Zing »' }],
    ['a number range', { field: 'properties.estimate', op: 'between', value: [2, 5] }, { lead: 'dont', text: '« Estimation » vaut entre 2 et 5' }],
    ['a day range', { field: 'created_at', op: 'between', value: ['2024-01-05', '2024-02-30'] }, { lead: 'dont', text: 'la date de création est entre le 5 janv. 2024 et le …' }],
    ['a day', { field: 'planned_at', op: 'before', value: '2025-08-15' }, { lead: 'dont', text: '« Échéance » est avant le 15 août 2025' }],
    ['days back', { field: 'updated_at', op: 'last_days', value: 30 }, { lead: 'dont', text: 'la date de modification est dans les 30 derniers jours' }],
    ['no value yet', { field: 'properties.estimate', op: 'gt' }, { lead: 'dont', text: '« Estimation » vaut plus de …' }],
    ['linked contacts', { field: 'links.contact', op: 'some' }, { text: 'en lien avec des contacts' }],
    ['no linked contacts', { field: 'links.contact', op: 'none' }, { text: 'sans lien avec des contacts' }],
    ['a field the type lacks', { field: 'properties.ville', op: 'is', value: 'Lyon' }, { lead: 'dont', text: '« ville » est « Lyon »' }],
  ])('%s', (_, filter, words) => {
    const options = field(filter.field)?.shape === 'choice' ? typeChoiceOptions(task, filter.field) : [];
    expect(filterSentence(filter, { field: field(filter.field), options })).toEqual(words);
  });

  it.each([
    [{ 'catalogue-2027': 'Catalogue 2027' }, 'catalogue-2027', '« Catalogue 2027 »'],
    [{}, 'catalogue-2027', '« catalogue-2027 »'],
    [{}, '', '« … »'],
  ])('names the document of a links filter (%j, %s)', (titles, key, text) => {
    expect(filterSentence({ field: 'links', op: 'with', value: key }, { field: undefined, titles })).toEqual({ lead: 'en lien avec', text });
  });

  it.each([
    ['contains', 'text', 'contient'],
    ['before', 'date', 'est avant le…'],
    ['eq', 'number', 'vaut…'],
    ['between', 'number', 'vaut entre…'],
    ['between', 'date', 'est entre…'],
    ['last_days', 'date', 'est dans les N derniers jours'],
    ['is_set', 'text', 'n’est pas vide'],
    ['past', 'date', 'est avant aujourd’hui'],
    ['some', 'link', 'en lien avec des contacts'],
  ] as const)('labels %s on a %s field as “%s”', (op, shape, label) => {
    expect(operatorLabel(op, shape, 'Contacts')).toBe(label);
  });

  it('writes a list value with “ou”', () => {
    expect(operatorPhrase('in', ['a', 'b', 'c'], 'choice')).toBe('est a, b ou c');
  });
});

describe('sorting and paging', () => {
  it.each([
    [{ field: 'updated_at', dir: 'desc' }, 'created_at', { field: 'created_at', dir: 'desc' }],
    [{ field: 'created_at', dir: 'desc' }, 'created_at', { field: 'created_at', dir: 'asc' }],
    [{ field: 'updated_at', dir: 'desc' }, 'title', { field: 'title', dir: 'asc' }],
    [{ field: 'updated_at', dir: 'desc' }, 'links.contact', { field: 'links.contact', dir: 'desc' }],
  ] as const)('from %j a click on %s sorts %j', (sort, field, next) => {
    expect(nextSort(sort, field)).toEqual(next);
  });

  const shown = (page: number, count: number) => pageWindow(page, count).map((entry) => (entry === 'gap' ? '…' : String(entry + 1))).join(' ');
  it.each([
    [4, 10, '1 … 4 5 6 … 10'],
    [0, 10, '1 2 … 10'],
    [9, 10, '1 … 9 10'],
    [2, 3, '1 2 3'],
    [0, 1, '1'],
    [2, 5, '1 2 3 4 5'],
  ])('page %i of %i shows %s', (page, count, expected) => {
    expect(shown(page, count)).toBe(expected);
  });

  it.each([
    [0, 50, 120, '1–50 sur 120'],
    [2, 20, 120, '101–120 sur 120'],
    [0, 0, 0, '0–0 sur 0'],
  ])('page %i with %i rows of %i reads %s', (page, rows, total, text) => {
    expect(pageRange(page, rows, total)).toBe(text);
  });
});
