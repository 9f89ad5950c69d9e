// The theme preference (light, dark or the system's), its saving, and how it reaches the page.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { ThemeModel, ThemePreference } from './app';
import { saveUserSetting } from './data/admin';
import type { ReferenceData } from './data/records';

export type { ThemePreference };
export type Theme = ThemeModel['theme'];

/** Saves one of the signed-in person's own settings (the data layer's `saveUserSetting`). */
export type SaveUserSetting = (userId: string, key: string, value: unknown) => Promise<void>;

/** Mirrors the preference for the script that applies it before the first paint (theme-boot.js). */
export const THEME_STORAGE_KEY = 'kelvo-theme';
/** The page colour of each theme, also the browser's `theme-color`. */
export const THEME_COLORS: Record<Theme, string> = { light: '#FCFCFB', dark: '#131312' };

const DARK_QUERY = '(prefers-color-scheme: dark)';

function isPreference(value: unknown): value is ThemePreference {
  return value === 'light' || value === 'dark' || value === 'system';
}

/** The person's own `ui.theme`, else the company's; anything else is `system`. */
export function themePreferenceOf(reference: Pick<ReferenceData, 'settings' | 'userSettings'>, userId: string): ThemePreference {
  const own = reference.userSettings[userId]?.['ui.theme'];
  if (isPreference(own)) return own;
  const company = reference.settings['ui.theme'];
  return isPreference(company) ? company : 'system';
}

export function resolveTheme(preference: ThemePreference, systemDark: boolean): Theme {
  return preference === 'system' ? (systemDark ? 'dark' : 'light') : preference;
}

/** Puts a theme on the page: the root's `data-theme` and the `theme-color` meta. */
export function applyTheme(theme: Theme, doc: Document = document): void {
  doc.documentElement.setAttribute('data-theme', theme);
  doc.querySelector('meta[name="theme-color"]')?.setAttribute('content', THEME_COLORS[theme]);
}

export function storeThemePreference(preference: ThemePreference): void {
  try {
    window.localStorage.setItem(THEME_STORAGE_KEY, preference);
  } catch {
    // Private browsing and some shells refuse storage; the pre-paint script then follows the system.
  }
}

function subscribeSystemDark(onChange: () => void): () => void {
  const query = window.matchMedia?.(DARK_QUERY);
  query?.addEventListener('change', onChange);
  return () => query?.removeEventListener('change', onChange);
}

function systemDark(): boolean {
  return window.matchMedia?.(DARK_QUERY).matches ?? false;
}

/** Whether the system prefers a dark colour scheme, followed live. */
export function useSystemDark(): boolean {
  return useSyncExternalStore(subscribeSystemDark, systemDark, () => false);
}

function show(preference: ThemePreference): void {
  applyTheme(resolveTheme(preference, systemDark()));
  storeThemePreference(preference);
}

/**
 * The theme of the signed-in person. `setPreference` shows the new preference at once, saves it, and puts the
 * previous one back (and fails) if saving or reloading fails.
 */
export function useTheme(
  reference: ReferenceData,
  userId: string,
  reload: () => Promise<unknown> | void,
  save: SaveUserSetting = saveUserSetting,
): ThemeModel {
  const fromReference = themePreferenceOf(reference, userId);
  const [preference, setPreferenceState] = useState<ThemePreference>(fromReference);
  const current = useRef(preference);
  current.current = preference;

  // A reload of the reference data may bring another preference (changed elsewhere): take it over.
  useEffect(() => {
    setPreferenceState(fromReference);
  }, [fromReference]);

  const dark = useSystemDark();
  const theme = resolveTheme(preference, dark);
  useEffect(() => {
    applyTheme(theme);
  }, [theme]);
  useEffect(() => {
    storeThemePreference(preference);
  }, [preference]);

  const setPreference = useCallback(
    async (next: ThemePreference) => {
      const previous = current.current;
      if (next === previous) return;
      current.current = next;
      setPreferenceState(next);
      show(next);
      try {
        await save(userId, 'ui.theme', next);
        await reload();
      } catch (error) {
        current.current = previous;
        setPreferenceState(previous);
        show(previous);
        throw error;
      }
    },
    [userId, reload, save],
  );

  return { preference, theme, color: THEME_COLORS[theme], setPreference };
}
