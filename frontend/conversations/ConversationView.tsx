// One conversation as a chat transcript: the turns its document keeps, then the turns of the run streaming in
// this page, with the assistant's steps, its questions, the documents it touched and the thread's files.
import { memo, useCallback, useDeferredValue, useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent, type ReactNode } from 'react';
import { failure, type Failure } from '../core/api';
import { useApp } from '../core/app';
import { isAwaitingReply, unfinishedChatRun } from '../core/data/conversations';
import type { Node, Relation } from '../core/data/records';
import { fileUrlResolver, loadChatFiles, TEMPORARY_ID, type ChatFile, type ChatFileState } from '../core/files';
import { LevelBadge, levelInfo, setLevel, useAgentLevels, useLevel } from './levels';
import { RunFailureActions } from './runs/RunFailureActions';
import { documentRoute } from '../core/router';
import { canWriteInSpace } from '../core/rules';
import { LIVE_RUN_MS, followRun, isRunActive, runTranscript, sendMessage, useMarkSeen, useRunProjection, useRunSummaries, useSessionRun, type TranscriptMessage } from '../core/runs';
import { loadConversationTurn, questionsOfStep, type Level, type Question, type TemplateView as StepView, type ToolStep } from '../core/stream';
import { storedTurns, type StoredTurn } from '../core/turns';
import { Alert, Button, Icon, MentionText, Text, textSize } from '../frame/kit';
import { Markdown, MessageBubble, DictatedMessage, TemplateView } from '../frame/markdown';
import type { ViewTemplate } from '../frame/markdown';
import { ChatFileCard, threadFileDocument, useChatFileLinks } from './chatFiles';
import { ConversationHeader } from './ConversationHeader';
import { CitedDocuments, citedByTurn, useCitedNodes } from './cited';
import { isAnswersMessage, QuestionsCard, QuestionsSummary, showsQuestionsSummary } from './questions';
import { StepList, ThinkingIndicator, TouchedList, useTouchedNodes } from './steps/Steps';
import { useRunReport } from './runs/openRun';
import { useScrollFollower } from './scrollFollower';
import { fromStored, liveDisplayTurns, pendingQuestions, validQuestions, type DisplayTurn } from './displayTurns';

export interface ConversationData {
  node: Node;
  relations: Relation[];
}

export interface ConversationViewProps {
  data: ConversationData;
  reload: () => void;
  onSession: (sessionId: string | null) => void;
}

const ANSWERS_DEEPEN = 'Approfondis ta réponse.';
export const AWAITING_CANCEL_NOTE = 'Annuler la saisie laisse la demande en attente.';
const SHOWN_TURNS = 40;

/**
 * A run of this person still going on when the conversation opens (the page was loaded again while it
 * streamed, or it was started in another window) is followed here, so its answer keeps growing.
 */
function useFollowUnfinishedRun(node: Node, busySession: string | null, me: string): void {
  useEffect(() => {
    if (!busySession) return;
    let live = true;
    unfinishedChatRun(node.id, me, Date.now() - LIVE_RUN_MS).then(
      (run) => {
        if (!live || !run || (run.sessionId !== null && run.sessionId !== busySession)) return;
        followRun(busySession, run.id, { key: node.key, conversationId: node.id });
      },
      () => {}, // without it the conversation reads as before: its stored turns, then the next reload
    );
    return () => {
      live = false;
    };
  }, [node.id, node.key, busySession, me]);
}

