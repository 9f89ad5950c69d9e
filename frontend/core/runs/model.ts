// What the client holds of a conversation's runs: the limits, the turn and its record, and the small helpers
// every part of the runs store shares.
import type { Failure } from '../api';
import type { Level, ToolStep } from '../stream';

export const MAX_STREAMING_TURNS = 3;
export const BUSY_POLL_MS = 5_000;
export const CANCEL_CONFIRM_MS = 15_000;
export const KEPT_PROJECTED_TURNS = 10;
export const LIVE_RUN_MS = 3_600_000;

export const OTHER_CONVERSATION = 'La réponse appartient à une autre conversation.';
export const TURN_CHANGED = 'Le tour de réponse a changé de façon inattendue.';
export const STOP_UNCONFIRMED = 'L’arrêt a été demandé mais n’est pas encore confirmé.';
export const SOMEONE_ELSE = 'Une autre personne';

export type TurnStatus = 'pending' | 'streaming' | 'cancelling' | 'completed' | 'cancelled' | 'error';

export interface Turn {
  id: string;
  runId: string | null;
  prompt: string;
  level: Level;
  files: readonly object[] | null;
  text: string;
  reasoning: string | null;
  steps: ToolStep[];
  status: TurnStatus;
  seen: boolean;
  projected: boolean;
  finishedAt: number | null;
  duration?: number;
  cancelReason?: string;
  cancelRequested?: boolean;
  cancelFailed?: Failure | null;
  failed?: Failure | null;
}

export interface QueueEntry {
  id: string;
  prompt: string;
}

export interface Waiting {
  id: string;
  holder: string;
  unavailable: boolean;
}

export interface SessionRun {
  sessionId: string;
  conversationId: string | null;
  key: string | null;
  context: string | null;
  turnId: string;
  status: TurnStatus;
  seen: boolean;
  finishedAt: number | null;
  runs: Turn[];
  queue: QueueEntry[];
  waiting: Waiting | null;
}

export type RunSummary = Omit<SessionRun, 'runs' | 'queue'>;

export interface SendOptions {
  key?: string | null;
  conversationId?: string | null;
  context?: string | null;
  level?: Level;
  files?: readonly object[] | null;
}

export type CompletionCallback = (turn: Turn) => void;

export interface TurnController {
  sessionId: string;
  turnId: string;
  abort: AbortController;
  started: boolean;
  accepted: boolean;
  cancelSent: boolean;
  done: Promise<void>;
  resolve: () => void;
  onComplete: CompletionCallback | undefined;
  cancelTimer: ReturnType<typeof setTimeout> | null;
  reResolved: boolean;
  /** the turn is a run the server already had when this page opened: it is resumed, not requested */
  follows: boolean;
}

export interface QueuedMessage {
  id: string;
  prompt: string;
  options: SendOptions;
  onComplete: CompletionCallback | undefined;
  held: boolean;
  done: Promise<void>;
  resolve: () => void;
  pollTimer: ReturnType<typeof setTimeout> | null;
}

export function isRunActive(status: TurnStatus | null | undefined): boolean {
  return status === 'pending' || status === 'streaming' || status === 'cancelling';
}

export function isFinished(status: TurnStatus): boolean {
  return !isRunActive(status);
}

export function deferred(): { done: Promise<void>; resolve: () => void } {
  let resolve!: () => void;
  const done = new Promise<void>((r) => (resolve = r));
  return { done, resolve };
}

export function hasViewStep(turn: Turn): boolean {
  return turn.steps.some((step) => step.view !== null);
}

export function clearCancelTimer(controller: TurnController): void {
  if (controller.cancelTimer !== null) clearTimeout(controller.cancelTimer);
  controller.cancelTimer = null;
}

export function stopPolling(message: QueuedMessage): void {
  if (message.pollTimer !== null) clearTimeout(message.pollTimer);
  message.pollTimer = null;
}
