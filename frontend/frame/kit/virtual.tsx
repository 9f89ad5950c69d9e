import { Fragment, useLayoutEffect, useRef, useState } from 'react';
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

export interface OffscreenBlocksProps<T> {
  items: readonly T[];
  /** rows in a block */
  size: number;
  /** a row's height, in pixels, guessed for a block until it was drawn once */
  rowHeight: number;
  itemKey: (item: T) => string;
  renderRow: (item: T) => ReactNode;
}

/**
 * Rows in blocks that skip style, layout and paint while out of view, for long lists of rows of unknown
 * height. A block rather than a row at a time: Chromium checks every `content-visibility: auto` element at
 * each frame, which with one per row made scrolling thousands of rows janky. As the list grows at its end, the
 * blocks before keep their rows.
 */
export function OffscreenBlocks<T>({ items, size, rowHeight, itemKey, renderRow }: OffscreenBlocksProps<T>) {
  const blocks: T[][] = [];
  for (let start = 0; start < items.length; start += size) blocks.push(items.slice(start, start + size));
  return blocks.map((block, place) => (
    <div key={place} style={{ contentVisibility: 'auto', containIntrinsicSize: `auto ${block.length * rowHeight}px` }}>
      {block.map((item) => (
        <Fragment key={itemKey(item)}>{renderRow(item)}</Fragment>
      ))}
    </div>
  ));
}
