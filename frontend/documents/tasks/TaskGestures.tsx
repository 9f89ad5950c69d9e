// The task part of a row's menu: due-day shortcuts, the day selection and importance, each undoable from
// the toast it raises.
import { useState } from 'react';
import { failure } from '../../core/api';
import { useApp } from '../../core/app';
import { setNodeProperty, updateNode } from '../../core/data/nodes';
import type { NodeType } from '../../core/data/records';
import { nodePeople, nodeRelations } from '../../core/data/relations';
import { SELECTION_SETTING, addToSelection, removeFromSelection } from '../../core/data/tasks';
import { dueDay, dueOnDay, dueShortcuts, importanceValues, isOpenTask, shortDayLabel } from '../../core/taskDays';
import { useLoad } from '../../frame/errors';
import { Alert, Button, Icon, Text, textSize } from '../../frame/kit';
import { MenuItem } from '../rows/menuParts';
import { openDocument } from '../rows/openDocument';
import type { RowNode } from '../rows/rows';
import { useDayContext } from './dayContext';

export const UNDO_TOAST_MS = 8000;

export interface UndoToast {
  id: string;
  title: string;
  duration: number;
  body: React.ReactNode;
}

/** The toast body of a task gesture: the task's title and "Annuler". */
export function UndoToastBody({ title, undo, reload }: { title: string; undo: () => Promise<void>; reload: () => void }) {
  const { set, toast } = useApp();
  const [state, setState] = useState<'idle' | 'undoing' | 'undone'>('idle');
  const [failed, setFailed] = useState<string | null>(null);
  const keep = (duration: number) => set({ toast: { ...(toast as UndoToast), duration } });
  return (
    <div className="ds-column ds-gap-6">
      <div style={{ display: 'flex', alignItems: 'center', gap: 10 }}>
        <span style={{ flex: 1, minWidth: 0 }}>{title}</span>
        <Button
          size="sm"
          variant="plain"
          disabled={state !== 'idle'}
          onClick={() => {
            setState('undoing');
            setFailed(null);
            keep(0);
            undo().then(
              () => {
                setState('undone');
                reload();
                keep(1);
              },
              (cause: unknown) => {
                setState('idle');
                setFailed(failure(cause).message);
              },
            );
          }}
        >
          {state === 'undoing' ? 'Annulation…' : 'Annuler'}
        </Button>
      </div>
      {failed && <Text tone="danger">{failed}</Text>}
    </div>
  );
}

export interface TaskGesturesProps {
  task: RowNode;
  type: NodeType | undefined;
  editable: boolean;
  busy: boolean;
  run: (action: () => Promise<void> | void, after?: 'reload' | 'close' | 'stay') => void;
  reload: () => void;
}

function Caption({ children }: { children: React.ReactNode }) {
  return <p style={{ margin: '4px 12px 4px', fontSize: 12.5, color: 'var(--text-secondary)' }}>{children}</p>;
}

