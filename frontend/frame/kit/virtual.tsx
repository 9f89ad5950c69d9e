import { useLayoutEffect, useRef, useState } from 'react';
import type { CSSProperties, ReactNode } from 'react';

export interface VirtualListProps<T> {
  items: readonly T[];
  /** every row has this height, in pixels */
  rowHeight: number;
  /** the most the list grows to before it scrolls */
  maxHeight: number;
  itemKey: (item: T) => string;
  renderRow: (item: T, index: number) => ReactNode;
  label?: string;
  /** rows kept above and below the visible ones */
  overscan?: number;
  /** called when the last rows come into view, to load more */
  onNearEnd?: () => void;
  style?: CSSProperties;
}

/** A list of rows of one height that draws only the rows in view, for lists of thousands. */
export function VirtualList<T>({ items, rowHeight, maxHeight, itemKey, renderRow, label, overscan = 6, onNearEnd, style }: VirtualListProps<T>) {
  const scroller = useRef<HTMLDivElement>(null);
  const [top, setTop] = useState(0);
  const frame = useRef(0);
  const height = Math.min(maxHeight, items.length * rowHeight);
  const first = Math.max(0, Math.floor(top / rowHeight) - overscan);
  const last = Math.min(items.length, Math.ceil((top + maxHeight) / rowHeight) + overscan);
  const nearEnd = useRef(onNearEnd);
  nearEnd.current = onNearEnd;

  useLayoutEffect(() => {
    if (last >= items.length - overscan) nearEnd.current?.();
  }, [last, items.length, overscan]);

  useLayoutEffect(() => () => cancelAnimationFrame(frame.current), []);

  return (
    <div
      ref={scroller}
      role="list"
      aria-label={label}
      className="ds-scroll"
      onScroll={(event) => {
        const position = event.currentTarget.scrollTop;
        cancelAnimationFrame(frame.current);
        frame.current = requestAnimationFrame(() => setTop(position));
      }}
      style={{ position: 'relative', height, overflowY: 'auto', ...style }}
    >
      <div style={{ height: items.length * rowHeight, position: 'relative' }}>
        {items.slice(first, last).map((item, offset) => (
          <div key={itemKey(item)} role="listitem" style={{ position: 'absolute', top: (first + offset) * rowHeight, left: 0, right: 0, height: rowHeight }}>
            {renderRow(item, first + offset)}
          </div>
        ))}
      </div>
    </div>
  );
}
