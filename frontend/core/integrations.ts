// The integrations client: connected accounts and personal keys, the tool sources, the company's tools and
// tool servers, partner keys, single sign-on application, Synology NAS and mail. It keeps one piece of
// state, the pending connection return: a connection started from the web comes back to the page with its
// receipt in the query (read once before any screen reads the address), one started in the desktop shell
// comes back as the shell's `kelvo-oauth-return` event.
import {
  DELAI_LONG_MS,
  PublicError,
  SESSION_CHANGED,
  call,
  failure,
  isAbortError,
  isDesktopApp,
  responseError,
  type CallOptions,
  type ErrorPayload,
  type Failure,
} from './api';
import { jsonCall } from './data/query';
import { pathSegment } from './files';
import { OAUTH_RETURN, cancelOAuthWait, openOAuthConsent } from './shell';

// ---- Connection return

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

// ---- Connected accounts and personal keys

export interface ConnectedAccount {
  instance: string;
  label: string;
}

/** A provider the user connected, with its accounts (several for some providers). */
export interface ProviderConnection {
  provider: string;
  accounts: ConnectedAccount[];
}

/** The user's connected accounts, by provider. */
export async function loadConnections(): Promise<ProviderConnection[]> {
  const answer = await jsonCall<{ connections?: ProviderConnection[] }>('/auth/connections', 'GET');
  return answer?.connections ?? [];
}

function withInstance(path: string, instance?: string | null): string {
  return instance ? `${path}?${new URLSearchParams({ instance })}` : path;
}

export async function disconnectProvider(provider: string, instance?: string | null): Promise<void> {
  await jsonCall(withInstance(`/auth/connections/${pathSegment(provider)}`, instance), 'DELETE');
}

export async function deletePersonalKey(provider: string, instance?: string | null): Promise<void> {
  await jsonCall(withInstance(`/auth/connections/${pathSegment(provider)}/key`, instance), 'DELETE');
}

export async function renamePersonalKey(provider: string, instanceId: string, label: string): Promise<void> {
  await jsonCall(`/auth/connections/${pathSegment(provider)}/instances/${pathSegment(instanceId)}`, 'PATCH', { label });
}

export interface KeyField {
  name: string;
  label: string;
  secret: boolean;
}

export const DEFAULT_FIELDS: readonly KeyField[] = [{ name: 'key', label: 'Clé', secret: true }];

/** What a key form starts with: stored values, never a secret one. */
export function initialValues(fields: readonly KeyField[], stored: Readonly<Record<string, unknown>> | null | undefined): Record<string, string> {
  return Object.fromEntries(
    fields.map((field) => {
      const value = stored?.[field.name];
      return [field.name, field.secret || typeof value !== 'string' ? '' : value];
    }),
  );
}

export interface OtpChallenge {
  kind: 'otp';
  length: number;
  input_mode: 'numeric';
}

export type PersonalKeyResult =
  | { saved: true }
  | { saved: false; challenge: OtpChallenge; revision: string; message: string };

export const OTP_INVALID = 'Le code doit contenir uniquement des chiffres.';
export const CONNECTION_UNCERTAIN =
  'Le résultat du branchement n’a pas pu être confirmé. Le compte a peut-être été enregistré. Vérifiez son accès avant de recommencer.';
const MAX_REVISION = '9223372036854775807';

const uncertain = (status?: number) => new PublicError('connection_uncertain', CONNECTION_UNCERTAIN, false, 'error', status);

/** A stored key's revision: decimal text without leading zeros, at most 2^63 − 1, compared as text. */
export function isRevision(value: unknown): value is string {
  if (typeof value !== 'string' || !/^(0|[1-9][0-9]*)$/.test(value)) return false;
  return value.length < MAX_REVISION.length || (value.length === MAX_REVISION.length && value <= MAX_REVISION);
}

