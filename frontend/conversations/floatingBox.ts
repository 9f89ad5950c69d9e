// A box floating over the page that the person moves with the pointer or the arrow keys, kept inside the window:
// the document chat's pill and its panel.
import { useCallback, useEffect, useLayoutEffect, useRef, type PointerEvent } from 'react';
import { clampDocChatPosition, type Position } from '../documents/docChatPosition';

export const DRAG_THRESHOLD = 10;
export const KEY_STEP = 8;
export const KEY_STEP_LARGE = 24;

/** Arrow keys move a floating box by 8 px, 24 px with Shift; other keys do not move it. */
export function keyMove(key: string, shift: boolean): Position | null {
  const step = shift ? KEY_STEP_LARGE : KEY_STEP;
  switch (key) {
    case 'ArrowLeft':
      return { x: -step, y: 0 };
    case 'ArrowRight':
      return { x: step, y: 0 };
    case 'ArrowUp':
      return { x: 0, y: -step };
    case 'ArrowDown':
      return { x: 0, y: step };
    default:
      return null;
  }
}

interface Drag {
  pointer: number;
  startX: number;
  startY: number;
  origin: Position;
  moved: boolean;
}

/**
 * Dragging a floating box with the pointer: it follows past the threshold, stays inside the window, and the
 * caller hears where it was released. A click that ended a drag is swallowed.
 */
export function useFloatingDrag(box: () => HTMLElement | null, onMove: (position: Position) => void, onDrop: (position: Position) => void) {
  const drag = useRef<Drag | null>(null);
  const dropped = useRef(false);
  const last = useRef<Position | null>(null);
  const size = () => {
    const rect = box()?.getBoundingClientRect();
    return { width: rect?.width ?? 0, height: rect?.height ?? 0 };
  };
  return {
    onPointerDown(event: PointerEvent<HTMLElement>) {
      if (event.pointerType === 'mouse' && event.button !== 0) return;
      const rect = box()?.getBoundingClientRect();
      if (!rect) return;
      dropped.current = false;
      drag.current = { pointer: event.pointerId, startX: event.clientX, startY: event.clientY, origin: { x: rect.left, y: rect.top }, moved: false };
      event.currentTarget.setPointerCapture?.(event.pointerId);
    },
    onPointerMove(event: PointerEvent<HTMLElement>) {
      const current = drag.current;
      if (!current || current.pointer !== event.pointerId) return;
      const dx = event.clientX - current.startX;
      const dy = event.clientY - current.startY;
      if (!current.moved && Math.hypot(dx, dy) < DRAG_THRESHOLD) return;
      current.moved = true;
      last.current = clampDocChatPosition({ x: current.origin.x + dx, y: current.origin.y + dy }, size());
      onMove(last.current);
    },
    onPointerUp(event: PointerEvent<HTMLElement>) {
      const current = drag.current;
      if (!current || current.pointer !== event.pointerId) return;
      drag.current = null;
      if (current.moved && last.current) {
        dropped.current = true;
        onDrop(last.current);
      }
    },
    onPointerCancel() {
      drag.current = null;
    },
    /** true once for the click that ends a drag */
    swallowClick(): boolean {
      const was = dropped.current;
      dropped.current = false;
      return was;
    },
    size,
  };
}

/**
 * Places a box where it is wanted, as far as the window allows, again whenever the window (or the box) changes
 * size: a window grown again gives back the wanted place.
 */
export function useKeptInside(box: () => HTMLElement | null, wanted: Position | null, place: (position: Position) => void) {
  const current = useRef(wanted);
  current.current = wanted;
  const placed = useRef(wanted);
  const clamp = useCallback(() => {
    const element = box();
    if (!current.current || !element) return;
    const rect = element.getBoundingClientRect();
    const inside = clampDocChatPosition(current.current, { width: rect.width, height: rect.height });
    if (placed.current && inside.x === placed.current.x && inside.y === placed.current.y) return;
    placed.current = inside;
    place(inside);
  }, [box, place]);
  useLayoutEffect(clamp, [clamp, wanted]);
  useEffect(() => {
    window.addEventListener('resize', clamp);
    const element = box();
    const observer = typeof ResizeObserver === 'undefined' || !element ? null : new ResizeObserver(clamp);
    if (element) observer?.observe(element);
    return () => {
      window.removeEventListener('resize', clamp);
      observer?.disconnect();
    };
  }, [box, clamp]);
}
