// Where the page runs, which server it talks to, and the session held for that server.
// The storage keys are a format shared with the desktop shell's page scripts.
import bridge from '../../src/shell/scripts/bridge.json';
import { BUILD_API_URL, CLOUD_DEFAULT, DEFAULT_API_HOST, DEFAULT_INSTANCE_HOST, PRODUCT_DOMAIN } from './settings';

export const SERVER_KEY = 'kelvo.server';
export const ACCESS_KEY = 'kelvo.access';
export const REFRESH_KEY = 'kelvo.refresh';
export const SESSION_SERVER_KEY = 'kelvo.sessionServer';

/** Page global through which the desktop shell exposes its commands. */
export const SHELL_BRIDGE = bridge.global;

/** What the sign-in and refresh calls answer; other members are ignored here. */
export interface Session {
  access_token: string;
  refresh_token: string;
}

export interface TokenClaims {
  exp?: number;
  sid?: string;
  [claim: string]: unknown;
}

/** Sign-in codes a refused refresh may carry to the sign-in screen. */
export type SignInCode = 'sso_unavailable' | 'sso_reauth';

export function isDesktopApp(): boolean {
  return typeof window !== 'undefined' && SHELL_BRIDGE in window;
}

interface MobileRuntime {
  isNativePlatform?: () => boolean;
}

export function isApp(): boolean {
  if (isDesktopApp()) return true;
  const runtime = (globalThis as { Capacitor?: MobileRuntime }).Capacitor;
  try {
    return runtime?.isNativePlatform?.() === true;
  } catch {
    return false;
  }
}

function pageOrigin(): string {
  return typeof location === 'undefined' ? '' : location.origin;
}

function readStorage(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStorage(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // Storage may be refused (private mode, quota); the in-memory state still holds.
  }
}

function hostOf(text: string): string {
  const trimmed = text.trim();
  if (!trimmed) return '';
  const withScheme = /^[a-z][a-z0-9+.-]*:\/\//i.test(trimmed) ? trimmed : `https://${trimmed}`;
  try {
    return new URL(withScheme).host.toLowerCase();
  } catch {
    return '';
  }
}

/** The instance host named by an instance name, a host or a URL; empty when unparsable. */
export function cloudName(text: string): string {
  const host = hostOf(text);
  if (host === DEFAULT_API_HOST) return DEFAULT_INSTANCE_HOST;
  if (host.startsWith('api.')) return host.slice(4);
  return host;
}

/** The instance's HTTPS base URL, or empty. */
export function cloudUrl(text: string): string {
  const name = cloudName(text);
  if (!name) return '';
  if (name === 'app') return `https://${DEFAULT_INSTANCE_HOST}`;
  if (name.includes('.')) return `https://${name}`;
  return `https://${name}.${PRODUCT_DOMAIN}`;
}

function originOf(url: string): string | null {
  try {
    return new URL(url).origin;
  } catch {
    return null;
  }
}

function defaultServer(): string {
  if (!isApp()) return originOf(BUILD_API_URL) === pageOrigin() ? '' : BUILD_API_URL;
  const name = cloudName(BUILD_API_URL);
  // The apps start on the demo instance until the user chooses, never on the default one.
  if (!name || name === DEFAULT_INSTANCE_HOST) return `https://${CLOUD_DEFAULT}`;
  return BUILD_API_URL;
}

/** Base URL of the current server; empty means the page's own origin. A live binding. */
export let API = '';

let access: string | null = null;
let refresh: string | null = null;
let sessionServer: string | null = null;
let version = 0;
let pendingSignInCode: SignInCode | null = null;
const resetListeners = new Set<() => void>();
let expiryCallback: (code?: SignInCode) => void = () => {};
const refreshSlot: { pending: Promise<boolean> | null } = { pending: null };

/** The refresh in flight, shared with the request layer; forgotten on every reset. */
export function pendingRefresh(): Promise<boolean> | null {
  return refreshSlot.pending;
}

export function setPendingRefresh(promise: Promise<boolean> | null): void {
  refreshSlot.pending = promise;
}

function serverIdentity(base: string): string {
  try {
    const url = new URL(base);
    return `${url.origin}${url.pathname.replace(/\/+$/, '')}`;
  } catch {
    return base.trim().replace(/\/+$/, '').toLowerCase();
  }
}

