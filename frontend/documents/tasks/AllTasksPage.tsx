// Every task, filtered by who follows it and its status, sorted by the user's choice.
import { useApp, useSession, useNavigation } from '../../core/app';
import { useScreenFilters } from '../../core/screenFilters';
import { formatDate, relativeDay } from '../../core/dates';
import { listNodes } from '../../core/data/nodes';
import type { Node, Relation } from '../../core/data/records';
import { peopleByNode, relationsByNode } from '../../core/data/relations';
import { statusOf } from '../../core/rules';
import { dueDay, isLate, type DayContext } from '../../core/taskDays';
import { useLoad } from '../../frame/errors';
import {
  Alert,
  AvatarStack,
  EmptyState,
  Page,
  PageHeader,
  Sentence,
  StatusPill,
  Tag,
  Text,
  textSize,
  type SentenceOption,
} from '../../frame/kit';
import { VirtualList } from '../../frame/kit/virtual';
import { NodeRow, RowActionsButton } from '../rows/NodeRow';
import { openDocument } from '../rows/openDocument';
import { useDayContext, useTaskType } from './dayContext';
import { ListFailures, TaskPane, useTaskList, type TaskListModel } from './taskList';
import { TASK_SORTS, passesStatus, shownStatuses, sortTasks } from '../lists/workLists';
import { statusLine } from '../lists/ProjectsPage';

const ROW_HEIGHT = 78;
/** Above this many rows the list draws only the rows in view. */
const LONG_LIST = 200;
const LONG_LIST_HEIGHT = 720;

interface AllTasks {
  tasks: Node[];
  followers: Map<string, string[]>;
  relations: Map<string, Relation[]>;
}

async function loadAllTasks(): Promise<AllTasks> {
  const tasks = await listNodes({ type: 'task' });
  const ids = tasks.map((task) => task.id);
  const [followers, relations] = await Promise.all([peopleByNode(ids), relationsByNode(ids, { withContent: false })]);
  return { tasks, followers, relations };
}

function followedBy(owner: string, me: string, followers: readonly string[]): boolean {
  if (owner === 'all') return true;
  return followers.includes(owner === 'mine' ? me : owner);
}

function FollowersLine({ ids }: { ids: readonly string[] }) {
  const { reference, me } = useSession();
  const names = ids.map((id) => (id === me.id ? me.name : reference.users.find((user) => user.id === id)?.name) || 'cette personne');
  if (ids.length === 0) return <span>Personne ne suit</span>;
  const who = ids.length > 1 ? `${ids.length} personnes` : ids[0] === me.id ? 'vous' : names[0];
  return (
    <span title={names.join(', ')} style={{ display: 'inline-flex', alignItems: 'center', gap: 6 }}>
      <AvatarStack people={names.map((name) => ({ name }))} size={22} max={3} />
      {`Suivi par ${who}`}
    </span>
  );
}

function AllTaskRow({ task, data, list, reload, context }: { task: Node; data: AllTasks; list: TaskListModel; reload: () => void; context: DayContext }) {
  const { reference } = useSession();
  const { mobile, go } = useNavigation();
  const type = useTaskType();
  const status = statusOf(type, task.status ?? '');
  const day = dueDay(task.planned_at, context.zone);
  const late = isLate(type, task, context);
  const dueColumn = (
    <div style={{ display: 'flex', flexDirection: 'column', fontSize: textSize('xs'), color: late ? 'var(--danger)' : 'var(--text-secondary)' }}>
      <Text weight="semibold">{day ? formatDate(day) : 'Sans échéance'}</Text>
      {day && <span>{relativeDay(day).text}</span>}
    </div>
  );
  return (
    <NodeRow node={task} reload={reload} open={() => list.open(task)} taskGestures>
      <div
        style={{
          display: 'grid',
          gridTemplateColumns: mobile ? 'minmax(0,1fr) auto' : 'minmax(0,1fr) 120px 124px auto',
          alignItems: 'center',
          gap: 12,
          ...(mobile ? { minHeight: ROW_HEIGHT } : { height: ROW_HEIGHT, boxSizing: 'border-box', overflow: 'hidden' }),
          padding: '10px 16px',
          borderTop: 'var(--hairline)',
          background: list.opened === task.key ? 'var(--accent-tonal)' : undefined,
        }}
      >
        <div style={{ display: 'flex', flexDirection: 'column', gap: 6, minWidth: 0 }}>
          <span style={{ fontWeight: 600, ...(mobile ? null : { overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }) }}>{task.title}</span>
          <span style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 8, fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
            <FollowersLine ids={data.followers.get(task.id) ?? []} />
            {(data.relations.get(task.id) ?? []).map((relation) => (
              <Tag
                key={`${relation.kind}-${relation.direct}-${relation.other.id}`}
                size="sm"
                icon={reference.types.find((entry) => entry.type === relation.other.type)?.icon ?? 'file-text'}
                onClick={() => void openDocument(relation.other, go)}
              >
                {relation.other.title}
              </Tag>
            ))}
          </span>
          {mobile && (
            <span style={{ display: 'flex', gap: 10, alignItems: 'center' }}>
              <StatusPill phase={status.phase}>{status.label}</StatusPill>
              {dueColumn}
            </span>
          )}
        </div>
        {!mobile && (
          <>
            <StatusPill phase={status.phase} style={{ justifySelf: 'start' }}>
              {status.label}
            </StatusPill>
            {dueColumn}
          </>
        )}
        <RowActionsButton />
      </div>
    </NodeRow>
  );
}

