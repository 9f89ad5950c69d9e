// Rows that scroll with their page and are mounted only near the viewport: spacers stand for the rest, sized
// by the heights the rows had when drawn (an estimate until then). Mounting and unmounting thousands of rows
// at once is what held the main thread, far more than drawing them.
import { startTransition, useCallback, useEffect, useLayoutEffect, useRef, useState, type FocusEvent, type ReactNode } from 'react';

/** Where each row starts in the list, and at the end the list's height: `tops.length` is `heights.length + 1`. */
export function rowTops(heights: readonly number[]): number[] {
  const tops = [0];
  for (const height of heights) tops.push(tops[tops.length - 1]! + height);
  return tops;
}

export interface RowRange {
  /** the first row drawn */
  first: number;
  /** the row after the last one drawn */
  end: number;
}

/** The rows that meet the band from `from` to `to` (pixels from the list's top). */
export function rowsMeeting(tops: readonly number[], from: number, to: number): RowRange {
  const count = tops.length - 1;
  // The first row that ends below `from`, and the first row that starts at or below `to`.
  const search = (test: (row: number) => boolean) => {
    let low = 0;
    let high = count;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (test(middle)) high = middle;
      else low = middle + 1;
    }
    return low;
  };
  const first = search((row) => tops[row + 1]! > from);
  const end = Math.max(first, search((row) => tops[row]! >= to));
  return { first, end };
}

/** The rows to mount, in order: the range, and the row holding the focus wherever it is. */
export function mountedRows(range: RowRange, count: number, focused: number): number[] {
  const rows: number[] = [];
  const end = Math.min(range.end, count);
  if (focused >= 0 && focused < Math.min(range.first, count)) rows.push(focused);
  for (let row = Math.min(range.first, count); row < end; row++) rows.push(row);
  if (focused >= end && focused < count) rows.push(focused);
  return rows;
}

export interface WindowedRowsProps<T> {
  items: readonly T[];
  itemKey: (item: T) => string;
  /** the height of a row not drawn yet, in pixels */
  estimate: number;
  renderRow: (item: T, index: number) => ReactNode;
  label?: string;
  /** pixels of rows kept mounted above and below the viewport */
  overscan?: number;
}

const same = (a: RowRange, b: RowRange) => a.first === b.first && a.end === b.end;

/**
 * A list in the page's flow (the page scrolls, not the list) that mounts the rows near the viewport. The row
 * holding the focus stays mounted, and focusing a row mounts its neighbours, so Tab walks the whole list.
 */
export function WindowedRows<T>({ items, itemKey, estimate, renderRow, label, overscan = 450 }: WindowedRowsProps<T>) {
  const box = useRef<HTMLDivElement>(null);
  const heights = useRef({ estimate, rows: new Map<string, number>() });
  // Another estimate is another layout (a phone's, say): the heights drawn before no longer hold.
  if (heights.current.estimate !== estimate) heights.current = { estimate, rows: new Map() };
  const [measured, setMeasured] = useState(0);
  const [range, setRange] = useState<RowRange>(() => ({ first: 0, end: Math.ceil((window.innerHeight + overscan) / estimate) }));
  const [focusedKey, setFocusedKey] = useState<string | null>(null);

  const keys = items.map(itemKey);
  const firstKey = keys[0];
  const tops = rowTops(keys.map((key) => heights.current.rows.get(key) ?? estimate));
  const latest = useRef({ tops, overscan });
  latest.current = { tops, overscan };

  // Drawn again only when the band in view (with half the margin) leaves the drawn rows; then with the whole
  // margin, as a transition: React builds the new rows in slices between frames rather than in one long task.
  const place = useCallback(() => {
    const element = box.current;
    if (!element) return;
    const { tops: now, overscan: margin } = latest.current;
    const top = element.getBoundingClientRect().top;
    const view = window.innerHeight;
    const needed = rowsMeeting(now, -top - margin / 2, view - top + margin / 2);
    startTransition(() =>
      setRange((current) => {
        if (current.end <= now.length - 1 && needed.first >= current.first && needed.end <= current.end) return current;
        const next = rowsMeeting(now, -top - margin, view - top + margin);
        return same(next, current) ? current : next;
      }),
    );
  }, []);

  const [observer] = useState(() =>
    typeof ResizeObserver === 'undefined'
      ? null
      : new ResizeObserver((entries) => {
          let changed = false;
          for (const entry of entries) {
            const key = (entry.target as HTMLElement).dataset.rowKey;
            const height = entry.target.getBoundingClientRect().height;
            if (key === undefined || height === 0 || Math.abs((heights.current.rows.get(key) ?? -1) - height) < 0.5) continue;
            heights.current.rows.set(key, height);
            changed = true;
          }
          if (changed) setMeasured((count) => count + 1);
        }),
  );
  useEffect(() => () => observer?.disconnect(), [observer]);

  // Rows added, replaced or measured move the band in view; a new range alone does not (spacers keep the height).
  useLayoutEffect(place, [place, items.length, firstKey, measured, estimate]);

  useEffect(() => {
    const options = { capture: true, passive: true } as const;
    document.addEventListener('scroll', place, options);
    window.addEventListener('resize', place);
    return () => {
      document.removeEventListener('scroll', place, options);
      window.removeEventListener('resize', place);
    };
  }, [place]);

  const onFocus = (event: FocusEvent<HTMLDivElement>) => {
    const holder = event.target.closest<HTMLElement>('[data-row-key]');
    const key = holder?.dataset.rowKey;
    if (key === undefined || !box.current?.contains(holder)) return;
    setFocusedKey(key);
    const row = keys.indexOf(key);
    // Its neighbours mounted before the next key press: Tab and Shift+Tab find them.
    setRange((current) => (row - 1 >= current.first && row + 2 <= current.end ? current : rowsMeeting(tops, tops[row]! - overscan, tops[row + 1]! + overscan)));
  };
  const onBlur = (event: FocusEvent<HTMLDivElement>) => {
    if (!(event.relatedTarget instanceof Node && box.current?.contains(event.relatedTarget))) setFocusedKey(null);
  };

  const focused = focusedKey === null ? -1 : keys.indexOf(focusedKey);
  const shown = mountedRows(range, items.length, focused);
  const children: ReactNode[] = [];
  let next = 0;
  const spacer = (from: number, to: number) => {
    if (to > from) children.push(<div key={`gap-${from}`} aria-hidden style={{ height: tops[to]! - tops[from]! }} />);
  };
  for (const row of shown) {
    spacer(next, row);
    children.push(
      <MeasuredRow key={keys[row]} rowKey={keys[row]!} position={row + 1} size={items.length} observer={observer}>
        {renderRow(items[row]!, row)}
      </MeasuredRow>,
    );
    next = row + 1;
  }
  spacer(next, items.length);

  return (
    <div ref={box} role="list" aria-label={label} onFocus={onFocus} onBlur={onBlur}>
      {children}
    </div>
  );
}

/** One row, its height watched; its place in the whole list told to assistive technology. */
function MeasuredRow({ rowKey, position, size, observer, children }: { rowKey: string; position: number; size: number; observer: ResizeObserver | null; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element || !observer) return;
    observer.observe(element);
    return () => observer.unobserve(element);
  }, [observer]);
  return (
    <div ref={ref} role="listitem" aria-posinset={position} aria-setsize={size} data-row-key={rowKey}>
      {children}
    </div>
  );
}
