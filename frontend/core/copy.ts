// Copying text to the system clipboard, with the old copy command where the clipboard interface is missing.

export const CLIPBOARD_UNAVAILABLE = 'Le presse-papier n’est pas disponible ici.';

/** Runs the document's copy command on an off-screen, read-only text area; false when the browser refuses. */
function copyWithCommand(text: string): boolean {
  const area = document.createElement('textarea');
  area.value = text;
  area.readOnly = true;
  area.setAttribute('aria-hidden', 'true');
  area.style.position = 'fixed';
  area.style.top = '0';
  area.style.left = '-9999px';
  area.style.opacity = '0';
  // Selecting the text moves focus; the control that asked for the copy gets it back.
  const focused = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  document.body.append(area);
  try {
    area.focus({ preventScroll: true });
    area.select();
    area.setSelectionRange(0, text.length);
    return typeof document.execCommand === 'function' && document.execCommand('copy');
  } catch {
    return false;
  } finally {
    area.remove();
    focused?.focus({ preventScroll: true });
  }
}

/**
 * Writes `text` to the clipboard. A clipboard interface that is missing or refuses (an unfocused page, a
 * denied permission) falls back to the copy command; when both fail the promise fails in French.
 */
export async function copyText(text: string): Promise<void> {
  const clipboard = typeof navigator === 'undefined' ? undefined : navigator.clipboard;
  if (clipboard && typeof clipboard.writeText === 'function') {
    try {
      await clipboard.writeText(text);
      return;
    } catch {
      // The copy command below may still work where the interface refused.
    }
  }
  if (!copyWithCommand(text)) throw new Error(CLIPBOARD_UNAVAILABLE);
}
