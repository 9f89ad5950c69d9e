// What the web client, the engine worker and the page frames say to each other, and the budgets they keep.

import type { InteractiveDocument } from '../core/interactive';

export type { InteractiveDocument };

export const ENGINE_POLICY = 'quickjs-dom-2';
export const ENGINE_KIT = 'ferlow-1-echarts-6.1.0';

export const EVENT_TYPES = ['input', 'change', 'click', 'submit', 'invalid'] as const;
export type InteractiveEventType = (typeof EVENT_TYPES)[number];

export interface EventField {
  id: number;
  value: string;
  checked: boolean;
}

export interface InteractiveEvent {
  id: number;
  type: InteractiveEventType;
  trusted: true;
  seq: number;
  fields: EventField[];
}

export type FrameNode =
  | { id: number; text: string }
  | { id: number; tag: string; attrs: [string, string][]; value?: string; children: FrameNode[] };

export type FrameAction =
  | { kind: 'focus'; id: number }
  | { kind: 'validate'; id: number }
  | { kind: 'chart'; id: number; op: 'init' | 'option' | 'resize' | 'dispose'; options?: unknown };

export interface InteractiveFrame {
  tree: FrameNode[];
  actions: FrameAction[];
  seq: number;
  timer: boolean;
}

export type DiagnosticPhase = 'initialization' | 'event' | 'response' | 'timer' | 'render' | 'loading';

export interface PageDiagnostic {
  phase: DiagnosticPhase;
  event?: string;
  code?: string;
  optionPath?: string;
  stack?: string;
}

export const REQUEST_METHODS = ['self.read', 'self.patch', 'self.linked_node', 'nodes.read', 'nodes.query'] as const;
export type RequestMethod = (typeof REQUEST_METHODS)[number];

export interface BridgeRequest {
  kind: 'request';
  id: number;
  method: RequestMethod;
  args: Record<string, unknown>;
  seq: number;
}

export type BridgeResponse = { id: number; result: unknown } | { id: number; error: { code: string; message: string } };

export type ToWorker =
  | { kind: 'start'; document: InteractiveDocument; reducedMotion: boolean }
  | { kind: 'event'; event: InteractiveEvent }
  | { kind: 'response'; response: BridgeResponse };

/** What the engine runs in one go, each under its own budget. */
export type TurnPhase = 'initialization' | 'event' | 'response' | 'timer';

export type FromWorker =
  | { kind: 'loaded' }
  | { kind: 'turn'; phase: TurnPhase; event?: string }
  | { kind: 'request'; request: BridgeRequest }
  | { kind: 'frame'; frame: InteractiveFrame }
  | { kind: 'error'; message: string; diagnostic?: PageDiagnostic };

/** Codes of expected outcomes of the page's own requests: shown to the user, never diagnosed. */
export const DATA_CODES: ReadonlySet<string> = new Set([
  'NETWORK', 'CONFLICT', 'FORBIDDEN', 'ARCHIVED', 'STALE_PAGE', 'RATE_LIMITED',
  'INVALID_PATCH', 'OUT_OF_SCOPE', 'TOO_LARGE', 'USER_ACTION_REQUIRED', 'NOT_INTERACTIVE',
]);

export const LIMITS = {
  memoryBytes: 32 * 1024 * 1024,
  // QuickJS counts only its own C stack; each guest call also takes the worker's native stack. WebKitGTK's
  // worker holds 512 KiB of engine stack, Chromium's (and Node's) runs out from 192 KiB: at 128 KiB a page
  // catches its own deep recursion in every host, rather than breaking the engine under it.
  stackBytes: 128 * 1024,
  startupTurnMs: 1500,
  turnMs: 250,
  // How long past its budget a turn may take to come back (its frame's way out, a busy main thread) before the
  // web client ends the worker: work the engine cannot interrupt (a long native call near the memory cap) ends there.
  turnMarginMs: 250,
  hostCallsPerTurn: 64,
  hostPayloadChars: 128_000,
  activeTimers: 16,
  timerMinMs: 32,
  timerMaxMs: 5000,
  timerBatchGapMs: 50,
  snapshotChars: 512_000,
  formatOptionsChars: 2000,
  base64Chars: 512_000,
  optionPathChars: 500,
  messageChars: 500,
  stackChars: 6000,
  watchdogMs: 5000,
  requestsPerWindow: 120,
  requestWindowMs: 60_000,
  requestsInFlight: 16,
  eventFields: 500,
  eventValueChars: 500_000,
  heightPx: 30_000,
  minHeightPx: 80,
} as const;

export const MESSAGES = {
  interrupted: 'Le calcul de la page a été interrompu.',
  incompatible: 'Le runtime de cette page n’est pas compatible.',
  engineDown: 'Le moteur du contenu interactif ne peut pas démarrer.',
  renderTooLarge: 'Le rendu de la page est trop volumineux.',
  stopped: 'Le contenu interactif a été arrêté.',
  scriptFailed: 'Le script ne peut pas s’exécuter.',
  actionFailed: 'La page ne peut pas traiter cette action.',
  contextChanged: 'Le contexte de la page a changé. Rouvrez la note.',
  watchdog: 'Le calcul de cette page a été interrompu. Rouvrez la note pour vérifier les données enregistrées.',
  workerFailed: 'Le contenu interactif ne peut pas s’exécuter.',
  tooManyRequests: 'La page effectue trop de demandes.',
  userActionRequired: 'Utilisez le bouton d’enregistrement du formulaire.',
  requestFailed: 'La demande a échoué.',
  tooTall: 'Le contenu interactif dépasse la hauteur autorisée.',
  eventTooLarge: 'La saisie dépasse la taille autorisée.',
} as const;

/** The time a turn of this phase may run. */
export function turnBudget(phase: TurnPhase): number {
  return phase === 'initialization' ? LIMITS.startupTurnMs : LIMITS.turnMs;
}

/** A timer's delay as the engine grants it. */
export function clampDelay(delay: unknown): number {
  const asked = typeof delay === 'number' ? delay : Number(delay);
  if (!Number.isFinite(asked) || asked <= 0) return LIMITS.timerMinMs;
  return Math.max(LIMITS.timerMinMs, Math.min(LIMITS.timerMaxMs, asked));
}
