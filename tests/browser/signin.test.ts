// A person signs in against the stand-in server in Chromium: first run, consent, sign-in, reload, sign-out,
// and the page a sign-in link opens. Each screen is also kept as a screenshot, to be looked at.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Plugin, ViteDevServer } from 'vite';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { closeAll, startFixtureServer } from './client';
import { fakeShell } from './shell-bridge';
import { startServer, type StandIn } from '../server/server';
import { PEOPLE, SEEDED_ACCOUNT } from '../server/fixtures';

const HARNESS = '/tests/browser/fixtures/signin.html';
export const SCREENS = join(tmpdir(), 'kelvo-signin-screens');

/** The web client's own addresses (`/`, `/connexion`, the sign-in link page) all open the harness. */
const clientPaths: Plugin = {
  name: 'sign-in-harness-paths',
  configureServer(server) {
    server.middlewares.use((request, _response, next) => {
      const path = (request.url ?? '/').split(/[?#]/)[0]!;
      if (path === '/' || path === '/connexion' || path.startsWith('/connexion/ouvrir/')) {
        request.url = HARNESS + (request.url ?? '').slice(path.length);
      }
      next();
    });
  },
};

/** The harness served by Vite, and a stand-in server that lets its origin in. */
async function startHarness(): Promise<{ vite: ViteDevServer; origin: string; standIn: StandIn }> {
  const { vite, origin } = await startFixtureServer([clientPaths]);
  const standIn = await startServer({ pacingMs: 1, allowedOrigins: [origin] });
  return { vite, origin, standIn };
}

describe('signing in, in Chromium', () => {
  let vite: ViteDevServer;
  let standIn: StandIn;
  let chromium: LaunchedChromium;
  let origin: string;
  let page: Page;

  beforeAll(async () => {
    mkdirSync(SCREENS, { recursive: true });
    ({ vite, origin, standIn } = await startHarness());
    chromium = await launchChromium();
  });
  afterAll(() => closeAll(chromium, standIn, vite));
  beforeEach(async () => {
    for (const open of chromium.context.pages()) await open.close();
    await chromium.context.clearCookies();
    page = await chromium.context.newPage();
    await page.setViewportSize({ width: 1280, height: 860 });
    // Every test starts on a device that has never run the client.
    await page.goto(`${origin}/frontend/frame/app.css`);
    await page.evaluate(() => {
      localStorage.clear();
      sessionStorage.clear();
    });
  });

  const shot = (name: string) => page.screenshot({ path: join(SCREENS, `${name}.png`), fullPage: true });
  const storage = (key: string) => page.evaluate((k) => localStorage.getItem(k), key);
  const button = (name: string) => page.getByRole('button', { name, exact: true });

  async function linkSecret(email: string, intent: 'login' | 'reset', destination: string): Promise<string> {
    await fetch(`${standIn.url}/api/auth/magic-link`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ email, intent, destination }),
    });
    const answer = await fetch(`${standIn.url}/__test__/magic-link?email=${encodeURIComponent(email)}`);
    return ((await answer.json()) as { secret: string }).secret;
  }

  async function userSetting(userId: string, key: string): Promise<unknown> {
    const found = await standIn.db.pg.query<{ value: unknown }>(
      'select value from settings where user_id = $1 and key = $2 and workspace is null', [userId, key],
    );
    return found.rows[0]?.value;
  }

  it('a new device: first run, consent, a refused and an accepted password, reload, sign-out', async () => {
    await page.goto(`${origin}/?server=${encodeURIComponent(standIn.url)}`);
    await expect.poll(() => page.getByText('Bonjour, je suis Kelvo.').isVisible()).toBe(true);
    await page.waitForTimeout(1_300); // the blocks' entrance
    await shot('1-onboarding-a');
    await button('Continuer').click();
    await page.getByRole('heading', { name: 'Ce qui reste à vous, ce qui va à l’entreprise' }).waitFor();
    await page.waitForTimeout(1_300);
    await shot('2-onboarding-b');
    await button('Continuer').click();

    const name = page.getByRole('textbox', { name: 'Son nom' });
    await name.fill('Maxime');
    await name.press('Enter');
    await page.getByRole('button', { name: 'Choisir le visage 3' }).click();
    await expect.poll(() => page.getByRole('heading', { name: 'Voici Maxime.' }).isVisible()).toBe(true);
    await shot('3-onboarding-face');
    await button('C’est parti').click();

    await page.getByRole('heading', { name: 'Votre assistante s’appuie sur des services d’IA' }).waitFor();
    await shot('4-consent');
    await button('Refuser').click();
    await page.getByRole('heading', { name: 'Kelvo a besoin de votre accord' }).waitFor();
    await shot('5-consent-refused');
    await button('Revoir et accepter').click();
    await button('Accepter et continuer').click();

    await page.getByRole('button', { name: 'Continuer avec Microsoft' }).waitFor().catch(() => {});
    await page.locator('input[name="kelvo-account-address"]').fill(SEEDED_ACCOUNT.email);
    await page.locator('input[name="kelvo-account-secret"]').fill('pas-le-bon-mot-de-passe');
    await button('Se connecter').click();
    await page.getByText('Adresse ou mot de passe incorrect.').waitFor();
    await shot('6-signin-refused');
    expect(await storage('kelvo.access')).toBeNull();

    await page.locator('input[name="kelvo-account-secret"]').fill(standIn.settings.password);
    await button('Se connecter').click();
    await page.getByRole('heading', { name: `Connecté : ${SEEDED_ACCOUNT.email}` }).waitFor();
    await expect.poll(() => page.getByText('Proposé par Maxime').isVisible()).toBe(true);
    await shot('7-signed-in');
    expect(await userSetting(SEEDED_ACCOUNT.id, 'assistant.name')).toBe('Maxime');
    expect(await userSetting(SEEDED_ACCOUNT.id, 'assistant.avatar')).toBe('avatar-03');
    expect(await storage('kelvo.onboarding.name')).toBeNull();
    expect(await storage('kelvo.device')).toBe('1');

    await page.reload();
    await page.getByRole('heading', { name: `Connecté : ${SEEDED_ACCOUNT.email}` }).waitFor();
    expect(await page.getByText('Bonjour, je suis Kelvo.').count()).toBe(0);

    const refresh = (await storage('kelvo.refresh'))!;
    await button('Se déconnecter').click();
    await button('Se connecter').waitFor();
    expect(await Promise.all(['kelvo.access', 'kelvo.refresh', 'kelvo.sessionServer'].map(storage))).toEqual([null, null, null]);
    const reused = await fetch(`${standIn.url}/api/auth/refresh`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ refresh_token: refresh }),
    });
    expect(reused.status).toBe(401);
    await page.reload();
    await button('Se connecter').waitFor();
    await shot('8-signin');
  });

  it('the link panes: asking for a link, and where it went', async () => {
    await page.goto(`${origin}/?server=${encodeURIComponent(standIn.url)}`);
    await page.evaluate(() => localStorage.setItem('kelvo.device', '1'));
    await page.reload();
    await button('Recevoir un lien').click();
    await page.getByRole('heading', { name: 'Se connecter par lien' }).waitFor();
    await page.locator('input[name="kelvo-account-address"]').fill(PEOPLE.sophie.email);
    await shot('9-request-login');
    await button('Envoyer le lien').click();
    await page.getByRole('heading', { name: 'Regardez votre boîte mail' }).waitFor();
    await shot('10-sent-login');
    const sent = await fetch(`${standIn.url}/__test__/magic-link?email=${encodeURIComponent(PEOPLE.sophie.email)}`);
    expect(await sent.json()).toMatchObject({ intent: 'login', destination: 'web' });
  });

  it('a sign-in link: the secret leaves the address, the browser goes on, the same link is then refused', async () => {
    const secret = await linkSecret(PEOPLE.julien.email, 'login', 'desktop');
    await page.goto(`${origin}/?server=${encodeURIComponent(standIn.url)}`);
    await page.evaluate(() => localStorage.setItem('kelvo.device', '1'));

    await page.goto(`${origin}/connexion/ouvrir/desktop#secret=${secret}`);
    await page.getByRole('heading', { name: 'Bienvenue sur Kelvo' }).waitFor();
    expect(page.url()).toBe(`${origin}/connexion/ouvrir/desktop`);
    expect(await page.title()).toBe('Continuer sur Kelvo');
    const host = new URL(origin).host;
    expect(await page.getByRole('link', { name: 'Ouvrir l’application Kelvo' }).getAttribute('href')).toBe(
      `kelvo://auth/login?cloud=${encodeURIComponent(host)}#secret=${secret}`,
    );
    await shot('11-link-page');
    await page.goBack();
    await page.goForward();
    expect(page.url()).toBe(`${origin}/connexion/ouvrir/desktop`);
    await page.getByRole('heading', { name: 'Ce lien est incomplet' }).waitFor();
    await page.goto('about:blank');
    await page.goto(`${origin}/connexion/ouvrir/desktop#secret=${secret}`);
    await page.getByRole('heading', { name: 'Bienvenue sur Kelvo' }).waitFor();

    await button('Continuer dans le navigateur').click();
    await page.getByRole('heading', { name: `Connecté : ${PEOPLE.julien.email}` }).waitFor();
    expect(page.url()).toBe(`${origin}/connexion`);
    await button('Se déconnecter').click();
    // Leaving before the sign-out has cleared the tokens would keep them, whatever the used link does.
    await expect.poll(() => storage('kelvo.access')).toBeNull();

    await page.goto('about:blank');
    await page.goto(`${origin}/connexion#secret=${secret}`);
    await page.getByText('Ce lien de connexion a expiré. Demandez-en un nouveau.').waitFor();
    expect(page.url()).toBe(`${origin}/connexion`);
    expect(await storage('kelvo.access')).toBeNull();
    await shot('12-link-used');
  });

  it('an incomplete sign-in link says so in French, and leaves no secret in the address', async () => {
    await page.goto(`${origin}/connexion/ouvrir/desktop#secret=trop-court`);
    await page.getByRole('heading', { name: 'Ce lien est incomplet' }).waitFor();
    expect(await page.getByText('Ouvrez à nouveau le lien reçu par e-mail, ou demandez-en un nouveau.').isVisible()).toBe(true);
    expect(await page.getByRole('link', { name: 'Revenir à la connexion' }).getAttribute('href')).toBe('/connexion');
    expect(page.url()).toBe(`${origin}/connexion/ouvrir/desktop`);
    await shot('13-link-incomplete');
  });

  it('a reset link leads to the new password pane, which closes every session', async () => {
    const secret = await linkSecret(PEOPLE.chloe.email, 'reset', 'web');
    await page.goto(`${origin}/?server=${encodeURIComponent(standIn.url)}`);
    await page.evaluate(() => localStorage.setItem('kelvo.device', '1'));
    await page.goto(`${origin}/connexion#secret=${secret}`);
    await page.getByRole('heading', { name: 'Choisissez votre mot de passe' }).waitFor();
    const confirm = button('Confirmer');
    await page.locator('input[name="kelvo-reset-secret"]').fill('court');
    expect(await confirm.isDisabled()).toBe(true);
    await page.locator('input[name="kelvo-reset-secret"]').fill('une phrase qu’on retient');
    await shot('14-reset');
    await confirm.click();
    await button('Se connecter').waitFor();
    await page.getByText('Votre mot de passe est changé : connectez-vous avec lui.').waitFor();
    expect(await storage('kelvo.access')).toBeNull();
  });

  it('a reset link while the server cannot give the password rules: the pane says so, and its retry brings them', async () => {
    const secret = await linkSecret(PEOPLE.chloe.email, 'reset', 'web');
    await page.goto(`${origin}/?server=${encodeURIComponent(standIn.url)}`);
    await page.evaluate(() => localStorage.setItem('kelvo.device', '1'));
    standIn.faults.serverError(Number.POSITIVE_INFINITY, { match: '/api/auth/sso' });
    try {
      await page.goto(`${origin}/connexion#secret=${secret}`);
      await page.getByRole('heading', { name: 'Choisissez votre mot de passe' }).waitFor();
      const retry = page.getByRole('alert').getByRole('button', { name: 'Réessayer' });
      await retry.waitFor();
      expect(await page.getByText('Chargement des règles…').count()).toBe(0);
      await shot('14b-reset-rules-failed');
    } finally {
      standIn.faults.reset();
    }
    await page.getByRole('alert').getByRole('button', { name: 'Réessayer' }).click();
    await page.getByText('10 caractères au minimum.').waitFor();
    expect(await page.getByRole('alert').count()).toBe(0);
  });

  it('single sign-on: to the identity provider and back, signed in, with nothing left in the address', async () => {
    await page.goto(`${origin}/?server=${encodeURIComponent(standIn.url)}`);
    await page.evaluate(() => localStorage.setItem('kelvo.device', '1'));
    await page.reload();
    await page.getByRole('button', { name: 'Continuer avec Microsoft' }).click();
    await page.getByRole('heading', { name: `Connecté : ${SEEDED_ACCOUNT.email}` }).waitFor();
    expect(page.url()).toBe(`${origin}/`);
    expect(await page.evaluate(() => sessionStorage.getItem('kelvo.sso-flow'))).toBeNull();
  });

  it('on a phone: one column, and the onboarding footer fixed at the bottom', async () => {
    await page.setViewportSize({ width: 390, height: 844 });
    await page.goto(`${origin}/?server=${encodeURIComponent(standIn.url)}`);
    const next = button('Continuer');
    await next.waitFor();
    await page.waitForTimeout(1_300);
    const box = (await next.boundingBox())!;
    expect(box.y + box.height).toBeGreaterThan(844 - 80);
    await shot('15-phone-onboarding-a');
    await button('J’ai déjà un compte').click();
    await button('Accepter et continuer').click();
    await button('Se connecter').waitFor();
    expect(await page.getByRole('link', { name: 'En savoir plus sur Kelvo' }).count()).toBe(0);
    await shot('16-phone-signin');
  });
});

describe('signing in inside the desktop shell, in Chromium', () => {
  it('asks for the instance, starting from the current server', async () => {
    const { vite, origin, standIn } = await startHarness();
    const chromium = await launchChromium();
    try {
      await fakeShell(chromium.context);
      const page = await chromium.context.newPage();
      await page.setViewportSize({ width: 1280, height: 860 });
      await page.goto(`${origin}/?server=${encodeURIComponent(standIn.url)}`);
      await page.evaluate(() => localStorage.setItem('kelvo.device', '1'));
      await page.reload();
      const instance = page.getByRole('textbox', { name: 'Instance' });
      await instance.waitFor();
      expect(await instance.inputValue()).toBe(new URL(standIn.url).host);
      expect(await instance.getAttribute('placeholder')).toBe('app.kelvo.cloud');
      expect(await page.evaluate(() => localStorage.getItem('kelvo.server'))).toBe(standIn.url);
      await page.getByRole('button', { name: 'Continuer avec Microsoft' }).waitFor();
      await page.screenshot({ path: join(SCREENS, '17-desktop-instance.png'), fullPage: true });
    } finally {
      await chromium.close();
      await standIn.close();
      await vite.close();
    }
  });
});
