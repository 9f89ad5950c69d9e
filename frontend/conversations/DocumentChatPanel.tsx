// The open document chat: a movable panel with the conversation bound to the document, its questions, the
// queue of messages typed while the assistant works, and a field of its own. Its place is not kept.
import './chatIcons';
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { failure, type Failure } from '../core/api';
import { useApp } from '../core/app';
import { nodeByKey } from '../core/data/nodes';
import type { Node } from '../core/data/records';
import { RunFailureActions } from './runs/RunFailureActions';
import {
  isRunActive,
  sendMessage,
  useContextRun,
  useMarkSeen,
  useRunProjection,
  useSessionRun,
} from '../core/runs';
import { storedTurns } from '../core/turns';
import { clampDocChatPosition, DOC_CHAT_SIZE, type Position } from '../documents/docChatPosition';
import { useLoad } from '../frame/errors';
import { Alert, ComposerInput, FaceImage, Icon, IconButton, textSize } from '../frame/kit';
import { EditingStatus, QueuedMessages, WaitingNotice } from './Composer';
import { CompactTranscript, useChatTurns } from './CompactTranscript';
import { keyMove, useFloatingDrag, useKeptInside } from './floatingBox';
import { documentChatSender, documentContext } from './documentChatSender';
import { pendingQuestions } from './displayTurns';
import { QuestionsCard } from './questions';
import { useRunReport } from './runs/openRun';
import { useScrollFollower } from './scrollFollower';
import { useQueuedEdit } from './queuedEdit';

const BOTTOM = 24;
const BOTTOM_MOBILE = 12;

