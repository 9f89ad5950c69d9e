// Links that sandboxed HTML pages hand to the application: document links move the page, other links
// leave it once the user confirms. Mounted once beside the application.
import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { linkConfirmation, type LinkConfirmation } from './linkConfirmation';
import { parseNodeUrl, routeHash } from './router';
import { openUrl } from './shell';

interface LinkRequest extends LinkConfirmation {
  href: string;
  frame: Window;
}

/** The `href` of a well-formed `kelvo:open-link` message, else null. */
function openLinkHref(data: unknown): string | null {
  if (typeof data !== 'object' || data === null) return null;
  const { type, href } = data as { type?: unknown; href?: unknown };
  return type === 'kelvo:open-link' && typeof href === 'string' && href !== '' ? href : null;
}

/** The sandboxed frame of this page that sent a message, if it was one. */
function sandboxedFrame(source: MessageEventSource | null): Window | null {
  for (const frame of document.querySelectorAll('iframe[srcdoc]')) {
    const view = (frame as HTMLIFrameElement).contentWindow;
    if (view && view === source) return view;
  }
  return null;
}

export function PageLinks() {
  const [request, setRequest] = useState<LinkRequest | null>(null);
  const shown = useRef<LinkRequest | null>(null);
  const refused = useRef(new WeakSet<Window>());

  useEffect(() => {
    function onMessage(event: MessageEvent) {
      const href = openLinkHref(event.data);
      // A page may only ask while the user is clicking in it; a page's own timer cannot open anything.
      if (href === null || navigator.userActivation?.isActive !== true) return;
      const frame = sandboxedFrame(event.source);
      if (!frame) return;
      const route = parseNodeUrl(href);
      if (route) {
        location.hash = routeHash(route);
        return;
      }
      if (shown.current || refused.current.has(frame)) return;
      const confirmation = linkConfirmation(href);
      if (!confirmation) return;
      shown.current = { ...confirmation, href, frame };
      setRequest(shown.current);
    }
    window.addEventListener('message', onMessage);
    return () => window.removeEventListener('message', onMessage);
  }, []);

  if (!request) return null;

  function close(confirmed: boolean) {
    if (!request) return;
    shown.current = null;
    setRequest(null);
    if (confirmed) openUrl(request.href);
    else refused.current.add(request.frame);
  }

  return (
    <ConfirmDialog open title={request.title} confirmLabel={request.confirm} onConfirm={() => close(true)} onClose={() => close(false)}>
      {request.body}
    </ConfirmDialog>
  );
}

interface ConfirmDialogProps {
  open: boolean;
  title: string;
  children: ReactNode;
  confirmLabel: string;
  onConfirm(): void;
  onClose(): void;
}

// Stands in for the design system's confirmation dialog (same props) until the kit provides it.
function ConfirmDialog({ open, title, children, confirmLabel, onConfirm, onClose }: ConfirmDialogProps) {
  const titleId = useId();
  const confirm = useRef<HTMLButtonElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  useEffect(() => {
    if (!open) return;
    const before = document.activeElement;
    confirm.current?.focus();
    function onKey(event: KeyboardEvent) {
      if (event.key === 'Escape') closeRef.current();
    }
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
  }, [open]);
  if (!open) return null;
  return (
    <div
      className="ds-overlay"
      style={{ position: 'fixed', inset: 0, zIndex: 100, padding: 24, display: 'grid', placeItems: 'center', background: 'var(--surface-overlay, rgba(0, 0, 0, 0.35))' }}
      onMouseDown={(event) => event.target === event.currentTarget && onClose()}
    >
      <div
        className="ds-modal"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        style={{ width: '100%', maxWidth: 400, padding: 26, borderRadius: 16, background: 'var(--surface-card, #fff)', boxShadow: '0 12px 40px rgba(0, 0, 0, 0.18)' }}
      >
        <h2 id={titleId} style={{ margin: 0, fontSize: 20, fontWeight: 700, lineHeight: 1.25 }}>
          {title}
        </h2>
        <p style={{ margin: '10px 0 0', fontSize: 15, lineHeight: 1.55, color: 'var(--text-secondary, #555)' }}>{children}</p>
        <div style={{ display: 'flex', flexWrap: 'wrap', justifyContent: 'flex-end', gap: 10, marginTop: 24 }}>
          <button type="button" className="ds-button" onClick={onClose}>
            Annuler
          </button>
          <button type="button" className="ds-button" data-variant="primary" ref={confirm} onClick={onConfirm}>
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
