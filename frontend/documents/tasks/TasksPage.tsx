// The screen `tasks`: "Mes tâches" (the user's day), the tasks of one document (`tasks:<key>`), or every task
// (`tasks/all`).
import { useState } from 'react';
import { useApp, useSession, useNavigation } from '../../core/app';
import { listFavorites } from '../../core/data/conversations';
import { contentsById, nodeByKey, tableRows } from '../../core/data/nodes';
import type { Node, NodeType } from '../../core/data/records';
import { dropFinishedFromSelection, dueTodayTasks, ensureSelectionFolder, followedIds, tasksByDocument } from '../../core/data/tasks';
import { daysBetween, doneOn, dueDay, importanceValues, isDoneTask, isOpenTask, type DayContext, type TaskSort } from '../../core/taskDays';
import { useLoad } from '../../frame/errors';
import {
  Alert,
  Button,
  EmptyState,
  Icon,
  LoadingState,
  Page,
  PageHeader,
  Sentence,
  Text,
  textSize,
} from '../../frame/kit';
import { AllTasksPage } from './AllTasksPage';
import { normalizeTableView } from '../table/tableQuery';
import { useDayContext, useTaskType } from './dayContext';
import { ListFailures, TaskGroups, TaskPane, useTaskList } from './taskList';
import '../icons';

function SortSentence({ sort, onSort }: { sort: TaskSort; onSort: (sort: TaskSort) => void }) {
  return (
    <Sentence
      size="panel"
      lines={[
        [
          'Triées',
          {
            key: 'sort',
            title: 'Tri',
            kind: 'one',
            value: sort === 'importance' ? 'par importance' : 'par échéance',
            selected: sort,
            options: [
              { key: 'due', label: 'Par échéance' },
              { key: 'importance', label: 'Par importance' },
            ],
            onPick: (key) => onSort(key as TaskSort),
          },
        ],
      ]}
    />
  );
}

/** How many rows of a table of tasks stand for its tasks. */
const TABLE_TASKS = 200;

/** The first rows of a table document's own query, when it is a table of tasks. */
function tableTasks(type: string, content: unknown): Promise<Node[]> | null {
  const view = type === 'table' ? normalizeTableView(content) : null;
  if (view?.source_type !== 'task') return null;
  return tableRows({ source_type: view.source_type, filters: view.filters, sort: view.sort }, TABLE_TASKS, 0).then((rows) => rows as unknown as Node[]);
}

/** The favourite tables of tasks and their rows; a table whose query fails carries none. */
async function favoriteTaskTables(favorites: readonly Node[]): Promise<Map<string, Node[]>> {
  const tables = favorites.filter((favorite) => favorite.type === 'table');
  const contents = await contentsById(tables.map((table) => table.id));
  const found = new Map<string, Node[]>();
  await Promise.all(
    tables.map(async (table) => {
      const rows = tableTasks(table.type, contents.get(table.id));
      if (rows) found.set(table.id, await rows.catch(() => []));
    }),
  );
  return found;
}

interface MyDay {
  day: Node[];
  favoriteTasks: Node[];
  favoriteDocuments: { node: Node; count: number }[];
}

async function loadMyDay(userId: string, reference: Parameters<typeof ensureSelectionFolder>[1], type: NodeType | undefined, context: DayContext, refresh: () => void): Promise<MyDay> {
  const [folderId, favorites, followed, due] = await Promise.all([
    ensureSelectionFolder(userId, reference, refresh),
    listFavorites(),
    followedIds(userId),
    dueTodayTasks(userId, type, context.today, context.zone),
  ]);
  const documents = favorites.filter((favorite) => favorite.type !== 'task');
  const [linked, tables] = await Promise.all([
    tasksByDocument([folderId, ...documents.map((document) => document.id)]),
    favoriteTaskTables(documents),
  ]);
  for (const [id, tasks] of tables) linked.set(id, tasks);
  const selected = linked.get(folderId) ?? [];
  void dropFinishedFromSelection(folderId, selected, type, context.today);
  const selectedIds = new Set(selected.map((task) => task.id));
  const mine = (task: Node) => followed.has(task.id) && isOpenTask(type, task.status);
  return {
    day: [...selected, ...due.filter((task) => !selectedIds.has(task.id))],
    favoriteTasks: favorites.filter((favorite) => favorite.type === 'task' && mine(favorite)),
    favoriteDocuments: documents
      .map((node) => ({ node, count: (linked.get(node.id) ?? []).filter(mine).length }))
      .filter((entry) => entry.count > 0),
  };
}

