// The node page (`fiche:<key>`, `conv:<key>`), its reader view and the start page.
import { useEffect, type ReactNode } from 'react';
import { failure } from '../core/api';
import { useApp, type AppContext } from '../core/app';
import { startConversation } from '../core/conversation';
import { moveNode } from '../core/data/nodes';
import { startPageKey } from '../core/router';
import { canEditNode, canWriteSpace, isPrivateSpaceCode, spaceDotColor, spaceLabel, spaceUsers, typePresentation, writableSpaces } from '../core/rules';
import { Composer } from '../conversations/Composer';
import { ConversationPage, DocumentTitle } from '../frame/SignedIn';
import { MobileNodeHeader, TopBar } from '../frame/TopBar';
import { accessLossToast } from './accessLoss';
import { AvatarStack, LoadingState, SpacePicker, SpacePill, Tag, type CrumbItem } from '../frame/kit';
import { nodeDiscussion, nodeRoute } from './discussion';
import { LoadFailure } from './LoadFailure';
import { useNode, type NodeData } from './nodeData';
import { NodeReader } from './Reader';
import { NodeView } from './NodeView';
import { PublishButton } from './publication';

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
    ? [{ label: parent.title, icon: reference.types.find((type) => type.type === parent.type)?.icon ?? 'file-text', onClick: () => go(nodeRoute(parent)) }]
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

/** The scope, the parent crumb and who sees the document, in the frame's top bar (the phone's header). */
function NodeHeader({ data, reload }: { data: NodeData; reload: () => void }) {
  const app = useApp();
  const { reference, me } = app;
  const move = useAccessLossNotice();
  const { scope, crumbs } = nodeBreadcrumbs(app, data, reload, move);
  const publish = <PublishButton node={data.node} type={data.type} publication={data.publication} />;
  if (app.mobile) return <MobileNodeHeader scope={scope} action={publish} />;
  const workspace = data.node.workspace;
  const audience = isPrivateSpaceCode(reference, workspace) ? [] : spaceUsers(reference, workspace).filter((user) => user.id !== me.id);
  const visibleBy = !isPrivateSpaceCode(reference, workspace) && (
    <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8, fontSize: 13, color: 'var(--text-secondary)' }}>
      Visible par
      <AvatarStack people={audience.map((user) => ({ name: user.name || user.email }))} size={26} max={3} ring="var(--surface-card)" />
    </span>
  );
  return (
    <div className="no-print">
      <TopBar scope={scope} crumbs={crumbs} action={publish} right={visibleBy || undefined} />
    </div>
  );
}

/** The composer under a document: each message starts a conversation about it. */
export function DocumentComposer({ data }: { data: NodeData }) {
  const app = useApp();
  const discussion = nodeDiscussion(data.type, data.node, app.assistantName, app.go);
  return (
    <Composer
      context={discussion.context}
      placeholder={discussion.placeholder}
      onSend={(text, files, contextIds) => startConversation(app, text, data.node.id, files, contextIds)}
    />
  );
}

export function NodeDetail({ data, reload }: { data: NodeData; reload: () => void }) {
  const app = useApp();
  return (
    <>
      <DocumentTitle where={data.node.title} assistantName={app.assistantName} companyName={app.companyName} />
      <NodeHeader data={data} reload={reload} />
      <NodeView data={data} reload={reload} presentation={typePresentation(data.type)} />
      {!app.pane && <DocumentComposer data={data} />}
    </>
  );
}

/** A conversation keeps its own page, which shows the phone's node header with the scope given here. */
function ConversationNode({ conversationKey }: { conversationKey: string }) {
  const app = useApp();
  const move = useAccessLossNotice();
  return (
    <ConversationPage
      key={conversationKey}
      conversationKey={conversationKey}
      scope={(data: Pick<NodeData, 'node' | 'relations'>, reload: () => void) => nodeBreadcrumbs(app, data, reload, move).scope}
    />
  );
}

export function NodePage() {
  const app = useApp();
  const { route } = app;
  const key = route.key ?? '';
  if (route.screen === 'conv') return <ConversationNode conversationKey={key} />;
  return <DocumentNode nodeKey={key} />;
}

function DocumentNode({ nodeKey }: { nodeKey: string }) {
  const app = useApp();
  const loaded = useNode(nodeKey);
  if (!loaded.data) return loaded.failed ? <LoadFailure failed={loaded.failed} reload={loaded.reload} shown={false} /> : <LoadingState />;
  if (loaded.data.node.type === 'conversation') return <ConversationNode conversationKey={nodeKey} />;
  return (
    <>
      {loaded.failed && <LoadFailure failed={loaded.failed} reload={loaded.reload} shown />}
      {app.route.view === 'reader' ? <NodeReader data={loaded.data} reload={loaded.reload} onClose={app.back} /> : <NodeDetail data={loaded.data} reload={loaded.reload} />}
    </>
  );
}

function StartNote({ noteKey }: { noteKey: string }) {
  const { goRoot } = useApp();
  const loaded = useNode(noteKey);
  const gone = (loaded.failed && !loaded.failed.retry) || loaded.data?.node.archived === true;
  useEffect(() => {
    if (gone) goRoot({ screen: 'home' });
  }, [gone, goRoot]);
  if (gone) return null;
  if (!loaded.data) return loaded.failed ? <LoadFailure failed={loaded.failed} reload={loaded.reload} shown={false} /> : <LoadingState />;
  return (
    <>
      {loaded.failed && <LoadFailure failed={loaded.failed} reload={loaded.reload} shown />}
      <NodeReader data={loaded.data} reload={loaded.reload} />
    </>
  );
}

export function StartPage() {
  const { reference, me, goRoot } = useApp();
  const key = startPageKey(reference, me.id);
  useEffect(() => {
    if (!key) goRoot({ screen: 'home' });
  }, [key, goRoot]);
  return key ? <StartNote key={key} noteKey={key} /> : null;
}
