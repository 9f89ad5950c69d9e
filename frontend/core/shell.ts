// The web client's side of the desktop shell: where the page runs, the shell's commands as the web client
// calls them, the DOM events exchanged with the shell, and links that must leave the page. Outside the
// shell every wrapper falls back to what a browser does, so callers never test where they run.
import bridge from '../../src/shell/scripts/bridge.json';
import { isDesktopApp } from './session';
import { PRODUCT_SITE } from './settings';

/** The page bridge the shell defines in the top frame of its windows before any page script runs. */
export interface ShellBridge {
  /** Resolves with the command's JSON result; rejects with an Error whose message is the shell's refusal. */
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
}

/** The bridge of this page, when the page runs in a shell window. */
export function shellBridge(win: Window = window): ShellBridge | undefined {
  const candidate = (win as unknown as Record<string, unknown>)[bridge.global];
  return typeof candidate === 'object' && candidate !== null ? (candidate as ShellBridge) : undefined;
}

/** Name under which a facility's own command (the opener's, for instance) is invoked. */
export function facilityCommand(facility: string, command: string): string {
  return `${bridge.pluginPrefix}${facility}${bridge.pluginSeparator}${command}`;
}

export interface ShellPlace {
  /** Any shell window, the call panel included. */
  shellWindow: boolean;
  /** A main instance window of the desktop shell (not the call panel), which draws its own title bar. */
  desktopShell: boolean;
  /**
   * Whether a blurred backdrop is drawn. The Linux shell's engine draws none where it does not composite
   * (a machine without a GPU): a see-through surface there shows what lies under it, sharp.
   */
  backdropBlur: boolean;
}

export function detectShell(hasBridge: boolean, userAgent: string, hash: string): ShellPlace {
  // Outside a shell (tests in Node among them) there may be no user agent to read.
  const mac = hasBridge && userAgent.includes('Macintosh');
  return { shellWindow: hasBridge, desktopShell: hasBridge && mac && !hash.startsWith('#call'), backdropBlur: !hasBridge || mac };
}

const place = detectShell(isDesktopApp(), navigator.userAgent, location.hash);
export const SHELL_WINDOW = place.shellWindow;
export const DESKTOP_SHELL = place.desktopShell;
export const BACKDROP_BLUR = place.backdropBlur;

export const TITLE_BAR_H = 44;
/** Room left of the title bar's content for the window's own buttons. */
export const TITLE_BAR_INSET = 84;
/** Attribute that lets the shell move the window when the user drags the element carrying it. */
export const DRAG_REGION_ATTRIBUTE = bridge.dragRegionAttribute;

export const DOWNLOAD_URL = `${PRODUCT_SITE}/download`;

// DOM events on the window, between the shell and the web client: named in the bridge definition, which
// the shell and its page scripts read too.
/** shell → main window: the text sent from the call panel. */
export const CALL_MESSAGE = bridge.events.callMessage;
/** shell → call panel: the panel was shown; focus the field (voice with `#call/voice`). */
export const CALL_OPEN = bridge.events.callOpen;
/** shell → window: open the command palette; detail `search` or `discuss`. */
export const PALETTE_OPEN = bridge.events.paletteOpen;
/** shell → window: an OAuth consent ended; detail `result:<receipt>` or an outcome word. */
export const OAUTH_RETURN = bridge.events.oauthReturn;
/** shell → window: a single sign-on return; detail `sso_code=…` or `sso_error=…`. */
export const SSO_RETURN = bridge.events.ssoReturn;
/** web client → shell: detail true when signed in, false when not. */
export const SESSION_STATE = bridge.events.sessionState;
/** web client → shell: detail `{ avatar, name }`, the assistant's face and name. */
export const ASSISTANT_AVATAR = bridge.events.assistantAvatar;
/** mobile app → web client. */
export const APP_RESUME = bridge.events.appResume;
export const NOTIFICATIONS_READY = bridge.events.notificationsReady;
export const SHARE_RECEIVED = bridge.events.shareReceived;

/** Schemes the shell's opener hands to other programs; nothing else leaves the page. */
const OPENER_SCHEMES = new Set(['http:', 'https:', 'mailto:', 'tel:', 'maps:', 'geo:', 'sms:']);
/** Schemes whose clicks in the page leave it. */
const OUTSIDE_LINK_SCHEMES = new Set(['http:', 'https:', 'mailto:', 'tel:', 'sms:']);

/** Switches the window between the desktop and the phone layout; errors are of no use to the page. */
export function toggleMobileView(): void {
  shellBridge()?.invoke('toggle_mobile_view').catch(() => {});
}

/** Opens a URL with the system's handler; true inside the shell (where it is handed off), false outside. */
export function openExternal(url: string): boolean {
  const shell = shellBridge();
  if (!shell) return false;
  shell.invoke(facilityCommand('opener', 'open_url'), { url }).catch(() => {});
  return true;
}

/** Opens a link outside the web client; a URL of a scheme no outside program takes is dropped. */
export function openUrl(url: string): void {
  let target: URL;
  try {
    target = new URL(url);
  } catch {
    return;
  }
  if (!OPENER_SCHEMES.has(target.protocol)) return;
  if (openExternal(target.href)) return;
  if (target.protocol === 'http:' || target.protocol === 'https:') window.open(target.href, '_blank', 'noopener,noreferrer');
  else window.location.assign(target.href);
}

export function openDownloadPage(): void {
  openUrl(DOWNLOAD_URL);
}

/** Opens an OAuth consent or sign-on page in the system browser; the shell's refusal reaches the caller. */
export async function openOAuthConsent(url: string): Promise<void> {
  await shellBridge()?.invoke('open_oauth', { url });
}

export async function cancelOAuthWait(): Promise<void> {
  await shellBridge()?.invoke('cancel_oauth_wait');
}

