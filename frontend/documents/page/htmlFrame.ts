// Messages from the sandboxed frame that shows a document's own HTML. Only the frame's own window is heard:
// another frame, or the page itself, cannot resize, scroll or print this one.
import { useEffect, useRef, useState, type RefObject } from 'react';

/** The height a `kelvo:html-height` message reports, rounded up, or null for any other or malformed message. */
export function reportedHeight(data: unknown): number | null {
  if (typeof data !== 'object' || data === null) return null;
  const { type, height } = data as { type?: unknown; height?: unknown };
  if (type !== 'kelvo:html-height' || typeof height !== 'number' || !Number.isFinite(height) || height < 0) return null;
  return Math.ceil(height);
}

export function useFrameMessages(frame: RefObject<HTMLIFrameElement | null>, onMessage: (data: unknown) => void): void {
  const handler = useRef(onMessage);
  handler.current = onMessage;
  useEffect(() => {
    const listen = (event: MessageEvent) => {
      const own = frame.current?.contentWindow;
      if (!own || event.source !== own) return;
      handler.current(event.data);
    };
    window.addEventListener('message', listen);
    return () => window.removeEventListener('message', listen);
  }, [frame]);
}

/** The height the frame reports for its document; `initial` until it does and again for another document. */
export function useFrameHeight(frame: RefObject<HTMLIFrameElement | null>, initial: number, documentKey: string): number {
  const [height, setHeight] = useState<{ key: string; value: number } | null>(null);
  useFrameMessages(frame, (data) => {
    const value = reportedHeight(data);
    if (value !== null) setHeight({ key: documentKey, value });
  });
  return height && height.key === documentKey ? height.value : initial;
}
