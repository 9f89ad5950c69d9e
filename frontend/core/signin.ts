// The client side of the service's account interface (/auth): password, one-time link and single sign-on
// (PKCE) sign-in, the signed-in user and devices, passwords, outside-assistant tokens and consents, sign-out,
// and the choices a new device makes before signing in. Screens call these; the rules live here.
import { call, endpoint, failure, responseError, sessionChanged, type Failure } from './api';
import {
  API,
  accessToken,
  currentSessionServer,
  isApp,
  isDesktopApp,
  refreshToken,
  setServer,
  setSession,
  tokenClaims,
  type Session,
} from './session';
import { resetRuns } from './runs';
import { saveUserSetting } from './data/admin';
import { openOAuthConsent } from './shell';
import type { McpState } from './integrations';

export const AUTH_INTENT_KEY = 'kelvo.authIntent';
export const SSO_FLOW_KEY = 'kelvo.sso-flow';
export const SSO_INVITE_KEY = 'kelvo.sso-invite';
export const MCP_CONSENT_KEY = 'kelvo.mcp-consent';
export const DEVICE_KEY = 'kelvo.device';
export const ONBOARDING_NAME_KEY = 'kelvo.onboarding.name';
export const ONBOARDING_AVATAR_KEY = 'kelvo.onboarding.avatar';

export const UNKNOWN_RESULT = 'Le détail de ce résultat est indisponible. Réessayez.';
export const MCP_CONSENT_PATH = '/reglages/consentement-mcp';
export const MCP_CONSENT_TTL_MS = 900_000;

export type AuthIntent = 'login' | 'reset' | 'invitation';
export type MagicLinkDestination = 'web' | 'desktop' | 'mobile' | 'ios_corp';
export type SsoProvider = 'microsoft' | 'google' | 'oidc';
export type SsoErrorCode = 'cancelled' | 'wrong_tenant' | 'refused' | 'invitation_expired' | 'idp_error';
export type SsoResult = 'ok' | SsoErrorCode | 'failed' | Failure;
export type SsoReturn = { code: string } | { error: SsoErrorCode };

export interface SsoOption {
  provider: SsoProvider;
  label: string;
}

export interface PasswordRules {
  min_length: number;
  max_length: number;
}

export interface Me {
  id: string;
  email: string;
  sign_in?: { sso?: boolean; password?: boolean };
  [member: string]: unknown;
}

const SSO_ERRORS: readonly SsoErrorCode[] = ['cancelled', 'wrong_tenant', 'refused', 'invitation_expired', 'idp_error'];
const INTENTS: readonly AuthIntent[] = ['login', 'reset', 'invitation'];

// ---- Mobile app bridges (absent on the desktop and in browsers)

interface SsoBridge {
  keep(flow: string): unknown;
  recall(): unknown;
  open(url: string): unknown;
  take?(): unknown;
}

/** A bridge the mobile apps put on the window; absent on the desktop and in browsers. */
export function mobileBridge<T>(name: string): T | undefined {
  const value = (window as unknown as Record<string, unknown>)[name];
  return typeof value === 'object' && value !== null ? (value as T) : undefined;
}

function ssoBridge(): SsoBridge | undefined {
  return mobileBridge<SsoBridge>('kelvoSso');
}

// ---- Storage

function read(storage: () => Storage, key: string): string | null {
  try {
    return storage().getItem(key);
  } catch {
    return null;
  }
}

function store(storage: () => Storage, key: string, value: string | null): void {
  try {
    if (value === null) storage().removeItem(key);
    else storage().setItem(key, value);
  } catch {
    // Refused storage (private mode, quota) only loses what it would have kept.
  }
}

const local = () => localStorage;
const pageSession = () => sessionStorage;

// ---- Address helpers

