// A document's scope and parent crumb, shared by its page and the side pane, and the move that changes its
// scope.
import type { ReactNode } from 'react';
import { failure } from '../../core/api';
import { useApp, type AppContext } from '../../core/app';
import { moveNode } from '../../core/data/nodes';
import { documentRoute } from '../../core/router';
import { canEditNode, canWriteSpace, isPrivateSpaceCode, spaceDotColor, spaceLabel, spaceUsers, writableSpaces } from '../../core/rules';
import { SpacePicker, SpacePill, Tag, type CrumbItem } from '../../frame/kit';
import { accessLossToast } from './accessLoss';
import type { NodeData } from './nodeData';

/** Which linked types make a document's parent crumb. */
export const PARENT_TYPES: Readonly<Record<string, readonly string[]>> = {
  project: ['folder'],
  task: ['project', 'folder'],
  note: ['project', 'folder'],
  need: ['project', 'folder'],
  file: ['project', 'folder'],
  event: ['project', 'folder'],
};

/** Moves a document to another workspace and tells who lost access to it. */
export function useAccessLossNotice(): (nodeId: string, workspace: string) => Promise<void> {
  const { reference, set } = useApp();
  return async (nodeId, workspace) => {
    const toast = accessLossToast(reference, await moveNode(nodeId, workspace), workspace);
    if (toast) set({ toast });
  };
}

export interface Breadcrumbs {
  scope: ReactNode;
  crumbs: CrumbItem[];
}

export function nodeBreadcrumbs(
  app: Pick<AppContext, 'reference' | 'me' | 'spaceMenu' | 'set' | 'go'>,
  data: Pick<NodeData, 'node' | 'relations'>,
  reload: () => void,
  move: (nodeId: string, workspace: string) => Promise<void>,
): Breadcrumbs {
  const { reference, me, set, go } = app;
  const { node } = data;
  const parentTypes = PARENT_TYPES[node.type] ?? [];
  const parent = data.relations.find((relation) => relation.kind === 'related_to' && relation.direct && parentTypes.includes(relation.other.type))?.other;
  const crumbs: CrumbItem[] = parent
    ? [{ label: parent.title, icon: reference.types.find((type) => type.type === parent.type)?.icon ?? 'file-text', onClick: () => go(documentRoute(parent)) }]
    : [];
  if (canEditNode(reference, node, me.id)) {
    const spaces = writableSpaces(reference, me.id).map((space) => {
      const count = spaceUsers(reference, space.code).length;
      return {
        code: space.code,
        label: spaceLabel(reference, space.code, me.id),
        private: Boolean(space.private_to),
        meta: space.private_to ? 'vous seulement' : `${count} ${count <= 1 ? 'personne' : 'personnes'}`,
        dot: spaceDotColor(space.code),
      };
    });
    const scope = (
      <SpacePicker
        spaces={spaces}
        value={node.workspace}
        align="left"
        showPeople={false}
        open={app.spaceMenu === 'space'}
        onToggle={() => set({ spaceMenu: app.spaceMenu === 'space' ? '' : 'space' })}
        onPick={(code) => {
          if (code === node.workspace) return;
          move(node.id, code).then(reload, (error: unknown) => set({ sendFailed: { ...failure(error), retry: false } }));
        }}
      />
    );
    return { scope, crumbs };
  }
  const scope = (
    <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8 }}>
      <SpacePill private={isPrivateSpaceCode(reference, node.workspace)} dot={spaceDotColor(node.workspace)}>
        {spaceLabel(reference, node.workspace, me.id)}
      </SpacePill>
      {!canWriteSpace(reference, me.id, node.workspace) && <Tag>Lecture seule</Tag>}
    </span>
  );
  return { scope, crumbs };
}
