// What the task lists share: the check box, the row, the groups and the list controller (optimistic done
// toggle, side pane).
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { failure, type Failure } from '../../core/api';
import { useNavigation, useSession } from '../../core/app';
import { updateNode } from '../../core/data/nodes';
import type { Node } from '../../core/data/records';
import { documentRoute } from '../../core/router';
import { canWriteSpace, statusPhase } from '../../core/rules';
import { dueDay, dueDayLabel, isLate, taskGroups, toggleDoneStatus, type DayContext, type TaskSort } from '../../core/taskDays';
import type { LoadResult } from '../../frame/errors';
import { Alert, Icon, textSize } from '../../frame/kit';
import { useTaskType } from './dayContext';
import { NodePane } from '../page/NodePane';
import { NodeRow, RowActionsButton } from '../rows/NodeRow';

/** A done check shows for this long before the list moves the task. */
export const DONE_SETTLE_MS = 700;

export function TaskCheckbox({ checked, onToggle, readOnly = false }: { checked: boolean; onToggle: () => void; readOnly?: boolean }) {
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={checked}
      aria-label={checked ? 'Rouvrir la tâche' : 'Marquer comme faite'}
      title={readOnly ? 'Vous n’avez que la lecture dans cet espace' : undefined}
      disabled={readOnly}
      onClick={(event) => {
        event.stopPropagation();
        onToggle();
      }}
      style={{
        width: 22,
        height: 22,
        flex: 'none',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        padding: 0,
        borderRadius: 6,
        border: `1.5px solid ${checked ? 'var(--accent)' : 'var(--border-strong)'}`,
        background: checked ? 'var(--accent)' : 'transparent',
        color: '#fff',
        cursor: readOnly ? 'not-allowed' : 'pointer',
      }}
    >
      {checked && <Icon name="check" size={14} strokeWidth={3} />}
    </button>
  );
}

export interface TaskListModel {
  /** a write that failed */
  failed: string | null;
  /** a reload that failed while the list is shown, and its retry */
  reloadFailed: Failure | null;
  retry: () => void;
  opened: string | null;
  open: (task: Node) => void;
  close: () => void;
  /** the status shown: the checked one until the list has reloaded after the write */
  statusOf: (task: Node) => string | null;
  toggle: (task: Node) => void;
  changes: number;
}

/** The list controller: an optimistic done toggle and the task open in the side pane. */
export function useTaskList(loaded: Pick<LoadResult<unknown>, 'reload' | 'failed'>): TaskListModel {
  const { reload } = loaded;
  const { reference, me } = useSession();
  const { mobile, go } = useNavigation();
  const type = useTaskType();
  const [opened, setOpened] = useState<string | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  const [optimistic, setOptimistic] = useState<ReadonlyMap<string, string | null>>(new Map());
  const [changes, setChanges] = useState(0);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  useEffect(() => () => timers.current.forEach(clearTimeout), []);

  // A checked status stays shown until the list has reloaded after its write, unless checked again since.
  const written = useRef(new Map<string, string | null>());
  const reloadList = () =>
    reload().then((fresh) => {
      if (!fresh) return;
      const settled = [...written.current];
      written.current.clear();
      setOptimistic((before) => {
        const after = new Map(before);
        for (const [taskId, status] of settled) if (after.get(taskId) === status) after.delete(taskId);
        return after;
      });
    });
  const settle = (taskId: string, status: string | null) => {
    written.current.set(taskId, status);
    setChanges((count) => count + 1);
    void reloadList();
  };

  return {
    failed,
    reloadFailed: loaded.failed,
    retry: () => void reloadList(),
    opened,
    changes,
    open: (task) => {
      if (mobile) go(documentRoute(task, 'body'));
      else setOpened(task.key);
    },
    close: () => setOpened(null),
    statusOf: (task) => (optimistic.has(task.id) ? optimistic.get(task.id)! : task.status),
    toggle: (task) => {
      if (!canWriteSpace(reference, me.id, task.workspace)) return;
      const current = optimistic.has(task.id) ? optimistic.get(task.id)! : task.status;
      const next = toggleDoneStatus(type, current);
      if (next === current) return;
      setFailed(null);
      setOptimistic((before) => new Map(before).set(task.id, next));
      const done = statusPhase(type, next) === 'done';
      updateNode(task.id, { status: next })
        .catch((cause: unknown) => setFailed(failure(cause).message))
        .finally(() => {
          if (done) timers.current.push(setTimeout(() => settle(task.id, next), DONE_SETTLE_MS));
          else settle(task.id, next);
        });
    },
  };
}

export interface TaskRowProps {
  task: Node;
  list: TaskListModel;
  context: DayContext;
  sort: TaskSort;
  reload: () => void;
  order: readonly Node[];
}

