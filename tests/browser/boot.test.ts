// The web client as built for this run booting in Chromium against the stand-in server, which serves it with a
// /config.json that names the stand-in itself.
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { readFileSync } from 'node:fs';
import type { Page, Request } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { prepareTab, sessionStorageFor } from './client';
import { fakeShell } from './shell-bridge';
import { frenchSpacing } from '../../frontend/frame/boot/frenchSpacing';
import { startServer, type StandIn } from '../server/server';
import { signIn } from '../server/testing';

const www = inject('builtClient');

interface Opened {
  page: Page;
  documentLoads: () => number;
  requests: string[];
}

describe('the web client boots', () => {
  let chromium: LaunchedChromium;
  let server: StandIn;

  beforeAll(async () => {
    server = await startServer({ staticDir: www });
    chromium = await launchChromium();
  });
  afterAll(async () => {
    await chromium?.close();
    await server?.close();
  });

  /** Opens the client on a known device (no first-run onboarding), with the given tokens stored. */
  async function open(path = '/', options: { session?: { access_token: string; refresh_token: string }; prepare?: (page: Page) => Promise<unknown> } = {}): Promise<Opened> {
    const page = await chromium.context.newPage();
    const requests: string[] = [];
    let loads = 0;
    page.on('request', (request: Request) => {
      requests.push(new URL(request.url()).pathname);
      if (request.isNavigationRequest() && request.frame() === page.mainFrame()) loads += 1;
    });
    await prepareTab(page, options.session ? sessionStorageFor(options.session, server.url) : {});
    await options.prepare?.(page);
    await page.goto(`${server.url}${path}`);
    return { page, documentLoads: () => loads, requests };
  }

  it('with a stored session, boots the frame and reads the reference data', async () => {
    const session = await signIn(server);
    const { page, requests } = await open('/', { session });
    await page.waitForFunction(() => document.title.startsWith('Chat — '));
    expect(await page.title()).toMatch(/^Chat — Atelier Lumière · /);
    await page.getByRole('heading', { level: 1, name: /^Bonjour/ }).waitFor();
    expect(requests).toEqual(expect.arrayContaining(['/api/auth/me', '/db/node_types', '/db/settings', '/db/workspaces']));
    await page.close();
  });

  it('sends a public link to the publication with its proof, each path segment encoded', async () => {
    const session = await signIn(server);
    const { page } = await open(`/#pub:${encodeURIComponent('Procédures/devis?x#y')}`, { session });
    await page.waitForURL(/\/pub\//);
    const target = new URL(page.url());
    expect(target.pathname).toBe('/pub/Proc%C3%A9dures/devis%3Fx%23y');
    expect(target.searchParams.get('proof')).toMatch(/^[A-Za-z0-9_-]{20,}$/);
    await page.close();
  });

  it('without a session, shows the sign-in page', async () => {
    const { page, requests } = await open('/');
    await page.getByRole('button', { name: 'Se connecter' }).waitFor();
    expect(await page.getByLabel('Adresse e-mail').isVisible()).toBe(true);
    expect(requests.filter((path) => path.startsWith('/db/'))).toEqual([]);
    await page.close();
  });

  it('signs in by password and reaches the frame', async () => {
    const { page } = await open('/');
    await page.getByLabel('Adresse e-mail').fill('camille.martin@atelier-lumiere.fr');
    await page.getByLabel('Mot de passe', { exact: true }).fill(server.settings.password);
    await page.getByRole('button', { name: 'Se connecter' }).click();
    // Signed in here, Camille is shown the company's news she has not seen: the home page only flashes by.
    await page.getByRole('complementary', { name: 'Navigation' }).waitFor();
    await page.waitForFunction(() => document.title.startsWith('Actualité — '));
    expect(await page.evaluate(() => localStorage.getItem('kelvo.access'))).toBeTruthy();
    await page.close();
  });

  it('reloads once, not twice, when a module fails to load', async () => {
    const { page, documentLoads } = await open('/', {
      prepare: (target) => target.route(/\/assets\/App-[^/]+\.js$/, (route) => route.abort()),
    });
    await page.waitForFunction(() => sessionStorage.getItem('preload-reload-at') !== null);
    await page.waitForLoadState('load');
    // Long enough for a second reload to have started, well inside the 10 s window.
    await page.waitForTimeout(1_500);
    expect(documentLoads()).toBe(2);
    expect(await page.locator('#root > .boot img[src="/mascot/mascot-pondering.webp"]').count()).toBe(1);
    await page.close();
  });

  it('reloads again when the previous reload is more than 10 s old', async () => {
    const { page, documentLoads } = await open('/', {
      prepare: async (target) => {
        await target.addInitScript(() => {
          if (!sessionStorage.getItem('seeded')) {
            sessionStorage.setItem('seeded', '1');
            sessionStorage.setItem('preload-reload-at', String(Date.now() - 11_000));
          }
        });
        await target.route(/\/assets\/App-[^/]+\.js$/, (route) => route.abort());
      },
    });
    await page.waitForFunction(() => Number(sessionStorage.getItem('preload-reload-at')) > Date.now() - 10_000);
    await page.waitForLoadState('load');
    await page.waitForTimeout(1_500);
    expect(documentLoads()).toBe(2);
    await page.close();
  });

  it.each([
    ['missing (404)', { status: 404, contentType: 'text/plain', body: 'absent' }, null],
    ['answered by the page itself (HTML)', { status: 200, contentType: 'text/html; charset=utf-8', body: '<!doctype html><p>page</p>' }, null],
    ['without apiUrl', { status: 200, contentType: 'application/json', body: '{"other":"x"}' }, 'Configuration invalide : config.json : apiUrl absent ou invalide'],
    ['with an empty apiUrl', { status: 200, contentType: 'application/json', body: '{"apiUrl":""}' }, 'Configuration invalide : config.json : apiUrl absent ou invalide'],
    ['unreadable JSON', { status: 200, contentType: 'application/json', body: '{apiUrl' }, 'Configuration invalide : config.json : apiUrl absent ou invalide'],
    ['a server error', { status: 500, contentType: 'text/plain', body: 'panne' }, 'Configuration invalide : config.json : HTTP 500'],
  ] as const)('/config.json %s', async (_case, answer, failureText) => {
    const { page } = await open('/', { prepare: (target) => target.route('**/config.json', (route) => route.fulfill(answer)) });
    if (failureText === null) {
      // The build's own server stays in use: the client boots to its sign-in page.
      await page.getByRole('button', { name: 'Se connecter' }).waitFor();
    } else {
      // As shown: the space before each ":" does not break.
      await page.waitForFunction((text) => document.getElementById('root')?.textContent === text, frenchSpacing(failureText));
      expect(await page.locator('#root').evaluate((root) => root.children.length)).toBe(0);
    }
    await page.close();
  });

  it('a sign-in link page never loads the application', async () => {
    const { page, requests } = await open('/connexion/ouvrir/web');
    await page.getByRole('heading', { name: 'Ce lien est incomplet' }).waitFor();
    expect(await page.title()).toBe('Continuer sur Kelvo');
    expect(requests.some((path) => /\/assets\/(App|SignedIn|ybug|desktop)-/.test(path))).toBe(false);
    // The way back is a touch target like the page's buttons.
    const retry = await page.getByRole('link', { name: 'Revenir à la connexion' }).boundingBox();
    expect(retry?.height).toBeGreaterThanOrEqual(44);
    await page.close();
  });

  it('marks the call window', async () => {
    const { page } = await open('/#call');
    await page.getByRole('button', { name: 'Se connecter' }).waitFor();
    expect(await page.evaluate(() => document.documentElement.hasAttribute('data-call'))).toBe(true);
    await page.close();
  });
});

describe('the built page', () => {
  it('runs the theme script before any style sheet or module, and links the tokens by their own name', () => {
    const html = readFileSync(`${www}/index.html`, 'utf8');
    const positions = [
      html.indexOf("localStorage.getItem('kelvo-theme')"),
      html.indexOf('<link rel="stylesheet" href="/design-tokens.css"'),
      html.indexOf('<script type="module"'),
    ];
    expect(positions.every((position) => position > 0)).toBe(true);
    expect([...positions].sort((a, b) => a - b)).toEqual(positions);
    expect(html).toContain('<meta http-equiv="Content-Security-Policy" content="frame-src \'none\'; object-src \'none\'" />');
    expect(html).toMatch(/<div id="root"><div class="boot"><img src="\/mascot\/mascot-pondering\.webp" alt="" width="120" height="120" \/><\/div><\/div>/);
    expect(JSON.parse(readFileSync(`${www}/version.json`, 'utf8'))).toEqual({ product: '1.59.0', sha: expect.stringMatching(/^[0-9a-f]{7}$/) });
  });
});

describe('the web client in a desktop shell window', () => {
  let chromium: LaunchedChromium;
  let server: StandIn;

  beforeAll(async () => {
    server = await startServer({ staticDir: www });
    chromium = await launchChromium(['--user-agent=Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)']);
  });
  afterAll(async () => {
    await chromium?.close();
    await server?.close();
  });

  it('marks the page, draws the title bar and sends outside links to the shell', async () => {
    const calls = await fakeShell(chromium.context);
    const page = await chromium.context.newPage();
    await page.addInitScript(() => localStorage.setItem('kelvo.device', '1'));
    await page.goto(server.url);
    const toggle = page.getByRole('button', { name: 'Format téléphone' });
    await toggle.waitFor();
    expect(await page.evaluate(() => document.body.classList.contains('shell-desktop'))).toBe(true);
    await toggle.click();
    await expect.poll(() => calls.map((call) => call.command)).toContain('toggle_mobile_view');

    const outside = page.getByRole('link', { name: 'En savoir plus sur Kelvo' });
    const href = await outside.getAttribute('href');
    await outside.click();
    await expect.poll(() => calls.find((call) => call.command === 'plugin:opener|open_url')?.args).toEqual({ url: new URL(href!).href });
    expect(page.url()).toBe(`${server.url}/`);
    await page.close();
  });
});
