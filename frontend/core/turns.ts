// The turns a conversation document keeps: each stored run gives the person's request and the assistant's
// answer; older documents kept a plain `messages` list.
import type { ContentJson, ConversationRun } from './data/records';
import type { ChatFile } from './files';
import { questionsOfStep, stepFromTool, type TemplateView, type ToolStep } from './stream';

export const UNTITLED_AUTOMATION = 'une automatisation';

const FAILED_STATUSES: ReadonlySet<string> = new Set(['ERROR', 'CANCELLED']);

/** A step of a stored run, tagged with the run it belongs to. */
export type StoredStep = ToolStep & { turn: string };

export interface StoredTurn {
  role: 'user' | 'assistant';
  text: string;
  /** the run it comes from; none for older documents */
  runId?: string;
  failed: boolean;
  /** user turn: who asked */
  author?: string;
  /** assistant turn: whom it answered */
  replyTo?: string;
  files: ChatFile[];
  steps: StoredStep[];
  /** the last `render_view` view of the run, if any */
  views: TemplateView[];
  level?: string;
  /** seconds */
  duration?: number;
  /** the automation's title when an automation started the run */
  automation?: string;
  voice?: boolean;
}

function runFailed(run: ConversationRun, steps: readonly ToolStep[]): boolean {
  if (FAILED_STATUSES.has(String(run.status ?? '').toUpperCase())) return true;
  const asked = steps.filter((step) => step.tool === 'ask_questions');
  return asked.length > 0 && asked.every((step) => questionsOfStep(step).length === 0);
}

function runTurns(run: ConversationRun): StoredTurn[] {
  const steps: StoredStep[] = (run.tools ?? []).flatMap((record) => {
    const step = stepFromTool(record);
    return step ? [{ ...step, turn: run.run_id }] : [];
  });
  const failed = runFailed(run, steps);
  const metadata = run.metadata ?? {};
  const automated = metadata.automation != null;
  const turns: StoredTurn[] = [];
  if (!automated) {
    turns.push({
      role: 'user',
      text: run.input?.input_content ?? '',
      runId: run.run_id,
      failed,
      author: run.user_id,
      files: metadata.files ?? [],
      steps: [],
      views: [],
      ...(metadata.voice ? { voice: true } : {}),
    });
  }
  const text = run.content ?? '';
  const view = steps.reduce<TemplateView | null>((last, step) => step.view ?? last, null);
  const asked = steps.some((step) => step.tool === 'ask_questions');
  if (text !== '' || view !== null || asked) {
    const turn: StoredTurn = {
      role: 'assistant',
      text,
      runId: run.run_id,
      failed,
      replyTo: run.user_id,
      files: (run.tools ?? []).flatMap((record) => (record as { files?: ChatFile[] }).files ?? []),
      steps,
      views: view ? [view] : [],
    };
    if (metadata.level) turn.level = metadata.level;
    if (typeof run.metrics?.duration === 'number') turn.duration = run.metrics.duration;
    if (automated) turn.automation = metadata.automation_title || UNTITLED_AUTOMATION;
    turns.push(turn);
  }
  return turns;
}

/** The turns a conversation document keeps, in order; `owner` stands for the author of older messages. */
export function storedTurns(content: ContentJson | null | undefined, owner: string | null = null): StoredTurn[] {
  if (!content) return [];
  if (Array.isArray(content.runs)) return content.runs.flatMap(runTurns);
  if (!Array.isArray(content.messages)) return [];
  return content.messages.map((message) => ({
    role: message.role,
    text: typeof message.content === 'string' ? message.content : '',
    failed: false,
    author: message.author ?? owner ?? undefined,
    replyTo: message.replyTo ?? owner ?? undefined,
    files: Array.isArray(message.files) ? (message.files as ChatFile[]) : [],
    steps: [],
    views: [],
  }));
}

/** The level of the last stored answer, from which a conversation's composer starts. */
export function lastStoredLevel(turns: readonly StoredTurn[]): string | undefined {
  for (let at = turns.length - 1; at >= 0; at -= 1) {
    const turn = turns[at]!;
    if (turn.role === 'assistant') return turn.level;
  }
  return undefined;
}