/** The server a session opened now would belong to: the base URL, or the page origin. */
export function currentSessionServer(): string {
  return API || pageOrigin();
}

/** Tokens go only to the server they were issued by; elsewhere the page is signed out. */
function sessionIsForCurrentServer(): boolean {
  return sessionServer !== null && serverIdentity(sessionServer) === serverIdentity(currentSessionServer());
}

export function sessionVersion(): number {
  return version;
}

export function onSessionReset(listener: () => void): () => void {
  resetListeners.add(listener);
  return () => {
    resetListeners.delete(listener);
  };
}

function resetVersion(): void {
  version += 1;
  refreshSlot.pending = null;
  for (const listener of [...resetListeners]) {
    try {
      listener();
    } catch (error) {
      // One broken listener must not keep the others from dropping their state.
      queueMicrotask(() => {
        throw error;
      });
    }
  }
}

export function whenExpired(callback: (code?: SignInCode) => void): void {
  expiryCallback = callback;
}

export function expire(code: SignInCode | null): void {
  expiryCallback(code ?? undefined);
}

export function rememberSignInCode(code: SignInCode | null): void {
  pendingSignInCode = code;
}

export function takeSignInCode(): SignInCode | null {
  const code = pendingSignInCode;
  pendingSignInCode = null;
  return code;
}

/** Holds and mirrors the tokens without touching the version, so that requests in flight survive a refresh. */
export function storeSession(session: Session | null): void {
  access = session?.access_token ?? null;
  refresh = session?.refresh_token ?? null;
  sessionServer = session ? currentSessionServer() : null;
  writeStorage(ACCESS_KEY, access);
  writeStorage(REFRESH_KEY, refresh);
  writeStorage(SESSION_SERVER_KEY, sessionServer);
}

export function setSession(session: Session | null): void {
  resetVersion();
  storeSession(session);
}

export function hasSession(): boolean {
  return accessToken() !== null;
}

export function accessToken(): string | null {
  return sessionIsForCurrentServer() ? access : null;
}

export function refreshToken(): string | null {
  return sessionIsForCurrentServer() ? refresh : null;
}

export function tokenClaims(jwt: string): TokenClaims | null {
  try {
    const segment = jwt.split('.')[1];
    if (segment === undefined) return null;
    const base64 = segment.replace(/-/g, '+').replace(/_/g, '/');
    const padded = base64 + '='.repeat((4 - (base64.length % 4)) % 4);
    const binary = atob(padded);
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    const claims: unknown = JSON.parse(new TextDecoder().decode(bytes));
    return claims !== null && typeof claims === 'object' && !Array.isArray(claims) ? (claims as TokenClaims) : null;
  } catch {
    return null;
  }
}

export function isTokenExpired(jwt: string, now = Date.now()): boolean {
  const exp = tokenClaims(jwt)?.exp;
  return typeof exp === 'number' && exp * 1000 <= now;
}

function publishServerToShell(): void {
  if (isDesktopApp()) writeStorage(SERVER_KEY, API);
}

export function setServer(url: string): void {
  writeStorage(SERVER_KEY, url || null);
  resetVersion();
  API = url || defaultServer();
  publishServerToShell();
}

/** Web only: the server named by the web server's /config.json; nothing is stored. */
export function setClientServer(url: string): void {
  API = originOf(url) === pageOrigin() ? '' : url;
}

function loadFromStorage(): void {
  let stored = readStorage(SERVER_KEY);
  sessionServer = readStorage(SESSION_SERVER_KEY);
  if (stored) {
    const name = cloudName(stored);
    if (name !== hostOf(stored)) {
      // The same instance under its own address: a session it issued (a sign-in link stores the address
      // it was given) moves along, or the page would sign out.
      if (sessionServer !== null && serverIdentity(sessionServer) === serverIdentity(stored)) {
        sessionServer = cloudUrl(name);
        writeStorage(SESSION_SERVER_KEY, sessionServer);
      }
      stored = cloudUrl(name);
      writeStorage(SERVER_KEY, stored);
    }
  }
  API = stored || defaultServer();
  publishServerToShell();
  access = readStorage(ACCESS_KEY);
  refresh = readStorage(REFRESH_KEY);
  if (access !== null && sessionServer === null) {
    sessionServer = currentSessionServer();
    writeStorage(SESSION_SERVER_KEY, sessionServer);
  }
}

loadFromStorage();
