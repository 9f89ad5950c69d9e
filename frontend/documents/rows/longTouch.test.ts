import { describe, expect, it, vi } from 'vitest';
import type { MouseEvent as ReactMouseEvent } from 'react';
import { isLongTouchLift, swallowLongTouchLift } from './longTouch';

const HELD = 1_700_000_000_000;

describe('the lift of a long touch', () => {
  it.each([
    ['no long touch', 0, HELD, false],
    ['at the moment the menu opened', HELD, HELD, true],
    ['799 ms after', HELD, HELD + 799, true],
    ['800 ms after', HELD, HELD + 800, false],
  ])('a click with %s is swallowed: %s', (_case, heldAt, now, swallowed) => {
    expect(isLongTouchLift(heldAt, now)).toBe(swallowed);
  });

  it('stops the lift before the row and tells the row, and lets a later click through', () => {
    vi.useFakeTimers({ now: HELD + 100 });
    try {
      const click = () => ({ preventDefault: vi.fn(), stopPropagation: vi.fn() });
      const told = vi.fn();
      const handler = swallowLongTouchLift(() => HELD, told);
      const lift = click();
      handler(lift as unknown as ReactMouseEvent);
      expect([lift.preventDefault, lift.stopPropagation, told].map((call) => call.mock.calls.length)).toEqual([1, 1, 1]);
      vi.setSystemTime(HELD + 900);
      const tap = click();
      handler(tap as unknown as ReactMouseEvent);
      expect([tap.preventDefault, tap.stopPropagation, told].map((call) => call.mock.calls.length)).toEqual([0, 0, 1]);
    } finally {
      vi.useRealTimers();
    }
  });
});
