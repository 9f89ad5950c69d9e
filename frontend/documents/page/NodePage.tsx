// The node page (`fiche:<key>`, `conv:<key>`), its reader view and the start page.
import { lazy, useEffect } from 'react';
import { useApp, useSession, useNavigation } from '../../core/app';
import { startPageKey } from '../../core/router';
import { isPrivateSpaceCode, spaceUsers, typePresentation } from '../../core/rules';
import { DocumentTitle } from '../../frame/DocumentTitle';
import { MobileNodeHeader, TopBar } from '../../frame/TopBar';
import { AvatarStack, LoadingState, textSize } from '../../frame/kit';
import { nodeBreadcrumbs, useAccessLossNotice } from './breadcrumbs';
import { DocumentComposer } from './DocumentComposer';
import { LoadFailure } from './LoadFailure';
import { useNode, type NodeData } from './nodeData';
import { NodeReader } from './Reader';
import { NodeView } from './NodeView';
import { PublishButton } from '../publishing/publication';

/** The page of one conversation, in its own chunk. */
const ConversationPage = lazy(() => import('../../conversations/ConversationPage'));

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
    <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8, fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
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
  const { goRoot } = useNavigation();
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
  const { reference, me } = useSession();
  const { goRoot } = useNavigation();
  const key = startPageKey(reference, me.id);
  useEffect(() => {
    if (!key) goRoot({ screen: 'home' });
  }, [key, goRoot]);
  return key ? <StartNote key={key} noteKey={key} /> : null;
}
