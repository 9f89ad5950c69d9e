// A person's connected accounts and personal keys, with the one-time code some keys ask for.
import {
  DELAI_LONG_MS,
  PublicError,
  SESSION_CHANGED,
  call,
  failure,
  isAbortError,
  responseError,
  type CallOptions,
  type ErrorPayload,
  type Failure,
} from '../api';
import { jsonCall } from '../data/query';
import { pathSegment } from '../files';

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

export function isPlainObject(value: unknown): value is ErrorPayload {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The error object of an answer: its `detail` object, else its `error` object, else the body itself. */
export function errorObjectOf(body: unknown): ErrorPayload {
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