function isPlainObject(value: unknown): value is ErrorPayload {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The error object of an answer: its `detail` object, else its `error` object, else the body itself. */
function errorObjectOf(body: unknown): ErrorPayload {
  if (!isPlainObject(body)) return {};
  if (isPlainObject(body.detail)) return body.detail;
  if (isPlainObject(body.error)) return body.error;
  return body;
}

function challengeOf(value: unknown): OtpChallenge | null {
  if (!isPlainObject(value) || value.kind !== 'otp' || value.input_mode !== 'numeric') return null;
  const length = value.length;
  if (typeof length !== 'number' || !Number.isInteger(length) || length < 1 || length > 12) return null;
  return { kind: 'otp', length, input_mode: 'numeric' };
}

export interface PersonalKeyOptions {
  otp?: string | null;
  expectedRevision?: string | null;
  signal?: AbortSignal;
  extra?: Readonly<Record<string, unknown>>;
}

/**
 * Stores a personal key; a 409 `otp_required` answers the code challenge, sent again with the code and the
 * revision. A request that may have reached the server without an answer is uncertain, never a plain failure:
 * the key may be saved.
 */
export async function putPersonalKey(
  provider: string,
  values: Readonly<Record<string, unknown>>,
  options: PersonalKeyOptions = {},
): Promise<PersonalKeyResult> {
  const { otp, expectedRevision, signal, extra } = options;
  const body: Record<string, unknown> = { ...extra, values };
  if (otp !== undefined && otp !== null) {
    if (!/^[0-9]{1,12}$/.test(otp)) throw new PublicError('otp_invalid', OTP_INVALID);
    body.otp = otp;
    body.expected_revision = expectedRevision;
  }
  const path = `/auth/connections/${pathSegment(provider)}/key`;
  let response: Response;
  try {
    const request: CallOptions = { method: 'PUT', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body), signal };
    response = await call(path, request, true, DELAI_LONG_MS);
  } catch (error) {
    if (signal?.aborted) throw error;
    if (isAbortError(error) && (error as Error).message === SESSION_CHANGED) throw error;
    throw uncertain();
  }
  if (response.status === 204) return { saved: true };
  if (response.ok) {
    response.body?.cancel().catch(() => {});
    throw uncertain(response.status);
  }
  const parsed: unknown = await response.clone().json().catch(() => null);
  const error = errorObjectOf(parsed);
  if (response.status >= 500) {
    const known = error.code === 'mcp_discovery_failed' || error.code === 'connection_unknown';
    if (known && typeof error.message === 'string' && typeof error.retry === 'boolean') {
      throw new PublicError(error.code as string, error.message, error.retry, 'error', response.status, error);
    }
    throw uncertain(response.status);
  }
  if (response.status === 409 && error.code === 'otp_required') {
    const challenge = challengeOf(error.challenge);
    if (challenge && isRevision(error.revision)) {
      return { saved: false, challenge, revision: error.revision, message: typeof error.message === 'string' ? error.message : '' };
    }
  }
  throw await responseError(response);
}

export type PersonalKeyAttempt =
  | { ok: true; result: PersonalKeyResult }
  | { ok: false; failed: Failure; code: string | null };

/** `putPersonalKey` for a form: a refusal is answered with its words; a caller's abort is passed on. */
export async function attemptPersonalKey(
  provider: string,
  values: Readonly<Record<string, unknown>>,
  options: PersonalKeyOptions = {},
): Promise<PersonalKeyAttempt> {
  try {
    return { ok: true, result: await putPersonalKey(provider, values, options) };
  } catch (error) {
    if (isAbortError(error)) throw error;
    return { ok: false, failed: failure(error), code: error instanceof PublicError ? error.code : null };
  }
}

// ---- Tool sources and modules

/** One module of the `/sources` answer, as far as the client reads it. */
export interface SourceModule {
  key: string;
  usable?: boolean;
  /** The person's own account for it is connected. */
  connected?: boolean;
}

/** The tool sources (tools, tool servers and modules) of the company and the user. */
export async function loadSources(): Promise<unknown> {
  return jsonCall('/sources', 'GET');
}

/** The modules of a `/sources` answer (`{ tools: [...] }`); anything else lists none. */
export function sourceModules(sources: unknown): SourceModule[] {
  const tools = (sources as { tools?: unknown } | null)?.tools;
  if (!Array.isArray(tools)) return [];
  return tools.filter((tool): tool is SourceModule => typeof (tool as SourceModule | null)?.key === 'string');
}

export async function enableModule(key: string): Promise<void> {
  await jsonCall(`/modules/${pathSegment(key)}/enable`, 'POST');
}

export async function disableModule(key: string): Promise<void> {
  await jsonCall(`/modules/${pathSegment(key)}/disable`, 'POST');
}

const sourceTool = (server: string, tool: string) => `/sources/mcp/${pathSegment(server)}/tools/${pathSegment(tool)}`;

export async function setMcpToolEnabled(server: string, tool: string, enabled: boolean): Promise<void> {
  await jsonCall(sourceTool(server, tool), 'PUT', { enabled });
}

export async function setMcpToolExposure(server: string, tool: string, enabled: boolean): Promise<void> {
  await jsonCall(`${sourceTool(server, tool)}/exposure`, 'PUT', { enabled });
}

