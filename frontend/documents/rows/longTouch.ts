// The click a lifted long touch sends: the finger that held a row lifts over the row, or over the menu that
// opened under it, and neither is a tap.
import type { MouseEvent as ReactMouseEvent } from 'react';

/** How long after a long touch opened its menu a click still belongs to that touch. */
export const SWALLOW_CLICK_MS = 800;

/** Whether a click now belongs to the long touch that opened a menu at `heldAt` (ms since the epoch; 0 for none). */
export function isLongTouchLift(heldAt: number, now = Date.now()): boolean {
  return heldAt > 0 && now - heldAt < SWALLOW_CLICK_MS;
}

/**
 * A capture-phase click handler that stops the long touch's lift before it reaches anything below;
 * `swallowed` runs for each click it stops.
 */
export function swallowLongTouchLift(heldAt: () => number, swallowed?: () => void) {
  return (event: ReactMouseEvent) => {
    if (!isLongTouchLift(heldAt())) return;
    swallowed?.();
    event.preventDefault();
    event.stopPropagation();
  };
}