/** Hands the call panel's text to the principal window; a refusal reaches the caller, who keeps the text. */
export async function sendFromCallWindow(text: string): Promise<void> {
  await shellBridge()?.invoke('send_from_call', { text });
}

/**
 * Tells the shell that this page listens for `CALL_MESSAGE`: until then the shell refuses the call panel's
 * text, which the panel keeps, rather than dispatch it to a page still booting. Call it once the listener
 * is attached; a reload needs a new report.
 */
export function reportCallListenerReady(): void {
  shellBridge()?.invoke('call_listener_ready').catch(() => {});
}

/** A single sign-on return the shell kept for this window before the page was ready, if any. */
export async function takeDesktopSsoReturn(): Promise<string | null> {
  const shell = shellBridge();
  if (!shell) return null;
  try {
    const answer = await shell.invoke('take_sso_return');
    return typeof answer === 'string' ? answer : null;
  } catch {
    return null;
  }
}

export type DownloadPlatform = 'android' | 'ios' | 'mac' | 'windows';

export function downloadPlatform(
  userAgent: string = navigator.userAgent,
  touchPoints: number = navigator.maxTouchPoints,
): DownloadPlatform | null {
  if (userAgent.includes('Android')) return 'android';
  if (/iPhone|iPad|iPod/.test(userAgent) || (userAgent.includes('Macintosh') && touchPoints > 1)) return 'ios';
  if (userAgent.includes('Macintosh')) return 'mac';
  if (userAgent.includes('Windows')) return 'windows';
  return null;
}

/**
 * Sends clicks on links to other sites out of the page: inside the shell always through the system's
 * handler, so the web view never leaves the web client; in a browser unless a modifier key asks the browser
 * for a tab or window of its own. A click a page handler already took (its default prevented) is left
 * alone. Returns the function that removes the listener.
 */
export function installExternalLinks(doc: Document = document): () => void {
  function onClick(event: MouseEvent) {
    // Listening as the click bubbles lets a component handle its own link first; it says so by preventing the default.
    if (event.defaultPrevented) return;
    const target = event.target;
    if (!(target instanceof Element)) return;
    const anchor = target.closest('a');
    if (!anchor || !OUTSIDE_LINK_SCHEMES.has(anchor.protocol)) return;
    if (anchor.origin === doc.defaultView?.location.origin) return;
    if (anchor.closest('[contenteditable="true"]')) return;
    const modified = event.metaKey || event.ctrlKey || event.shiftKey || event.altKey;
    if (!shellBridge() && modified) return;
    event.preventDefault();
    openUrl(anchor.href);
  }
  doc.addEventListener('click', onClick);
  return () => doc.removeEventListener('click', onClick);
}

/** A file of a drop the page could not have: its name and why, as the person reads it. */
export interface RefusedDrop {
  name: string;
  message: string;
}

/** The files of a drop, with those the shell refused to hand over. */
export interface DroppedFiles {
  files: File[];
  refused: RefusedDrop[];
}

/** True when a drag may bring files: the shell's engine shows a file manager's files as a list of URIs. */
export function dragMayHoldFiles(transfer: Pick<DataTransfer, 'types'>, win: Window = window): boolean {
  const types = Array.from(transfer.types);
  return types.includes('Files') || (shellBridge(win) !== undefined && types.includes('text/uri-list'));
}

interface ShellDroppedFile {
  name: string;
  type?: string;
  /** Addresses of the file's parts on the page's origin, in order, each served once. */
  parts?: string[];
  error?: string;
}

function isShellDroppedFile(value: unknown): value is ShellDroppedFile {
  if (typeof value !== 'object' || value === null) return false;
  const file = value as Record<string, unknown>;
  const parts = file.parts;
  return typeof file.name === 'string' && ((Array.isArray(parts) && parts.every((part) => typeof part === 'string')) || typeof file.error === 'string');
}

/** What the shell says of a file it could not read; the same words when the page cannot read it either. */
const DROPPED_FILE_UNREADABLE = 'Le fichier n’a pas pu être lu.';

/** A handed file, its parts read one after the other: the shell holds one part at a time. */
async function readDropped(parts: string[], name: string, type: string): Promise<File | null> {
  const blobs: Blob[] = [];
  try {
    for (const part of parts) {
      const response = await fetch(part);
      if (!response.ok) return null;
      blobs.push(await response.blob());
    }
  } catch {
    return null;
  }
  return new File(blobs, name, { type });
}

/**
 * The files of a drop. A browser hands them with the drop; the Linux shell's engine gives a drop from another
 * program no file, only its URIs, which the page may not read: the shell then hands the files it saw dropped
 * on this window (never a path the page names), each up to 50 MB, as the addresses the page reads it from.
 */
export async function filesOfDrop(transfer: Pick<DataTransfer, 'files' | 'types'>, win: Window = window): Promise<DroppedFiles> {
  const own = Array.from(transfer.files);
  const shell = shellBridge(win);
  if (own.length > 0 || !shell || !Array.from(transfer.types).includes('text/uri-list')) return { files: own, refused: [] };
  let answer: unknown;
  try {
    answer = await shell.invoke('take_dropped_files');
  } catch {
    return { files: [], refused: [] };
  }
  const result: DroppedFiles = { files: [], refused: [] };
  const entries = (Array.isArray(answer) ? answer : []).filter(isShellDroppedFile);
  for (const entry of entries) {
    const file = entry.parts === undefined ? null : await readDropped(entry.parts, entry.name, entry.type ?? '');
    if (file) result.files.push(file);
    else result.refused.push({ name: entry.name, message: `« ${entry.name} » : ${entry.parts === undefined ? entry.error : DROPPED_FILE_UNREADABLE}` });
  }
  return result;
}
