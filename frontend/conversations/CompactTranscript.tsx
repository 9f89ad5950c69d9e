// The narrow transcript of the bound chats (document chat, settings chat): the written turns of the bound
// conversation, then the live ones of the session, each answer with its steps, touched documents and views.
import { useMemo, type ReactNode } from 'react';
import { useSession, useNavigation } from '../core/app';
import { documentRoute } from '../core/router';
import { runTranscript, type SessionRun } from '../core/runs';
import type { ToolStep } from '../core/stream';
import type { StoredTurn } from '../core/turns';
import { Alert, Text } from '../frame/kit';
import { Markdown, MessageBubble, TemplateView, type ViewTemplate } from '../frame/markdown';
import { useChatFileLinks } from './chatFiles';
import { CitedDocuments, citedByTurn, useCitedNodes } from './cited';
import { fromStored, liveDisplayTurns, validQuestions, type DisplayTurn } from './displayTurns';
import { isAnswersMessage, QuestionsSummary, showsQuestionsSummary } from './questions';
import { StepList, ThinkingIndicator, TouchedList, useTouchedNodes } from './steps/Steps';

export interface ChatTurns {
  key: string;
  turns: DisplayTurn[];
  streaming: boolean;
  steps: ToolStep[];
  reasoning: string | null;
}

/** The written turns, then those of the session the document does not hold yet. */
export function useChatTurns(record: SessionRun | undefined, stored: readonly StoredTurn[] = [], documentRunIds: readonly string[] = []): ChatTurns {
  const { me } = useSession();
  return useMemo(() => {
    const transcript = record ? runTranscript(record, documentRunIds) : null;
    return {
      key: transcript?.key ?? '',
      turns: [...stored.map(fromStored), ...liveDisplayTurns(record, transcript, me.id)],
      streaming: transcript?.streaming ?? false,
      steps: transcript?.steps ?? [],
      reasoning: transcript?.reasoning ?? null,
    };
  }, [record, stored, documentRunIds, me.id]);
}

export interface CompactTranscriptProps {
  chat: ChatTurns;
  /** opens the report of a run a step carries */
  onOpenRun: (run: string) => void;
  /** the thread is closed: its questions read as unanswered for good */
  closed?: boolean;
  /** a question card of the chat is open */
  questionsOpen?: boolean;
  /** the bound conversation, whose files the answers' links download */
  conversationId?: string | null;
}

export function CompactTranscript({ chat, onOpenRun, closed = false, questionsOpen = false, conversationId }: CompactTranscriptProps) {
  const { reference, assistantName, avatar } = useSession();
  const { mobile, go } = useNavigation();
  const { turns, streaming } = chat;
  const last = turns.length - 1;
  const touchedSteps = useMemo(
    () => turns.filter((turn, index) => turn.role === 'assistant' && !(turn.live && streaming && index === last)).map((turn) => turn.steps),
    [turns, streaming, last],
  );
  const touched = useTouchedNodes(touchedSteps);
  const cited = useMemo(() => citedByTurn(turns).cited, [turns]);
  const citedKeys = useMemo(() => [...cited.values()].flat(), [cited]);
  const citedNodes = useCitedNodes(citedKeys, [], String(turns.length));
  const open = (node: { type: string; key: string }) => go(documentRoute(node));
  const interceptLinks = useChatFileLinks(conversationId);

  const rendered: ReactNode[] = turns.map((turn, index) => {
    if (turn.role === 'user') {
      if (isAnswersMessage(turn.text)) return null;
      return (
        <MessageBubble key={turn.id} from="own" copy={{ text: turn.text }} mobile>
          <span style={{ whiteSpace: 'pre-wrap' }}>{turn.text}</span>
        </MessageBubble>
      );
    }
    const stillStreaming = turn.live && streaming && index === last;
    const reply = turns[index + 1]?.role === 'user' ? turns[index + 1]!.text : null;
    const asked = validQuestions(turn.steps);
    const keys = cited.get(index);
    return (
      <MessageBubble
        key={turn.id}
        from="assistant"
        face={avatar}
        assistantName={assistantName}
        author={<Text weight="semibold">{assistantName}</Text>}
        meta={<StepList steps={turn.steps} types={reference.types} mobile={mobile} onOpenRun={onOpenRun} />}
        copy={turn.text ? { text: turn.text } : undefined}
        mobile
        footer={
          <>
            {!stillStreaming && (
              <TouchedList
                steps={turn.steps}
                nodes={touched.nodes}
                failed={touched.failed}
                reload={touched.reload}
                reference={reference}
                onOpen={open}
                narrow
                mobile={mobile}
              />
            )}
            {asked.length > 0 && showsQuestionsSummary(reply, closed, streaming || questionsOpen) && <QuestionsSummary questions={asked} reply={reply} closed={closed} startOpen={reply === null} />}
          </>
        }
      >
        {stillStreaming && !turn.text && turn.views.length === 0 ? (
          <ThinkingIndicator steps={turn.steps} reasoning={chat.reasoning} name={assistantName} types={reference.types} mobile={mobile} onOpenRun={onOpenRun} />
        ) : (
          <div onClick={interceptLinks} onAuxClick={interceptLinks}>
            <Markdown text={turn.text} />
          </div>
        )}
        {keys && <CitedDocuments keys={keys} nodes={citedNodes} reference={reference} onOpen={open} compact />}
        {turn.views.map((view, viewIndex) => (
          <TemplateView key={viewIndex} template={reference.templates[view.template] as ViewTemplate | undefined} data={view.data} />
        ))}
        {turn.failure && <Alert style={{ marginTop: 8 }}>{turn.failure.message}</Alert>}
      </MessageBubble>
    );
  });
  if (streaming && turns[last]?.role === 'user') {
    rendered.push(
      <MessageBubble key="thinking" from="assistant" face={avatar} assistantName={assistantName} author={<Text weight="semibold">{assistantName}</Text>} mobile>
        <ThinkingIndicator steps={chat.steps} reasoning={chat.reasoning} name={assistantName} types={reference.types} mobile={mobile} onOpenRun={onOpenRun} />
      </MessageBubble>,
    );
  }
  return (
    <div role="log" aria-label="Conversation" className="ds-column ds-gap-12">
      {rendered}
    </div>
  );
}
