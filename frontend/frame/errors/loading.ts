// Loading hooks for screens: a load that follows the session, an action's running state and failure.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { DependencyList } from 'react';
import { failure, sessionChanged, sessionVersion } from '../../core/api';
import type { Failure } from '../../core/api';

export interface LoadResult<T> {
  data: T | null;
  failed: Failure | null;
  loading: boolean;
  /**
   * Loads again. Settles once the answer of a load started no earlier than this call is taken (shown at the
   * next render): true when it brought data, false when it failed.
   */
  reload: () => Promise<boolean>;
}

/**
 * Loads data for a screen. Only the answer of the latest request counts; an answer that arrives after the
 * session changed is dropped and shown as the session-change failure, never as data of the new session.
 */
export function useLoad<T>(fetcher: () => Promise<T>, deps: DependencyList): LoadResult<T> {
  const [data, setData] = useState<T | null>(null);
  const [failed, setFailed] = useState<Failure | null>(null);
  const [loading, setLoading] = useState(true);
  const counter = useRef(0);
  const waiting = useRef<{ ticket: number; settled: (fresh: boolean) => void }[]>([]);
  const fetcherRef = useRef(fetcher);
  fetcherRef.current = fetcher;

  const reload = useCallback((): Promise<boolean> => {
    const ticket = ++counter.current;
    const version = sessionVersion();
    setFailed(null);
    setLoading(true);
    const settle = (fresh: boolean, apply: () => void) => {
      if (counter.current !== ticket) return;
      if (sessionVersion() !== version) {
        setData(null);
        setFailed(failure(sessionChanged()));
        fresh = false;
      } else {
        apply();
      }
      setLoading(false);
      // This answer also stands for the loads it replaced.
      const due = waiting.current.filter((waiter) => waiter.ticket <= ticket);
      waiting.current = waiting.current.filter((waiter) => waiter.ticket > ticket);
      for (const waiter of due) waiter.settled(fresh);
    };
    let pending: Promise<T>;
    try {
      pending = Promise.resolve(fetcherRef.current());
    } catch (error) {
      pending = Promise.reject(error);
    }
    pending.then(
      (value) => settle(true, () => setData(value)),
      (error: unknown) => settle(false, () => setFailed(failure(error))),
    );
    return new Promise<boolean>((settled) => waiting.current.push({ ticket, settled }));
  }, []);

  useEffect(() => {
    setData(null);
    void reload();
    return () => {
      counter.current++;
    };
    // The caller's dependencies decide when the data is loaded anew.
  }, deps);

  return { data, failed, loading, reload };
}

export interface ActionResult {
  busy: boolean;
  failed: Failure | null;
  run: (action: () => Promise<unknown>) => void;
}

/** Runs one-off actions; concurrent runs are allowed and each settles on its own. */
export function useAction(): ActionResult {
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState<Failure | null>(null);
  const run = useCallback((action: () => Promise<unknown>) => {
    setBusy(true);
    setFailed(null);
    let pending: Promise<unknown>;
    try {
      pending = Promise.resolve(action());
    } catch (error) {
      pending = Promise.reject(error);
    }
    pending.then(
      () => setBusy(false),
      (error: unknown) => {
        setBusy(false);
        setFailed(failure(error));
      },
    );
  }, []);
  return { busy, failed, run };
}

export type Attempt<T> = { ok: T; failed?: undefined } | { ok?: undefined; failed: Failure };

/** Awaits a call without ever rejecting; an answer that arrives after a session change counts as that failure. */
export async function attempt<T>(promise: Promise<T>): Promise<Attempt<T>> {
  const version = sessionVersion();
  try {
    const ok = await promise;
    if (sessionVersion() !== version) return { failed: failure(sessionChanged()) };
    return { ok };
  } catch (error) {
    return { failed: failure(error) };
  }
}
