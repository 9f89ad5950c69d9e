// What the navigation keeps up to date: the unread count, the administrators' credit indicator, the recent
// conversations with their run states, the favorites. Background reloads run only while the page is visible,
// and an answer that comes back after a newer request started is dropped.
import { useCallback, useEffect, useMemo, useRef, useState, type DependencyList } from 'react';
import { failure, type Failure } from '../core/api';
import type { AppContext } from '../core/app';
import { creditEnvelope } from '../core/data/admin';
import { countNotifications, recentConversations, type RecentConversation } from '../core/data/conversations';
import { NOTIFICATIONS_CHANGED_EVENT } from '../core/data/nodes';
import { hasCapability, personalSpaceCode } from '../core/rules';
import {
  activeRunKeys,
  conversationRunState,
  isConversationLive,
  isRunActive,
  useRunSummaries,
  type ConversationRunState,
  type RunSummary,
} from '../core/runs';
import { creditIndicator, setAppBadge, type CreditIndicator } from './navigation';

export const NAV_POLL_MS = 60_000;
export const RECENT_CONVERSATIONS_MAX = 5;

export function isPageVisible(): boolean {
  return document.visibilityState === 'visible';
}

export function usePageVisible(): boolean {
  const [visible, setVisible] = useState(isPageVisible);
  useEffect(() => {
    const update = () => setVisible(isPageVisible());
    document.addEventListener('visibilitychange', update);
    return () => document.removeEventListener('visibilitychange', update);
  }, []);
  return visible;
}

/**
 * Calls `reload` every `everyMs` while the page is visible, once each time it becomes visible again, and on
 * each of the window events while visible.
 */
