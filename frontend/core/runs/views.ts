// Views derived from a session's runs: the transcript a conversation shows, the run state the lists show.
import type { Failure } from '../api';
import { questionsOfStep, type Level, type ToolStep } from '../stream';
import { LIVE_RUN_MS, hasViewStep, isRunActive, type RunSummary, type SessionRun } from './model';

export interface TranscriptMessage {
  role: 'user' | 'assistant';
  turnId: string;
  text: string;
  level: Level;
  files?: readonly object[] | null;
  duration?: number;
  steps?: ToolStep[];
  failed?: Failure | null;
}

export interface Transcript {
  key: string;
  messages: TranscriptMessage[];
  streaming: boolean;
  steps: ToolStep[];
  reasoning: string | null;
}

export function runTranscript(record: SessionRun, documentRunIds: readonly string[] = []): Transcript {
  const inDocument = new Set(documentRunIds);
  const turns = record.runs.filter(
    (turn) => turn.runId === null || !inDocument.has(turn.runId) || isRunActive(turn.status),
  );
  const messages: TranscriptMessage[] = [];
  for (const turn of turns) {
    // A followed run's message is not known to the page: the stored document shows it once the run ends.
    if (turn.prompt !== '') messages.push({ role: 'user', turnId: turn.id, text: turn.prompt, level: turn.level, files: turn.files });
    const answered =
      turn.text !== '' ||
      hasViewStep(turn) ||
      turn.steps.some((step) => questionsOfStep(step).length > 0) ||
      Boolean(turn.failed);
    if (answered) {
      messages.push({
        role: 'assistant',
        turnId: turn.id,
        text: turn.text,
        level: turn.level,
        duration: turn.duration,
        steps: turn.steps,
        failed: turn.failed ?? null,
      });
    }
  }
  const last = turns[turns.length - 1];
  return {
    key: record.key ?? record.sessionId,
    messages,
    streaming: isRunActive(record.status) && !record.waiting,
    steps: last?.steps ?? [],
    reasoning: last?.reasoning ?? null,
  };
}

export function activeRunKeys(summaries: readonly RunSummary[]): string[] {
  return summaries
    .filter(
      (summary) =>
        summary.key !== null &&
        !summary.sessionId.includes('~') &&
        (isRunActive(summary.status) || (summary.status === 'completed' && !summary.seen) || summary.status === 'error'),
    )
    .map((summary) => summary.key!)
    .sort();
}

/** A conversation as the lists read it: its node, its last chat run on the server and that run's last tool. */
export interface ConversationRunRow {
  node: { updated_at?: string | null };
  lastRun?: { status?: string | null; started_at?: string | null; finished_at?: string | null } | null;
  lastTool?: string | null;
}

export type ConversationRunState = 'pending' | 'streaming' | 'cancelling' | 'ready' | 'error' | 'question' | null;

function timeOf(text: string | null | undefined): number {
  return text ? Date.parse(text) : NaN;
}

export function conversationRunState(
  row: ConversationRunRow,
  summary: RunSummary | null | undefined,
  now = Date.now(),
): ConversationRunState {
  if (summary && isRunActive(summary.status)) return summary.status as 'pending' | 'streaming' | 'cancelling';
  if (summary?.status === 'completed' && !summary.seen) return 'ready';
  if (summary?.status === 'error') return 'error';
  const run = row.lastRun;
  const started = timeOf(run?.started_at);
  if (
    run &&
    !run.finished_at &&
    summary?.status !== 'cancelled' &&
    started > timeOf(row.node.updated_at) &&
    now - started < LIVE_RUN_MS
  ) {
    return 'streaming';
  }
  if (row.lastTool === 'ask_questions') return 'question';
  if (run?.status === 'error') return 'error';
  return null;
}

export function isConversationLive(row: ConversationRunRow, state: ConversationRunState, now = Date.now()): boolean {
  if (state !== null && state !== 'error') return true;
  return now - timeOf(row.node.updated_at) < LIVE_RUN_MS;
}

export function settingsContext(route: { screen: string; key?: string | null }): string | null {
  if (route.screen === 'types' || route.screen === 'workspaces') return `settings:${route.screen}`;
  if (route.screen === 'type') return `settings:type:${route.key ?? ''}`;
  return null;
}
