// The question asked before a link that a sandboxed page hands to the application leaves it.

export interface LinkConfirmation {
  title: string;
  body: string;
  confirm: string;
}

/** The URL's path, percent-decoded when it decodes. */
function target(url: URL): string {
  try {
    return decodeURIComponent(url.pathname);
  } catch {
    return url.pathname;
  }
}

/** The confirmation for a link, or null when such a link is not offered at all. */
export function linkConfirmation(href: string): LinkConfirmation | null {
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return null;
  }
  switch (url.protocol) {
    case 'http:':
    case 'https:':
      return { title: 'Ouvrir ce lien dans votre navigateur ?', body: `Il mène à ${url.host}.`, confirm: 'Ouvrir' };
    case 'mailto:': {
      const address = target(url);
      return {
        title: address ? `Écrire à ${address} ?` : 'Écrire un e-mail ?',
        body: 'Votre messagerie s’ouvre sur un nouveau message.',
        confirm: 'Écrire',
      };
    }
    case 'tel:': {
      const number = target(url);
      if (!number) return null;
      return { title: `Appeler le ${number} ?`, body: 'Votre application d’appel s’ouvre.', confirm: 'Appeler' };
    }
    case 'sms:': {
      const number = target(url);
      if (!number) return null;
      return { title: `Envoyer un SMS au ${number} ?`, body: 'Votre application de messages s’ouvre.', confirm: 'Écrire' };
    }
    default:
      return null;
  }
}
