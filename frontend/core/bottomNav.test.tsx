import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ReferenceData } from './data/records';
import {
  DEFAULT_BOTTOM_NAV,
  bottomNavOf,
  isBottomNavRoute,
  placeBottomNavItem,
  useBottomNav,
  type BottomNavKey,
} from './bottomNav';

const ME = 'u-1';

function reference(own?: unknown, company?: unknown): ReferenceData {
  return {
    settings: company === undefined ? {} : { 'ui.bottomNav': company },
    userSettings: own === undefined ? {} : { [ME]: { 'ui.bottomNav': own } },
  } as unknown as ReferenceData;
}

afterEach(cleanup);

describe('bottomNavOf', () => {
  it.each([
    ['a valid own bar', ['home', 'projects', 'docs', 'profile'], undefined, ['home', 'projects', 'docs', 'profile']],
    ['the company bar without an own one', undefined, ['home', 'favorites', 'tasks', 'docs'], ['home', 'favorites', 'tasks', 'docs']],
    ['an invalid own bar, then the company one', ['docs'], ['home', 'automations', 'tasks', 'docs'], ['home', 'automations', 'tasks', 'docs']],
    ['five keys', ['home', 'tasks', 'docs', 'favorites', 'profile'], undefined, DEFAULT_BOTTOM_NAV],
    ['a bar not starting with home', ['tasks', 'home', 'docs', 'favorites'], undefined, DEFAULT_BOTTOM_NAV],
    ['a repeated key', ['home', 'tasks', 'tasks', 'favorites'], undefined, DEFAULT_BOTTOM_NAV],
    ['an unknown key', ['home', 'tasks', 'mail', 'favorites'], undefined, DEFAULT_BOTTOM_NAV],
    ['something else than a list', { 0: 'home' }, 'home', DEFAULT_BOTTOM_NAV],
  ])('%s', (_case, own, company, expected) => {
    expect(bottomNavOf(reference(own, company), ME)).toEqual(expected);
  });

  it.each([
    ['neither an own nor a company bar', undefined, undefined],
    ['an invalid own bar and an invalid company bar', ['docs'], ['tasks', 'home']],
  ])('with %s, shows home, tasks, docs and favorites', (_case, own, company) => {
    expect(bottomNavOf(reference(own, company), ME)).toEqual(['home', 'tasks', 'docs', 'favorites']);
  });
});

describe('placeBottomNavItem', () => {
  const bar: BottomNavKey[] = ['home', 'tasks', 'docs', 'favorites'];
  it.each<[string, number, BottomNavKey | 'mail', BottomNavKey[]]>([
    ['a new key replaces the slot', 2, 'projects', ['home', 'tasks', 'projects', 'favorites']],
    ['a key shown elsewhere swaps', 1, 'docs', ['home', 'docs', 'tasks', 'favorites']],
    ['the same key in its own slot', 3, 'favorites', ['home', 'tasks', 'docs', 'favorites']],
    ['nothing goes in slot 0', 0, 'projects', ['home', 'tasks', 'docs', 'favorites']],
    ['home cannot be placed', 2, 'home', ['home', 'tasks', 'docs', 'favorites']],
    ['a slot outside the bar', 4, 'projects', ['home', 'tasks', 'docs', 'favorites']],
    ['an unknown destination', 2, 'mail', ['home', 'tasks', 'docs', 'favorites']],
  ])('%s', (_case, slot, key, expected) => {
    expect(placeBottomNavItem(bar, slot, key)).toEqual(expected);
  });
});

describe('isBottomNavRoute', () => {
  it.each([
    ['a bar screen at the root', { screen: 'tasks' }, 0, true],
    ['a bar screen deeper in the history', { screen: 'tasks' }, 1, false],
    ['a bar screen with a key', { screen: 'docs', key: 'x' }, 0, false],
    ['a screen not in the bar', { screen: 'projects' }, 0, false],
  ] as const)('%s', (_case, route, depth, expected) => {
    expect(isBottomNavRoute(route, depth, DEFAULT_BOTTOM_NAV)).toBe(expected);
  });
});

describe('useBottomNav', () => {
  it('shows the new bar before saving, and restores the previous one when saving fails', async () => {
    const refusal = new Error('refusé');
    let refuse!: (error: Error) => void;
    const save = vi.fn(() => new Promise<void>((_done, fail) => (refuse = fail)));
    const reload = vi.fn(async () => {});
    const { result } = renderHook(() => useBottomNav(reference(), ME, reload, save));
    const next = placeBottomNavItem(result.current.bar, 2, 'projects');
    let saving!: Promise<void>;
    act(() => {
      saving = result.current.setBar(next);
    });
    expect(result.current.bar).toEqual(['home', 'tasks', 'projects', 'favorites']);
    expect(save).toHaveBeenCalledWith(ME, 'ui.bottomNav', ['home', 'tasks', 'projects', 'favorites']);
    let failure: unknown;
    await act(async () => {
      refuse(refusal);
      await saving.catch((error: unknown) => (failure = error));
    });
    expect(failure).toBe(refusal);
    expect(reload).not.toHaveBeenCalled();
    expect(result.current.bar).toEqual(DEFAULT_BOTTOM_NAV);
  });

  it('refuses a bar that breaks the rules without showing or saving it', async () => {
    const save = vi.fn(async () => {});
    const { result } = renderHook(() => useBottomNav(reference(), ME, async () => {}, save));
    await expect(result.current.setBar(['tasks', 'home', 'docs', 'favorites'])).rejects.toThrow(TypeError);
    expect(save).not.toHaveBeenCalled();
    expect(result.current.bar).toEqual(DEFAULT_BOTTOM_NAV);
  });

  it('reloads the reference data after a save and takes over the bar it brings', async () => {
    const reload = vi.fn(async () => {});
    const { result, rerender } = renderHook(({ data }) => useBottomNav(data, ME, reload, async () => {}), {
      initialProps: { data: reference() },
    });
    await act(() => result.current.setBar(['home', 'docs', 'tasks', 'favorites']));
    expect(reload).toHaveBeenCalledTimes(1);
    rerender({ data: reference(['home', 'profile', 'tasks', 'docs']) });
    expect(result.current.bar).toEqual(['home', 'profile', 'tasks', 'docs']);
  });
});
