// Where the floating document chat stands once the user moved it, kept across pages and restarts.
import { DESKTOP_SHELL, TITLE_BAR_H } from '../core/shell';

export const DOC_CHAT_POSITION_KEY = 'kelvo.docChatPosition';
export const DOC_CHAT_SIZE = { width: 494, height: 560 } as const;

export interface Position {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

/** Below the desktop shell's title bar, which takes the pointer for moving the window. */
export function docChatTopInset(desktopShell: boolean = DESKTOP_SHELL): number {
  return desktopShell ? TITLE_BAR_H : 0;
}

/** Keeps the whole box inside the window (and under the top inset), even when the window is smaller than it. */
export function clampDocChatPosition(position: Position, size: Size, top: number = docChatTopInset()): Position {
  const maxX = Math.max(0, window.innerWidth - size.width);
  const maxY = Math.max(top, window.innerHeight - size.height);
  return {
    x: Math.min(Math.max(position.x, 0), maxX),
    y: Math.min(Math.max(position.y, top), maxY),
  };
}

export function loadDocChatPosition(): Position | null {
  try {
    const text = window.localStorage.getItem(DOC_CHAT_POSITION_KEY);
    if (text === null) return null;
    const value = JSON.parse(text) as Partial<Position> | null;
    if (typeof value?.x !== 'number' || typeof value.y !== 'number') return null;
    return { x: value.x, y: value.y };
  } catch {
    return null;
  }
}

/** Stores the position, or forgets it given none; a full or refused storage only loses the memory. */
export function keepDocChatPosition(position: Position | null): void {
  try {
    if (position) window.localStorage.setItem(DOC_CHAT_POSITION_KEY, JSON.stringify({ x: position.x, y: position.y }));
    else window.localStorage.removeItem(DOC_CHAT_POSITION_KEY);
  } catch {
    // the position is a comfort, not data
  }
}