export function TaskGestures({ task, type, editable, busy, run, reload }: TaskGesturesProps) {
  const app = useApp();
  const { me, reference, go } = app;
  const context = useDayContext();
  const loaded = useLoad(() => Promise.all([nodeRelations(task.id), nodePeople(task.id)]), [task.id]);
  if (loaded.failed) return <Alert onRetry={loaded.failed.retry ? loaded.reload : undefined} style={{ margin: '0 4px 8px' }}>{loaded.failed.message}</Alert>;
  if (!loaded.data) return <Caption>Chargement…</Caption>;
  const [relations, followers] = loaded.data;

  const folderId = reference.userSettings[me.id]?.[SELECTION_SETTING];
  const inSelection = typeof folderId === 'string' && relations.some((relation) => relation.other.id === folderId && relation.kind === 'related_to');
  const following = followers.includes(me.id);
  const current = dueDay(task.planned_at, context.zone);
  const open = isOpenTask(type, task.status);
  const importance = importanceValues(type);
  const currentImportance = typeof task.properties?.importance === 'string' ? task.properties.importance : null;

  const raise = (title: string, undo: () => Promise<void>) =>
    app.set({
      toast: {
        id: crypto.randomUUID(),
        title,
        duration: UNDO_TOAST_MS,
        body: <UndoToastBody title={task.title} undo={undo} reload={reload} />,
      } satisfies UndoToast,
    });

  const moveTo = (day: string) => async () => {
    const previous = task.planned_at;
    await updateNode(task.id, { planned_at: dueOnDay(day, previous, context.zone) });
    const leaves = inSelection && day > context.today;
    if (leaves) await removeFromSelection(folderId as string, task.id);
    raise('Échéance modifiée', async () => {
      await updateNode(task.id, { planned_at: previous });
      if (leaves) await addToSelection(folderId as string, task.id);
    });
  };

  const linked = relations.filter(
    (relation) => (relation.other.type === 'project' || relation.other.type === 'folder') && relation.other.id !== folderId,
  );

  return (
    <>
      {open && (
        <>
          <Caption>Échéance partagée avec les personnes qui suivent la tâche</Caption>
          {!following && <Caption>Suivez cette tâche pour la reporter et la retrouver le jour prévu.</Caption>}
          {dueShortcuts(context.today).map((shortcut) => {
            const isCurrent = shortcut.day === current;
            return (
              <MenuItem
                key={shortcut.key}
                icon={<Icon name={shortcut.icon} size={18} />}
                label={shortcut.label}
                trailing={shortDayLabel(shortcut.day)}
                current={isCurrent}
                disabled={busy || !editable || (shortcut.day > context.today && !following)}
                onClick={() => (shortcut.key === 'today' && isCurrent ? run(() => undefined, 'close') : run(moveTo(shortcut.day)))}
              />
            );
          })}
        </>
      )}
      {inSelection && (
        <MenuItem
          icon={<Icon name="sunset" size={18} />}
          label="Retirer de ma sélection"
          detail={current !== null && current <= context.today ? 'Elle reste dans Mes tâches : son échéance est arrivée' : undefined}
          disabled={busy}
          onClick={() =>
            run(async () => {
              await removeFromSelection(folderId as string, task.id);
              raise('Tâche retirée de ma sélection', () => addToSelection(folderId as string, task.id));
            })
          }
        />
      )}
      {importance.length > 0 && (
        <>
          <Caption>Importance</Caption>
          <div style={{ display: 'flex', gap: 4, padding: '0 4px 4px' }}>
            {importance.map((value) => {
              const [first, ...rest] = value.split(' ');
              return (
                <button
                  key={value}
                  type="button"
                  role="menuitemradio"
                  aria-checked={value === currentImportance}
                  aria-label={value}
                  disabled={busy || !editable}
                  onClick={() =>
                    value === currentImportance
                      ? run(() => undefined, 'close')
                      : run(async () => {
                          await setNodeProperty(task.id, 'importance', value);
                          raise('Importance modifiée', () => setNodeProperty(task.id, 'importance', currentImportance));
                        })
                  }
                  style={{
                    flex: 1,
                    padding: '6px 4px',
                    borderRadius: 'var(--radius-sm)',
                    border: `1.5px solid ${value === currentImportance ? 'var(--accent)' : 'var(--border-strong)'}`,
                    background: value === currentImportance ? 'var(--accent-tonal)' : 'transparent',
                    color: 'var(--text-primary)',
                    cursor: 'pointer',
                    fontFamily: 'var(--font-sans)',
                  }}
                >
                  <span style={{ display: 'block', fontSize: textSize('md'), fontWeight: 700 }}>{first}</span>
                  {rest.length > 0 && <span style={{ display: 'block', fontSize: textSize('3xs') }}>{rest.join(' ')}</span>}
                </button>
              );
            })}
          </div>
        </>
      )}
      {linked.map((relation) => {
        const otherType = reference.types.find((entry) => entry.type === relation.other.type);
        return (
          <MenuItem
            key={relation.other.id}
            icon={<Icon name={otherType?.icon ?? 'folder'} size={18} />}
            label={`Ouvrir « ${relation.other.title} »`}
            detail={otherType?.label}
            disabled={busy}
            onClick={() => run(() => openDocument(relation.other, go), 'close')}
          />
        );
      })}
    </>
  );
}
