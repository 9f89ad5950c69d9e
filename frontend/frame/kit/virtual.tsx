// A scrolling list of rows of one height that draws only the rows in view, with TanStack Virtual. Screens import
// it from this module, not from the kit's index, so that the virtualiser stays out of the first screen.
import { useVirtualizer } from '@tanstack/react-virtual';
import { useLayoutEffect, useRef } from 'react';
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
  const rows = useVirtualizer({
    count: items.length,
    getScrollElement: () => scroller.current,
    getItemKey: (index) => itemKey(items[index]!),
    estimateSize: () => rowHeight,
    overscan,
    // The list's height is set here, never more than `maxHeight`: rows are drawn for that much without a measure.
    initialRect: { width: 0, height: maxHeight },
    observeElementRect: (_, report) => report({ width: 0, height: maxHeight }),
    // A scroll repaints the rows with the next render rather than synchronously inside the scroll event.
    useFlushSync: false,
  });
  const shown = rows.getVirtualItems();
  const last = shown.length === 0 ? 0 : shown[shown.length - 1]!.index + 1;
  const nearEnd = useRef(onNearEnd);
  nearEnd.current = onNearEnd;

  useLayoutEffect(() => {
    if (last >= items.length - overscan) nearEnd.current?.();
  }, [last, items.length, overscan]);

  return (
    <div
      ref={scroller}
      role="list"
      aria-label={label}
      className="ds-scroll"
      style={{ position: 'relative', height: Math.min(maxHeight, items.length * rowHeight), overflowY: 'auto', ...style }}
    >
      <div style={{ height: rows.getTotalSize(), position: 'relative' }}>
        {shown.map((row) => (
          <div key={row.key} role="listitem" style={{ position: 'absolute', top: row.start, left: 0, right: 0, height: rowHeight }}>
            {renderRow(items[row.index]!, row.index)}
          </div>
        ))}
      </div>
    </div>
  );
}