const LATER_THAN_A_WEEK = 7;

export function MyTasksPage() {
  const app = useApp();
  const { me, reference, refresh, mobile, go } = app;
  const type = useTaskType();
  const context = useDayContext();
  const [sort, setSort] = useState<TaskSort>('due');
  const [showLater, setShowLater] = useState(false);
  const folderSetting = reference.userSettings[me.id]?.['tasks.day_folder'];
  const loaded = useLoad(() => loadMyDay(me.id, reference, type, context, refresh), [me.id, folderSetting, context.today]);
  const list = useTaskList(loaded);

  if (loaded.failed && !loaded.data) {
    return (
      <Page>
        <PageHeader title="Mes tâches" />
        <Alert onRetry={loaded.failed.retry ? loaded.reload : undefined}>{loaded.failed.message}</Alert>
      </Page>
    );
  }
  const data = loaded.data;
  // Tasks keep their place until the list reloads after a check: the row shows the check meanwhile.
  const open = data?.day.filter((task) => isOpenTask(type, task.status)) ?? [];
  const isLater = (task: Node) => {
    const day = dueDay(task.planned_at, context.zone);
    return day !== null && daysBetween(context.today, day) > LATER_THAN_A_WEEK;
  };
  const soon = open.filter((task) => !isLater(task));
  const later = open.filter(isLater);
  const doneToday = data?.day.filter((task) => isDoneTask(type, task.status) && doneOn(task) === context.today) ?? [];
  const order = [...soon, ...(showLater ? later : []), ...doneToday];
  const hasImportance = importanceValues(type).length > 0;

  return (
    <div style={{ display: 'flex', flex: 1, minHeight: 0 }}>
      <Page>
        <PageHeader title="Mes tâches" trailing={hasImportance ? <SortSentence sort={sort} onSort={setSort} /> : undefined} />
        <ListFailures list={list} />
        {!data && <LoadingState />}
        {data && (
          <div style={{ display: 'flex', flexDirection: mobile ? 'column' : 'row', gap: 24, alignItems: 'flex-start' }}>
            <div style={{ flex: 1, minWidth: 0 }}>
              {open.length === 0 && (
                <EmptyState title="Rien pour l’instant">
                  Les tâches que vous suivez arrivent ici le jour de leur échéance. Pour en garder une sous la main, ouvrez-la et touchez « Ajouter à ma sélection ».
                </EmptyState>
              )}
              <TaskGroups tasks={soon} sort={sort} list={list} context={context} reload={loaded.reload} order={order} />
              {later.length > 0 && (
                <Button variant="ghost" onClick={() => setShowLater(!showLater)} style={{ marginTop: 12 }}>
                  {`${showLater ? 'Masquer' : 'Afficher'} ${later.length}${later.length > 1 ? ' tâches' : ' tâche'} à plus d’une semaine`}
                </Button>
              )}
              {showLater && <TaskGroups tasks={later} sort={sort} list={list} context={context} reload={loaded.reload} order={order} />}
              {doneToday.length > 0 && (
                <TaskGroups
                  tasks={doneToday}
                  sort={sort}
                  list={list}
                  context={context}
                  reload={loaded.reload}
                  order={order}
                  title="Faites aujourd’hui"
                />
              )}
            </div>
            {!list.opened && (
              <aside style={{ width: mobile ? '100%' : 320, flex: 'none', display: 'flex', flexDirection: 'column', gap: 8 }}>
                {(data.favoriteTasks.length > 0 || data.favoriteDocuments.length > 0) && (
                  <>
                    <h2 style={{ margin: '18px 0 0', fontSize: textSize('md'), fontWeight: 700 }}>Dans mes favoris</h2>
                    {data.favoriteTasks.map((task) => (
                      <Button key={task.id} variant="plain" onClick={() => list.open(task)}>
                        <Icon name={type?.icon ?? 'square-check'} size={16} /> {task.title}
                      </Button>
                    ))}
                    {data.favoriteDocuments.map(({ node, count }) => {
                      const docType = reference.types.find((entry) => entry.type === node.type);
                      return (
                        <Button key={node.id} variant="plain" onClick={() => go({ screen: 'tasks', key: node.key })}>
                          <Icon name={docType?.icon ?? 'file-text'} size={16} /> {node.title} · {docType?.label ?? node.type} · {count}
                        </Button>
                      );
                    })}
                    <Text as="p" size="xs" tone="secondary">Vos favoris qui portent des tâches pour vous.</Text>
                  </>
                )}
                <Button variant="plain" onClick={() => go({ screen: 'tasks', view: 'all' })}>
                  Toutes vos tâches
                </Button>
              </aside>
            )}
          </div>
        )}
      </Page>
      <TaskPane list={list} order={order} reload={loaded.reload} />
    </div>
  );
}

