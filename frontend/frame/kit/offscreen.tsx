// Long lists of rows of unknown height, which the browser skips while they are out of view.
import { Fragment, type ReactNode } from 'react';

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
