// Rules of the projects, tasks and automations lists: status choices, orders, quiet projects.
import { elapsedSince, joinOr } from '../../core/dates';
import type { Node, NodeType } from '../../core/data/records';
import { typeKinds, typeStatuses, type StatusEntry } from '../../core/rules';

const frenchOrder = new Intl.Collator('fr').compare;
const byTitle = (a: Pick<Node, 'title'>, b: Pick<Node, 'title'>) => frenchOrder(a.title, b.title);

/** Which statuses a list shows before the user picks: open work (projects, automations) or to-do tasks. */
export type DefaultStatuses = 'open' | 'todo';

export function defaultStatuses(type: NodeType | undefined, which: DefaultStatuses): string[] {
  return typeStatuses(type)
    .filter((status) => (which === 'todo' ? status.phase === 'todo' : status.phase !== 'done' && status.phase !== 'rejected'))
    .map((status) => status.key);
}

/** The stored choice, or the default set when there is none; an empty set means every status. */
export function shownStatuses(stored: readonly string[] | null, type: NodeType | undefined, which: DefaultStatuses): string[] {
  return stored ? [...stored] : defaultStatuses(type, which);
}

export function toggleStatus(stored: readonly string[] | null, type: NodeType | undefined, which: DefaultStatuses, key: string): string[] {
  const shown = shownStatuses(stored, type, which);
  return shown.includes(key) ? shown.filter((status) => status !== key) : [...shown, key];
}

export function passesStatus(node: Pick<Node, 'status'>, selected: readonly string[]): boolean {
  return selected.length === 0 || (node.status !== null && selected.includes(node.status));
}

export const ANY_STATUS = 'de n’importe quel statut';

export function statusValue(selected: readonly string[], type: NodeType | undefined): string {
  const statuses: StatusEntry[] = typeStatuses(type);
  if (selected.length === 0 || statuses.every((status) => selected.includes(status.key))) return ANY_STATUS;
  return joinOr(statuses.filter((status) => selected.includes(status.key)).map((status) => status.label.toLowerCase()));
}

// ---- Orders

export type TaskListSort = 'due' | 'updated' | 'title';
export const TASK_SORTS: readonly { key: TaskListSort; label: string; phrase: string }[] = [
  { key: 'due', label: 'Échéance', phrase: 'par échéance' },
  { key: 'updated', label: 'Dernière modification', phrase: 'par dernière modification' },
  { key: 'title', label: 'Titre', phrase: 'par titre' },
];

export type AutomationSort = 'last' | 'title' | 'kind';
export const AUTOMATION_SORTS: readonly { key: AutomationSort; label: string; phrase: string }[] = [
  { key: 'last', label: 'Dernier passage', phrase: 'par dernier passage' },
  { key: 'title', label: 'Titre', phrase: 'par titre' },
  { key: 'kind', label: 'Nature', phrase: 'par nature' },
];

type Sortable = Pick<Node, 'title' | 'planned_at' | 'updated_at'>;

/** Dated tasks first by due date, then undated ones; ties and undated tasks by title. */
export function sortTasks<T extends Sortable>(tasks: readonly T[], sort: string): T[] {
  const sorted = [...tasks];
  if (sort === 'title') return sorted.sort(byTitle);
  if (sort === 'updated') return sorted.sort((a, b) => Date.parse(b.updated_at) - Date.parse(a.updated_at));
  return sorted.sort((a, b) => {
    const dueA = a.planned_at ? Date.parse(a.planned_at) : NaN;
    const dueB = b.planned_at ? Date.parse(b.planned_at) : NaN;
    const missingA = Number.isNaN(dueA);
    const missingB = Number.isNaN(dueB);
    if (missingA !== missingB) return missingA ? 1 : -1;
    return (missingA ? 0 : dueA - dueB) || byTitle(a, b);
  });
}

type Automation = Pick<Node, 'title' | 'kind' | 'last_run_at'>;

/** By last run, newest first, those that never ran last; by kind in the type's order; or by title. */
export function sortAutomations<T extends Automation>(automations: readonly T[], sort: string, type: NodeType | undefined): T[] {
  const sorted = [...automations];
  if (sort === 'title') return sorted.sort(byTitle);
  if (sort === 'kind') {
    const kinds = typeKinds(type).map((kind) => kind.key);
    const rank = (automation: T) => {
      const at = automation.kind ? kinds.indexOf(automation.kind) : -1;
      return at < 0 ? kinds.length : at;
    };
    return sorted.sort((a, b) => rank(a) - rank(b) || byTitle(a, b));
  }
  return sorted.sort((a, b) => {
    if (!a.last_run_at || !b.last_run_at) return Number(!a.last_run_at) - Number(!b.last_run_at) || byTitle(a, b);
    return Date.parse(b.last_run_at) - Date.parse(a.last_run_at) || byTitle(a, b);
  });
}

// ---- Projects

export const QUIET_AFTER_MS = 21 * 86_400_000;

/** "Aucune activité depuis 3 semaines" for a project untouched for more than three weeks. */
export function quietNote(lastActivity: string, now: number = Date.now()): string | null {
  const at = Date.parse(lastActivity);
  if (Number.isNaN(at) || now - at <= QUIET_AFTER_MS) return null;
  return `Aucune activité depuis ${elapsedSince(lastActivity, now)}`;
}

// ---- Folders

const FOLDER_RANKS: Readonly<Record<string, number>> = { folder: 0, table: 1, conversation: 3 };

/** In a folder: sub-folders, then tables, then the other documents, then conversations. */
export function folderTypeOrder<T extends { type: string }>(groups: readonly T[]): T[] {
  const rank = (group: T) => FOLDER_RANKS[group.type] ?? 2;
  return groups
    .map((group, index) => ({ group, index }))
    .sort((a, b) => rank(a.group) - rank(b.group) || a.index - b.index)
    .map(({ group }) => group);
}
