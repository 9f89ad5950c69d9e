// The kit's loading state: nothing for a quick load, then a turning circle and "Chargement…" for a slow one.
import { useEffect, useState, type CSSProperties } from 'react';
import { Icon } from './icon';
import { textSize } from './text';

/** Loads quicker than this show nothing at all: a flash of "Chargement…" would be worse than a blank. */
export const LOADING_DELAY_MS = 300;

export function LoadingState({ label = 'Chargement…', style }: { label?: string; style?: CSSProperties }) {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setShown(true), LOADING_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
  if (!shown) return null;
  return (
    <div
      role="status"
      style={{ display: 'flex', alignItems: 'center', justifyContent: 'center', gap: 10, padding: 32, fontSize: textSize('sm'), color: 'var(--text-secondary)', ...style }}
    >
      <span className="ds-run-spinner" style={{ display: 'inline-flex' }}>
        <Icon name="loader-circle" size={18} />
      </span>
      {label}
    </div>
  );
}