/** A table of tasks: its first rows, as its own query gives them. Any other document: the tasks linked to it. */
async function documentTasks(document: Node): Promise<Node[]> {
  const rows = tableTasks(document.type, document.content_json);
  if (rows) return rows;
  return (await tasksByDocument([document.id])).get(document.id) ?? [];
}

export function DocumentTasksPage({ documentKey }: { documentKey: string }) {
  const { me, reference } = useSession();
  const type = useTaskType();
  const context = useDayContext();
  const hasImportance = importanceValues(type).length > 0;
  const [sort, setSort] = useState<TaskSort>(hasImportance ? 'importance' : 'due');
  const loaded = useLoad(async () => {
    const document = await nodeByKey(documentKey);
    const [tasks, followed] = await Promise.all([documentTasks(document), followedIds(me.id)]);
    return { document, tasks: tasks.filter((task) => followed.has(task.id)) };
  }, [documentKey, me.id]);
  const list = useTaskList(loaded);

  if (loaded.failed && !loaded.data) {
    return (
      <Page>
        <Alert onRetry={loaded.failed.retry ? loaded.reload : undefined}>{loaded.failed.message}</Alert>
      </Page>
    );
  }
  if (!loaded.data) return <LoadingState />;
  const { document, tasks } = loaded.data;
  const open = tasks.filter((task) => isOpenTask(type, list.statusOf(task)) || list.statusOf(task) !== task.status);
  const documentType = reference.types.find((entry) => entry.type === document.type);
  return (
    <div style={{ display: 'flex', flex: 1, minHeight: 0 }}>
      <Page>
        <PageHeader title={document.title} trailing={hasImportance ? <SortSentence sort={sort} onSort={setSort} /> : undefined}>
          {documentType?.label ?? document.type}
        </PageHeader>
        <ListFailures list={list} />
        {open.length === 0 ? (
          <EmptyState title="Rien à faire pour vous ici">
            Seules les tâches que vous suivez s’affichent ; celles des autres restent dans la fiche.
          </EmptyState>
        ) : (
          <TaskGroups tasks={open} sort={sort} list={list} context={context} reload={loaded.reload} order={open} />
        )}
      </Page>
      <TaskPane list={list} order={open} reload={loaded.reload} />
    </div>
  );
}

export default function TasksPage() {
  const { route } = useNavigation();
  if (route.view === 'all') return <AllTasksPage />;
  if (route.key) return <DocumentTasksPage key={route.key} documentKey={route.key} />;
  return <MyTasksPage />;
}

