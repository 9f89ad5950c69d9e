// The wrapper that gives any listed document its action menu: right click, a long touch, the keyboard's
// menu key or Shift+F10, or the row's actions button.
import {
  createContext,
  useContext,
  useEffect,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent as ReactKeyboardEvent,
  type MouseEvent as ReactMouseEvent,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
} from 'react';
import { failure } from '../../core/api';
import { useNavigation, useSession } from '../../core/app';
import type { Relation } from '../../core/data/records';
import { RowMenuButton, textSize } from '../../frame/kit';
import { MENU_WIDTH, NodeRowMenu, type Anchor } from './NodeRowMenu';
import { swallowLongTouchLift } from './longTouch';
import { openDocument } from './openDocument';
import { rowRelation, type RowInput } from './rows';

export const LONG_PRESS_MS = 550;
/** A press that moves further than this is a scroll or a drag, not a long press. */
export const LONG_PRESS_DRIFT = 10;

interface RowMenuControl {
  title: string;
  expanded: boolean;
  openAt: (anchor: Anchor, from: HTMLElement | null) => void;
}

const RowMenuContext = createContext<RowMenuControl | null>(null);

export interface NodeRowProps {
  node: RowInput;
  relation?: Relation;
  /** The document that lists this row as one of its relations. */
  parent?: RowInput;
  reload: () => void;
  open?: () => void;
  onMenuClose?: () => void;
  taskGestures?: boolean;
  children: ReactNode;
  style?: CSSProperties;
}

/** Clicks on a control inside the row belong to that control. */
function insideControl(target: EventTarget | null, row: HTMLElement): boolean {
  const control = target instanceof Element ? target.closest('button, a, input, select, textarea, [role="button"], [role="menuitem"]') : null;
  return control !== null && control !== row && row.contains(control);
}

export interface LongPress {
  /** A finger is held on the row and has not yet held long enough. */
  pressing: boolean;
  /** When the long press last opened its menu (ms since the epoch; 0 for never): its lift is no choice. */
  heldAt: () => number;
  handlers: {
    onPointerDown: (event: ReactPointerEvent<HTMLElement>) => void;
    onPointerMove: (event: ReactPointerEvent<HTMLElement>) => void;
    onPointerUp: () => void;
    onPointerCancel: () => void;
    onPointerLeave: () => void;
    onClickCapture: (event: ReactMouseEvent<HTMLElement>) => void;
  };
}

/** A touch held still for 550 ms on a row (not on a control inside it) calls `onLongPress` at the press point. */
export function useLongPress(onLongPress: (at: Anchor) => void): LongPress {
  const [pressing, setPressing] = useState(false);
  const press = useRef<{ x: number; y: number; timer: ReturnType<typeof setTimeout> } | null>(null);
  const longPressAt = useRef(0);
  const latest = useRef(onLongPress);
  latest.current = onLongPress;

  const end = () => {
    if (press.current) clearTimeout(press.current.timer);
    press.current = null;
    setPressing(false);
  };
  useEffect(() => end, []);

  return {
    pressing,
    heldAt: () => longPressAt.current,
    handlers: {
      onPointerDown: (event) => {
        if (event.pointerType !== 'touch' || insideControl(event.target, event.currentTarget)) return;
        end();
        const at = { x: event.clientX, y: event.clientY };
        setPressing(true);
        press.current = {
          ...at,
          timer: setTimeout(() => {
            press.current = null;
            setPressing(false);
            longPressAt.current = Date.now();
            latest.current(at);
          }, LONG_PRESS_MS),
        };
      },
      onPointerMove: (event) => {
        const started = press.current;
        if (started && Math.hypot(event.clientX - started.x, event.clientY - started.y) > LONG_PRESS_DRIFT) end();
      },
      onPointerUp: end,
      onPointerCancel: end,
      onPointerLeave: end,
      // Only the one click of the lift: the next tap on the row opens it.
      onClickCapture: swallowLongTouchLift(
        () => longPressAt.current,
        () => {
          longPressAt.current = 0;
        },
      ),
    },
  };
}

/** Rows on a phone: a long touch is the menu, never a text selection or the system's callout. */
export const TOUCH_ROW_STYLE: CSSProperties = { userSelect: 'none', WebkitUserSelect: 'none', WebkitTouchCallout: 'none' };