/** Adds modules to the company, or takes them back to the store (administrators only). */
export async function setModulesAdded(keys: readonly string[], added: boolean): Promise<void> {
  await jsonCall('/db/rpc/module_added_set', 'POST', { p_keys: keys, p_added: added }, { headers: { prefer: 'return=minimal' } });
}

// ---- Company tools

const adminTool = (key: string) => `/admin/tools/${pathSegment(key)}`;

/** Text or none: an empty field is sent as null. */
const orNone = (text: string | null | undefined) => (text ? text : null);

export async function loadCompanyTools(): Promise<CompanyToolsAnswer> {
  const answer = await jsonCall<Partial<CompanyToolsAnswer>>('/admin/tools', 'GET');
  return { tools: answer?.tools ?? [], store: answer?.store ?? [], mcp_states: answer?.mcp_states ?? {} };
}

export async function registerToolApp(key: string): Promise<void> {
  await jsonCall(`${adminTool(key)}/register`, 'POST');
}

export async function putToolKey(key: string, values: Readonly<Record<string, unknown>>, workspace?: string | null): Promise<void> {
  await jsonCall(`${adminTool(key)}/key`, 'PUT', { values, key: values.key, workspace: workspace ?? null });
}

export async function deleteToolKey(key: string): Promise<void> {
  await jsonCall(`${adminTool(key)}/key`, 'DELETE');
}

export interface ToolApp {
  clientId: string;
  clientSecret: string;
  secretExpiresAt?: string | null;
  tenant?: string | null;
}

export async function putToolApp(key: string, app: ToolApp): Promise<void> {
  await jsonCall(`${adminTool(key)}/app`, 'PUT', {
    client_id: app.clientId,
    client_secret: app.clientSecret,
    secret_expires_at: orNone(app.secretExpiresAt),
    tenant: orNone(app.tenant),
  });
}

export async function testDab(values: Readonly<Record<string, unknown>>): Promise<unknown> {
  return jsonCall('/admin/tools/dab/test', 'POST', { values }, {}, DELAI_LONG_MS);
}

export async function loadDabTest(): Promise<unknown> {
  return jsonCall('/admin/tools/dab/test', 'GET');
}

export async function loadIssuer(): Promise<unknown> {
  return jsonCall('/admin/issuer', 'GET');
}

// ---- Tool servers (MCP installations)

const MCP_ADMIN = '/admin/mcp';
const installation = (id: string) => `${MCP_ADMIN}/${pathSegment(id)}`;

export async function loadMcpAdministration(): Promise<McpAdministration> {
  return (await jsonCall<McpAdministration>(MCP_ADMIN, 'GET'))!;
}

export const createMcpInstallation = (body: unknown) => jsonCall(MCP_ADMIN, 'POST', body);
export const updateMcpInstallation = (id: string, body: unknown) => jsonCall(installation(id), 'PUT', body);
export const discoverMcpInstallation = (id: string) => jsonCall(`${installation(id)}/discover`, 'POST');
export const approveMcpTools = (id: string, tools: readonly string[]) => jsonCall(`${installation(id)}/tools`, 'PUT', { tools });
export const putMcpToolExposure = (id: string, tool: string, enabled: boolean) =>
  jsonCall(`${installation(id)}/tools/${pathSegment(tool)}/exposure`, 'PUT', { enabled });
export const putMcpToolsExposure = (id: string, tools: readonly string[], enabled: boolean) =>
  jsonCall(`${installation(id)}/tools/exposure`, 'PUT', { tools, enabled });
export const registerMcpInstallation = (id: string, replace = false) =>
  jsonCall(`${installation(id)}/register`, 'POST', replace ? { replace: true } : undefined);
export const putMcpCredential = (id: string, body: unknown) => jsonCall(`${installation(id)}/credential`, 'PUT', body);
export const loadMcpCatalogue = () => jsonCall(`${MCP_ADMIN}/catalogue`, 'GET');

export async function deleteMcpInstallation(id: string): Promise<void> {
  await jsonCall(installation(id), 'DELETE');
}

export async function disconnectMcpAccount(id: string): Promise<void> {
  await jsonCall(`${installation(id)}/account`, 'DELETE');
}

// ---- Partner keys and the company's sign-in application

/** The company's own AI provider keys. */
export interface PartnerKeys {
  /** the providers whose key the company may give, in order */
  needed: string[];
  /** when each present key was set */
  keys: Record<string, string>;
  /** true while the company's keys are in use */
  relay: boolean;
  /** the provider of the company's offer */
  offer: string | null;
}

