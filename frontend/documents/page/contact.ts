// What a contact property's value offers: open it with the system (call, write, visit, map) and copy it.
export const CONTACT_FORMATS = ['phone', 'email', 'uri', 'address'] as const;
export type ContactFormat = (typeof CONTACT_FORMATS)[number];

export interface ContactAction {
  icon: string;
  openLabel: string;
  copyLabel: string;
  /** The link to open, or null when the value cannot be opened safely. */
  link: (value: string, userAgent: string) => string | null;
}

const APPLE = /Mac|iPhone|iPad|iPod/;
const SCHEME = /^([a-z][a-z0-9+.-]*):/i;

/** A site: http(s) only; a value written without scheme is taken as https. Anything else (`javascript:`…) opens nothing. */
export function siteLink(value: string): string | null {
  const text = value.trim();
  if (!text) return null;
  const scheme = SCHEME.exec(text)?.[1]?.toLowerCase();
  // "localhost:3000" or "exemple.fr:8080/x" read as a host with a port, not as a scheme.
  const hostWithPort = scheme !== undefined && /^[a-z0-9.-]+:\d+(?:[/?#]|$)/i.test(text);
  const candidate = scheme === undefined || hostWithPort ? `https://${text}` : text;
  try {
    const url = new URL(candidate);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

export const CONTACT_ACTIONS: Record<ContactFormat, ContactAction> = {
  phone: { icon: 'phone', openLabel: 'Appeler le numéro', copyLabel: 'Copier le numéro', link: (value) => `tel:${value.replace(/\s+/g, '')}` },
  email: { icon: 'mail', openLabel: 'Écrire un message', copyLabel: 'Copier l’adresse', link: (value) => `mailto:${value.trim()}` },
  uri: { icon: 'external-link', openLabel: 'Ouvrir le site', copyLabel: 'Copier le lien', link: siteLink },
  address: {
    icon: 'pin',
    openLabel: 'Ouvrir dans le plan',
    copyLabel: 'Copier l’adresse',
    link: (value, userAgent) => `${APPLE.test(userAgent) ? 'maps://?q=' : 'geo:0,0?q='}${encodeURIComponent(value)}`,
  },
};

export function isContactFormat(format: string | undefined): format is ContactFormat {
  return (CONTACT_FORMATS as readonly string[]).includes(format ?? '');
}
