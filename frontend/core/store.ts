// A small store outside React, for state that changes at its own pace: only the components that read it with
// useStore render when it changes, not every reader of the application context.
import { useSyncExternalStore } from 'react';

export interface Store<T extends object> {
  get: () => T;
  set: (patch: Partial<T>) => void;
  subscribe: (listener: () => void) => () => void;
}

export function createStore<T extends object>(initial: T): Store<T> {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => state,
    set(patch) {
      if (Object.entries(patch).every(([key, value]) => state[key as keyof T] === value)) return;
      state = { ...state, ...patch };
      for (const listener of listeners) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The store's state, rendering on each change. */
export function useStore<T extends object>(store: Store<T>): T {
  return useSyncExternalStore(store.subscribe, store.get);
}

/** Splits a patch into the keys of `initial` and the rest. */
export function splitPatch<T extends object, R extends object>(patch: Partial<T & R>, initial: T): { own: Partial<T>; rest: Partial<R> } {
  const own: Partial<T> = {};
  const rest: Partial<R> = {};
  for (const [key, value] of Object.entries(patch)) {
    if (key in initial) own[key as keyof T] = value as never;
    else rest[key as keyof R] = value as never;
  }
  return { own, rest };
}
