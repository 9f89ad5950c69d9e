// The top of a task's page: whether the task is in the user's day selection, and the gesture to change it.
import { useSession } from '../../core/app';
import type { Node, Relation } from '../../core/data/records';
import { SELECTION_SETTING, addToSelection, ensureSelectionFolder, removeFromSelection } from '../../core/data/tasks';
import { dueDay } from '../../core/taskDays';
import { Icon, textSize } from '../../frame/kit';
import { useDayContext } from './dayContext';

export interface SelectionBannerProps {
  task: Pick<Node, 'id' | 'planned_at'>;
  relations: readonly Relation[];
  followers: readonly string[];
  reload: () => void;
  run: (action: () => Promise<unknown>) => void;
}

export function SelectionBanner({ task, relations, followers, reload, run }: SelectionBannerProps) {
  const { me, reference, refresh } = useSession();
  const context = useDayContext();
  const folderId = reference.userSettings[me.id]?.[SELECTION_SETTING];
  const selected = typeof folderId === 'string' && relations.some((relation) => relation.other.id === folderId && relation.kind === 'related_to');
  const due = dueDay(task.planned_at, context.zone);
  // A task due today or late is in "Mes tâches" anyway.
  if ((due !== null && due <= context.today) || (!selected && !followers.includes(me.id))) return null;
  const toggle = () =>
    run(async () => {
      const folder = await ensureSelectionFolder(me.id, reference, refresh);
      await (selected ? removeFromSelection(folder, task.id) : addToSelection(folder, task.id));
      reload();
    });
  return (
    <button
      type="button"
      onClick={toggle}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 10,
        width: '100%',
        padding: '10px 14px',
        borderRadius: 'var(--radius-md)',
        border: 'var(--hairline)',
        background: selected ? 'var(--warning-bg)' : 'var(--surface-card)',
        color: selected ? 'var(--warning)' : 'var(--text-primary)',
        fontFamily: 'var(--font-sans)',
        fontSize: textSize('sm'),
        fontWeight: 600,
        textAlign: 'left',
        cursor: 'pointer',
      }}
    >
      <Icon name={selected ? 'sun' : 'sunrise'} size={18} />
      <span style={{ flex: 1 }}>{selected ? 'Dans ma sélection' : 'Ajouter à ma sélection'}</span>
      {selected && <span style={{ textDecoration: 'underline' }}>Retirer</span>}
    </button>
  );
}
