// A conversation's turns as the transcripts draw them: the turns its document keeps, then the live ones of
// the page's run, and the questions the last answer still asks.
import type { Failure } from '../core/api';
import type { ChatFile } from '../core/files';
import type { SessionRun, Transcript, TranscriptMessage } from '../core/runs';
import { questionsOfStep, type Question, type TemplateView as StepView, type ToolStep } from '../core/stream';
import type { StoredTurn } from '../core/turns';
import type { TurnStep } from './steps/labels';

/** A turn as the transcript draws it, stored or live. */
export interface DisplayTurn {
  id: string;
  role: 'user' | 'assistant';
  text: string;
  steps: TurnStep[];
  failed: boolean;
  failure?: Failure | null;
  files: ChatFile[];
  level?: string;
  duration?: number;
  author?: string;
  replyTo?: string;
  automation?: string;
  views: StepView[];
  voice?: boolean;
  live: boolean;
}


export function fromStored(turn: StoredTurn, index: number): DisplayTurn {
  return { id: `${turn.runId ?? 'stored'}-${turn.role}-${index}`, role: turn.role, text: turn.text, steps: turn.steps, failed: turn.failed, files: turn.files, level: turn.level, duration: turn.duration, author: turn.author, replyTo: turn.replyTo, automation: turn.automation, views: turn.views, voice: turn.voice, live: false };
}

export function lastView(steps: readonly ToolStep[]): StepView[] {
  const views = steps.map((step) => step.view).filter((view): view is StepView => view !== null);
  return views.length > 0 ? [views[views.length - 1]!] : [];
}

export function fromLive(message: TranscriptMessage, index: number, me: string): DisplayTurn {
  const steps = message.steps ?? [];
  return {
    id: `${message.turnId}-${message.role}-${index}`,
    role: message.role,
    text: message.text,
    steps,
    failed: Boolean(message.failed),
    failure: message.failed ?? null,
    files: (message.files ?? []) as ChatFile[],
    level: message.level,
    duration: message.duration,
    author: message.role === 'user' ? me : undefined,
    replyTo: message.role === 'assistant' ? me : undefined,
    views: lastView(steps),
    live: true,
  };
}

export function validQuestions(steps: readonly ToolStep[]): Question[] {
  for (let index = steps.length - 1; index >= 0; index -= 1) {
    const questions = questionsOfStep(steps[index]!);
    if (questions.length > 0) return questions;
  }
  return [];
}

export function asksInvalidly(steps: readonly ToolStep[]): boolean {
  const asked = steps.filter((step) => step.tool === 'ask_questions' && step.done);
  return asked.length > 0 && asked.every((step) => questionsOfStep(step).length === 0);
}

/** The live turns; when the last one failed, was stopped or asked invalid questions, its exchange is marked failed. */
export function liveDisplayTurns(record: SessionRun | undefined, transcript: Transcript | null, me: string): DisplayTurn[] {
  const turns = (transcript?.messages ?? []).map((message, index) => fromLive(message, index, me));
  const lastFailed = record && (record.status === 'error' || record.status === 'cancelled' || asksInvalidly(record.runs[record.runs.length - 1]?.steps ?? []));
  if (lastFailed) {
    const from = turns.map((turn) => turn.role).lastIndexOf('user');
    for (let index = Math.max(0, from); index < turns.length; index += 1) turns[index] = { ...turns[index]!, failed: true };
  }
  return turns;
}

/** The questions of the last answer still standing (failed exchanges do not count), none while streaming. */
export function pendingQuestions(turns: readonly DisplayTurn[], streaming: boolean): Question[] {
  if (streaming) return [];
  const standing = turns.filter((turn, index) => !turn.failed && !(turn.role === 'user' && turns[index + 1]?.failed));
  const last = standing[standing.length - 1];
  return last?.role === 'assistant' ? validQuestions(last.steps) : [];
}
