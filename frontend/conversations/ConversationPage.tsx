// The page of one conversation (`conv:<key>`): its document and relations, the transcript, and under it the
// composer that continues the thread once the transcript knows its session. Its own chunk, with the steps.
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { useApp } from '../core/app';
import { sendReply } from '../core/conversation';
import { removeConversationContext } from '../core/data/conversations';
import { nodeByKey } from '../core/data/nodes';
import { nodeRelations } from '../core/data/relations';
import { initLevel, isLevel } from './levels';
import { canWriteInSpace } from '../core/rules';
import { lastStoredLevel, storedTurns } from '../core/turns';
import { failure } from '../core/api';
import { documentRoute } from '../core/router';
import { useLoad } from '../frame/errors';
import { Alert, LoadingState } from '../frame/kit';
import { MobileNodeHeader } from '../frame/TopBar';
import { Composer, readsEverywhere, type ComposerChip } from './Composer';
import { ConversationView, type ConversationData } from './ConversationView';

async function loadConversation(key: string): Promise<ConversationData> {
  const node = await nodeByKey(key);
  return { node, relations: await nodeRelations(node.id) };
}

export interface ConversationPageProps {
  conversationKey: string;
  /** the workspace of the conversation, or its picker, for the phone's header */
  scope?: (data: ConversationData, reload: () => void) => ReactNode;
}

export function ConversationPage({ conversationKey, scope }: ConversationPageProps) {
  const app = useApp();
  const { reference, me } = app;
  const loaded = useLoad(() => loadConversation(conversationKey), [conversationKey]);
  const [session, setSession] = useState<string | null>(null);
  const data = loaded.data;
  const reload = loaded.reload;

  useEffect(() => {
    if (!data) return;
    const level = lastStoredLevel(storedTurns(data.node.content_json));
    if (isLevel(level)) initLevel(data.node.key, level);
  }, [data]);

  const onSession = useCallback((id: string | null) => setSession(id), []);

  useEffect(() => {
    if (data) document.title = `${data.node.title} — ${app.companyName ? `${app.companyName} · ` : ''}${app.assistantName}`;
  }, [data, app.companyName, app.assistantName]);

  // On a phone the header stands from the start: a conversation that cannot be read still has its way out.
  const header = app.mobile && <MobileNodeHeader scope={data && scope?.(data, reload)} />;
  if (loaded.failed) {
    return (
      <>
        {header}
        <Alert onRetry={reload} style={{ margin: '80px auto', maxWidth: 600 }}>{loaded.failed.message}</Alert>
      </>
    );
  }
  if (!data) {
    return (
      <>
        {header}
        <LoadingState />
      </>
    );
  }
  const { node, relations } = data;
  const workspace = reference.workspaces.find((space) => space.code === node.workspace);
  const canWrite = canWriteInSpace(reference, me.id, node.workspace);
  const automationId = typeof node.content_json?.automation_id === 'string' ? node.content_json.automation_id : null;
  const awaiting = node.content_json?.awaiting === true;

  const chips: ComposerChip[] = relations
    .filter((relation) => relation.kind === 'related_to')
    .map((relation) => {
      const other = relation.other;
      const own = awaiting && other.id === automationId;
      return {
        key: other.key,
        id: other.id,
        label: other.title,
        icon: reference.types.find((type) => type.type === other.type)?.icon ?? 'file-text',
        unread: !readsEverywhere(reference.memberships, node.workspace, other.workspace),
        onClick: () => app.go(documentRoute(other)),
        onRemove: own
          ? undefined
          : () =>
              removeConversationContext(node.id, other.id).then(reload, (error: unknown) => app.set({ sendFailed: { ...failure(error), retry: false } })),
      };
    });

  return (
    <>
      {header}
      <ConversationView data={data} reload={reload} onSession={onSession} />
      <Composer
        context={chips}
        placeholder="Répondez, ou dictez…"
        conversation={node.key}
        conversationId={node.id}
        conversationWorkspace={node.workspace}
        closed={canWrite ? undefined : `Vous n’avez que la lecture dans « ${workspace?.label ?? node.workspace} » : cette conversation se lit, elle ne se poursuit pas.`}
        sendReady={session !== null}
        onSend={(text, files, contextIds) =>
          session === null
            ? Promise.resolve(false)
            : sendReply(app, { conversationId: node.id, key: node.key, session, text, files, contextIds, reload })
        }
      />
    </>
  );
}

export default ConversationPage;
