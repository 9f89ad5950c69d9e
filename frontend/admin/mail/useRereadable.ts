// A list loaded once, then read again after each change. A failed reread keeps the last list on screen and
// marks it stale (the controls of that list stay off) until a reread succeeds.
import { useCallback, useRef, useState } from 'react';
import type { Failure } from '../../core/api';
import { attempt, useLoad } from '../../frame/errors';

export interface Rereadable<T> {
  data: T | null;
  /** The first load failed (nothing to show). */
  failed: Failure | null;
  loading: boolean;
  stale: boolean;
  /** Loads from scratch, as at first. */
  reload: () => void;
  /** Reads again after a change; resolves whether the read succeeded. */
  reread: () => Promise<boolean>;
}

export function useRereadable<T>(fetcher: () => Promise<T>): Rereadable<T> {
  const fetcherRef = useRef(fetcher);
  fetcherRef.current = fetcher;
  const loaded = useLoad(() => fetcherRef.current(), []);
  const [latest, setLatest] = useState<{ data: T } | null>(null);
  const [stale, setStale] = useState(false);
  const reread = useCallback(async () => {
    const result = await attempt(fetcherRef.current());
    if (result.failed) {
      setStale(true);
      return false;
    }
    setLatest({ data: result.ok as T });
    setStale(false);
    return true;
  }, []);
  const reload = useCallback(() => {
    setLatest(null);
    setStale(false);
    loaded.reload();
  }, [loaded.reload]);
  return { data: latest ? latest.data : loaded.data, failed: loaded.failed, loading: loaded.loading && !latest, stale, reload, reread };
}

