// "Modifier en discutant": a pill floating over a document page that the person may drag anywhere in the window
// (the place is kept), and that opens the chat bound to the document. The panel's module comes on first open.
import { lazy, Suspense, useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { useApp } from '../core/app';
import type { Node } from '../core/data/records';
import { clampDocChatPosition, keepDocChatPosition, loadDocChatPosition, type Position } from '../documents/docChatPosition';
import { FaceImage } from '../frame/kit';

const DocumentChatPanel = lazy(() => import('./DocumentChatPanel'));

export const DRAG_THRESHOLD = 10;
export const KEY_STEP = 8;
export const KEY_STEP_LARGE = 24;
const EDGE = 24;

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

export interface DocumentChatProps {
  node: Pick<Node, 'id' | 'key' | 'title'>;
  /** on the phone, above the reader's own bottom bar */
  raised?: boolean;
}

export function DocumentChat({ node, raised = false }: DocumentChatProps) {
  const { assistantName, avatar, mobile } = useApp();
  const [open, setOpen] = useState(false);
  const [position, setPosition] = useState<Position | null>(loadDocChatPosition);
  const pill = useRef<HTMLButtonElement>(null);
  const box = useCallback(() => pill.current, []);
  const store = useCallback((next: Position | null) => {
    setPosition(next);
    keepDocChatPosition(next);
  }, []);
  // Pulled back inside a smaller window, the pill keeps the place the person chose: only what is drawn moves.
  const [shown, setShown] = useState<Position | null>(position);
  useEffect(() => {
    if (!position) setShown(null);
  }, [position]);
  useKeptInside(box, position, setShown);
  const drag = useFloatingDrag(box, setShown, store);

  // Another document: a chat open on the previous one closes.
  useEffect(() => setOpen(false), [node.key]);

  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      store(null);
      return;
    }
    const move = keyMove(event.key, event.shiftKey);
    if (!move) return;
    event.preventDefault();
    const rect = pill.current?.getBoundingClientRect();
    const from = shown ?? (rect ? { x: rect.left, y: rect.top } : null);
    if (!from) return;
    store(clampDocChatPosition({ x: from.x + move.x, y: from.y + move.y }, drag.size()));
  };

  if (open) {
    return (
      <Suspense fallback={null}>
        <DocumentChatPanel node={node} onClose={() => setOpen(false)} />
      </Suspense>
    );
  }
  const edge = mobile ? 'max(16px, env(safe-area-inset-right))' : `${EDGE}px`;
  const place = shown
    ? { left: shown.x, top: shown.y }
    : { right: edge, bottom: mobile ? (raised ? 'calc(100px + env(safe-area-inset-bottom))' : 'max(16px, env(safe-area-inset-bottom))') : EDGE };
  return (
    <button
      ref={pill}
      type="button"
      aria-label="Modifier en discutant"
      className="doc-chat-pill no-print"
      onPointerDown={drag.onPointerDown}
      onPointerMove={drag.onPointerMove}
      onPointerUp={drag.onPointerUp}
      onPointerCancel={drag.onPointerCancel}
      onClick={() => {
        if (!drag.swallowClick()) setOpen(true);
      }}
      onKeyDown={onKeyDown}
      style={{
        position: 'fixed',
        ...place,
        zIndex: 40,
        display: 'inline-flex',
        alignItems: 'center',
        gap: 8,
        padding: '6px 16px 6px 6px',
        border: 'var(--hairline)',
        borderRadius: 999,
        background: 'var(--surface-card)',
        boxShadow: 'var(--shadow-float)',
        color: 'var(--text-primary)',
        font: 'inherit',
        fontWeight: 600,
        fontSize: 14,
        cursor: 'grab',
        touchAction: 'none',
        userSelect: 'none',
      }}
    >
      <FaceImage face={avatar} size={28} name={assistantName} />
      Modifier en discutant
    </button>
  );
}
