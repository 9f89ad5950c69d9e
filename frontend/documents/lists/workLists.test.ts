// The work lists' rules and the task days, as tables.
import { describe, expect, it } from 'vitest';
import type { NodeType } from '../../core/data/records';
import {
  companyTimeZone,
  dueDayLabel,
  dueOnDay,
  dueShortcuts,
  isLate,
  taskGroups,
  todayIn,
  toggleDoneStatus,
  type DayContext,
} from '../../core/taskDays';
import { ANY_STATUS, folderTypeOrder, quietNote, shownStatuses, sortAutomations, sortTasks, statusValue, toggleStatus } from './workLists';

const TASK: NodeType = {
  type: 'task',
  label: 'Tâche',
  label_plural: 'Tâches',
  icon: null,
  behaviors: null,
  properties_schema: {
    statuses: {
      todo: { label: 'À faire', phase: 'todo', order: 1 },
      doing: { label: 'En cours', phase: 'doing', order: 2 },
      done: { label: 'Terminée', phase: 'done', order: 3 },
      dropped: { label: 'Abandonnée', phase: 'rejected', order: 4 },
    },
    properties: { importance: { label: 'Importance', enum: ['Urgent', 'Important', 'Normal'] } },
    initial_status: 'todo',
  },
  content_schema: null,
  deprecated_properties: null,
};

const AUTOMATION: NodeType = {
  ...TASK,
  type: 'automation',
  properties_schema: { kinds: { watch: { label: 'Veille', order: 1 }, report: { label: 'Rapport', order: 2 } } },
};

describe('status choices', () => {
  it.each([
    ['projects start on open work', null, 'open', ['todo', 'doing']],
    ['tasks start on the to-do phase', null, 'todo', ['todo']],
    ['a stored choice wins', ['done'], 'todo', ['done']],
    ['an empty choice stays empty (every status)', [], 'open', []],
  ] as const)('%s', (_, stored, which, expected) => {
    expect(shownStatuses(stored, TASK, which)).toEqual(expected);
  });

  it('toggles from the default set when nothing is stored', () => {
    expect(toggleStatus(null, TASK, 'open', 'done')).toEqual(['todo', 'doing', 'done']);
    expect(toggleStatus(null, TASK, 'open', 'todo')).toEqual(['doing']);
    expect(toggleStatus(['doing'], TASK, 'open', 'doing')).toEqual([]);
  });

  it.each([
    [['todo', 'doing'], 'à faire ou en cours'],
    [['todo', 'doing', 'done'], 'à faire, en cours ou terminée'],
    [[], ANY_STATUS],
    [['todo', 'doing', 'done', 'dropped'], ANY_STATUS],
  ])('%j reads "%s"', (selected, value) => {
    expect(statusValue(selected, TASK)).toBe(value);
  });
});

describe('orders', () => {
  const task = (title: string, planned_at: string | null, updated_at = '2026-12-01T10:00:00Z') => ({ title, planned_at, updated_at });

  it('sorts tasks by due date, undated last in title order', () => {
    const tasks = [
      task('Zinguer la verrière', '2026-12-24'),
      task('Sans date B', null),
      task('Écrire au client', '2026-12-18'),
      task('Sans date A', null),
    ];
    expect(sortTasks(tasks, 'due').map((t) => t.title)).toEqual(['Écrire au client', 'Zinguer la verrière', 'Sans date A', 'Sans date B']);
  });

  it.each([
    ['title', ['Écrire', 'Ranger', 'Zinguer']],
    ['updated', ['Ranger', 'Zinguer', 'Écrire']],
  ])('sorts tasks by %s', (sort, expected) => {
    const tasks = [
      task('Zinguer', null, '2026-12-02T10:00:00Z'),
      task('Écrire', null, '2026-12-01T10:00:00Z'),
      task('Ranger', null, '2026-12-03T10:00:00Z'),
    ];
    expect(sortTasks(tasks, sort).map((t) => t.title)).toEqual(expected);
  });

  const automations = [
    { title: 'Jamais lancée', kind: 'report', last_run_at: null },
    { title: 'Hier', kind: null, last_run_at: '2026-12-16T09:00:00Z' },
    { title: 'Ce matin', kind: 'watch', last_run_at: '2026-12-17T06:00:00Z' },
    { title: 'Aussi jamais', kind: 'watch', last_run_at: null },
  ];
  it.each([
    ['last', ['Ce matin', 'Hier', 'Aussi jamais', 'Jamais lancée']],
    ['kind', ['Aussi jamais', 'Ce matin', 'Jamais lancée', 'Hier']],
    ['title', ['Aussi jamais', 'Ce matin', 'Hier', 'Jamais lancée']],
  ])('sorts automations by %s', (sort, expected) => {
    expect(sortAutomations(automations, sort, AUTOMATION).map((a) => a.title)).toEqual(expected);
  });
});

describe('quiet projects', () => {
  const now = Date.parse('2026-12-17T12:00:00Z');
  it.each([
    [22, 'Aucune activité depuis 3 semaines'],
    [20, null],
    [21, null],
    [60, 'Aucune activité depuis 2 mois'],
    [35, 'Aucune activité depuis 1 mois'],
  ])('last active %i days ago → %s', (days, note) => {
    expect(quietNote(new Date(now - days * 86_400_000).toISOString(), now)).toBe(note);
  });
});

describe('folder order', () => {
  it('puts sub-folders, then tables, then the rest, then conversations, keeping the order within each', () => {
    const groups = ['conversation', 'note', 'table', 'contact', 'folder'].map((type) => ({ type }));
    expect(folderTypeOrder(groups).map((group) => group.type)).toEqual(['folder', 'table', 'note', 'contact', 'conversation']);
  });
});

