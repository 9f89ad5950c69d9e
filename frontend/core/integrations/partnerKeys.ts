// The company's partner keys and its single sign-on application.
import { call, responseError } from '../api';
import { jsonCall } from '../data/query';
import { pathSegment } from '../files';
import { orNone } from './tools';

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
