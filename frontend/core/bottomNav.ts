// The mobile bottom bar: four destinations, the first always the chat.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { BottomNavModel } from './app';
import { saveUserSetting } from './data/admin';
import type { ReferenceData } from './data/records';
import type { Route } from './router';
import type { SaveUserSetting } from './theme';

export const BOTTOM_NAV_ITEMS = [
  { key: 'home', icon: 'message-circle', label: 'Chat' },
  { key: 'projects', icon: 'folder-open-dot', label: 'Projets' },
  { key: 'docs', icon: 'library-big', label: 'Bibliothèque' },
  { key: 'favorites', icon: 'star', label: 'Favoris' },
  { key: 'tasks', icon: 'square-check', label: 'Tâches' },
  { key: 'automations', icon: 'refresh-cw', label: 'Automatisations' },
  { key: 'profile', icon: 'user', label: 'Profil' },
] as const;

export type BottomNavKey = (typeof BOTTOM_NAV_ITEMS)[number]['key'];

export const DEFAULT_BOTTOM_NAV: readonly BottomNavKey[] = ['home', 'tasks', 'docs', 'favorites'];

const KNOWN: ReadonlySet<string> = new Set(BOTTOM_NAV_ITEMS.map((item) => item.key));

/** Four known keys, no repeat, the chat first. */
export function isValidBottomNav(value: unknown): value is BottomNavKey[] {
  return (
    Array.isArray(value) &&
    value.length === 4 &&
    value[0] === 'home' &&
    value.every((key) => typeof key === 'string' && KNOWN.has(key)) &&
    new Set(value).size === 4
  );
}

/** The person's own `ui.bottomNav`, else the company's, when valid; else the default bar. */
export function bottomNavOf(
  reference: Pick<ReferenceData, 'settings' | 'userSettings'>,
  userId: string,
): readonly BottomNavKey[] {
  const own = reference.userSettings[userId]?.['ui.bottomNav'];
  if (isValidBottomNav(own)) return own;
  const company = reference.settings['ui.bottomNav'];
  return isValidBottomNav(company) ? company : DEFAULT_BOTTOM_NAV;
}

/** Puts a destination in a slot; one already shown elsewhere swaps places. The chat's slot never changes. */
export function placeBottomNavItem(bar: readonly string[], slot: number, key: string): string[] {
  const next = [...bar];
  if (slot === 0 || key === 'home' || !KNOWN.has(key) || slot < 0 || slot >= bar.length) return next;
  const previous = next[slot]!;
  const elsewhere = next.indexOf(key);
  next[slot] = key;
  if (elsewhere >= 0 && elsewhere !== slot) next[elsewhere] = previous;
  return next;
}

/** A bar destination itself (not a page inside it) at the root of the history. */
export function isBottomNavRoute(route: Route, depth: number, bar: readonly string[]): boolean {
  return bar.includes(route.screen) && !route.key && depth === 0;
}

/**
 * The person's bottom bar. `setBar` shows the new bar at once, saves it, and puts the previous one back (and
 * fails) if saving or reloading fails; a bar that breaks the rules is refused before anything changes.
 */
export function useBottomNav(
  reference: ReferenceData,
  userId: string,
  reload: () => Promise<unknown> | void,
  save: SaveUserSetting = saveUserSetting,
): BottomNavModel {
  const fromReference = bottomNavOf(reference, userId);
  const referenceText = fromReference.join(',');
  const [bar, setBarState] = useState<BottomNavKey[]>([...fromReference]);
  const current = useRef(bar);
  current.current = bar;

  useEffect(() => {
    setBarState(referenceText.split(',') as BottomNavKey[]);
  }, [referenceText]);

  const setBar = useCallback(
    async (next: string[]) => {
      if (!isValidBottomNav(next)) throw new TypeError(`bottom bar refused: ${next.join(', ')}`);
      const previous = current.current;
      current.current = next;
      setBarState(next);
      try {
        await save(userId, 'ui.bottomNav', next);
        await reload();
      } catch (error) {
        current.current = previous;
        setBarState(previous);
        throw error;
      }
    },
    [userId, reload, save],
  );

  return { bar, setBar };
}
