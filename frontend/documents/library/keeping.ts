// Starring, archiving and erasing, as rules and calls without any interface.
import { addFavorite, removeFavorite, setFavoriteContentOnly, type FavoriteNode } from '../../core/data/conversations';
import { updateNode } from '../../core/data/nodes';
import type { Node, User } from '../../core/data/records';
import { hasCapability } from '../../core/rules';

/** The node's favorite entry, whatever its form. */
export function favoriteOf(favorites: readonly FavoriteNode[] | null, nodeId: string): FavoriteNode | undefined {
  return favorites?.find((favorite) => favorite.id === nodeId);
}

/**
 * Archives a node. `archived` is written first: an archive the server refuses must not have cost the user
 * the favorite. The favorite goes once the node is archived.
 */
export async function archiveNode(nodeId: string, favorites: readonly FavoriteNode[] | null, reloadFavorites: () => void): Promise<void> {
  await updateNode(nodeId, { archived: true });
  if (favoriteOf(favorites, nodeId)) {
    await removeFavorite(nodeId);
    reloadFavorites();
  }
}

/** Stars a node in a form: unpins it when pinned so, switches the form of its favorite, or adds one. */
export async function pinFavorite(favorites: readonly FavoriteNode[], userId: string, nodeId: string, contentOnly: boolean): Promise<void> {
  const entry = favoriteOf(favorites, nodeId);
  if (entry?.content_only === contentOnly) await removeFavorite(nodeId);
  else if (entry) await setFavoriteContentOnly(nodeId, contentOnly);
  else await addFavorite(userId, nodeId, contentOnly);
}

const ERASABLE_TYPES = new Set(['file', 'dataset']);

/** Only an administrator erases, only files and datasets, only where they may edit. */
export function canErase(node: Pick<Node, 'type' | 'workspace' | 'run_as'>, role: User['role'] | null | undefined, editable: boolean): boolean {
  return editable && hasCapability(role, 'administer') && ERASABLE_TYPES.has(node.type);
}
