// Page-wide caches of documents by key, for the documents a transcript shows (touched, cited): what is not
// cached yet is loaded in one request, and the caches are emptied when the web client's session resets.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { failure, onSessionReset, type Failure } from '../core/api';
import type { Node } from '../core/data/records';

export type NodeCache<T extends Keyed = Node> = Map<string, T | null>;

interface Keyed {
  key: string;
}

export function createNodeCache<T extends Keyed = Node>(): NodeCache<T> {
  const cache: NodeCache<T> = new Map();
  onSessionReset(() => cache.clear());
  return cache;
}

export interface CachedNodes<T extends Keyed = Node> {
  nodes: ReadonlyMap<string, T>;
  failed: Failure | null;
  reload: () => void;
}

/**
 * The documents of the keys found in the cache, loading the missing ones. `seed` fills the cache first;
 * a new `version` empties it. The same documents keep the same map, so what shows them is not drawn again.
 */
export function useCachedNodes<T extends Keyed = Node>(
  cache: NodeCache<T>,
  keys: readonly string[],
  options: { load: (keys: string[]) => Promise<readonly T[]>; seed?: readonly T[]; version?: string },
): CachedNodes<T> {
  const wanted = useMemo(() => [...new Set(keys)].sort().join('\n'), [keys]);
  const { seed, version, load } = options;
  const [attempt, setAttempt] = useState(0);
  const [loaded, setLoaded] = useState(0);
  const [failed, setFailed] = useState<Failure | null>(null);
  const firstVersion = useRef(version);
  useEffect(() => {
    if (version === firstVersion.current) return;
    firstVersion.current = version;
    cache.clear();
    setLoaded((count) => count + 1);
  }, [cache, version]);
  useEffect(() => {
    for (const node of seed ?? []) if (!cache.has(node.key)) cache.set(node.key, node);
    const missing = wanted ? wanted.split('\n').filter((key) => !cache.has(key)) : [];
    if (missing.length === 0) return;
    let live = true;
    load(missing).then(
      (nodes) => {
        for (const key of missing) cache.set(key, nodes.find((node) => node.key === key) ?? null);
        if (!live) return;
        setFailed(null);
        setLoaded((count) => count + 1);
      },
      (error: unknown) => live && setFailed(failure(error)),
    );
    return () => {
      live = false;
    };
    // `load` is the caller's fixed loader.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [cache, wanted, seed, loaded, attempt]);
  const reload = useCallback(() => setAttempt((count) => count + 1), []);
  const previous = useRef<{ nodes: ReadonlyMap<string, T>; text: string } | null>(null);
  return useMemo(() => {
    const nodes = new Map<string, T>();
    for (const key of wanted ? wanted.split('\n') : []) {
      const node = cache.get(key);
      if (node) nodes.set(key, node);
    }
    const text = JSON.stringify([...nodes]);
    if (previous.current?.text !== text) previous.current = { nodes, text };
    return { nodes: previous.current.nodes, failed, reload };
    // `loaded` tells when the cache gained documents.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [cache, wanted, loaded, failed, reload]);
}
