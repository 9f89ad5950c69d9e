import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { ViteDevServer } from 'vite';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { startFixtureServer } from './client';
import { fakeShell, type ShellCall } from './shell-bridge';

const OPEN_URL = 'plugin:opener|open_url';

type Received = Array<{ type?: string; [key: string]: unknown } | string>;

describe('sandboxed HTML pages in Chromium', () => {
  let vite: ViteDevServer;
  let chromium: LaunchedChromium;
  let page: Page;
  let calls: ShellCall[];
  let fixture: string;

  beforeAll(async () => {
    ({ vite } = await startFixtureServer());
    chromium = await launchChromium();
    calls = await fakeShell(chromium.context);
  });
  afterAll(async () => {
    await chromium?.close();
    await vite?.close();
  });
  beforeEach(async () => {
    calls.length = 0;
    page = await chromium.context.newPage();
    fixture = `${vite.resolvedUrls!.local[0]}tests/browser/fixtures/page-links.html`;
    await page.goto(fixture);
    await page.waitForFunction(() => typeof window.showPage === 'function');
  });
  afterEach(async () => {
    await page.close();
  });

  const show = (id: string, html: string, options: object = {}) =>
    page.evaluate(([i, h, o]) => window.showPage(i as string, h as string, o as object), [id, html, options] as const);
  const received = () => page.evaluate(() => window.received as Received);
  const opened = () => calls.filter((call) => call.command === OPEN_URL).map((call) => call.args?.url);

  describe('links', () => {
    it('a page that asks from a timer, without a click, opens nothing and asks nothing', async () => {
      // Opened by address: a script evaluated by the test would count as a click in the page.
      const timer = `<script>setTimeout(() => parent.postMessage({ type: 'kelvo:open-link', href: 'https://example.org/' }, '*'), 300)</script>`;
      const asked = page.waitForEvent('console', (message) => message.text().startsWith('received') && message.text().includes('kelvo:open-link'));
      await page.goto(`${fixture}?page=${encodeURIComponent(timer)}`);
      await asked;
      await page.waitForTimeout(200);
      expect(await page.getByRole('dialog').count()).toBe(0);
      expect(opened()).toEqual([]);
    });

    it('a click on an outside link asks, and confirming opens it through the shell', async () => {
      await show('clicked', '<a href="https://example.org/rapport">Le rapport</a>');
      await page.frameLocator('#clicked').getByRole('link', { name: 'Le rapport' }).click();
      const question = page.getByRole('dialog', { name: 'Ouvrir ce lien dans votre navigateur ?' });
      await expect.poll(() => question.isVisible()).toBe(true);
      expect(await question.textContent()).toContain('Il mène à example.org.');
      await page.waitForTimeout(400); // let the dialog finish fading in for the picture
      await page.screenshot({ path: fileURLToPath(new URL('../../test-results/page-link-question.png', import.meta.url)) });
      await page.getByRole('button', { name: 'Ouvrir' }).click();
      await expect.poll(opened).toEqual(['https://example.org/rapport']);
      expect(await page.getByRole('dialog').count()).toBe(0);
      expect(page.url()).toContain('page-links.html');
    });

    it('a page whose question was dismissed cannot ask again', async () => {
      await show('refused', '<a href="mailto:ana@acme.fr">Écrire</a>');
      const link = page.frameLocator('#refused').getByRole('link', { name: 'Écrire' });
      await link.click();
      await page.getByRole('button', { name: 'Annuler' }).click();
      await link.click();
      await page.waitForTimeout(200);
      expect(await page.getByRole('dialog').count()).toBe(0);
      expect(opened()).toEqual([]);
    });

    it('a click on a document link moves the application to it without asking', async () => {
      await show('document', '<a href="kelvo://node/conversation/k42">La conversation</a>');
      await page.frameLocator('#document').getByRole('link', { name: 'La conversation' }).click();
      await expect.poll(() => page.evaluate(() => location.hash)).toBe('#conv:k42');
      expect(await page.getByRole('dialog').count()).toBe(0);
    });
  });

  it.each(['', 'Shift+', 'Control+'])('a %sclick on an outside link of the application goes to the system browser', async (modifiers) => {
    await page.evaluate(() => document.getElementById('pages')!.insertAdjacentHTML('beforeend', '<a href="https://example.org/aide">Aide</a>'));
    const pages = chromium.context.pages().length;
    await page.getByRole('link', { name: 'Aide' }).click({ modifiers: modifiers ? [modifiers.slice(0, -1) as 'Shift' | 'Control'] : [] });
    await expect.poll(opened).toEqual(['https://example.org/aide']);
    expect(chromium.context.pages().length).toBe(pages);
    expect(page.url()).toContain('page-links.html');
  });

  it('Ctrl + K in a page reaches the application as the search shortcut', async () => {
    await show('keys', '<p tabindex="0" id="p">texte</p>');
    const frame = page.frameLocator('#keys');
    await frame.locator('#p').click();
    await page.keyboard.press('Control+k');
    await page.keyboard.press('Control+Meta+k');
    await expect.poll(received).toEqual([{ type: 'kelvo:shortcut', mode: 'search' }]);
  });

  it('a fitted page reports its height, not again once its frame fits, and again when its content grows', async () => {
    await show('fit', '<div id="box" style="height: 900px">contenu</div>', { fit: true });
    const heights = async () =>
      (await received()).flatMap((message) => (typeof message === 'object' && message.type === 'kelvo:html-height' ? [message.height] : []));
    await expect.poll(heights).toHaveLength(1);
    const [first] = await heights();
    expect(first).toBeGreaterThanOrEqual(900);
    await page.evaluate((h) => (document.getElementById('fit')!.style.height = `${h}px`), first);
    await page.waitForTimeout(300);
    expect(await heights()).toEqual([first]);
    await page.frameLocator('#fit').locator('#box').evaluate((box) => (box.style.height = '1500px'));
    await expect.poll(async () => (await heights()).length).toBe(2);
    expect((await heights())[1]).toBeGreaterThanOrEqual(1500);
  });

  it('a page with its scroll kept reports its position and returns to a saved one', async () => {
    const sections = Array.from({ length: 30 }, (_, i) => `<section id="s${i}" style="height: 200px">Partie ${i}</section>`).join('');
    await show('scroll', `<body style="margin: 0">${sections}</body>`, { preserveScroll: true });
    await expect.poll(received).toContainEqual({ type: 'kelvo:html-scroll-ready' });
    await page.frameLocator('#scroll').locator('body').evaluate(() => scrollTo(0, 1000));
    await expect.poll(received).toContainEqual({
      type: 'kelvo:html-scroll',
      position: { top: 1000, ratio: 1000 / (6000 - 300), anchor: { id: 's5', offset: 0 } },
    });
    await page.evaluate(() => {
      window.received = [];
      const frame = document.getElementById('scroll') as HTMLIFrameElement;
      frame.contentWindow!.postMessage({ type: 'kelvo:html-scroll-restore', position: { top: 0, ratio: 0, anchor: { id: 's12', offset: 50 } } }, '*');
    });
    await expect.poll(received).toContainEqual({
      type: 'kelvo:html-scroll',
      position: { top: 2350, ratio: 2350 / 5700, anchor: { id: 's12', offset: 50 } },
    });
  });
});
