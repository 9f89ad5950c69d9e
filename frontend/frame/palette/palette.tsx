// Opening the command palette: its shortcuts, the shell's menu event, sandboxed documents' shortcuts and the
// search button. The palette itself is its own chunk (`CommandPalette`), fetched at its first opening.
import { useCallback, useEffect, useRef, useState } from 'react';
import { PALETTE_OPEN } from '../../core/shell';
import { Icon, type PaletteMode } from '../kit';

export const SHORTCUT_MESSAGE = 'kelvo:shortcut';

/** "⌘K" on Apple systems, "Ctrl+K" elsewhere. */
export function shortcutLabel(letter: string, userAgent: string = navigator.userAgent): string {
  return /Mac|iPhone|iPad|iPod/.test(userAgent) ? `⌘${letter}` : `Ctrl+${letter}`;
}

const MODE_OF_KEY: Readonly<Record<string, PaletteMode>> = { k: 'search', n: 'discuss' };

/** The palette mode a key press toggles: exactly one of Command and Control, with K or N. */
export function shortcutMode(event: Pick<KeyboardEvent, 'key' | 'metaKey' | 'ctrlKey'>): PaletteMode | undefined {
  if (event.metaKey === event.ctrlKey) return undefined;
  return MODE_OF_KEY[event.key.toLowerCase()];
}

function modalDialogShown(): boolean {
  return document.querySelector('[role="dialog"][aria-modal="true"]') !== null;
}

function fromSandboxedDocument(source: MessageEventSource | null): boolean {
  if (!source) return false;
  return Array.from(document.querySelectorAll('iframe[srcdoc]')).some((frame) => (frame as HTMLIFrameElement).contentWindow === source);
}

function gestureActive(): boolean {
  return (navigator as Navigator & { userActivation?: { isActive: boolean } }).userActivation?.isActive === true;
}

export interface PaletteControl {
  open: boolean;
  mode: PaletteMode;
  setOpen: (open: boolean) => void;
  setMode: (mode: PaletteMode) => void;
  openSearch: () => void;
  openDiscuss: () => void;
}

export function usePalette(enabled: boolean): PaletteControl {
  const [open, setOpenState] = useState(false);
  const [mode, setMode] = useState<PaletteMode>('search');
  const state = useRef({ open, mode });
  state.current = { open, mode };

  const setOpen = useCallback((next: boolean) => {
    state.current = { ...state.current, open: next };
    setOpenState(next);
  }, []);

  /** Never over another dialog: a confirmation stays the one thing on screen. */
  const openIn = useCallback(
    (next: PaletteMode) => {
      if (!state.current.open && modalDialogShown()) return;
      state.current = { open: true, mode: next };
      setMode(next);
      setOpenState(true);
    },
    [],
  );

  const toggle = useCallback(
    (next: PaletteMode) => {
      if (state.current.open && state.current.mode === next) setOpen(false);
      else openIn(next);
    },
    [openIn, setOpen],
  );

  useEffect(() => {
    if (!enabled) {
      setOpen(false);
      return;
    }
    const onKey = (event: KeyboardEvent) => {
      const next = shortcutMode(event);
      if (!next) return;
      event.preventDefault();
      toggle(next);
    };
    const onOpenEvent = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      openIn(detail === 'discuss' ? 'discuss' : 'search');
    };
    const onMessage = (event: MessageEvent) => {
      const data = event.data as { type?: unknown; mode?: unknown } | null;
      if (typeof data !== 'object' || data === null || data.type !== SHORTCUT_MESSAGE) return;
      if (!fromSandboxedDocument(event.source) || !gestureActive()) return;
      toggle(data.mode === 'discuss' ? 'discuss' : 'search');
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener(PALETTE_OPEN, onOpenEvent);
    window.addEventListener('message', onMessage);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener(PALETTE_OPEN, onOpenEvent);
      window.removeEventListener('message', onMessage);
    };
  }, [enabled, toggle, openIn, setOpen]);

  return {
    open,
    mode,
    setOpen,
    setMode,
    openSearch: useCallback(() => openIn('search'), [openIn]),
    openDiscuss: useCallback(() => openIn('discuss'), [openIn]),
  };
}

export function SearchButton({ onClick, mobile = false }: { onClick?: () => void; mobile?: boolean }) {
  const base = {
    display: 'inline-flex',
    alignItems: 'center',
    gap: 8,
    borderRadius: 'var(--radius-md)',
    border: 'var(--hairline)',
    background: 'var(--surface-card)',
    color: 'var(--text-secondary)',
    fontSize: 14,
    font: 'inherit',
    cursor: 'pointer',
  } as const;
  if (mobile) {
    return (
      <button type="button" aria-label="Rechercher" onClick={onClick} style={{ ...base, justifyContent: 'center', width: 40, height: 40, padding: 0 }}>
        <Icon name="search" size={19} />
      </button>
    );
  }
  return (
    <button type="button" aria-label="Rechercher" onClick={onClick} style={{ ...base, height: 36, padding: '0 12px', fontSize: 14 }}>
      <Icon name="search" size={17} />
      <span>Rechercher un document…</span>
      <span style={{ fontSize: 12, color: 'var(--text-tertiary)', opacity: 0.7 }}>{shortcutLabel('K')}</span>
    </button>
  );
}
