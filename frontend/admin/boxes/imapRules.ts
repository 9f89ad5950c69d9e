// The rules of the IMAP connection form, kept pure for tables of cases.
import type { ImapSecurity, ImapServer } from '../../core/integrations/imap';

export const LABEL_MAX = 254;

export const SECURITY_PORTS: Readonly<Record<ImapSecurity, number>> = { ssl: 993, starttls: 143 };

/** Addresses compare trimmed and in lower case. */
export const normalizeAddress = (text: string) => text.trim().toLowerCase();

export const cutLabel = (text: string) => text.slice(0, LABEL_MAX);

/** A port the person only took from the other security's default follows the new security; a typed one stays. */
export function portAfterSecurity(port: string, security: ImapSecurity): string {
  const other: ImapSecurity = security === 'ssl' ? 'starttls' : 'ssl';
  return port === String(SECURITY_PORTS[other]) ? String(SECURITY_PORTS[security]) : port;
}

/** The port typed, when it is one a server can listen on. */
export function portNumber(port: string): number | null {
  if (!/^[0-9]{1,5}$/.test(port)) return null;
  const value = Number(port);
  return value >= 1 && value <= 65535 ? value : null;
}

export function serverOf(host: string, port: string, security: ImapSecurity): ImapServer | null {
  const number = portNumber(port);
  return host.trim() !== '' && number !== null ? { host: host.trim(), port: number, security } : null;
}

export const sameServer = (a: ImapServer | null, b: ImapServer | null) =>
  a !== null && b !== null && a.host.toLowerCase() === b.host.toLowerCase() && a.port === b.port && a.security === b.security;

/** A link the page may open: https only. */
export function httpsLink(url: string | null | undefined): string | null {
  if (!url) return null;
  try {
    return new URL(url).protocol === 'https:' ? url : null;
  } catch {
    return null;
  }
}
