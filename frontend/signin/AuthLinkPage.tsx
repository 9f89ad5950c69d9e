// The page a sign-in link from an e-mail opens (/connexion/ouvrir/<destination>#secret=…): continue in the
// browser, or hand the secret to the installed application through its link scheme.
import { useState } from 'react';
import { Button, Icon } from '../frame/kit';
import './authLink.css';

export type AuthLinkDestination = 'web' | 'desktop' | 'mobile' | 'ios_corp';

export interface AuthLink {
  destination: AuthLinkDestination;
  secret: string | null;
  host: string;
}

export const AUTH_LINK_PREFIX = '/connexion/ouvrir/';
const DESTINATIONS: readonly AuthLinkDestination[] = ['web', 'desktop', 'mobile', 'ios_corp'];
const SECRET_SHAPE = /^[A-Za-z0-9_-]{20,100}$/;

/** Reads the link once and leaves only the bare path in the address bar and the history. */
export function takeAuthLink(): AuthLink {
  const path = location.pathname;
  const last = path.startsWith(AUTH_LINK_PREFIX) ? path.slice(AUTH_LINK_PREFIX.length) : '';
  const fromPath = DESTINATIONS.includes(last as AuthLinkDestination);
  const destination = fromPath ? (last as AuthLinkDestination) : 'web';
  const given = new URLSearchParams(location.hash.replace(/^#/, '')).get('secret');
  const secret = fromPath && given !== null && SECRET_SHAPE.test(given) ? given : null;
  history.replaceState(history.state, '', path);
  return { destination, secret, host: location.host };
}

export function applicationName(destination: AuthLinkDestination): string {
  return destination === 'ios_corp' ? 'Kelvo Corp' : 'Kelvo';
}

export function applicationLink(link: AuthLink & { secret: string }): string {
  const scheme = link.destination === 'ios_corp' ? 'kelvo-corp' : 'kelvo';
  return `${scheme}://auth/login?cloud=${encodeURIComponent(link.host)}#secret=${link.secret}`;
}

export interface Device {
  userAgent: string;
  platform: string;
  maxTouchPoints: number;
}

function thisDevice(): Device {
  return { userAgent: navigator.userAgent, platform: navigator.platform, maxTouchPoints: navigator.maxTouchPoints };
}

/** Whether the installed application can take this link on this device. */
export function offersApplication(link: Pick<AuthLink, 'destination' | 'host'>, device: Device = thisDevice()): boolean {
  if (link.host.startsWith('api.')) return false;
  const appleMobile = /iPhone|iPad|iPod/.test(device.userAgent) || (device.platform === 'MacIntel' && device.maxTouchPoints > 1);
  const android = /Android/.test(device.userAgent);
  switch (link.destination) {
    case 'ios_corp':
      return appleMobile;
    case 'desktop':
      return !appleMobile && !android;
    case 'mobile':
      return appleMobile || android;
    case 'web':
      return true;
  }
}

export function AuthLinkPage({ link }: { link: AuthLink }) {
  const [tried, setTried] = useState(false);
  const name = applicationName(link.destination);
  const secret = link.secret;
  return (
    <main className="auth-link-page">
      <div className="auth-link-brand" role="group" aria-label="Kelvo">
        <img src="/mascot/mascot-standing.webp" alt="" width={112} height={112} />
        <span>KELVO</span>
      </div>
      <section className="auth-link-panel" aria-labelledby="auth-link-title">
        <h1 id="auth-link-title" className="auth-link-title">
          {secret ? 'Bienvenue sur Kelvo' : 'Ce lien est incomplet'}
        </h1>
        <p className="auth-link-intro">
          {secret ? 'Continuez ici, sans rien installer.' : 'Ouvrez à nouveau le lien reçu par e-mail, ou demandez-en un nouveau.'}
        </p>
        {secret ? (
          <>
            <p className="auth-link-instance">
              <Icon name="building-2" size={17} />
              <span>{link.host}</span>
            </p>
            <Button fullWidth style={{ minHeight: 48, padding: '13px 18px' }} onClick={() => location.replace(`/connexion#secret=${secret}`)}>
              Continuer dans le navigateur
            </Button>
            {offersApplication(link) && (
              <div className="auth-link-app">
                <a className="ds-button" href={applicationLink({ ...link, secret })} aria-describedby="auth-link-app-help" onClick={() => setTried(true)}>
                  {`Ouvrir l’application ${name}`}
                </a>
                <p id="auth-link-app-help">Si l’application est déjà installée sur cet appareil.</p>
              </div>
            )}
            <p className="auth-link-feedback" role="status">
              {tried ? `${name} ne s’est pas ouverte ? Continuez dans le navigateur.` : ''}
            </p>
          </>
        ) : (
          <a className="auth-link-retry" href="/connexion">
            Revenir à la connexion
            <Icon name="arrow-right" size={17} />
          </a>
        )}
      </section>
      <p className="auth-link-footer">La mémoire de votre entreprise</p>
    </main>
  );
}