export function useVisibleRefresh(reload: () => void, everyMs: number, events: readonly string[] = []): void {
  const visible = usePageVisible();
  const latest = useRef(reload);
  latest.current = reload;
  const wasVisible = useRef(visible);
  useEffect(() => {
    const becameVisible = visible && !wasVisible.current;
    wasVisible.current = visible;
    if (!visible) return;
    if (becameVisible) latest.current();
    const timer = window.setInterval(() => latest.current(), everyMs);
    const onEvent = () => latest.current();
    for (const name of events) window.addEventListener(name, onEvent);
    return () => {
      window.clearInterval(timer);
      for (const name of events) window.removeEventListener(name, onEvent);
    };
    // The events are a fixed list for each caller.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [visible, everyMs]);
}

export interface Fresh<T> {
  data: T | null;
  failed: Failure | null;
  loading: boolean;
  reload: () => void;
}

/** Loads when the dependencies change and on `reload`; keeps the last data meanwhile; the latest request wins. */
export function useFreshLoad<T>(fetcher: (() => Promise<T>) | null, deps: DependencyList): Fresh<T> {
  const [state, setState] = useState<Omit<Fresh<T>, 'reload'>>({ data: null, failed: null, loading: fetcher !== null });
  const ticket = useRef(0);
  const fetcherRef = useRef(fetcher);
  fetcherRef.current = fetcher;
  const reload = useCallback(() => {
    const fetch = fetcherRef.current;
    const mine = ++ticket.current;
    if (!fetch) {
      setState({ data: null, failed: null, loading: false });
      return;
    }
    setState((previous) => ({ ...previous, loading: true }));
    fetch().then(
      (data) => {
        if (ticket.current === mine) setState({ data, failed: null, loading: false });
      },
      (error: unknown) => {
        if (ticket.current === mine) setState((previous) => ({ ...previous, failed: failure(error), loading: false }));
      },
    );
  }, []);
  useEffect(() => {
    reload();
    return () => {
      ticket.current += 1;
    };
    // The caller's dependencies decide when to load anew.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);
  return { ...state, reload };
}

/** The latest finishing time among this page's runs: a change means some run ended. */
export function latestFinish(summaries: readonly RunSummary[]): number {
  return summaries.reduce((latest, summary) => Math.max(latest, summary.finishedAt ?? 0), 0);
}

type NavApp = Pick<AppContext, 'me' | 'reference' | 'route'>;

/** Notifications newer than the person's last look; 0 while unknown. */
export function useNotificationCount(app: NavApp): number {
  const { me, reference, route } = app;
  const finished = latestFinish(useRunSummaries());
  const seenAt = me.notifications_seen_at ?? null;
  const loaded = useFreshLoad(
    () => countNotifications(reference.types, seenAt, me.id),
    [me.id, seenAt, finished, route.screen, route.key],
  );
  useVisibleRefresh(loaded.reload, NAV_POLL_MS, [NOTIFICATIONS_CHANGED_EVENT]);
  const count = loaded.data ?? 0;
  useEffect(() => {
    if (loaded.data !== null) void setAppBadge(loaded.data);
  }, [loaded.data]);
  return count;
}

export interface CreditsBadge extends CreditIndicator {
  onClick: () => void;
}

/** The company's remaining credits, for administrators; null for anyone else, without an envelope or on failure. */
export function useCreditsBadge(app: NavApp & Pick<AppContext, 'go'>): CreditsBadge | null {
  const { me, go } = app;
  const admin = hasCapability(me.role, 'administer');
  const finished = latestFinish(useRunSummaries());
  const loaded = useFreshLoad(admin ? creditEnvelope : null, [admin, finished]);
  return useMemo(() => {
    if (!admin || loaded.failed || !loaded.data) return null;
    const indicator = creditIndicator(loaded.data[0]);
    return indicator && { ...indicator, onClick: () => go({ screen: 'company', key: 'credits' }) };
  }, [admin, loaded.failed, loaded.data, go]);
}

export interface RecentConversationEntry {
  key: string;
  title: string;
  state: ConversationRunState;
  active: boolean;
  item: RecentConversation;
}

function activityTime(item: RecentConversation, summary: RunSummary | undefined): number {
  if (summary && isRunActive(summary.status)) return Infinity;
  const updated = Date.parse(item.node.updated_at ?? '') || 0;
  const started = Date.parse(item.lastRun?.started_at ?? '') || 0;
  return Math.max(updated, started);
}

/** Run states and order of the recent conversations: live ones only, by activity, newest first. */
export function recentEntries(
  items: readonly RecentConversation[],
  summaries: readonly RunSummary[],
  route: { screen: string; key?: string },
  now: number = Date.now(),
): RecentConversationEntry[] {
  const byKey = new Map(summaries.filter((summary) => summary.key).map((summary) => [summary.key!, summary]));
  return items
    .map((item) => {
      const summary = byKey.get(item.node.key);
      const state = conversationRunState(item, summary, now);
      return { item, summary, state, time: activityTime(item, summary) };
    })
    .filter((entry) => isConversationLive(entry.item, entry.state, now))
    .sort((a, b) => b.time - a.time)
    .slice(0, RECENT_CONVERSATIONS_MAX)
    .map(({ item, state }) => ({
      key: item.node.key,
      title: item.node.title || 'Conversation',
      state,
      active: route.screen === 'conv' && route.key === item.node.key,
      item,
    }));
}

/** The person's recent private conversations as the navigation lists them. */
export function useRecentConversations(app: NavApp): RecentConversationEntry[] {
  const { me, reference, route } = app;
  const summaries = useRunSummaries();
  const active = activeRunKeys(summaries);
  const activeText = active.join('\n');
  const workspace = personalSpaceCode(reference, me.id) ?? null;
  const loaded = useFreshLoad(() => recentConversations(me.id, workspace, 10, active), [me.id, workspace, activeText]);
  useVisibleRefresh(loaded.reload, NAV_POLL_MS);
  return useMemo(
    () => recentEntries(loaded.data?.items ?? [], summaries, route),
    [loaded.data, summaries, route],
  );
}

/** The person's favorites that are not archived. */
export function useActiveFavorites(app: Pick<AppContext, 'favorites'>) {
  return useMemo(() => (app.favorites ?? []).filter((favorite) => !favorite.archived), [app.favorites]);
}