export function ConversationView({ data, reload, onSession }: ConversationViewProps) {
  const app = useApp();
  const { node } = data;
  // A reload brings equal relations in new objects: keep the old ones, so the transcript is not drawn again.
  const relationsKey = JSON.stringify(data.relations);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const relations = useMemo(() => data.relations, [relationsKey]);
  const { reference, me, assistantName, avatar, mobile } = app;
  const workspace = reference.workspaces.find((space) => space.code === node.workspace);
  const privateSpace = workspace?.private_to != null;
  const canWrite = canWriteInSpace(reference, me.id, node.workspace);
  const [turnState, setTurnState] = useState<{ session: string | null; owner: string | null; busy: boolean; failed: Failure | null; loaded: boolean }>({
    session: null,
    owner: null,
    busy: false,
    failed: null,
    loaded: false,
  });
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let live = true;
    loadConversationTurn(node.id, canWrite).then(
      (turn) => live && setTurnState({ session: turn.session, owner: turn.owner, busy: turn.busy, failed: null, loaded: true }),
      (error: unknown) => live && setTurnState({ session: null, owner: null, busy: false, failed: failure(error), loaded: true }),
    );
    return () => {
      live = false;
    };
  }, [node.id, canWrite, attempt]);

  const summaries = useRunSummaries();
  const known = summaries.find((summary) => summary.key === node.key && summary.conversationId === node.id);
  const sessionId = known?.sessionId ?? (turnState.failed ? null : turnState.session);
  useEffect(() => onSession(sessionId ?? null), [sessionId, onSession]);

  useFollowUnfinishedRun(node, turnState.busy && canWrite ? turnState.session : null, me.id);

  const currentRecord = useSessionRun(sessionId);
  const runIds = useRunProjection(currentRecord, node.content_json, reload);
  useMarkSeen(currentRecord);
  // The transcript follows the run at a lower priority than typing, in slices the browser can interrupt.
  const record = useDeferredValue(currentRecord);

  const stored = useMemo(() => storedTurns(node.content_json, turnState.owner ?? null), [node.content_json, turnState.owner]);
  const transcript = record ? runTranscript(record, runIds) : null;
  // The transcript is derived from the record.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const liveTurns = useMemo(() => liveDisplayTurns(record, transcript, me.id), [record, runIds, me.id]);
  const storedDisplay = useMemo(() => stored.map(fromStored), [stored]);
  const turns = useMemo(() => [...storedDisplay, ...liveTurns], [storedDisplay, liveTurns]);
  const streaming = transcript?.streaming ?? false;

  const [files, setFiles] = useState<{ list: ChatFileState[]; loaded: boolean }>({ list: [], loaded: false });
  const [filesVersion, setFilesVersion] = useState(0);
  useEffect(() => {
    let live = true;
    loadChatFiles(node.id).then(
      (list) => live && setFiles((was) => (was.loaded && JSON.stringify(was.list) === JSON.stringify(list) ? was : { list, loaded: true })),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [node.id, stored.length, liveTurns.length, filesVersion]);

  const storedCited = useMemo(() => citedByTurn(storedDisplay), [storedDisplay]);
  const cited = useMemo(
    () => new Map([...storedCited.cited, ...citedByTurn(liveTurns, { seen: storedCited.seen, offset: storedDisplay.length }).cited]),
    [storedCited, liveTurns, storedDisplay.length],
  );
  const citedKeys = useMemo(() => [...cited.values()].flat(), [cited]);
  const related = useMemo(() => relations.map((relation) => relation.other), [relations]);
  const citedNodes = useCitedNodes(citedKeys, related, `${node.updated_at}:${liveTurns.length}`);
  const touchedSteps = useMemo(
    () => turns.filter((turn, index) => turn.role === 'assistant' && !(turn.live && streaming && index === turns.length - 1)).map((turn) => turn.steps),
    [turns, streaming],
  );
  const touched = useTouchedNodes(touchedSteps);
  const offered = useAgentLevels();
  const currentLevel = useLevel(node.key);
  const closed = node.archived || (typeof node.content_json?.mail_work_id === 'string' && node.content_json?.awaiting !== true);

  // Pending questions: those of the last answer still standing, until dismissed at this transcript length.
  const [dismissedAt, setDismissedAt] = useState<number | null>(null);
  const pending = dismissedAt !== turns.length ? pendingQuestions(turns, streaming) : [];
  const showCard = pending.length > 0 && canWrite && !closed;

  const liveUserTurns = liveTurns.filter((turn) => turn.role === 'user').length;
  const follower = useScrollFollower(liveUserTurns);
  const interceptLinks = useChatFileLinks(node.id);
  const resolveImage = useMemo(() => fileUrlResolver(node.id), [node.id]);
  const subject = useMemo(
    () => relations.filter((relation) => relation.direct && relation.kind === 'related_to' && relation.other.type !== 'file').sort((a, b) => a.created_at.localeCompare(b.created_at))[0],
    [relations],
  );
  const go = app.go;
  const mentions = useMemo(
    () => relations.filter((relation) => relation.kind === 'related_to').map((relation) => ({ label: relation.other.title, onClick: () => go(documentRoute(relation.other)) })),
    [relations, go],
  );

  const sendInSession = useCallback(
    (text: string, level: Level) => {
      if (sessionId) void sendMessage(sessionId, text, { key: node.key, conversationId: node.id, level });
    },
    [sessionId, node.key, node.id],
  );
  const onFilesChanged = useCallback(() => {
    setFilesVersion((count) => count + 1);
    reload();
  }, [reload]);
  const thread = useMemo(() => ({ id: node.id, key: node.key, workspace: node.workspace, archived: node.archived }), [node.id, node.key, node.workspace, node.archived]);
  const runReport = useRunReport();
  const shared = useMemo<TurnShared>(
    () => ({ openRun: runReport.open, node: thread, relations, subject, mentions, files, touched, citedNodes, sessionId, privateSpace, canWrite, closed, offered, resolveImage, interceptLinks, onFilesChanged, sendInSession, reference, me, assistantName, avatar, mobile, go: app.go, set: app.set }),
    // The app's functions are stable; its other state (the draft) must not redraw the transcript.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [runReport.open, thread, relations, subject, mentions, files, touched, citedNodes, sessionId, privateSpace, canWrite, closed, offered, resolveImage, interceptLinks, onFilesChanged, sendInSession, reference, me, assistantName, avatar, mobile],
  );

  // The most recent turns first; earlier ones join as the person scrolls up.
  const [shownCount, setShownCount] = useState(SHOWN_TURNS);
  const first = Math.max(0, turns.length - shownCount);
  const sentinel = useRef<HTMLDivElement>(null);
  const anchor = useRef<number | null>(null);
  useEffect(() => {
    const element = sentinel.current;
    if (!element || first === 0 || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver((entries) => {
      if (!entries.some((entry) => entry.isIntersecting)) return;
      const scroller = element.closest('.conversation-scroller');
      anchor.current = scroller ? scroller.scrollHeight - scroller.scrollTop : null;
      setShownCount((count) => count + SHOWN_TURNS);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [first]);
  useLayoutEffect(() => {
    const scroller = sentinel.current?.closest('.conversation-scroller');
    if (anchor.current === null || !scroller) return;
    scroller.scrollTop = scroller.scrollHeight - anchor.current;
    anchor.current = null;
  }, [shownCount]);

  const rendered: ReactNode[] = [];
  for (let index = first; index < turns.length; index += 1) {
    const turn = turns[index]!;
    const next = turns[index + 1];
    const isLast = index === turns.length - 1;
    // Only the last turn and those that asked questions change with the page's run: the others keep still.
    const watches = isLast || (turn.role === 'assistant' && validQuestions(turn.steps).length > 0);
    rendered.push(
      <TurnItem
        key={turn.id}
        turn={turn}
        shared={shared}
        reply={next && next.role === 'user' ? next.text : null}
        cited={cited.get(index)?.join('\n') ?? ''}
        isLast={isLast}
        streaming={watches && streaming}
        stillStreaming={turn.live && streaming && isLast}
        pending={watches && pending.length > 0}
        showCard={watches && showCard}
        reasoning={turn.live && streaming && isLast ? (transcript?.reasoning ?? null) : null}
      />,
    );
  }
  const lastLive = liveTurns[liveTurns.length - 1];
  // A followed run shows no message of its own: it thinks under the stored turns until its answer starts.
  const thinkingLevel = lastLive?.role === 'user' ? lastLive.level : lastLive ? null : record?.runs[record.runs.length - 1]?.level;
  if (streaming && thinkingLevel) {
    rendered.push(
      <MessageBubble key="thinking" from="assistant" face={avatar} assistantName={assistantName} author={<Text weight="semibold">{assistantName}</Text>} meta={<LevelBadge level={thinkingLevel} />} mobile={mobile}>
        <ThinkingIndicator steps={transcript?.steps ?? []} reasoning={transcript?.reasoning} name={assistantName} types={reference.types} mobile={mobile} onOpenRun={runReport.open} />
      </MessageBubble>,
    );
  }

  return (
    <div ref={follower.ref} className="ds-scroll conversation-scroller">
      <div className="conversation-column">
        <ConversationHeader node={node} canWrite={canWrite} running={liveTurns.length > 0 && !liveTurns[liveTurns.length - 1]!.failed} questionsOpen={showCard} reload={reload} />
        {turnState.failed && <Alert onRetry={() => setAttempt((count) => count + 1)}>{turnState.failed.message}</Alert>}
        {first > 0 && <div ref={sentinel} aria-hidden="true" style={{ height: 1 }} />}
        {rendered}
        {record && <RunFailureActions record={record} />}
        {showCard && (
          <div style={{ position: 'sticky', bottom: 8, zIndex: 5 }}>
            <QuestionsCard
              key={turns.length}
              questions={pending}
              onAnswer={(text) => sendInSession(text, currentLevel)}
              onCancel={() => setDismissedAt(turns.length)}
            />
            {isAwaitingReply(node) && (
              <p role="note" style={{ margin: '8px 0 0', fontSize: textSize('xs'), color: 'var(--text-secondary)', textAlign: 'center' }}>
                {AWAITING_CANCEL_NOTE}
              </p>
            )}
          </div>
        )}
      </div>
      <button
        type="button"
        title="Aller au dernier message"
        aria-label="Aller au dernier message"
        onClick={follower.toBottom}
        className="conversation-bottom"
        data-hidden={follower.atBottom || showCard}
      >
        <Icon name="chevron-down" size={20} />
      </button>
      {runReport.panel}
    </div>
  );
}


interface TurnShared {
  /** opens the report of a run a step carries */
  openRun: (run: string) => void;
  node: Pick<Node, 'id' | 'key' | 'workspace' | 'archived'>;
  relations: Relation[];
  subject: Relation | undefined;
  mentions: { label: string; onClick: () => void }[];
  files: { list: ChatFileState[]; loaded: boolean };
  touched: ReturnType<typeof useTouchedNodes>;
  citedNodes: ReturnType<typeof useCitedNodes>;
  sessionId: string | null | undefined;
  privateSpace: boolean;
  canWrite: boolean;
  closed: boolean;
  offered: Level[];
  resolveImage: (id: string) => Promise<string>;
  interceptLinks: (event: MouseEvent<HTMLElement>) => void;
  onFilesChanged: () => void;
  sendInSession: (text: string, level: Level) => void;
  reference: ReturnType<typeof useApp>['reference'];
  me: ReturnType<typeof useApp>['me'];
  assistantName: string;
  avatar: string;
  mobile: boolean;
  go: ReturnType<typeof useApp>['go'];
  set: ReturnType<typeof useApp>['set'];
}

interface TurnItemProps {
  turn: DisplayTurn;
  shared: TurnShared;
  reply: string | null;
  /** the keys of the documents cited first here, one a line */
  cited: string;
  isLast: boolean;
  streaming: boolean;
  stillStreaming: boolean;
  pending: boolean;
  showCard: boolean;
  reasoning: string | null;
}

function personName(shared: Pick<TurnShared, 'me' | 'reference'>, id: string | undefined): string {
  if (id && id === shared.me.id) return shared.me.name || 'Vous';
  return shared.reference.users.find((user) => user.id === id)?.name || 'Une autre personne';
}

/** A turn is drawn again only when what it shows changed, not each time the live record moves. */
function sameTurn(a: DisplayTurn, b: DisplayTurn): boolean {
  return (
    a.id === b.id &&
    a.text === b.text &&
    a.failed === b.failed &&
    a.failure === b.failure &&
    a.duration === b.duration &&
    a.files.length === b.files.length &&
    a.views.length === b.views.length &&
    a.steps.length === b.steps.length &&
    a.steps.every((step, index) => step === b.steps[index] || (step.id === b.steps[index]!.id && step.done === b.steps[index]!.done && step.error === b.steps[index]!.error))
  );
}

const TurnItem = memo(function TurnItem({ turn, shared, reply, cited, isLast, streaming, stillStreaming, pending, showCard, reasoning }: TurnItemProps) {
  const { node, me, reference, assistantName, avatar, mobile, files } = shared;
  const filesUnder = (align: 'left' | 'right'): ReactNode =>
    turn.files.length > 0 && (
      <div style={{ display: 'flex', flexDirection: 'column', gap: 6, alignItems: align === 'right' ? 'flex-end' : 'flex-start' }}>
        {turn.files.map((file, index) => (
          <ChatFileCard
            key={`${file.handle ?? file.document ?? file.filename}-${index}`}
            file={file}
            state={files.list.find((entry) => entry.id === file.handle)}
            loaded={files.loaded}
            linked={threadFileDocument(file.handle, shared.relations)}
            conversationId={node.id}
            conversationWorkspace={node.workspace}
            subject={shared.subject}
            align={align}
            onChanged={shared.onFilesChanged}
            onAgain={() => shared.set({ adding: true })}
          />
        ))}
      </div>
    );

  if (turn.role === 'user') {
    if (isAnswersMessage(turn.text)) return null;
    const own = turn.live || turn.author === me.id;
    if (own && turn.voice) return <DictatedMessage mobile={mobile}>{turn.text}</DictatedMessage>;
    const name = own ? undefined : personName(shared, turn.author);
    return (
      <MessageBubble from={own ? 'own' : 'other'} author={name} avatarName={name} copy={{ text: turn.text }} mobile={mobile} footer={filesUnder(own ? 'right' : 'left')}>
        <span style={{ whiteSpace: 'pre-wrap' }}>
          <MentionText mentions={shared.mentions}>{turn.text}</MentionText>
        </span>
      </MessageBubble>
    );
  }

  const answered = turn.live || turn.replyTo === me.id ? 'vous' : turn.replyTo ? personName(shared, turn.replyTo).replace('Une autre personne', 'une autre personne') : 'une autre personne';
  const author = turn.automation ? `${assistantName} — automatisation « ${turn.automation} »` : shared.privateSpace ? assistantName : `${assistantName} — réponse à ${answered}`;
  const asked = validQuestions(turn.steps);
  const summary =
    asked.length > 0 && showsQuestionsSummary(reply, shared.closed, streaming || showCard) ? (
      <QuestionsSummary questions={asked} reply={reply} closed={shared.closed} startOpen={reply === null} />
    ) : null;
  const [firstLevel, second] = shared.offered;
  const deepen =
    isLast && !node.archived && shared.sessionId && !streaming && !pending && shared.canWrite && second && firstLevel === (turn.level ?? 'everyday') ? (
      <Button
        variant="ghost"
        size="sm"
        iconLeft={<Icon name={levelInfo(second)?.icon ?? 'sparkles'} size={16} />}
        onClick={() => {
          setLevel(node.key, second);
          shared.sendInSession(ANSWERS_DEEPEN, second);
        }}
      >
        Approfondir en « {levelInfo(second)?.label} »
      </Button>
    ) : null;
  const { touched } = shared;
  return (
    <MessageBubble
      from="assistant"
      face={avatar}
      assistantName={assistantName}
      author={<Text weight="semibold">{author}</Text>}
      meta={
        <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8 }}>
          <LevelBadge level={turn.level} duration={turn.duration} />
          <StepList steps={turn.steps} types={reference.types} mobile={mobile} session={shared.sessionId} onOpenRun={shared.openRun} />
        </span>
      }
      copy={turn.text ? { text: turn.text } : undefined}
      mobile={mobile}
      footer={
        <>
          {cited && <CitedDocuments keys={cited.split('\n')} nodes={shared.citedNodes} reference={reference} onOpen={(opened) => shared.go(documentRoute(opened))} />}
          {!stillStreaming && (
            <TouchedList
              steps={turn.steps}
              nodes={touched.nodes}
              failed={touched.failed}
              reload={touched.reload}
              reference={reference}
              onOpen={(opened) => shared.go(documentRoute(opened))}
              mobile={mobile}
            />
          )}
          {filesUnder('left')}
          {summary}
          {!stillStreaming && deepen}
        </>
      }
    >
      <div onClick={shared.interceptLinks} onAuxClick={shared.interceptLinks}>
        {stillStreaming && !turn.text && turn.views.length === 0 ? (
          <ThinkingIndicator steps={turn.steps} reasoning={reasoning} name={assistantName} types={reference.types} mobile={mobile} onOpenRun={shared.openRun} />
        ) : (
          <Markdown text={turn.text} resolveImage={shared.resolveImage} />
        )}
        {turn.views.map((view, viewIndex) => (
          <TemplateView key={viewIndex} template={reference.templates[view.template] as ViewTemplate | undefined} data={view.data} />
        ))}
        {turn.failure && <Alert style={{ marginTop: 8 }}>{turn.failure.message}</Alert>}
      </div>
    </MessageBubble>
  );
}, (before, after) => {
  const { turn: a, ...restBefore } = before;
  const { turn: b, ...restAfter } = after;
  return sameTurn(a, b) && (Object.keys(restBefore) as (keyof typeof restBefore)[]).every((key) => restBefore[key] === restAfter[key]);
});
