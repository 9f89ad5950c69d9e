// The pending connection return and starting a connection. A connection started from the web comes back to
// the page with its receipt in the query (read once before any screen reads the address), one started in the
// desktop shell comes back as the shell's `kelvo-oauth-return` event.
import { isDesktopApp } from '../api';
import { jsonCall } from '../data/query';
import { pathSegment } from '../files';
import { OAUTH_RETURN, cancelOAuthWait, openOAuthConsent } from '../shell';

export interface ConnectReturn {
  receipt: string | null;
}

let pending: ConnectReturn | null = null;
const returnListeners = new Set<(connectReturn: ConnectReturn) => void>();

function keepReturn(connectReturn: ConnectReturn): void {
  pending = connectReturn;
  for (const listener of [...returnListeners]) listener(connectReturn);
}

/** Takes a connection return out of the address at boot; the tools screen opens when no screen was named. */
export function takeConnectReturn(): ConnectReturn | null {
  const params = new URLSearchParams(location.search);
  if (!params.has('connection_result') && !params.has('connect')) return null;
  const receipt = params.get('connection_result');
  pending = { receipt: receipt || null };
  params.delete('connection_result');
  params.delete('connect');
  params.delete('provider');
  const query = params.toString();
  history.replaceState(history.state, '', `${location.pathname}${query ? `?${query}` : ''}${location.hash || '#outils'}`);
  return pending;
}

/** The return a shell event carries: `result:<receipt>`, or an outcome word that comes without receipt. */
export function shellConnectReturn(detail: unknown): ConnectReturn {
  const text = typeof detail === 'string' ? detail : '';
  return { receipt: text.startsWith('result:') && text.length > 'result:'.length ? text.slice('result:'.length) : null };
}

function onShellReturn(event: Event): void {
  keepReturn(shellConnectReturn((event as CustomEvent<unknown>).detail));
}

// Listening from the first import: a return the shell hands to this window after a second launch must be
// kept even when no screen waits for it.
if (typeof window !== 'undefined' && typeof window.addEventListener === 'function') {
  window.addEventListener(OAUTH_RETURN, onShellReturn);
}

export function connectReturn(): ConnectReturn | null {
  return pending;
}

export function clearConnectOutcome(): void {
  pending = null;
}

/** Calls `listener` with each new return (from the shell or a wait); returns the function that stops it. */
export function onConnectReturn(listener: (connectReturn: ConnectReturn) => void): () => void {
  returnListeners.add(listener);
  return () => returnListeners.delete(listener);
}

export interface ConnectNotice {
  tone: string;
  message: string;
}

/** The outcome of a return, in the server's words. */
export async function connectNotice(connectReturn: ConnectReturn): Promise<ConnectNotice> {
  return (await jsonCall<ConnectNotice>('/auth/connections/result', 'POST', { receipt: connectReturn.receipt }))!;
}

// ---- Starting a connection

/** How long the shell's consent window may take to come up (to take the focus away) before the wait ends. */
export const OAUTH_FOCUS_WAIT_MS = 10_000;
export const CONSENT_URL_INVALID = 'L’adresse de connexion reçue est invalide.';

function isWebUrl(text: unknown): text is string {
  if (typeof text !== 'string') return false;
  try {
    const url = new URL(text);
    return url.protocol === 'https:' || url.protocol === 'http:';
  } catch {
    return false;
  }
}

/**
 * Waits in the shell for the consent's return: it comes as the shell's event; the window getting the focus
 * back without one, or never losing it within 10 s (no browser came up), ends the wait without a return.
 */
function waitForShellReturn(): { done: Promise<ConnectReturn | null>; stop: () => void } {
  let stop = () => {};
  const done = new Promise<ConnectReturn | null>((resolve) => {
    let blurred = false;
    const finish = (connectReturn: ConnectReturn | null) => {
      stop();
      resolve(connectReturn);
    };
    const timer = setTimeout(() => {
      if (!blurred) finish(null);
    }, OAUTH_FOCUS_WAIT_MS);
    const onBlur = () => {
      blurred = true;
    };
    const onFocus = () => {
      if (blurred) finish(null);
    };
    const unsubscribe = onConnectReturn((connectReturn) => finish(connectReturn));
    window.addEventListener('blur', onBlur);
    window.addEventListener('focus', onFocus);
    stop = () => {
      clearTimeout(timer);
      unsubscribe();
      window.removeEventListener('blur', onBlur);
      window.removeEventListener('focus', onFocus);
    };
  });
  return { done, stop };
}

/**
 * Starts connecting an account of `provider`. In a browser the page leaves for the consent page (null);
 * in the shell the consent opens in the system browser and this answers the return once it came back, or
 * null when the user abandoned it. The shell's refusal to open the browser is thrown in its words.
 */
export async function startConnection(provider: string, another = false): Promise<ConnectReturn | null> {
  const fragment = location.hash;
  const inShell = isDesktopApp();
  const query = new URLSearchParams();
  if (inShell) query.set('desktop', '1');
  if (another) query.set('another', '1');
  query.set('redirect', `${location.pathname}${location.search}${location.hash}`);
  const answer = await jsonCall<{ url?: unknown }>(`/auth/connections/${pathSegment(provider)}/start?${query}`, 'POST');
  const url = answer?.url;
  // The page or the system browser goes to this address: a web page only, never a script URL.
  if (!isWebUrl(url)) throw new Error(CONSENT_URL_INVALID);
  if (!inShell) {
    location.assign(url);
    return null;
  }
  const wait = waitForShellReturn();
  try {
    await openOAuthConsent(url);
  } catch (error) {
    wait.stop();
    throw error;
  }
  const connectReturn = await wait.done;
  if (!connectReturn) {
    await cancelOAuthWait().catch(() => {});
    return null;
  }
  if (location.hash !== fragment) {
    history.replaceState(history.state, '', `${location.pathname}${location.search}${fragment}`);
    window.dispatchEvent(new HashChangeEvent('hashchange'));
  }
  return connectReturn;
}
