// The user's day selection (a private folder linked to the tasks they picked) and the task loaders of "Mes tâches".
import { isDuplicate, row, rows, write } from '../api';
import { readUserSetting, saveUserSetting } from './admin';
import { NODE_COLUMNS, enc, inChunks, likeText, listValue } from './query';
import { addDays, doneOn, dueDay, isDoneTask, isOpenTask } from '../taskDays';
import type { Node, NodeType, ReferenceData } from './records';

export const SELECTION_SETTING = 'tasks.day_folder';
export const SELECTION_TITLE = 'Mes tâches sélectionnées';
const SELECTION_KIND = 'related_to';

/** The folder's usual key; ids sharing their first characters make it collide, hence the suffix fallback. */
export function selectionKey(userId: string): string {
  return `mes-taches-pour-aujourd-hui-${userId.slice(0, 8)}`;
}

type FolderRow = Pick<Node, 'id' | 'type' | 'workspace' | 'archived'>;
const FOLDER_COLUMNS = 'id,type,workspace,archived';

function ownFolder(found: FolderRow | null, privateSpace: string): found is FolderRow {
  return found !== null && found.type === 'folder' && found.workspace === privateSpace;
}

async function restore(found: FolderRow): Promise<string> {
  if (found.archived) await write(`nodes?id=eq.${enc(found.id)}`, 'PATCH', { archived: false }, 'return=minimal');
  return found.id;
}

async function createFolder(reference: ReferenceData, privateSpace: string, key: string): Promise<string> {
  const folderType = reference.types.find((type) => type.type === 'folder');
  const [created] = await write<{ id: string }>('nodes?select=id', 'POST', {
    type: 'folder',
    workspace: privateSpace,
    title: SELECTION_TITLE,
    status: folderType?.properties_schema?.initial_status ?? 'active',
    origin: 'human',
    key,
  });
  return created!.id;
}

async function findOrCreate(userId: string, reference: ReferenceData): Promise<string> {
  const privateSpace = reference.workspaces.find((workspace) => workspace.private_to === userId)?.code;
  if (!privateSpace) throw new Error('Vous n’avez pas d’espace personnel où ranger votre sélection.');

  const remembered = await readUserSetting(userId, SELECTION_SETTING);
  if (typeof remembered === 'string') {
    const found = await row<FolderRow>(`nodes?select=${FOLDER_COLUMNS}&id=eq.${enc(remembered)}`);
    if (ownFolder(found, privateSpace)) return restore(found);
  }

  const key = selectionKey(userId);
  // Without a usable setting, the user's own folder is found again by its key, suffixed or not.
  const kept = await row<FolderRow>(
    `nodes?select=${FOLDER_COLUMNS}&type=eq.folder&workspace=eq.${enc(privateSpace)}&key=like.${likeText(key)}*&order=created_at.asc&limit=1`,
  );
  if (kept) {
    const id = await restore(kept);
    await saveUserSetting(userId, SELECTION_SETTING, id);
    return id;
  }
  let id: string;
  try {
    id = await createFolder(reference, privateSpace, key);
  } catch (cause) {
    if (!isDuplicate(cause)) throw cause;
    // Only the user's own folder is adopted: a node someone else holds under that key is never taken over.
    const found = await row<FolderRow>(`nodes?select=${FOLDER_COLUMNS}&key=eq.${enc(key)}`);
    id = ownFolder(found, privateSpace)
      ? await restore(found)
      : await createFolder(reference, privateSpace, `${key}-${crypto.randomUUID().slice(0, 8)}`);
  }
  await saveUserSetting(userId, SELECTION_SETTING, id);
  return id;
}

const pending = new Map<string, Promise<string>>();

/** The id of the user's selection folder, created on first use; concurrent callers share one creation. */
export function ensureSelectionFolder(userId: string, reference: ReferenceData, refresh?: () => void): Promise<string> {
  let found = pending.get(userId);
  if (!found) {
    found = findOrCreate(userId, reference).finally(() => pending.delete(userId));
    pending.set(userId, found);
    if (refresh) void found.then(refresh, () => undefined);
  }
  return found;
}

