// The company's Synology NAS, whose certificate may have to be trusted first.
import { PublicError, call, responseError } from '../api';
import { errorObjectOf, isPlainObject } from './accounts';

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
