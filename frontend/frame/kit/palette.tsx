// The command palette's frame: a modal with the two mode tabs above one panel and its footer.
import type { ReactNode } from 'react';
import { Modal } from './overlays';

export type PaletteMode = 'search' | 'discuss';

export interface PaletteDialogProps {
  open: boolean;
  onClose: () => void;
  mode?: PaletteMode;
  onModeChange?: (mode: PaletteMode) => void;
  children?: ReactNode;
  footer?: ReactNode;
  mobile?: boolean;
  searchShortcut?: string | null;
  /** null hides the key cap (outside the desktop shell, no menu carries the shortcut). */
  discussShortcut?: string | null;
}

export function KeyCap({ children }: { children: ReactNode }) {
  return (
    <kbd
      style={{
        display: 'inline-flex',
        alignItems: 'center',
        padding: '1px 6px',
        borderRadius: 6,
        border: 'var(--hairline)',
        background: 'var(--surface-sunken)',
        fontFamily: 'var(--font-sans)',
        fontSize: 11.5,
        fontWeight: 600,
        color: 'var(--text-secondary)',
      }}
    >
      {children}
    </kbd>
  );
}

const TABS: readonly { mode: PaletteMode; label: string }[] = [
  { mode: 'search', label: 'Rechercher' },
  { mode: 'discuss', label: 'Discuter' },
];

export function PaletteDialog({
  open,
  onClose,
  mode = 'search',
  onModeChange,
  children,
  footer,
  mobile = false,
  searchShortcut = '⌘K',
  discussShortcut = '⌘N',
}: PaletteDialogProps) {
  const shortcuts: Record<PaletteMode, string | null> = { search: searchShortcut, discuss: discussShortcut };
  return (
    <Modal
      open={open}
      onClose={onClose}
      maxWidth={780}
      style={{
        alignSelf: 'flex-start',
        marginTop: mobile ? 'max(12px, env(safe-area-inset-top, 0px))' : '7vh',
        width: mobile ? 'calc(100vw - 20px)' : 'calc(100vw - 48px)',
        maxHeight: mobile ? 'calc(100vh - 24px)' : '91vh',
        overflow: 'visible',
        padding: 0,
        background: 'transparent',
        boxShadow: 'none',
        display: 'flex',
        flexDirection: 'column',
        gap: 12,
      }}
    >
      <div
        role="tablist"
        aria-label="Mode de la palette"
        style={{
          alignSelf: mobile ? 'stretch' : 'center',
          display: 'flex',
          gap: 4,
          padding: 4,
          borderRadius: 14,
          border: 'var(--hairline)',
          background: 'var(--surface-blur-strong)',
          boxShadow: 'var(--shadow-raised)',
        }}
      >
        {TABS.map((tab) => {
          const selected = tab.mode === mode;
          const shortcut = shortcuts[tab.mode];
          return (
            <button
              key={tab.mode}
              type="button"
              role="tab"
              aria-selected={selected}
              tabIndex={selected ? 0 : -1}
              onClick={() => onModeChange?.(tab.mode)}
              style={{
                flex: mobile ? 1 : undefined,
                display: 'inline-flex',
                alignItems: 'center',
                justifyContent: 'center',
                gap: 8,
                minHeight: 42,
                padding: '0 16px',
                border: 0,
                borderRadius: 10,
                font: 'inherit',
                fontSize: 15,
                fontWeight: 650,
                cursor: 'pointer',
                color: selected ? 'var(--text-primary)' : 'var(--text-secondary)',
                background: selected ? 'var(--surface-card)' : 'transparent',
                boxShadow: selected ? 'var(--shadow-card)' : 'none',
              }}
            >
              {tab.label}
              {!mobile && shortcut && <KeyCap>{shortcut}</KeyCap>}
            </button>
          );
        })}
      </div>
      <div
        role="tabpanel"
        style={{
          display: 'flex',
          flexDirection: 'column',
          minHeight: 0,
          overflow: 'hidden',
          border: 'var(--hairline)',
          borderRadius: mobile ? 14 : 17,
          background: 'var(--surface-card)',
          boxShadow: 'var(--shadow-float)',
        }}
      >
        {children}
        {footer && (
          <div
            style={{
              display: 'flex',
              justifyContent: 'flex-end',
              alignItems: 'center',
              gap: 15,
              minHeight: 42,
              padding: '8px 14px',
              background: 'var(--surface-sunken)',
              fontSize: 11.5,
              color: 'var(--text-secondary)',
            }}
          >
            {footer}
          </div>
        )}
      </div>
    </Modal>
  );
}
