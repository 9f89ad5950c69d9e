import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import themeBootScript from './theme-boot.js?raw';
import type { ReferenceData } from './data/records';
import { THEME_COLORS, THEME_STORAGE_KEY, themePreferenceOf, useTheme, type ThemePreference } from './theme';

const ME = 'u-1';

function reference(own?: unknown, company?: unknown): ReferenceData {
  return {
    settings: company === undefined ? {} : { 'ui.theme': company },
    userSettings: own === undefined ? {} : { [ME]: { 'ui.theme': own } },
  } as unknown as ReferenceData;
}

/** A system colour scheme the test can switch, as `matchMedia` reports it. */
function systemScheme(dark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    get matches() {
      return dark;
    },
    addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
  };
  vi.stubGlobal('matchMedia', vi.fn(() => query));
  return {
    set(next: boolean) {
      dark = next;
      listeners.forEach((listener) => listener());
    },
  };
}

function rootTheme() {
  return document.documentElement.getAttribute('data-theme');
}

function metaColor() {
  return document.querySelector('meta[name="theme-color"]')?.getAttribute('content');
}

beforeEach(() => {
  document.head.innerHTML = `<meta name="theme-color" content="${THEME_COLORS.light}">`;
  document.documentElement.setAttribute('data-theme', 'light');
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('themePreferenceOf', () => {
  it.each([
    ['the person’s own value', 'dark', 'light', 'dark'],
    ['the company value without an own one', undefined, 'light', 'light'],
    ['an own system over a company dark', 'system', 'dark', 'system'],
    ['an invalid own value, then the company', 'blue', 'dark', 'dark'],
    ['nothing valid', 42, 'sepia', 'system'],
    ['nothing at all', undefined, undefined, 'system'],
  ])('%s', (_case, own, company, expected) => {
    expect(themePreferenceOf(reference(own, company), ME)).toBe(expected);
  });
});

describe('useTheme', () => {
  function mount(initial: ReferenceData, save = vi.fn(async () => {}), reload = vi.fn(async () => {})) {
    const hook = renderHook(({ data }) => useTheme(data, ME, reload, save), { initialProps: { data: initial } });
    return { hook, save, reload };
  }

  it('applies and stores the preference from the reference data', () => {
    systemScheme(false);
    const { hook } = mount(reference('dark'));
    expect(hook.result.current).toMatchObject({ preference: 'dark', theme: 'dark', color: THEME_COLORS.dark });
    expect(rootTheme()).toBe('dark');
    expect(metaColor()).toBe(THEME_COLORS.dark);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe('dark');
  });

  it('follows the system at once while the preference is system', () => {
    const system = systemScheme(false);
    const { hook } = mount(reference('system'));
    expect(rootTheme()).toBe('light');
    act(() => system.set(true));
    expect(hook.result.current.theme).toBe('dark');
    expect(rootTheme()).toBe('dark');
    expect(metaColor()).toBe(THEME_COLORS.dark);
  });

  it('ignores the system while a theme is chosen', () => {
    const system = systemScheme(true);
    mount(reference('light'));
    act(() => system.set(false));
    act(() => system.set(true));
    expect(rootTheme()).toBe('light');
  });

  it('shows a new preference before saving it, then reloads the reference data', async () => {
    systemScheme(false);
    let finishSave!: () => void;
    const save = vi.fn(() => new Promise<void>((done) => (finishSave = done)));
    const { hook, reload } = mount(reference('light'), save);
    let saving!: Promise<void>;
    act(() => {
      saving = hook.result.current.setPreference('dark');
    });
    expect(rootTheme()).toBe('dark');
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe('dark');
    expect(save).toHaveBeenCalledWith(ME, 'ui.theme', 'dark');
    expect(reload).not.toHaveBeenCalled();
    await act(async () => {
      finishSave();
      await saving;
    });
    expect(reload).toHaveBeenCalledTimes(1);
    expect(hook.result.current.preference).toBe('dark');
  });

  it('does nothing for the preference already shown', async () => {
    systemScheme(false);
    const { hook, save } = mount(reference('dark'));
    await act(() => hook.result.current.setPreference('dark'));
    expect(save).not.toHaveBeenCalled();
  });

  it('puts the previous theme back on screen and in storage when saving fails', async () => {
    systemScheme(false);
    const refusal = new Error('refusé');
    const { hook, reload } = mount(reference('light'), vi.fn(async () => Promise.reject(refusal)));
    let failure: unknown;
    await act(async () => {
      await hook.result.current.setPreference('dark').catch((error: unknown) => (failure = error));
    });
    expect(failure).toBe(refusal);
    expect(reload).not.toHaveBeenCalled();
    expect(hook.result.current.preference).toBe('light');
    expect(rootTheme()).toBe('light');
    expect(metaColor()).toBe(THEME_COLORS.light);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe('light');
  });

  it('takes over a preference brought by reloaded reference data', () => {
    systemScheme(false);
    const { hook } = mount(reference('light'));
    hook.rerender({ data: reference(undefined, 'dark') });
    expect(hook.result.current.preference).toBe('dark');
    expect(rootTheme()).toBe('dark');
  });

  it('keeps working when storage refuses writes', async () => {
    systemScheme(false);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('quota', 'QuotaExceededError');
    });
    const { hook } = mount(reference('light'));
    await act(() => hook.result.current.setPreference('dark'));
    expect(rootTheme()).toBe('dark');
  });
});

describe('pre-paint script', () => {
  function runBootScript() {
    new Function(themeBootScript)();
  }

  it.each<[string, ThemePreference | 'sepia' | null, boolean, 'light' | 'dark']>([
    ['dark', 'dark', false, 'dark'],
    ['light over a dark system', 'light', true, 'light'],
    ['system with a dark system', 'system', true, 'dark'],
    ['system with a light system', 'system', false, 'light'],
    ['an unknown value with a dark system', 'sepia', true, 'dark'],
    ['nothing stored with a light system', null, false, 'light'],
  ])('stored %s', (_case, stored, systemDark, expected) => {
    systemScheme(systemDark);
    if (stored) localStorage.setItem(THEME_STORAGE_KEY, stored);
    runBootScript();
    expect(rootTheme()).toBe(expected);
    expect(metaColor()).toBe(THEME_COLORS[expected]);
  });

  it('follows the system when storage cannot be read', () => {
    systemScheme(true);
    localStorage.setItem(THEME_STORAGE_KEY, 'light');
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    runBootScript();
    expect(rootTheme()).toBe('dark');
  });

  it('reads the same storage key and colours as the theme code', () => {
    expect(themeBootScript).toContain(`'${THEME_STORAGE_KEY}'`);
    expect(themeBootScript).toContain(`'${THEME_COLORS.dark}'`);
  });
});
