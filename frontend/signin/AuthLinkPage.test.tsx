import { readFileSync } from 'node:fs';
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { AuthLinkPage, applicationLink, offersApplication, takeAuthLink, type AuthLink } from './AuthLinkPage';

afterEach(cleanup);

const VALID = 'Abc_def-0123456789xyz';

describe('takeAuthLink', () => {
  it.each([
    ['/connexion/ouvrir/desktop', VALID, 'desktop', VALID],
    ['/connexion/ouvrir/ios_corp', VALID, 'ios_corp', VALID],
    ['/connexion/ouvrir/desktop', VALID.slice(0, 19), 'desktop', null],
    ['/connexion/ouvrir/desktop', 'a'.repeat(101), 'desktop', null],
    ['/connexion/ouvrir/desktop', `${VALID}!`, 'desktop', null],
    ['/connexion/ouvrir/tablette', VALID, 'web', null],
    ['/connexion/ouvrir/desktop/extra', VALID, 'web', null],
  ])('%s with a secret %j gives %s and %j', (path, secret, destination, taken) => {
    history.replaceState(null, '', `${path}?utm=1#secret=${secret}`);
    expect(takeAuthLink()).toEqual({ destination, secret: taken, host: location.host });
    expect(location.pathname + location.search + location.hash).toBe(path);
  });
});

describe('offering the application', () => {
  const computer = { userAgent: 'Mozilla/5.0 (X11; Linux x86_64) Chrome/140', platform: 'Linux x86_64', maxTouchPoints: 0 };
  const android = { userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) Chrome/140 Mobile', platform: 'Linux armv8l', maxTouchPoints: 5 };
  const iphone = { userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_0 like Mac OS X)', platform: 'iPhone', maxTouchPoints: 5 };
  const ipad = { userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', platform: 'MacIntel', maxTouchPoints: 5 };
  it.each([
    ['desktop', computer, true],
    ['desktop', android, false],
    ['desktop', ipad, false],
    ['mobile', computer, false],
    ['mobile', android, true],
    ['ios_corp', iphone, true],
    ['ios_corp', android, false],
    ['web', computer, true],
    ['web', iphone, true],
  ] as const)('%s on %o: %s', (destination, device, offered) => {
    expect(offersApplication({ destination, host: 'acme.kelvo.cloud' }, device)).toBe(offered);
  });

  it('never for a link served by an API host', () => {
    expect(offersApplication({ destination: 'web', host: 'api.acme.kelvo.cloud' }, computer)).toBe(false);
  });

  it('builds the application link with the host percent-encoded', () => {
    expect(applicationLink({ destination: 'desktop', host: 'localhost:8443', secret: VALID })).toBe(
      `kelvo://auth/login?cloud=localhost%3A8443#secret=${VALID}`,
    );
    expect(applicationLink({ destination: 'ios_corp', host: 'acme.kelvo.cloud', secret: VALID })).toBe(
      `kelvo-corp://auth/login?cloud=acme.kelvo.cloud#secret=${VALID}`,
    );
  });
});

describe('the page', () => {
  const link: AuthLink = { destination: 'web', secret: VALID, host: 'acme.kelvo.cloud' };

  it('offers the browser and the application, and answers a click that opened nothing', async () => {
    const user = userEvent.setup();
    render(<AuthLinkPage link={link} />);
    expect(screen.getByRole('heading', { name: 'Bienvenue sur Kelvo' })).toBeInTheDocument();
    expect(screen.getByRole('region', { name: 'Bienvenue sur Kelvo' })).toHaveClass('auth-link-panel');
    expect(screen.getByRole('button', { name: 'Continuer dans le navigateur' })).toBeInTheDocument();
    const open = screen.getByRole('link', { name: 'Ouvrir l’application Kelvo' });
    expect(open).toHaveAttribute('href', `kelvo://auth/login?cloud=acme.kelvo.cloud#secret=${VALID}`);
    expect(open).toHaveAccessibleDescription('Si l’application est déjà installée sur cet appareil.');
    expect(screen.getByRole('status')).toHaveTextContent('');
    open.addEventListener('click', (event) => event.preventDefault());
    await user.click(open);
    expect(screen.getByRole('status')).toHaveTextContent('Kelvo ne s’est pas ouverte ? Continuez dans le navigateur.');
  });

  it('without a secret, says the link is incomplete and leads back to the sign-in', () => {
    render(<AuthLinkPage link={{ ...link, secret: null }} />);
    expect(screen.getByRole('heading', { name: 'Ce lien est incomplet' })).toBeInTheDocument();
    expect(screen.getByText('Ouvrez à nouveau le lien reçu par e-mail, ou demandez-en un nouveau.')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Revenir à la connexion' })).toHaveAttribute('href', '/connexion');
    expect(screen.queryByRole('button')).toBeNull();
  });
});

describe('the page’s style rules', () => {
  // Read from disk: the test runner hands CSS imports over empty.
  const rules = ['../frame/app.css', './authLink.css'].map((file) => readFileSync(new URL(file, import.meta.url), 'utf8')).join('\n');

  it('each name a block the page draws, with or without a secret', () => {
    const named = new Set(Array.from(rules.matchAll(/\.(auth-link-[\w-]+)/g), (match) => match[1]!));
    const drawn = new Set<string>();
    for (const secret of [VALID, null]) {
      const { container, unmount } = render(<AuthLinkPage link={{ destination: 'web', secret, host: 'acme.kelvo.cloud' }} />);
      for (const element of container.querySelectorAll('[class]')) for (const name of element.classList) drawn.add(name);
      unmount();
    }
    expect(named.size).toBeGreaterThan(5);
    expect([...named].filter((name) => !drawn.has(name))).toEqual([]);
  });
});