export default function DocumentChatPanel({ node, onClose }: { node: Pick<Node, 'id' | 'key' | 'title'>; onClose: () => void }) {
  const app = useApp();
  const { assistantName, avatar, mobile, me } = app;
  const context = documentContext(node.key);
  const summary = useContextRun(context);
  const record = useSessionRun(summary?.sessionId);
  const conversationKey = summary?.key ?? null;

  const conversation = useLoad(() => (conversationKey ? nodeByKey(conversationKey) : Promise.resolve(null)), [conversationKey]);
  const content = conversation.data?.content_json;
  const runIds = useRunProjection(record, content, conversation.reload);
  const stored = useMemo(() => storedTurns(content, me.id), [content, me.id]);
  const chat = useChatTurns(record, stored, runIds);
  useMarkSeen(record);
  const runReport = useRunReport();
  const follower = useScrollFollower(chat.turns.filter((turn) => turn.live && turn.role === 'user').length);

  const [draft, setDraft] = useState('');
  const [failed, setFailed] = useState<Failure | null>(null);
  const [creating, setCreating] = useState(false);
  const [dismissedAt, setDismissedAt] = useState<number | null>(null);
  const sender = useMemo(() => documentChatSender(app, node, setCreating), [app.reference, app.me, node.id, node.key]); // eslint-disable-line react-hooks/exhaustive-deps

  const queued = useQueuedEdit(record, draft, setDraft);
  const { editing, edit, stop } = queued;
  // Closing or changing document gives a message held for editing back to the queue.
  useEffect(() => () => void queued.cancel(), [node.key]); // eslint-disable-line react-hooks/exhaustive-deps

  const busy = Boolean(record && isRunActive(record.status) && !record.waiting);
  const queue = record?.queue ?? [];
  const pending = dismissedAt === chat.turns.length ? [] : pendingQuestions(chat.turns, chat.streaming);
  const asking = pending.length > 0 && Boolean(record && conversationKey);

  const send = () => {
    const text = draft.trim();
    if (!text || creating) return;
    if (queued.finish(text)) return;
    setDraft('');
    setFailed(null);
    sender.send(text).then(
      (taken) => {
        if (!taken) setDraft((now) => now || text);
      },
      (error: unknown) => {
        setDraft((now) => now || text);
        setFailed(failure(error));
      },
    );
  };

  const cancelEdit = queued.cancel;
  const close = () => {
    cancelEdit();
    onClose();
  };

  // Placement: centred at the bottom until the person moves it by its header.
  const panel = useRef<HTMLElement>(null);
  const box = useCallback(() => panel.current, []);
  const [position, setPosition] = useState<Position | null>(null);
  useKeptInside(box, position, setPosition);
  const drag = useFloatingDrag(box, setPosition, setPosition);
  const onHeaderKey = (event: KeyboardEvent<HTMLElement>) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      setPosition(null);
      return;
    }
    const move = keyMove(event.key, event.shiftKey);
    const rect = panel.current?.getBoundingClientRect();
    if (!move || !rect) return;
    event.preventDefault();
    setPosition(clampDocChatPosition({ x: rect.left + move.x, y: rect.top + move.y }, drag.size()));
  };

  const width = mobile ? 'calc(100vw - 24px - env(safe-area-inset-left) - env(safe-area-inset-right))' : `min(${DOC_CHAT_SIZE.width}px, calc(100vw - 32px))`;
  const height = mobile ? '70vh' : `min(${DOC_CHAT_SIZE.height}px, calc(100vh - 120px))`;
  const place = position
    ? { left: position.x, top: position.y }
    : { left: '50%', transform: 'translateX(-50%)', bottom: mobile ? `calc(${BOTTOM_MOBILE}px + env(safe-area-inset-bottom))` : BOTTOM };

  return (
    <section
      ref={panel}
      aria-label={`Modifier « ${node.title} »`}
      className="no-print"
      style={{ position: 'fixed', ...place, zIndex: 40, width, maxHeight: height, height, display: 'flex', flexDirection: 'column', borderRadius: 22, background: 'var(--surface-card)', boxShadow: 'var(--shadow-float)', border: 'var(--hairline)', overflow: 'hidden' }}
    >
      <header
        role="button"
        tabIndex={0}
        aria-label="Déplacer la conversation"
        onPointerDown={drag.onPointerDown}
        onPointerMove={drag.onPointerMove}
        onPointerUp={drag.onPointerUp}
        onPointerCancel={drag.onPointerCancel}
        onKeyDown={onHeaderKey}
        style={{ display: 'flex', alignItems: 'center', gap: 8, padding: '10px 12px 8px 16px', cursor: 'move', touchAction: 'none', userSelect: 'none' }}
      >
        <FaceImage face={avatar} size={24} name={assistantName} />
        <span style={{ flex: 1, minWidth: 0, fontWeight: 600, fontSize: textSize('sm'), overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>Modifier « {node.title} »</span>
        <span onPointerDown={(event) => event.stopPropagation()}>
          <IconButton size={32} label="Réduire la conversation" onClick={close}>
            <Icon name="minimize-2" size={16} />
          </IconButton>
        </span>
      </header>
      <div ref={follower.ref} className="ds-scroll" style={{ flex: 1, minHeight: 0, overflowY: 'auto', padding: '4px 16px 12px', background: 'var(--surface-page)', display: 'flex', flexDirection: 'column', gap: 12 }}>
        {conversation.failed && <Alert onRetry={conversation.reload}>{conversation.failed.message}</Alert>}
        <CompactTranscript chat={chat} onOpenRun={runReport.open} questionsOpen={asking} conversationId={summary?.conversationId} />
        {record && <RunFailureActions record={record} />}
      </div>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 8, padding: '8px 12px 12px' }}>
        {asking && record && conversationKey && (
          <QuestionsCard
            key={chat.turns.length}
            questions={pending}
            onAnswer={(text) => void sendMessage(record.sessionId, text, { key: conversationKey, conversationId: summary?.conversationId, context })}
            onCancel={() => setDismissedAt(chat.turns.length)}
          />
        )}
        <WaitingNotice waiting={record?.waiting ?? null} assistantName={assistantName} onCancel={edit} />
        {queue.length > 0 && record && (
          <QueuedMessages
            messages={queue}
            busy={busy}
            mobile
            onEdit={edit}
            onRemove={queued.remove}
            onSendNow={queued.sendNow}
          />
        )}
        {editing && <EditingStatus onCancel={cancelEdit} />}
        <ComposerInput
          name="doc-chat"
          value={draft}
          placeholder={`Demander une modification à ${assistantName}…`}
          face={null}
          assistantName={assistantName}
          busy={creating}
          onChange={(event) => setDraft(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === 'Escape' && editing) {
              event.preventDefault();
              cancelEdit();
            }
          }}
          onSend={send}
          onStop={busy && !editing ? stop : undefined}
          stopping={record?.status === 'cancelling'}
        />
        {failed && <Alert onRetry={send}>{failed.message}</Alert>}
      </div>
      {runReport.panel}
    </section>
  );
}