export function AllTasksPage() {
  const app = useApp();
  const { me, reference, set } = app;
  const { taskOwner, taskStatuses, taskSort } = useScreenFilters();
  const type = useTaskType();
  const context = useDayContext();
  const loaded = useLoad(loadAllTasks, []);
  const list = useTaskList(loaded);

  if (loaded.failed && !loaded.data) {
    return (
      <Page>
        <PageHeader title="Tâches" />
        <Alert onRetry={loaded.failed.retry ? loaded.reload : undefined}>{loaded.failed.message}</Alert>
      </Page>
    );
  }
  const data = loaded.data;
  const selected = shownStatuses(taskStatuses, type, 'todo');
  const tasks = data?.tasks ?? [];
  const followersOf = (task: Node) => data?.followers.get(task.id) ?? [];
  const ofOwner = (owner: string) => tasks.filter((task) => followedBy(owner, me.id, followersOf(task)));
  const countFor = (owner: string) => ofOwner(owner).filter((task) => passesStatus(task, selected)).length;
  const owned = ofOwner(taskOwner);
  const shown = sortTasks(
    owned.filter((task) => passesStatus(task, selected)),
    taskSort,
  );
  const person = reference.users.find((user) => user.id === taskOwner);
  const ownerValue = taskOwner === 'mine' ? 'mes tâches' : taskOwner === 'all' ? 'toutes les tâches' : `les tâches de ${person?.name ?? 'cette personne'}`;
  const ownerOptions: SentenceOption[] = [
    { key: 'mine', label: 'Mes tâches', count: countFor('mine') },
    { key: 'all', label: 'Toutes les tâches', count: countFor('all') },
    ...reference.users.map((user) => ({
      key: user.id,
      label: user.id === me.id ? `${user.name ?? ''} — vous` : (user.name ?? user.email),
      avatar: { name: user.name ?? user.email },
      searchText: `${user.name ?? ''} ${user.email}`,
      count: countFor(user.id),
    })),
  ];
  const sortEntry = TASK_SORTS.find((entry) => entry.key === taskSort) ?? TASK_SORTS[0]!;

  return (
    <div style={{ display: 'flex', flex: 1, minHeight: 0 }}>
      <Page>
        <PageHeader title="Tâches" />
        <Sentence
          mobile={app.mobile}
          lines={[
            [
              'Afficher',
              {
                key: 'owner',
                title: 'Suivi par',
                kind: 'one',
                value: ownerValue,
                selected: taskOwner,
                options: ownerOptions,
                search: { placeholder: 'Rechercher un collaborateur…', empty: 'Aucun collaborateur trouvé.' },
                onPick: (key) => set({ taskOwner: key }),
              },
            ],
            statusLine(type, taskStatuses, 'todo', owned, (statuses) => set({ taskStatuses: statuses })),
            [
              'triées',
              {
                key: 'sort',
                title: 'Tri',
                kind: 'one',
                value: sortEntry.phrase,
                selected: sortEntry.key,
                options: TASK_SORTS.map((entry) => ({ key: entry.key, label: entry.label })),
                onPick: (key) => set({ taskSort: key }),
              },
            ],
          ]}
        />
        <ListFailures list={list} />
        {data && shown.length === 0 && (
          <EmptyState title="Aucune tâche ici">Élargissez les filtres pour en afficher.</EmptyState>
        )}
        {data && !app.mobile && shown.length > LONG_LIST && (
          // Thousands of rows: only those in view are drawn, each at the row's fixed height.
          <VirtualList
            label="Tâches"
            items={shown}
            rowHeight={ROW_HEIGHT}
            maxHeight={LONG_LIST_HEIGHT}
            itemKey={(task) => task.id}
            renderRow={(task) => <AllTaskRow task={task} data={data} list={list} reload={loaded.reload} context={context} />}
            style={{ background: 'var(--surface-card)', borderRadius: 'var(--radius-lg)', boxShadow: 'var(--shadow-card)' }}
          />
        )}
        {data && shown.length > 0 && (app.mobile || shown.length <= LONG_LIST) && (
          <div role="list" aria-label="Tâches" className="ds-card" style={{ borderRadius: 'var(--radius-lg)', overflow: 'hidden', boxShadow: 'var(--shadow-card)' }}>
            {shown.map((task) => (
              <div role="listitem" key={task.id}>
                <AllTaskRow task={task} data={data} list={list} reload={loaded.reload} context={context} />
              </div>
            ))}
          </div>
        )}
      </Page>
      <TaskPane list={list} order={shown} reload={loaded.reload} />
    </div>
  );
}


