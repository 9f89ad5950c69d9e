// The composer's draft and the failure of its last send, in a store of their own: a keystroke renders what
// reads the draft, not every screen that reads the application context.
import { createContext, useContext } from 'react';
import type { Failure } from './api';
import { createStore, useStore, type Store } from './store';

export interface DraftState {
  draft: string;
  sendFailed: Failure | null;
}

export const EMPTY_DRAFT: DraftState = { draft: '', sendFailed: null };

export interface DraftStore extends Store<DraftState> {
  /** Puts a message that could not be sent back into the draft, before whatever was typed meanwhile. */
  restore: (text: string, failed: Failure | null) => void;
}

export function createDraftStore(): DraftStore {
  const store = createStore(EMPTY_DRAFT);
  return {
    ...store,
    restore(text, failed) {
      const { draft } = store.get();
      const typed = draft.trim() ? `\n\n${draft}` : '';
      store.set({ draft: `${text}${typed}`, sendFailed: failed });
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
  return useStore(useDraftStore());
}
