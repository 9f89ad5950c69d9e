// Pieces both graph views show before and around the canvas (kept out of the canvas's chunk).
import { useLayoutEffect, useState } from 'react';
import { Icon } from '../../frame/kit';

/** The size of an element (given by a callback ref), followed as it changes. */
export function useElementSize(element: HTMLElement | null): { width: number; height: number } {
  const [size, setSize] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    if (!element) return;
    const measure = () => setSize({ width: element.clientWidth, height: element.clientHeight });
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return size;
}

/** A turning loader; only the labelled one (a whole screen's) is announced. */
export function Spinner({ label }: { label?: string }) {
  return (
    <div role={label ? 'status' : undefined} aria-hidden={label ? undefined : true} style={{ display: 'flex', alignItems: 'center', justifyContent: 'center', gap: 10, color: 'var(--text-secondary)', height: '100%' }}>
      <span className="ds-run-spinner" style={{ display: 'grid' }}>
        <Icon name="loader-circle" size={20} />
      </span>
      {label}
    </div>
  );
}
