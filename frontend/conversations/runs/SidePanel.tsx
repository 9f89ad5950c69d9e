// A side panel over the page: an overlay that closes it on click, and a modal aside with its own focus.
import { useId, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { IconButton, Icon, useModalFocus } from '../../frame/kit';

export interface SidePanelProps {
  label: string;
  onClose: () => void;
  children: ReactNode;
}

export function SidePanel({ label, onClose, children }: SidePanelProps) {
  const panel = useRef<HTMLElement>(null);
  const labelId = useId();
  useModalFocus(panel, onClose);
  return createPortal(
    <>
      <div className="run-overlay" onClick={onClose} style={{ position: 'fixed', inset: 0, zIndex: 80, background: 'var(--overlay, rgba(15, 15, 20, 0.28))' }} />
      <aside
        ref={panel}
        className="run-panel ds-scroll"
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelId}
        tabIndex={-1}
        style={{
          position: 'fixed',
          top: 0,
          right: 0,
          bottom: 0,
          zIndex: 81,
          width: 'min(640px, 100vw)',
          overflowY: 'auto',
          background: 'var(--surface-page)',
          boxShadow: 'var(--shadow-float)',
          padding: '20px 24px 32px',
        }}
      >
        <span id={labelId} hidden>
          {label}
        </span>
        <div style={{ position: 'absolute', top: 12, right: 12 }}>
          <IconButton label="Fermer" size={34} onClick={onClose}>
            <Icon name="x" size={18} />
          </IconButton>
        </div>
        {children}
      </aside>
    </>,
    document.body,
  );
}