function partnerKeysOf(value: unknown): PartnerKeys {
  const answer = (value && typeof value === 'object' ? value : {}) as Record<string, unknown>;
  const keys = answer.keys && typeof answer.keys === 'object' ? (answer.keys as Record<string, unknown>) : {};
  return {
    needed: Array.isArray(answer.needed) ? answer.needed.filter((name): name is string => typeof name === 'string') : [],
    keys: Object.fromEntries(Object.entries(keys).filter((entry): entry is [string, string] => typeof entry[1] === 'string' && entry[1] !== '')),
    relay: answer.relay === true,
    offer: typeof answer.offer === 'string' ? answer.offer : null,
  };
}

/** The partner keys, or null where the service offers none (404). */
export async function loadPartnerKeys(): Promise<PartnerKeys | null> {
  const response = await call('/admin/partner-keys');
  if (response.status === 404) {
    response.body?.cancel().catch(() => {});
    return null;
  }
  if (!response.ok) throw await responseError(response);
  return partnerKeysOf(await response.json());
}

/** The server checks a key with its provider before keeping it, which can take far longer than a usual call. */
export const PARTNER_KEY_TIMEOUT_MS = 90_000;

export async function putPartnerKey(name: string, key: string): Promise<void> {
  await jsonCall(`/admin/partner-keys/${pathSegment(name)}`, 'PUT', { key }, {}, PARTNER_KEY_TIMEOUT_MS);
}

export async function deletePartnerKey(name: string): Promise<void> {
  await jsonCall(`/admin/partner-keys/${pathSegment(name)}`, 'DELETE');
}

export interface SsoApp {
  tenant: string;
  clientId: string;
  clientSecret: string;
  domains: readonly string[];
  secretExpiresAt?: string | null;
}

export async function putSsoApp(app: SsoApp): Promise<void> {
  await jsonCall('/auth/sso/app', 'PUT', {
    tenant: app.tenant,
    client_id: app.clientId,
    client_secret: app.clientSecret,
    domains: app.domains,
    secret_expires_at: orNone(app.secretExpiresAt),
  });
}

// ---- Synology NAS

const NAS = '/admin/tools/synology/nas';

async function nasError(response: Response): Promise<PublicError> {
  const body: unknown = await response.clone().json().catch(() => null);
  if (isPlainObject(body) && body.code === 'nas_unavailable' && typeof body.message === 'string') {
    return new PublicError('nas_unavailable', body.message, false, 'error', response.status, body);
  }
  return responseError(response);
}

export async function getSynologyNas(): Promise<unknown> {
  const response = await call(NAS);
  if (!response.ok) throw await nasError(response);
  return response.json();
}

export interface UntrustedCertificate {
  reason: string;
  sha256: string;
  message: string;
}

export type NasResult = { saved: true } | { saved: false; untrusted: UntrustedCertificate };

/** Saves the NAS address; an untrusted certificate is answered for the user to accept by its fingerprint. */
export async function putSynologyNas(server: string, acceptCertificateSha256?: string | null): Promise<NasResult> {
  const response = await call(NAS, {
    method: 'PUT',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ server, accept_certificate_sha256: acceptCertificateSha256 ?? null }),
  });
  if (response.ok) {
    response.body?.cancel().catch(() => {});
    return { saved: true };
  }
  if (response.status === 409) {
    const body = errorObjectOf(await response.clone().json().catch(() => null));
    if (body.code === 'certificate_untrusted' && typeof body.sha256 === 'string') {
      return {
        saved: false,
        untrusted: { reason: String(body.reason ?? ''), sha256: body.sha256, message: String(body.message ?? '') },
      };
    }
  }
  throw await nasError(response);
}

// ---- Mail

/** The modules that read mail: their tool's page also holds the company's mail settings. */
export const MAIL_MODULES: ReadonlySet<string> = new Set(['gmail', 'outlook_mail']);

export interface MailStatus {
  /** Connected boxes the caller reads. */
  mailboxes: number;
  /** When the company switched sorting on. */
  sorting_since?: string | null;
}

export interface MailAutomation {
  standard: string;
  in_service: boolean;
  cron: string;
}

export interface MailSummary {
  id: string;
  /** The id of the box it came from. */
  mailbox: string;
  from_name: string | null;
  from_address: string | null;
  subject: string | null;
  case: string | null;
  sent_at: string;
}

export interface MailListPage {
  emails: MailSummary[];
  /** A further page exists. */
  next: boolean;
}

export interface MailAnswer {
  question: string;
  answer: string;
  tag: string | null;
  importance: number;
  urgency: number;
  confidence: number | null;
  probability: number | null;
}

