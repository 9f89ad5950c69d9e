// Page-wide store of what the client knows of each conversation's runs: turns, the queue of messages
// typed while a turn runs, the limit of three streaming turns, busy conversations, stop and retry.
export {
  BUSY_POLL_MS,
  CANCEL_CONFIRM_MS,
  KEPT_PROJECTED_TURNS,
  LIVE_RUN_MS,
  MAX_STREAMING_TURNS,
  OTHER_CONVERSATION,
  SOMEONE_ELSE,
  STOP_UNCONFIRMED,
  TURN_CHANGED,
  isRunActive,
  type CompletionCallback,
  type QueueEntry,
  type RunSummary,
  type SendOptions,
  type SessionRun,
  type Turn,
  type TurnStatus,
  type Waiting,
} from './model';
export {
  getRunSummaries,
  getSessionRun,
  markProjected,
  markTurnSeen,
  resetRuns,
  subscribeRunSummaries,
  subscribeSession,
} from './store';
export {
  clearQueue,
  followRun,
  holdQueued,
  releaseQueued,
  removeQueued,
  retryTurn,
  sendMessage,
  sendQueuedNow,
  stopTurn,
} from './runner';
export * from './views';
export * from './hooks';
