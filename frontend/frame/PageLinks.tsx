// Links that sandboxed HTML pages hand to the application: document links move the page, other links
// leave it once the user confirms. Mounted once beside the application.
import { useEffect, useRef, useState } from 'react';
import { ConfirmDialog } from './kit';
import { linkConfirmation, type LinkConfirmation } from '../core/linkConfirmation';
import { parseNodeUrl, routeHash } from '../core/router';
import { openUrl } from '../core/shell';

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

