// The composer's draft and the failure of its last send, in a small store of their own: a keystroke renders
// what reads the draft, not every screen that reads the application context.
import { createContext, useContext, useSyncExternalStore } from 'react';
import type { Failure } from './api';

export interface DraftState {
  draft: string;
  sendFailed: Failure | null;
}

export const EMPTY_DRAFT: DraftState = { draft: '', sendFailed: null };

export interface DraftStore {
  get: () => DraftState;
  set: (patch: Partial<DraftState>) => void;
  /** Puts a message that could not be sent back into the draft, before whatever was typed meanwhile. */
  restore: (text: string, failed: Failure | null) => void;
  subscribe: (listener: () => void) => () => void;
}

export function createDraftStore(): DraftStore {
  let state = EMPTY_DRAFT;
  const listeners = new Set<() => void>();
  const set = (patch: Partial<DraftState>) => {
    if (Object.entries(patch).every(([key, value]) => state[key as keyof DraftState] === value)) return;
    state = { ...state, ...patch };
    for (const listener of listeners) listener();
  };
  return {
    get: () => state,
    set,
    restore(text, failed) {
      const typed = state.draft.trim() ? `\n\n${state.draft}` : '';
      set({ draft: `${text}${typed}`, sendFailed: failed });
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

const DraftContext = createContext<DraftStore | null>(null);

export const DraftProvider = DraftContext.Provider;

/** The store itself, to write the draft without rendering on each change. */
export function useDraftStore(): DraftStore {
  const store = useContext(DraftContext);
  if (!store) throw new Error('useDraftStore hors du fournisseur');
  return store;
}

/** The draft and its send failure, rendering on each change. */
export function useDraft(): DraftState {
  const store = useDraftStore();
  return useSyncExternalStore(store.subscribe, store.get);
}