/** Why the sorting put a mail in its case. */
export interface MailWhy {
  filed_by_rule: boolean;
  importance: number;
  urgency: number;
  thresholds: { importance: number; urgency: number };
  answers: MailAnswer[];
  tags: string[];
}

export interface MailDetail extends MailSummary {
  to_addresses: string[];
  cc_addresses: string[];
  attachment_names: string[];
  /** Plain text, never HTML. */
  message: string;
  why: MailWhy | null;
}

export const loadMailStatus = () => jsonCall<MailStatus>('/mail/status', 'GET');

export async function loadMailAutomations(): Promise<MailAutomation[]> {
  const answer = await jsonCall<{ automations?: MailAutomation[] }>('/mail/automations', 'GET');
  return answer?.automations ?? [];
}

export const putMailAutomation = (id: string, enabled: boolean) => jsonCall(`/mail/automations/${pathSegment(id)}`, 'PUT', { enabled });

export async function loadMails(query: string, mailCase: string, page: number): Promise<MailListPage> {
  const answer = await jsonCall<Partial<MailListPage>>(`/mail/emails?${new URLSearchParams({ q: query, case: mailCase, page: String(page) })}`, 'GET');
  return { emails: Array.isArray(answer?.emails) ? answer.emails : [], next: answer?.next === true };
}

export const loadMail = (id: string) => jsonCall<MailDetail>(`/mail/emails/${pathSegment(id)}`, 'GET');

export const addSharedMailbox = (address: string) => jsonCall<{ added?: boolean }>('/mail/shared-mailboxes', 'POST', { address }, {}, DELAI_LONG_MS);

// ---- Records of the company tools answer, as the screens read them

/** A state shown as a pill: with a phase a coloured status, without one a quiet tag. */
export interface ToolState {
  phase?: string | null;
  label: string;
}

export interface ToolAudience {
  space: string;
  dot?: string | null;
  label: string;
}

export interface ToolSetupState {
  label: string;
  detail?: string | null;
  copy?: string | null;
}

export interface ToolPresentation {
  usable: boolean;
  on: number;
  total: number;
  status: ToolState;
  who: string;
  setup: ToolSetupState;
  access: ToolAudience | null;
  connection: ToolState | null;
  intro: string;
  needsSetup: boolean;
}

export interface ToolModule {
  key: string;
  label: string;
  blurb?: string | null;
  on: boolean;
  core?: boolean;
}

/** How far a module or action is open to outside assistants. */
export interface McpState {
  always?: boolean;
  on?: boolean;
  locked?: string;
}

export interface KeyAccount {
  workspace: string;
  workspace_label?: string;
  values: Record<string, unknown>;
}

export interface ToolKeyField extends KeyField {
  required?: boolean;
}

export interface CompanyTool {
  provider: string | null;
  label: string;
  icon: string;
  modules: ToolModule[];
  presentation?: ToolPresentation | null;
  personal: boolean;
  mcp_exposable?: boolean;
  new_tools?: { name: string }[];
  family?: string;
  registration?: string;
  app?: { client_id?: string | null; tenant?: string | null } | null;
  sso?: { tenant?: string | null; domains?: string[] } | null;
  redirect_uri?: string | null;
  expiration?: { date: string; late: boolean; text: string } | null;
  accounts?: KeyAccount[];
  fields?: ToolKeyField[];
}

export interface StoreTool {
  key: string;
  label: string;
  icon: string;
  modules: { key: string }[];
}

export interface CompanyToolsAnswer {
  tools: CompanyTool[];
  store: StoreTool[];
  mcp_states: Record<string, McpState>;
}

export interface ChoiceOption {
  value: string;
  label: string;
}

export interface McpInstallationTool {
  name: string;
  label?: string;
  approved: boolean;
  external_state?: McpState;
}

/** A tool server the company added. */
export interface McpInstallation {
  key: string;
  label: string;
  blurb?: string | null;
  url: string;
  auth_mode: string;
  connection_mode: string;
  workspace: string | null;
  scopes: unknown[];
  logo_url?: string | null;
  icon_url?: string | null;
  state: ToolState | null;
  access: ToolAudience | null;
  enabled: boolean;
  provenance?: string;
  notice?: { tone?: string; message: string } | null;
  actions: Partial<Record<'connect' | 'discover' | 'register' | 'replace_registration' | 'credential' | 'personal_key' | 'disconnect', boolean>>;
  tools: McpInstallationTool[];
}

export interface McpAdministration {
  installations: McpInstallation[];
  options: {
    auth_modes: ChoiceOption[];
    connection_modes: ChoiceOption[];
    workspaces: { id: string; name: string }[];
    client_url?: string | null;
  };
}
