// The chat above the composer on the settings screens of types and workspaces: the assistant's session bound
// to the screen's settings context, shown once it has turns.
import './chatIcons';
import { useEffect, useState } from 'react';
import { useApp } from '../core/app';
import { RunFailureActions } from './runs/RunFailureActions';
import { sendMessage, settingsContext, useContextRun, useMarkSeen, useSessionRun } from '../core/runs';
import { Button, FaceImage, Icon, IconButton, textSize } from '../frame/kit';
import { CompactTranscript, useChatTurns } from './CompactTranscript';
import { pendingQuestions } from './displayTurns';
import { QuestionsCard } from './questions';
import { useRunReport } from './runs/openRun';
import { useScrollFollower } from './scrollFollower';

const HEIGHT = 340;
const TALL_MARGIN = 200;

export default function SettingsChat() {
  const app = useApp();
  const { route, chatOpen, chatTall, set, assistantName, avatar } = app;
  const context = settingsContext(route);
  const summary = useContextRun(context);
  const record = useSessionRun(summary?.sessionId);
  const chat = useChatTurns(record);
  const runReport = useRunReport();
  const follower = useScrollFollower(chat.turns.filter((turn) => turn.live && turn.role === 'user').length);
  const [dismissedAt, setDismissedAt] = useState<number | null>(null);
  const pending = dismissedAt === chat.turns.length ? [] : pendingQuestions(chat.turns, chat.streaming);
  const hasSession = Boolean(summary);
  useMarkSeen(record, chatOpen);

  // Coming to a screen whose chat already talked: it opens.
  useEffect(() => {
    if (hasSession) set({ chatOpen: true });
    // Only entering the screen opens it, not each change of the session.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [context]);
  const asking = pending.length > 0;
  useEffect(() => {
    if (asking) set({ chatTall: true });
  }, [asking, chat.turns.length, set]);

  if (!context || !record || record.runs.length === 0) return null;
  if (!chatOpen) {
    return (
      <div>
        <Button variant="plain" size="sm" iconLeft={<Icon name="message-circle" size={16} />} onClick={() => set({ chatOpen: true })}>
          Reprendre la conversation
        </Button>
      </div>
    );
  }
  const title = route.screen === 'workspaces' ? 'Espaces de travail' : 'Types de documents';
  return (
    <section
      aria-label={title}
      style={{ display: 'flex', flexDirection: 'column', borderRadius: 22, background: 'var(--surface-card)', boxShadow: 'var(--shadow-float)', maxHeight: chatTall ? `calc(100vh - ${TALL_MARGIN}px)` : HEIGHT, overflow: 'hidden' }}
    >
      <header style={{ display: 'flex', alignItems: 'center', gap: 8, padding: '10px 12px 6px 16px' }}>
        <FaceImage face={avatar} size={24} name={assistantName} />
        <span style={{ flex: 1, fontWeight: 600, fontSize: textSize('sm') }}>{title}</span>
        <IconButton size={32} label={chatTall ? 'Réduire la conversation' : 'Ouvrir la conversation en grand'} onClick={() => set({ chatTall: !chatTall })}>
          <Icon name={chatTall ? 'minimize-2' : 'maximize-2'} size={16} />
        </IconButton>
        <IconButton size={32} label="Fermer" onClick={() => set({ chatOpen: false })}>
          <Icon name="x" size={16} />
        </IconButton>
      </header>
      <div ref={follower.ref} className="ds-scroll" style={{ flex: 1, minHeight: 0, overflowY: 'auto', padding: '4px 16px 12px', background: 'var(--surface-page)', display: 'flex', flexDirection: 'column', gap: 12 }}>
        <CompactTranscript chat={chat} onOpenRun={runReport.open} questionsOpen={asking} conversationId={summary?.conversationId} />
        <RunFailureActions record={record} />
      </div>
      {asking && (
        <div style={{ padding: '8px 12px 12px' }}>
          <QuestionsCard
            key={chat.turns.length}
            questions={pending}
            onAnswer={(text) => void sendMessage(record.sessionId, text, { context })}
            onCancel={() => setDismissedAt(chat.turns.length)}
          />
        </div>
      )}
      {runReport.panel}
    </section>
  );
}
