// "Modifier en discutant": a pill floating over a document page that the person may drag anywhere in the window
// (the place is kept), and that opens the chat bound to the document. The panel's module comes on first open.
import { lazy, Suspense, useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useSession, useNavigation } from '../core/app';
import type { Node } from '../core/data/records';
import { clampDocChatPosition, keepDocChatPosition, loadDocChatPosition, type Position } from '../documents/docChatPosition';
import { FaceImage, textSize } from '../frame/kit';
import { keyMove, useFloatingDrag, useKeptInside } from './floatingBox';

const DocumentChatPanel = lazy(() => import('./DocumentChatPanel'));

const EDGE = 24;

export interface DocumentChatProps {
  node: Pick<Node, 'id' | 'key' | 'title'>;
  /** on the phone, above the reader's own bottom bar */
  raised?: boolean;
}

export function DocumentChat({ node, raised = false }: DocumentChatProps) {
  const { assistantName, avatar } = useSession();
  const { mobile } = useNavigation();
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
        fontSize: textSize('sm'),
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
