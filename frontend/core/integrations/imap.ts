// The personal IMAP mail boxes: looking up an address's server, and the boxes a person connects, renames,
// gives a new password to and disconnects. Passwords go out, never come back.
import { DELAI_LONG_MS, PublicError, call, responseError, type CallOptions } from '../api';
import { pathSegment } from '../files';

const BASE = '/auth/connections/imap';

export type ImapSecurity = 'ssl' | 'starttls';

export interface ImapServer {
  host: string;
  port: number;
  security: ImapSecurity;
}

export type AppPasswordNeed = 'required' | 'recommended' | 'unknown';

export interface ImapDiscovery {
  found: boolean;
  provider_name: string | null;
  imap: ImapServer | null;
  app_password: AppPasswordNeed;
  app_password_url: string | null;
}

export interface ImapMailbox {
  instance: string;
  email: string;
  label: string;
  connected_at: string;
  status?: string | null;
}

/** A refusal of the server, in its words: `already_connected`, `server_unreachable`, `tls_failed`… */
export interface ImapRefusal {
  code: string;
  message: string;
}

export interface ImapConnectRequest {
  email: string;
  password: string;
  label: string;
  imap?: ImapServer;
}

export type ImapConnectResult = { mailbox: ImapMailbox | null } | { refusal: ImapRefusal };

const NOTHING_FOUND: ImapDiscovery = { found: false, provider_name: null, imap: null, app_password: 'unknown', app_password_url: null };

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);
const textOr = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

function serverOf(value: unknown): ImapServer | null {
  if (!isObject(value) || typeof value.host !== 'string' || !Number.isInteger(value.port)) return null;
  const security = value.security === 'starttls' ? 'starttls' : value.security === 'ssl' ? 'ssl' : null;
  return security ? { host: value.host, port: value.port as number, security } : null;
}

/** A lookup answer as the screens read it: whatever it leaves out reads as "nothing found". */
export function discoveryOf(answer: unknown): ImapDiscovery {
  if (!isObject(answer)) return NOTHING_FOUND;
  const need = answer.app_password;
  return {
    found: answer.found === true,
    provider_name: textOr(answer.provider_name),
    imap: serverOf(answer.imap),
    app_password: need === 'required' || need === 'recommended' ? need : 'unknown',
    app_password_url: textOr(answer.app_password_url),
  };
}

/** The refusal an error body carries: a `detail` object with a text `code` and a text `message`. */
export function refusalOf(body: unknown): ImapRefusal | null {
  const detail = isObject(body) ? body.detail : null;
  if (!isObject(detail) || typeof detail.code !== 'string' || typeof detail.message !== 'string') return null;
  return { code: detail.code, message: detail.message };
}

async function send(path: string, method: string, body?: unknown, timeoutMs?: number): Promise<Response> {
  const init: CallOptions = body === undefined ? { method } : { method, headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) };
  return call(`${BASE}${path}`, init, true, timeoutMs);
}

/** An answer's JSON; a refusal fails with its own message, any other error as the client words it. */
async function answerOf<T>(response: Response): Promise<T | null> {
  if (!response.ok) {
    const body: unknown = await response.clone().json().catch(() => null);
    const refusal = refusalOf(body);
    if (!refusal) throw await responseError(response);
    const retry = (body as { detail: { retry?: unknown } }).detail.retry === true;
    throw new PublicError(refusal.code, refusal.message, retry, 'error', response.status);
  }
  const text = await response.text();
  return text ? (JSON.parse(text) as T) : null;
}

const instancePath = (instance: string) => `/${pathSegment(instance)}`;

export async function discoverImap(email: string): Promise<ImapDiscovery> {
  return discoveryOf(await answerOf(await send('/discover', 'POST', { email })));
}

export async function loadMailboxes(): Promise<ImapMailbox[]> {
  const answer = await answerOf<unknown>(await send('', 'GET'));
  const list = Array.isArray(answer) ? answer : isObject(answer) && Array.isArray(answer.mailboxes) ? answer.mailboxes : [];
  return list as ImapMailbox[];
}

/** Connects a box (the server checks the access first): a refusal is answered as a value, for the form to keep its fields. */
export async function connectMailbox(request: ImapConnectRequest): Promise<ImapConnectResult> {
  const response = await send('', 'POST', request, DELAI_LONG_MS);
  if (!response.ok) {
    const refusal = refusalOf(await response.clone().json().catch(() => null));
    if (refusal) return { refusal };
    throw await responseError(response);
  }
  return { mailbox: await answerOf<ImapMailbox>(response) };
}

export async function renameMailbox(instance: string, label: string): Promise<ImapMailbox | null> {
  return answerOf<ImapMailbox>(await send(instancePath(instance), 'PATCH', { label }));
}

export async function setMailboxPassword(instance: string, password: string): Promise<ImapMailbox | null> {
  return answerOf<ImapMailbox>(await send(`${instancePath(instance)}/password`, 'PUT', { password }, DELAI_LONG_MS));
}

export async function deleteMailbox(instance: string): Promise<void> {
  await answerOf(await send(instancePath(instance), 'DELETE'));
}
