// Where an assistant run stands, one table for the status pill beside a conversation and the navigation's
// mark and label (navigation.ts shows the states a conversation can be in, without the pill's ellipsis).
import type { Phase } from './kit';

export const RUN_STATES: Readonly<Record<string, { phase: Phase; text: string }>> = {
  pending: { phase: 'doing', text: 'En file' },
  streaming: { phase: 'doing', text: 'En cours' },
  completed: { phase: 'done', text: 'Réponse prête' },
  ready: { phase: 'done', text: 'Réponse prête' },
  question: { phase: 'todo', text: 'Question posée' },
  error: { phase: 'rejected', text: 'Interrompue' },
  cancelling: { phase: 'todo', text: 'Arrêt en cours…' },
  cancelled: { phase: 'rejected', text: 'Arrêtée' },
};