function bothDirections(folderId: string, taskId: string): string {
  const [folder, task] = [listValue(folderId), listValue(taskId)];
  return `or=(and(source.eq.${folder},target.eq.${task}),and(source.eq.${task},target.eq.${folder}))&kind=eq.${enc(SELECTION_KIND)}`;
}

export async function addToSelection(folderId: string, taskId: string): Promise<void> {
  try {
    await write('edges', 'POST', { source: folderId, target: taskId, kind: SELECTION_KIND }, 'return=minimal');
  } catch (cause) {
    if (!isDuplicate(cause)) throw cause;
    await write(`edges?${bothDirections(folderId, taskId)}&archived=is.true`, 'PATCH', { archived: false }, 'return=minimal').catch((again: unknown) => {
      // The live link is already there.
      if (!isDuplicate(again)) throw again;
    });
  }
}

/** Archives the link, in whichever direction it was made. */
export async function removeFromSelection(folderId: string, taskId: string): Promise<void> {
  await write(`edges?${bothDirections(folderId, taskId)}&archived=is.false`, 'PATCH', { archived: true }, 'return=minimal');
}

/**
 * The live tasks the user follows that are due by the end of today on the company's clock, open or done today.
 * The server-side bound is a day wider so that due instants written with any offset reach the exact test here.
 */
export async function dueTodayTasks(userId: string, type: NodeType | undefined, today: string, zone: string): Promise<Node[]> {
  const found = await rows<{ node: Node }>(
    `node_people?select=node:nodes!inner(${NODE_COLUMNS})&user_id=eq.${enc(userId)}` +
      `&node.type=eq.task&node.archived=is.false&node.planned_at=lt.${enc(addDays(today, 2))}`,
  );
  return found
    .map(({ node }) => node)
    .filter((task) => {
      const day = dueDay(task.planned_at, zone);
      if (day === null || day > today) return false;
      return isOpenTask(type, task.status) || (isDoneTask(type, task.status) && doneOn(task) === today);
    });
}

export async function followedIds(userId: string): Promise<Set<string>> {
  const found = await rows<{ node_id: string }>(`node_people?select=node_id&user_id=eq.${enc(userId)}`);
  return new Set(found.map((entry) => entry.node_id));
}

type LinkedTask = { node_id: string; task: Node };

/** The live tasks linked, in either direction, to each document; documents without any are absent. */
export async function tasksByDocument(documentIds: readonly string[]): Promise<Map<string, Node[]>> {
  const side = (own: 'source' | 'target', other: 'source' | 'target') =>
    inChunks(documentIds, (chunk) =>
      rows<LinkedTask>(
        `edges?select=node_id:${own},task:nodes!${other}!inner(${NODE_COLUMNS})&${own}=in.(${chunk})` +
          '&archived=eq.false&task.type=eq.task&task.archived=is.false',
      ),
    );
  const [outgoing, incoming] = await Promise.all([side('source', 'target'), side('target', 'source')]);
  const byDocument = new Map<string, Node[]>();
  for (const { node_id, task } of [...outgoing, ...incoming]) {
    let list = byDocument.get(node_id);
    if (!list) byDocument.set(node_id, (list = []));
    if (!list.some((known) => known.id === task.id)) list.push(task);
  }
  return byDocument;
}

/**
 * Tasks finished before today leave the selection. Runs in the background: a failure leaves them for the
 * next visit and is never reported.
 */
export async function dropFinishedFromSelection(folderId: string, selected: readonly Node[], type: NodeType | undefined, today: string): Promise<void> {
  const finished = selected.filter((task) => {
    const day = doneOn(task);
    return isDoneTask(type, task.status) && day !== null && day < today;
  });
  await Promise.allSettled(finished.map((task) => removeFromSelection(folderId, task.id)));
}