export function NodeRow({ node, relation, parent, reload, open, onMenuClose, taskGestures = false, children, style }: NodeRowProps) {
  const { reference } = useSession();
  const { mobile, go } = useNavigation();
  const rowRef = useRef<HTMLDivElement>(null);
  const [anchor, setAnchor] = useState<Anchor | null>(null);
  const remembered = useRef<HTMLElement | null>(null);
  const [openFailed, setOpenFailed] = useState<string | null>(null);

  const shownRelation = relation ?? rowRelation(node);
  const standalone = !relation || !parent;
  const title = shownRelation.other.title;

  const openAt = (at: Anchor, from: HTMLElement | null) => {
    remembered.current = from;
    setAnchor(at);
  };

  const closeMenu = () => {
    setAnchor(null);
    if (onMenuClose) {
      onMenuClose();
      return;
    }
    requestAnimationFrame(() => {
      const row = rowRef.current;
      const active = document.activeElement;
      if (!row || !(active === null || active === document.body || row.contains(active))) return;
      (remembered.current?.isConnected ? remembered.current : row).focus();
    });
  };

  const openRow = () => {
    setOpenFailed(null);
    if (open) open();
    else openDocument(shownRelation.other, go).catch((cause: unknown) => setOpenFailed(failure(cause).message));
  };

  const onKeyDown = (event: ReactKeyboardEvent<HTMLDivElement>) => {
    const row = event.currentTarget;
    if (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) {
      event.preventDefault();
      const box = row.getBoundingClientRect();
      const boxed = box.width > 0 || box.height > 0;
      const inside = document.activeElement instanceof HTMLElement && document.activeElement !== row && row.contains(document.activeElement);
      openAt(boxed ? { x: box.left, y: box.bottom } : { x: 12, y: 12 }, inside ? (document.activeElement as HTMLElement) : null);
      return;
    }
    if ((event.key === 'Enter' || event.key === ' ') && event.target === row) {
      event.preventDefault();
      openRow();
    }
  };

  const onContextMenu = (event: ReactMouseEvent<HTMLDivElement>) => {
    event.preventDefault();
    if (anchor) return;
    openAt({ x: event.clientX, y: event.clientY }, null);
  };

  const longPress = useLongPress((at) => openAt(at, null));

  const onClick = (event: ReactMouseEvent<HTMLDivElement>) => {
    if (event.defaultPrevented || insideControl(event.target, event.currentTarget)) return;
    openRow();
  };

  return (
    <RowMenuContext.Provider value={{ title, expanded: anchor !== null, openAt }}>
      <div
        ref={rowRef}
        role="link"
        tabIndex={0}
        aria-label={title}
        aria-haspopup="menu"
        data-node-row=""
        onKeyDown={onKeyDown}
        onContextMenu={onContextMenu}
        {...longPress.handlers}
        onClick={onClick}
        style={{
          position: 'relative',
          cursor: 'pointer',
          outlineOffset: -2,
          background: longPress.pressing ? 'var(--accent-tonal)' : undefined,
          ...(mobile ? TOUCH_ROW_STYLE : null),
          ...style,
        }}
      >
        {children}
        {openFailed && (
          <div role="alert" style={{ padding: '4px 20px 10px', fontSize: textSize('xs'), color: 'var(--danger)' }}>
            {openFailed}
          </div>
        )}
      </div>
      {anchor && (
        <NodeRowMenu
          node={parent ?? node}
          relation={shownRelation}
          reference={reference}
          anchor={anchor}
          reload={reload}
          standalone={standalone}
          taskGestures={taskGestures}
          open={open}
          close={closeMenu}
          longTouchAt={longPress.heldAt()}
        />
      )}
    </RowMenuContext.Provider>
  );
}

/** The actions button inside a row's content: opens the same menu under itself. */
export function RowActionsButton({ style }: { style?: CSSProperties }) {
  const control = useContext(RowMenuContext);
  const { mobile } = useNavigation();
  if (!control) return null;
  return (
    <RowMenuButton
      label={`Actions pour « ${control.title} »`}
      size={mobile ? 40 : 32}
      expanded={control.expanded}
      style={style}
      onClick={(event) => {
        event.stopPropagation();
        const box = event.currentTarget.getBoundingClientRect();
        control.openAt({ x: box.right - MENU_WIDTH, y: box.bottom + 4 }, event.currentTarget);
      }}
    />
  );
}