describe('company days', () => {
  it.each([
    [{ timezone: 'America/New_York' }, 'America/New_York'],
    [{ timezone: 'Mars/Olympus' }, 'Europe/Paris'],
    [{ timezone: 42 }, 'Europe/Paris'],
    [{}, 'Europe/Paris'],
  ])('time zone setting %j → %s', (settings, zone) => {
    expect(companyTimeZone(settings)).toBe(zone);
  });

  it.each([
    ['2026-12-17T23:30:00Z', 'Europe/Paris', '2026-12-18'],
    ['2026-12-17T23:30:00Z', 'UTC', '2026-12-17'],
    ['2026-12-18T01:00:00Z', 'America/New_York', '2026-12-17'],
  ])('%s is on day %s in %s', (instant, zone, day) => {
    expect(todayIn(zone, Date.parse(instant))).toBe(day);
  });

  it.each([
    ['2026-12-17', 'Aujourd’hui'],
    ['2026-12-16', 'Hier'],
    ['2026-12-18', 'Demain'],
    ['2026-12-22', 'Mar. 22 déc.'],
  ])('labels %s as %s', (day, label) => {
    expect(dueDayLabel(day, '2026-12-17')).toBe(label);
  });

  it.each([
    ['a Sunday', '2026-12-20', ['2026-12-20', '2026-12-21']],
    ['a Monday', '2026-12-21', ['2026-12-21', '2026-12-22', '2026-12-28']],
    ['a Thursday', '2026-12-17', ['2026-12-17', '2026-12-18', '2026-12-21']],
  ])('shortcuts on %s', (_, today, days) => {
    expect(dueShortcuts(today).map((shortcut) => shortcut.day)).toEqual(days);
  });

  it.each([
    ['keeps the company time of day', '2026-12-17T13:30:00Z', '2026-12-21', '2026-12-21T13:30:00.000Z'],
    ['across the summer time change', '2027-03-26T13:30:00Z', '2027-03-29', '2027-03-29T12:30:00.000Z'],
    ['a bare day becomes midnight in Paris', '2026-12-17', '2026-12-18', '2026-12-17T23:00:00.000Z'],
    ['no previous due date', null, '2026-12-18', '2026-12-17T23:00:00.000Z'],
  ])('moving a due date %s', (_, previous, day, expected) => {
    expect(dueOnDay(day, previous, 'Europe/Paris')).toBe(expected);
  });
});

describe('task groups', () => {
  const context: DayContext = { today: '2026-12-17', zone: 'Europe/Paris', importance: ['Urgent', 'Important', 'Normal'] };
  const task = (title: string, planned_at: string | null, importance?: string) => ({
    title,
    planned_at,
    status: 'todo',
    properties: importance ? { importance } : {},
  });

  it('files tasks under their due bucket, by importance, then due date, then title', () => {
    const groups = taskGroups(
      [
        task('Plus tard', '2026-12-25'),
        task('Sans date', null),
        task('Hier', '2026-12-16'),
        task('Cette semaine', '2026-12-24'),
        task('Aujourd’hui normal', '2026-12-17', 'Normal'),
        task('Aujourd’hui urgent', '2026-12-17', 'Urgent'),
        task('Aujourd’hui sans importance', '2026-12-17'),
      ],
      'due',
      context,
    );
    expect(groups.map((group) => [group.title, group.late, group.tasks.map((t) => t.title)])).toEqual([
      ['En retard', true, ['Hier']],
      ['Aujourd’hui', false, ['Aujourd’hui urgent', 'Aujourd’hui normal', 'Aujourd’hui sans importance']],
      ['Dans les 7 jours', false, ['Cette semaine']],
      ['Plus tard', false, ['Plus tard']],
      ['Sans échéance', false, ['Sans date']],
    ]);
  });

  it('counts the day in the company time zone, not the browser’s', () => {
    // 23:30 UTC on the 17th is already the 18th in Paris.
    const [group] = taskGroups([task('Minuit passé', '2026-12-17T23:30:00Z')], 'due', context);
    expect(group!.title).toBe('Dans les 7 jours');
    const [inUtc] = taskGroups([task('Minuit passé', '2026-12-17T23:30:00Z')], 'due', { ...context, zone: 'UTC' });
    expect(inUtc!.title).toBe('Aujourd’hui');
  });

  it('groups by importance, unlisted values under "Importance non précisée"', () => {
    const groups = taskGroups(
      [task('B', '2026-12-20', 'Normal'), task('A', '2026-12-19', 'Normal'), task('C', null, 'Oublié'), task('D', null, 'Urgent')],
      'importance',
      context,
    );
    expect(groups.map((group) => [group.title, group.tasks.map((t) => t.title)])).toEqual([
      ['Urgent', ['D']],
      ['Normal', ['A', 'B']],
      ['Importance non précisée', ['C']],
    ]);
  });

  it.each([
    ['todo', '2026-12-16', true],
    ['done', '2026-12-16', false],
    ['dropped', '2026-12-16', false],
    ['todo', '2026-12-17', false],
  ])('a %s task due %s is late: %s', (status, planned_at, late) => {
    expect(isLate(TASK, { ...task('t', planned_at), status }, context)).toBe(late);
  });

  it.each([
    ['todo', 'done'],
    ['doing', 'done'],
    ['done', 'todo'],
  ])('checking a %s task makes it %s', (from, to) => {
    expect(toggleDoneStatus(TASK, from)).toBe(to);
  });

  it('leaves the status alone when the type has no done status', () => {
    expect(toggleDoneStatus(AUTOMATION, 'on')).toBe('on');
  });
});