export function TaskRow({ task, list, context, sort, reload }: TaskRowProps) {
  const { reference, me } = useSession();
  const type = useTaskType();
  const status = list.statusOf(task);
  const phase = statusPhase(type, status);
  const done = phase === 'done';
  const day = dueDay(task.planned_at, context.zone);
  const late = !done && isLate(type, { ...task, status }, context);
  const dayTone = done ? 'var(--text-tertiary)' : late ? 'var(--danger)' : day === context.today ? 'var(--accent)' : 'var(--text-secondary)';
  const importance = sort !== 'importance' && typeof task.properties?.importance === 'string' ? task.properties.importance : null;
  return (
    <NodeRow node={task} reload={reload} open={() => list.open(task)} taskGestures>
      <div
        style={{
          display: 'flex',
          alignItems: 'flex-start',
          gap: 12,
          padding: '12px 16px',
          borderTop: 'var(--hairline)',
          background: list.opened === task.key ? 'var(--accent-tonal)' : undefined,
        }}
      >
        <div style={{ paddingTop: 1 }}>
          <TaskCheckbox checked={done} onToggle={() => list.toggle(task)} readOnly={!canWriteSpace(reference, me.id, task.workspace)} />
        </div>
        <div style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 4 }}>
          <span
            style={{
              fontWeight: 600,
              display: '-webkit-box',
              WebkitBoxOrient: 'vertical',
              WebkitLineClamp: 2,
              overflow: 'hidden',
              ...(done ? { textDecoration: 'line-through', color: 'var(--text-secondary)' } : null),
            }}
          >
            {task.title}
          </span>
          {(importance || day) && (
            <span style={{ display: 'flex', alignItems: 'center', gap: 10, fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
              {importance && <span>{importance}</span>}
              {day && (
                <span style={{ display: 'inline-flex', alignItems: 'center', gap: 4, color: dayTone }}>
                  <Icon name="calendar" size={13} />
                  {dueDayLabel(day, context.today)}
                </span>
              )}
            </span>
          )}
        </div>
        <RowActionsButton />
      </div>
    </NodeRow>
  );
}

export function GroupHeading({ children, late = false }: { children: ReactNode; late?: boolean }) {
  return <h3 style={{ margin: '18px 0 6px', fontSize: textSize('xs'), fontWeight: 700, color: late ? 'var(--danger)' : 'var(--text-primary)' }}>{children}</h3>;
}

/** The tasks under their group headings, each group a list card. */
export function TaskGroups({ tasks, sort, list, context, reload, order, title }: { tasks: readonly Node[]; sort: TaskSort; list: TaskListModel; context: DayContext; reload: () => void; order: readonly Node[]; title?: string }) {
  // A titled list is one group of its own ("Faites aujourd’hui"), kept in the given order.
  const groups = title ? [{ key: 'titled', title, late: false, tasks }] : taskGroups(tasks, sort, context);
  return (
    <>
      {groups.map((group) => (
        <section key={group.key} aria-label={group.title}>
          <GroupHeading late={group.late}>{group.title}</GroupHeading>
          <div className="ds-card" style={{ borderRadius: 'var(--radius-lg)', overflow: 'hidden', boxShadow: 'var(--shadow-card)' }}>
            {group.tasks.map((task) => (
              <TaskRow key={task.id} task={task} list={list} context={context} sort={sort} reload={reload} order={order} />
            ))}
          </div>
        </section>
      ))}
    </>
  );
}

/** The side pane on desktop, stepping through the tasks in the order shown. */
export function TaskPane({ list, order, reload }: { list: TaskListModel; order: readonly Node[]; reload: () => void }) {
  const { mobile, go } = useNavigation();
  useEffect(() => {
    if (!list.opened) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || document.querySelector('[role="menu"]')) return;
      const active = document.activeElement;
      if (active instanceof HTMLElement && (active.isContentEditable || ['INPUT', 'TEXTAREA'].includes(active.tagName))) return;
      list.close();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [list]);
  if (mobile || !list.opened) return null;
  const at = order.findIndex((task) => task.key === list.opened);
  const opened = order[at];
  return (
    <NodePane
      nodeKey={list.opened}
      canGoUp={at > 0}
      canGoDown={at >= 0 && at < order.length - 1}
      changes={list.changes}
      onClose={list.close}
      onStep={(step) => {
        const next = order[at + step];
        if (next) list.open(next);
      }}
      onChange={reload}
      onOpen={() => opened && go(documentRoute(opened, 'body'))}
    />
  );
}

/** Above the shown list: a write that failed, and a reload that failed (the list stays as it was). */
export function ListFailures({ list }: { list: TaskListModel }) {
  return (
    <>
      {list.failed && <Alert style={{ marginBottom: 12 }}>{list.failed}</Alert>}
      {list.reloadFailed && (
        <Alert style={{ marginBottom: 12 }} onRetry={list.reloadFailed.retry ? list.retry : undefined}>
          {list.reloadFailed.message}
        </Alert>
      )}
    </>
  );
}