function fragmentParams(): URLSearchParams {
  return new URLSearchParams(location.hash.replace(/^#/, ''));
}

/** Replaces the address without a history entry, keeping the history state. */
function replaceAddress(url: string): void {
  history.replaceState(history.state, '', url);
}

function dropFragment(): void {
  replaceAddress(location.pathname + location.search);
}

// ---- Calls without the session

async function post(path: string, body: unknown): Promise<Response> {
  return fetch(endpoint(path), {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
}

async function postOk<T>(path: string, body: unknown): Promise<T> {
  const response = await post(path, body);
  if (!response.ok) throw await responseError(response);
  return (await response.json().catch(() => ({}))) as T;
}

function isSession(value: unknown): value is Session {
  const candidate = value as Partial<Session> | null;
  return typeof candidate?.access_token === 'string' && typeof candidate.refresh_token === 'string';
}

/** Signs in with an address and a password; false when the server's answer holds no session. */
export async function loginWithPassword(email: string, password: string): Promise<boolean> {
  const answer = await postOk<unknown>('/auth/login', { email, password });
  if (!isSession(answer)) return false;
  setSession(answer);
  return true;
}

/** Where the link in the e-mail must lead. */
export function magicLinkDestination(): MagicLinkDestination {
  if (isDesktopApp()) return 'desktop';
  if (isApp()) return (window as { kelvoAppVariant?: unknown }).kelvoAppVariant === 'ios_corp' ? 'ios_corp' : 'mobile';
  return 'web';
}

export async function sendMagicLink(
  email: string,
  intent: 'login' | 'reset' = 'login',
  destination: MagicLinkDestination = magicLinkDestination(),
): Promise<true> {
  await postOk('/auth/magic-link', { email, intent, destination });
  return true;
}

/** Opens the session a one-time link stands for; answers the link's intent. */
export async function validateMagicLink(secret: string): Promise<AuthIntent> {
  const answer = await postOk<Session & { intent?: unknown }>('/auth/magic-link/validate', { secret });
  if (!isSession(answer)) throw new Error('La réponse du serveur ne contient pas de session.');
  setSession(answer);
  return INTENTS.includes(answer.intent as AuthIntent) ? (answer.intent as AuthIntent) : 'login';
}

// ---- Single sign-on option, notices and password rules

interface KeptOption {
  server: string;
  notices: Record<string, { message?: unknown }>;
  rules: PasswordRules | null;
}

let kept: KeptOption | null = null;

function keptForCurrentServer(): KeptOption | null {
  return kept !== null && kept.server === API ? kept : null;
}

function readRules(value: unknown): PasswordRules | null {
  const rules = value as Partial<PasswordRules> | null;
  return typeof rules?.min_length === 'number' && typeof rules.max_length === 'number'
    ? { min_length: rules.min_length, max_length: rules.max_length }
    : null;
}

export async function loadSsoOption(): Promise<SsoOption | null> {
  const server = API;
  kept = null;
  const response = await fetch(endpoint('/auth/sso'));
  if (API !== server) throw sessionChanged();
  if (!response.ok) throw await responseError(response);
  const answer = (await response.json()) as {
    enabled?: unknown;
    provider?: unknown;
    label?: unknown;
    notices?: unknown;
    password_rules?: unknown;
  };
  if (API !== server) throw sessionChanged();
  const notices = typeof answer.notices === 'object' && answer.notices !== null ? (answer.notices as KeptOption['notices']) : {};
  kept = { server, notices, rules: readRules(answer.password_rules) };
  if (answer.enabled !== true) return null;
  if (isApp() && !isDesktopApp() && !ssoBridge()) return null;
  const provider: SsoProvider = answer.provider === 'microsoft' || answer.provider === 'google' ? answer.provider : 'oidc';
  return { provider, label: typeof answer.label === 'string' && answer.label.trim() ? answer.label : 'SSO' };
}

/** A new password's length is within the server's rules (none fit before they are known). */
export function passwordFits(length: number, rules: PasswordRules | null): boolean {
  return rules !== null && length >= rules.min_length && length <= rules.max_length;
}

export function ssoPasswordRules(): PasswordRules | null {
  return keptForCurrentServer()?.rules ?? null;
}

/** The server's French text for a sign-in result code; `{label}` in it names the single sign-on. */
export function resultNotice(code: string, label = 'SSO'): string {
  const message = keptForCurrentServer()?.notices[code]?.message;
  return typeof message === 'string' && message ? message.replaceAll('{label}', label) : UNKNOWN_RESULT;
}

// ---- PKCE

function base64Url(bytes: Uint8Array): string {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** The PKCE verifier of 32 bytes: 43 characters of Base64url. */
export function pkceVerifier(bytes: Uint8Array = crypto.getRandomValues(new Uint8Array(32))): string {
  return base64Url(bytes);
}

/** The S256 challenge of a verifier. */
export async function pkceChallenge(verifier: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
  return base64Url(new Uint8Array(digest));
}

// ---- Single sign-on flow

interface SsoFlow {
  verifier: string;
  server: string;
}

let flowInMemory: string | null = null;

function isWebUrl(text: string): boolean {
  try {
    const url = new URL(text);
    return url.protocol === 'https:' || url.protocol === 'http:';
  } catch {
    return false;
  }
}

export async function startSso(invitation?: string | null): Promise<void> {
  const verifier = pkceVerifier();
  const bridge = ssoBridge();
  const target = bridge ? 'mobile' : isDesktopApp() ? 'desktop' : 'web';
  const body: Record<string, string> = { target, code_challenge: await pkceChallenge(verifier) };
  if (invitation) body.invitation = invitation;
  const answer = await postOk<{ authorize_url?: unknown }>('/auth/sso/start', body);
  const url = answer.authorize_url;
  // The page leaves for this address: only a web page may take it there, never a script URL.
  if (typeof url !== 'string' || !isWebUrl(url)) throw new Error('L’adresse de connexion reçue est invalide.');
  const flow = JSON.stringify({ verifier, server: API } satisfies SsoFlow);
  if (bridge) {
    flowInMemory = flow;
    await bridge.keep(flow);
    await bridge.open(url);
  } else {
    store(pageSession, SSO_FLOW_KEY, flow);
    if (isDesktopApp()) await openOAuthConsent(url);
    else location.assign(url);
  }
}

async function takeFlow(): Promise<SsoFlow | null> {
  let text: unknown;
  const bridge = ssoBridge();
  if (bridge) {
    text = flowInMemory ?? (await bridge.recall());
    flowInMemory = null;
    await bridge.keep('');
  } else {
    text = read(pageSession, SSO_FLOW_KEY);
    store(pageSession, SSO_FLOW_KEY, null);
  }
  if (typeof text !== 'string' || !text) return null;
  try {
    const flow = JSON.parse(text) as Partial<SsoFlow>;
    if (typeof flow.verifier !== 'string') return null;
    return { verifier: flow.verifier, server: typeof flow.server === 'string' ? flow.server : API };
  } catch {
    return null;
  }
}

export async function finishSso(ssoReturn: SsoReturn): Promise<SsoResult> {
  const flow = await takeFlow();
  if ('error' in ssoReturn) {
    if (ssoReturn.error === 'invitation_expired') store(pageSession, SSO_INVITE_KEY, null);
    return ssoReturn.error;
  }
  if (!flow) return 'failed';
  if (flow.server !== API) setServer(flow.server);
  const response = await post('/auth/sso/exchange', { sso_code: ssoReturn.code, code_verifier: flow.verifier });
  if (!response.ok) {
    const error = await responseError(response);
    if (response.status >= 400 && response.status < 500) return failure(error);
    throw error;
  }
  const session: unknown = await response.json();
  if (!isSession(session)) throw new Error('La réponse du serveur ne contient pas de session.');
  setSession(session);
  store(pageSession, SSO_INVITE_KEY, null);
  return 'ok';
}

/** The return the mobile sign-on bridge held while the page was away, awaited like its `recall`. */
export async function takeMobileSsoReturn(): Promise<unknown> {
  return ssoBridge()?.take?.();
}

export function parseSsoReturn(text: string): SsoReturn | null {
  const params = new URLSearchParams(text.replace(/^[?#]/, ''));
  const code = params.get('sso_code');
  if (code) return { code };
  const error = params.get('sso_error');
  if (error !== null) return { error: SSO_ERRORS.includes(error as SsoErrorCode) ? (error as SsoErrorCode) : 'idp_error' };
  return null;
}

/** A single sign-on return carried in the query; its parameters leave the address. */
export function takeSsoReturn(): SsoReturn | null {
  const found = parseSsoReturn(location.search);
  if (!found) return null;
  const params = new URLSearchParams(location.search);
  params.delete('sso_code');
  params.delete('sso_error');
  const query = params.toString();
  replaceAddress(`${location.pathname}${query ? `?${query}` : ''}${location.hash}`);
  return found;
}

export function takeSsoInvite(): string | null {
  const invite = fragmentParams().get('sso_invite');
  if (invite) {
    dropFragment();
    store(pageSession, SSO_INVITE_KEY, invite);
    return invite;
  }
  return read(pageSession, SSO_INVITE_KEY);
}

/** The one-time sign-in secret of the fragment; the fragment leaves the address. */
export function takeHashSecret(): string | null {
  const secret = fragmentParams().get('secret');
  if (secret === null) return null;
  dropFragment();
  return secret;
}

export function takeAuthIntent(): AuthIntent | null {
  const intent = read(local, AUTH_INTENT_KEY);
  store(local, AUTH_INTENT_KEY, null);
  return INTENTS.includes(intent as AuthIntent) ? (intent as AuthIntent) : null;
}

// ---- Calls with the session

async function ok(response: Response): Promise<Response> {
  if (!response.ok) throw await responseError(response);
  return response;
}

async function jsonOf<T>(response: Promise<Response>): Promise<T> {
  return (await (await ok(await response)).json()) as T;
}

async function done(response: Promise<Response>): Promise<void> {
  const answered = await ok(await response);
  answered.body?.cancel().catch(() => {});
}

function jsonRequest(method: string, body: unknown) {
  return { method, headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) };
}

export async function loadMe(): Promise<Me | null> {
  const response = await call('/auth/me');
  if (response.status === 401) return null;
  return jsonOf<Me>(Promise.resolve(response));
}

export interface SignedInDevice {
  id: string;
  [member: string]: unknown;
}

export const loadSessions = () => jsonOf<SignedInDevice[]>(call('/auth/sessions'));
export const revokeSession = (id: string) => done(call(`/auth/sessions/${encodeURIComponent(id)}`, { method: 'DELETE' }));

/** The server's id of this device's session, read from the access token. */
export function currentSessionId(): string | null {
  const token = accessToken();
  const sid = token ? tokenClaims(token)?.sid : undefined;
  return typeof sid === 'string' ? sid : null;
}

export async function changePassword(password: string, currentPassword?: string): Promise<void> {
  const body: Record<string, string> = { password };
  if (currentPassword) body.current_password = currentPassword;
  await done(call('/auth/password', jsonRequest('POST', body)));
}

/** Sets a new password after a reset link; every session closes, this one too. */
export async function resetPassword(password: string): Promise<void> {
  await done(call('/auth/password/reset', jsonRequest('POST', { password })));
  setSession(null);
}

let identityRequest: Promise<unknown> | null = null;

/** The identity for push notifications; concurrent callers share one request. */
export function loadNotificationIdentity(): Promise<unknown> {
  identityRequest ??= jsonOf<unknown>(call('/auth/notifications/identity', { method: 'POST' })).finally(() => {
    identityRequest = null;
  });
  return identityRequest;
}

// Outside assistants (MCP): personal tokens, clients and consent requests.
const mcpToken = (id: string) => `/auth/mcp-tokens/${encodeURIComponent(id)}`;
const mcpClient = (id: string) => `/auth/mcp/clients/${encodeURIComponent(id)}`;
const mcpConsent = (id: string) => `/auth/mcp/consent/${encodeURIComponent(id)}`;

/** The fixed beginning of every MCP key: set-up examples show it, never a real key. */
export const MCP_KEY_PREFIX = 'kelvo_mcp_';

/** Where outside AIs reach this instance's MCP server. */
export function mcpAddress(): string {
  return `${API || window.location.origin}/mcp`;
}

export const loadMcpTokens = () => jsonOf<unknown[]>(call('/auth/mcp-tokens'));
export const createMcpToken = (name: string) => jsonOf<unknown>(call('/auth/mcp-tokens', jsonRequest('POST', { name })));
export const renameMcpToken = (id: string, name: string) => done(call(mcpToken(id), jsonRequest('PATCH', { name })));
export const deleteMcpToken = (id: string) => done(call(mcpToken(id), { method: 'DELETE' }));
export const loadMcpClients = () => jsonOf<unknown[]>(call('/auth/mcp/clients'));
export const renameMcpClient = (id: string, name: string) => done(call(mcpClient(id), jsonRequest('PATCH', { name })));
export const deleteMcpClient = (id: string) => done(call(mcpClient(id), { method: 'DELETE' }));

/** Whether the company lets outside AIs in (absent: not known yet), and the person's state of each MCP key. */
export interface McpExposure {
  enabled?: boolean;
  personal: Record<string, McpState>;
}

export async function loadMcpExposure(): Promise<McpExposure> {
  const answer = await jsonOf<{ enabled?: unknown; personal?: unknown }>(call('/auth/mcp/exposure'));
  const personal = typeof answer.personal === 'object' && answer.personal !== null && !Array.isArray(answer.personal) ? answer.personal : {};
  return { enabled: typeof answer.enabled === 'boolean' ? answer.enabled : undefined, personal: personal as Record<string, McpState> };
}

export interface McpScope {
  key: string;
  label: string;
  blurb: string;
}

/** What an outside client asks: its announced name, where the answer goes, and the scopes. */
export interface McpConsentRequest {
  client: { client_name: string; redirect_uri: string };
  scopes: McpScope[];
}

/** The answer to a consent: what to tell the person, and where the browser goes next. */
export interface McpConsentDecision {
  notice?: { title?: string; message?: string };
  redirect_to: string;
}

export interface ConsentStatus {
  status: string;
  message?: string;
  [member: string]: unknown;
}

/** A refusal whose error code begins with `consent_` is a state of the request to show, not a failure. */
async function consentAnswer(response: Response): Promise<{ answer: unknown } | { status: ConsentStatus }> {
  if (response.ok) return { answer: await response.json() };
  const body = (await response.clone().json().catch(() => null)) as Record<string, unknown> | null;
  const detail = body?.detail;
  const error = (typeof detail === 'object' && detail !== null && !Array.isArray(detail) ? detail : body) as Record<string, unknown> | null;
  if (typeof error?.code === 'string' && error.code.startsWith('consent_')) {
    return { status: { ...error, status: error.code, message: typeof error.message === 'string' ? error.message : undefined } };
  }
  throw await responseError(response);
}

export const loadMcpConsent = async (id: string) => consentAnswer(await call(mcpConsent(id)));
export const decideMcpConsent = async (id: string, decision: string) =>
  consentAnswer(await call(mcpConsent(id), jsonRequest('POST', { decision })));

export function mcpConsentUrl(id: string): string {
  return `${MCP_CONSENT_PATH}?demande=${encodeURIComponent(id)}`;
}

export function keepMcpConsent(id: string, now = Date.now()): void {
  store(local, MCP_CONSENT_KEY, JSON.stringify({ requestId: id, keptAt: now }));
}

function keptConsent(): { requestId: string; keptAt: number } | null | 'unreadable' {
  const text = read(local, MCP_CONSENT_KEY);
  if (text === null) return null;
  try {
    const value = JSON.parse(text) as { requestId?: unknown; keptAt?: unknown };
    return typeof value.requestId === 'string' && typeof value.keptAt === 'number'
      ? { requestId: value.requestId, keptAt: value.keptAt }
      : 'unreadable';
  } catch {
    return 'unreadable';
  }
}

export function dropMcpConsent(id: string): void {
  const value = keptConsent();
  if (value === 'unreadable' || value?.requestId === id) store(local, MCP_CONSENT_KEY, null);
}

/** The consent request this page must show: the address's, else (when allowed) a recent kept one. */
export function pendingMcpConsent(useKept: boolean, now = Date.now()): string | null {
  if (location.pathname === MCP_CONSENT_PATH) {
    const asked = new URLSearchParams(location.search).get('demande');
    if (asked) return asked;
  }
  if (!useKept) return null;
  const value = keptConsent();
  if (value === null) return null;
  if (value === 'unreadable' || now - value.keptAt >= MCP_CONSENT_TTL_MS) {
    store(local, MCP_CONSENT_KEY, null);
    return null;
  }
  return value.requestId;
}

// ---- Keys held by the mobile app's extensions (Siri, the tasks widget, the share sheet)

interface KeyBridge {
  info(): unknown;
  store(value: { server: string; sid: string; key: string }): unknown;
  clear(): unknown;
}

let keyQueue: Promise<unknown> = Promise.resolve();

/** Every store and clear waits for the previous one to settle, so a sign-out never races a store. */
function inKeyQueue(task: () => Promise<void>): Promise<void> {
  const run = keyQueue.then(task, task);
  keyQueue = run.catch(() => {});
  return run;
}

function storeKey(bridgeName: string, path: string): Promise<void> {
  return inKeyQueue(async () => {
    const bridge = mobileBridge<KeyBridge>(bridgeName);
    const sid = currentSessionId();
    if (!bridge || sid === null) return;
    const server = currentSessionServer();
    const held = (await bridge.info()) as { sid?: unknown; server?: unknown } | null;
    if (held?.sid === sid && held.server === server) return;
    const { key } = await jsonOf<{ key?: unknown }>(call(path, { method: 'POST' }));
    if (typeof key !== 'string' || !key) throw new Error('La réponse du serveur ne contient pas de clé.');
    await bridge.store({ server, sid, key });
  });
}

function clearKey(bridgeName: string): Promise<void> {
  return inKeyQueue(async () => {
    await mobileBridge<KeyBridge>(bridgeName)?.clear();
  });
}

export const storeSiriKey = () => storeKey('kelvoSiri', '/auth/siri-key');
export const storeWidgetKey = () => storeKey('kelvoTasksWidget', '/auth/widget-key');
export const storeShareKey = () => storeKey('kelvoShare', '/auth/share-key');
export const clearSiriKey = () => clearKey('kelvoSiri');
export const clearWidgetKey = () => clearKey('kelvoTasksWidget');
export const clearShareKey = () => clearKey('kelvoShare');

// ---- Signing out

/** Ends the session here and on the server; the server's answer never stops the sign-out. */
export async function logout(): Promise<void> {
  resetRuns();
  const token = refreshToken();
  if (token !== null) {
    try {
      const response = await call('/auth/logout', jsonRequest('POST', { refresh_token: token }), false);
      response.body?.cancel().catch(() => {});
    } catch {
      // Signed out here whatever the server said.
    }
  }
  setSession(null);
}

// ---- Local helpers

/** The host of a URL; its scheme when it has none; the text itself when unparsable. */
export function urlHost(text: string): string {
  try {
    const url = new URL(text);
    return url.host || url.protocol.replace(/:$/, '');
  } catch {
    return text;
  }
}

/** Whether the page may go to an address an outside client gave: never to one that would run or hold content here. */
export function isSafeReturnAddress(text: string): boolean {
  try {
    return !['javascript:', 'data:', 'blob:'].includes(new URL(text).protocol);
  } catch {
    return false;
  }
}

export function isKnownDevice(): boolean {
  return read(local, DEVICE_KEY) === '1';
}

export function markDeviceKnown(): void {
  store(local, DEVICE_KEY, '1');
}

export interface OnboardingChoice {
  name: string | null;
  avatar: string | null;
}

export function loadOnboardingChoice(): OnboardingChoice {
  return { name: read(local, ONBOARDING_NAME_KEY), avatar: read(local, ONBOARDING_AVATAR_KEY) };
}

export function keepOnboardingName(name: string): void {
  const trimmed = name.trim();
  store(local, ONBOARDING_NAME_KEY, trimmed || null);
}

export function keepOnboardingAvatar(face: string): void {
  store(local, ONBOARDING_AVATAR_KEY, face || null);
}

export interface OnboardingOutcome {
  /** Something was saved: the caller reloads the reference data. */
  saved: boolean;
  /** The first write that failed; its choice stays kept for the next start. */
  failed: Failure | null;
}

/** Writes the choices made before sign-in to the user's own settings, forgetting each once written or overridden. */
export async function applyOnboardingChoice(userId: string, ownSettings: Readonly<Record<string, unknown>> = {}): Promise<OnboardingOutcome> {
  const { name, avatar } = loadOnboardingChoice();
  const outcome: OnboardingOutcome = { saved: false, failed: null };
  const apply = async (setting: string, value: string | null, storageKey: string) => {
    if (!value) return;
    if (!(setting in ownSettings)) {
      try {
        await saveUserSetting(userId, setting, value);
        outcome.saved = true;
      } catch (error) {
        outcome.failed ??= failure(error);
        return;
      }
    }
    store(local, storageKey, null);
  };
  await apply('assistant.name', name, ONBOARDING_NAME_KEY);
  await apply('assistant.avatar', avatar, ONBOARDING_AVATAR_KEY);
  return outcome;
}
