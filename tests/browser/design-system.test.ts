import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import type { Page } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { serveFolder, type StaticServer } from './static-server';

const galleryConfig = fileURLToPath(new URL('../gallery/vite.config.ts', import.meta.url));
const screenshots = fileURLToPath(new URL('../../test-results/', import.meta.url));

describe('the Ferlow kit in Chromium', () => {
  let chromium: LaunchedChromium;
  let server: StaticServer;
  let out: string;

  beforeAll(async () => {
    out = mkdtempSync(join(tmpdir(), 'kelvo-gallery-'));
    await build({ configFile: galleryConfig, build: { outDir: out }, logLevel: 'error' });
    server = await serveFolder(out);
    chromium = await launchChromium();
  }, 120_000);
  afterAll(async () => {
    await chromium?.close();
    await server?.close();
    if (out) rmSync(out, { recursive: true, force: true });
  });

  async function gallery(options: { theme?: 'dark'; width?: number; height?: number; reducedMotion?: 'reduce' | 'no-preference' } = {}): Promise<Page> {
    const page = await chromium.context.newPage();
    await page.setViewportSize({ width: options.width ?? 1280, height: options.height ?? 900 });
    await page.emulateMedia({ reducedMotion: options.reducedMotion ?? 'no-preference' });
    await page.goto(`${server.url}/index.html${options.theme ? `?theme=${options.theme}` : ''}`);
    await page.getByRole('heading', { name: 'Ferlow', exact: true }).waitFor();
    await page.evaluate(() => document.fonts.ready);
    return page;
  }

  const activeInside = (page: Page, name: string) =>
    page.evaluate((label) => {
      const dialog = Array.from(document.querySelectorAll('[role="dialog"]')).find((element) => element.getAttribute('aria-labelledby') && document.getElementById(element.getAttribute('aria-labelledby')!)?.textContent === label);
      return Boolean(dialog && dialog.contains(document.activeElement));
    }, name);
  const activeName = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent ?? '');

  it.each(['light', 'dark'] as const)('renders the gallery in the %s theme (screenshot)', async (theme) => {
    const page = await gallery({ theme: theme === 'dark' ? 'dark' : undefined });
    const height = await page.evaluate(() => document.querySelector('.ds-scroll')!.scrollHeight);
    await page.setViewportSize({ width: 1280, height: Math.min(height, 6000) });
    const colours = await page.evaluate(() => ({
      page: getComputedStyle(document.body).backgroundColor,
      family: getComputedStyle(document.body).fontFamily,
      plex: document.fonts.check('16px "IBM Plex Sans"'),
    }));
    expect(colours.page).toBe(theme === 'dark' ? 'rgb(19, 19, 18)' : 'rgb(252, 252, 251)');
    expect(colours.family).toContain('IBM Plex Sans');
    expect(colours.plex).toBe(true);
    mkdirSync(screenshots, { recursive: true });
    await page.screenshot({ path: join(screenshots, `gallery-${theme}.png`) });
    await page.goto(`${server.url}/index.html?view=panne${theme === 'dark' ? '&theme=dark' : ''}`);
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.getByRole('heading', { name: 'L’application a rencontré une erreur.' }).waitFor();
    await page.screenshot({ path: join(screenshots, `panne-${theme}.png`) });
    await page.close();
  });

  it('traps the focus in the top dialog and gives it back on Escape, one dialog at a time', async () => {
    const page = await gallery();
    const opener = page.getByRole('button', { name: 'Ouvrir le dialogue' });
    await opener.click();
    expect(await page.evaluate(() => (document.activeElement as HTMLInputElement).value)).toBe('Note du lundi');
    for (let i = 0; i < 5; i++) {
      await page.keyboard.press('Tab');
      expect(await activeInside(page, 'Premier dialogue')).toBe(true);
    }
    await page.getByRole('button', { name: 'Ouvrir un second dialogue' }).click();
    expect(await activeName(page)).toBe('Retour');
    await page.keyboard.press('Shift+Tab');
    expect(await activeName(page)).toBe('Valider');
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab');
      expect(await activeInside(page, 'Second dialogue')).toBe(true);
    }
    await page.keyboard.press('Escape');
    await expect(page.getByRole('dialog', { name: 'Second dialogue' }).count()).resolves.toBe(0);
    await expect(page.getByRole('dialog', { name: 'Premier dialogue' }).count()).resolves.toBe(1);
    expect(await activeName(page)).toBe('Ouvrir un second dialogue');
    await page.keyboard.press('Escape');
    await expect(page.getByRole('dialog').count()).resolves.toBe(0);
    expect(await activeName(page)).toBe('Ouvrir le dialogue');
    expect(await page.evaluate(() => document.body.style.overflow)).toBe('');
    await page.close();
  });

  it('keeps the focus on a dialog with nothing to focus, and closes on a press that starts on the overlay', async () => {
    const page = await gallery();
    await page.getByRole('button', { name: 'Dialogue sans bouton' }).click();
    const focusedIsDialog = () => page.evaluate(() => document.activeElement?.getAttribute('role') === 'dialog');
    expect(await focusedIsDialog()).toBe(true);
    await page.keyboard.press('Tab');
    expect(await focusedIsDialog()).toBe(true);
    const box = (await page.getByRole('dialog').boundingBox())!;
    await page.mouse.move(box.x + 20, box.y + 20);
    await page.mouse.down();
    await page.mouse.move(5, 5);
    await page.mouse.up();
    await expect(page.getByRole('dialog').count()).resolves.toBe(1);
    await page.mouse.click(5, 5);
    await expect(page.getByRole('dialog').count()).resolves.toBe(0);
    await page.close();
  });

  it('drives the action menu by keyboard', async () => {
    const page = await gallery();
    const button = page.getByRole('button', { name: 'Autres actions' });
    await button.focus();
    await page.keyboard.press('Enter');
    expect(await activeName(page)).toContain('Dupliquer');
    await page.keyboard.press('ArrowDown');
    expect(await activeName(page)).toContain('Archiver');
    await page.keyboard.press('Escape');
    await expect(page.getByRole('menu').count()).resolves.toBe(1);
    expect(await activeName(page)).toBe('Autres actions');
    await page.keyboard.press('Enter');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await expect(page.getByTestId('chosen').textContent()).resolves.toBe('Action : Archiver');
    await expect(page.getByRole('menuitem', { name: 'Dupliquer' }).count()).resolves.toBe(0);
    await page.close();
  });

  it('stacks toasts in a column at the top right and removes a closed one after it leaves', async () => {
    const page = await gallery();
    const show = page.getByRole('button', { name: 'Afficher un message' });
    for (let i = 0; i < 3; i++) await show.click();
    const toasts = page.locator('.ds-toast');
    await expect(toasts.count()).resolves.toBe(3);
    // Measured once they have come in.
    await toasts.evaluateAll((shown) => Promise.all(shown.flatMap((toast) => toast.getAnimations()).map((animation) => animation.finished)));
    const boxes = await Promise.all([0, 1, 2].map(async (i) => (await toasts.nth(i).boundingBox())!));
    for (const box of boxes) {
      expect(Math.round(box.x + box.width)).toBe(1280 - 16);
      expect(Math.round(box.width)).toBe(340);
    }
    expect(Math.round(boxes[0]!.y)).toBe(16);
    expect(Math.round(boxes[1]!.y - (boxes[0]!.y + boxes[0]!.height))).toBe(10);
    expect(Math.round(boxes[2]!.y - (boxes[1]!.y + boxes[1]!.height))).toBe(10);
    // The closed toast takes its exit class in a later render and is gone once it has left: watch for the class.
    const closing = (await toasts.nth(1).elementHandle())!;
    const leaves = closing.evaluate((toast) => new Promise<string>((resolve) => {
      const seen = () => { if (toast.classList.contains('ds-toast-out')) resolve(toast.className); };
      new MutationObserver(seen).observe(toast, { attributes: true, attributeFilter: ['class'] });
      seen();
    }));
    await toasts.nth(1).getByRole('button', { name: 'Fermer' }).click();
    await expect(leaves).resolves.toContain('ds-toast-out');
    await expect.poll(() => page.locator('.ds-toast').allTextContents()).toEqual([expect.stringContaining('Message 1'), expect.stringContaining('Message 2')]);
    await page.close();
  });

  it.each([
    ['no-preference', 'ds-rise-in', 'ds-toast-enter'],
    ['reduce', 'none', 'none'],
  ] as const)('animates overlays and toasts only without a reduced-motion preference (%s)', async (reducedMotion, modal, toast) => {
    const page = await gallery({ reducedMotion });
    await page.getByRole('button', { name: 'Afficher un message' }).click();
    await page.getByRole('button', { name: 'Ouvrir le dialogue' }).click();
    const names = await page.evaluate(() => ({
      modal: getComputedStyle(document.querySelector('.ds-modal')!).animationName,
      overlay: getComputedStyle(document.querySelector('.ds-overlay')!).animationName,
      toast: getComputedStyle(document.querySelector('.ds-toast')!).animationName,
      button: getComputedStyle(document.querySelector('.ds-button')!).transitionDuration,
    }));
    expect(names).toMatchObject({ modal, toast, overlay: reducedMotion === 'reduce' ? 'none' : 'ds-fade-in' });
    expect(names.button === '0s').toBe(reducedMotion === 'reduce');
    await page.close();
  });

  it('stops spinners and shimmers for people who prefer less motion', async () => {
    const names = async (reducedMotion: 'reduce' | 'no-preference') => {
      const page = await gallery({ reducedMotion });
      const found = await page.evaluate(() =>
        ['ds-run-spinner', 'ds-composer-spinner', 'thinking-ghost', 'thinking-now', 'store-bone', 'upload-slide'].map((name) => {
          const element = document.createElement('div');
          element.className = name;
          document.body.append(element);
          const style = getComputedStyle(element, name === 'upload-slide' ? '::after' : null);
          return style.animationName;
        }),
      );
      await page.close();
      return found;
    };
    expect((await names('no-preference')).every((name) => name !== 'none')).toBe(true);
    expect(await names('reduce')).toEqual(['none', 'none', 'none', 'none', 'none', 'none']);
  });

  it('switches the application tokens with the theme, and frames the desktop shell and the call window', async () => {
    const read = async (theme?: 'dark') => {
      const page = await gallery({ theme });
      const values = await page.evaluate(() => {
        const root = getComputedStyle(document.documentElement);
        document.body.classList.add('shell-desktop');
        const desktopPadding = getComputedStyle(document.getElementById('root')!).paddingTop;
        document.body.classList.remove('shell-desktop');
        document.documentElement.setAttribute('data-call', '');
        const call = { page: getComputedStyle(document.body).backgroundColor, radius: getComputedStyle(document.getElementById('root')!).borderTopLeftRadius };
        return { assistant: root.getPropertyValue('--assistant-tonal-text').trim(), status: root.getPropertyValue('--status-done-text').trim(), desktopPadding, call };
      });
      await page.close();
      return values;
    };
    const [light, dark] = [await read(), await read('dark')];
    expect(light.assistant).not.toBe(dark.assistant);
    expect(light.status).not.toBe(dark.status);
    expect(light.desktopPadding).toBe('44px');
    expect(light.call).toEqual({ page: 'rgba(0, 0, 0, 0)', radius: '22px' });
  });

  it('sets text on the type scale: each step at its size, headings bold, an empty state under its bold title', async () => {
    const page = await gallery();
    const looks = await page.evaluate(() => {
      const look = (element: Element) => {
        const style = getComputedStyle(element);
        return { size: style.fontSize, weight: style.fontWeight, margin: style.marginTop, color: style.color };
      };
      const steps = Array.from(document.querySelectorAll('[data-testid="type-scale"] > *')).map((element) => look(element).size);
      const heading = look(Array.from(document.querySelectorAll('h3')).find((element) => element.textContent === 'Titre de section')!);
      const quiet = look(Array.from(document.querySelectorAll('h4')).find((element) => element.textContent === 'Sous-titre discret')!);
      const empty = Array.from(document.querySelectorAll('p')).find((element) => element.textContent === 'Aucune tâche ici')!;
      return { steps, heading, quiet, title: look(empty), text: look(empty.nextElementSibling!) };
    });
    expect(looks.steps).toEqual(['11px', '12px', '13px', '14px', '15px', '16px', '17px', '18px', '20px', '22px', '24px', '28px', '32px', '40px']);
    expect(looks.heading).toMatchObject({ size: '22px', weight: '700', margin: '0px' });
    expect(looks.quiet).toMatchObject({ size: '15px', weight: '600' });
    expect(looks.quiet.color).toBe(looks.text.color);
    expect(looks.title).toMatchObject({ size: '17px', weight: '700', margin: '0px' });
    expect(looks.text).toMatchObject({ size: '16px', margin: '6px' });
    await page.close();
  });

  it('opens a filter picker upward near the bottom of the window, above the composer', async () => {
    const page = await gallery();
    const slot = page.getByRole('button', { name: 'échéance', exact: true });
    await slot.evaluate((element) => {
      const scroller = document.querySelector('.ds-scroll')!;
      scroller.scrollTop += element.getBoundingClientRect().bottom - (window.innerHeight - 150);
    });
    await slot.click();
    const picker = page.getByRole('dialog', { name: 'Tri' });
    const [slotBox, pickerBox] = [(await slot.boundingBox())!, (await picker.boundingBox())!];
    expect(Math.round(pickerBox.width)).toBe(540);
    expect(pickerBox.y + pickerBox.height).toBeLessThanOrEqual(slotBox.y - 5);
    await page.keyboard.press('Escape');
    await expect(picker.count()).resolves.toBe(0);
    await slot.evaluate((element) => {
      const scroller = document.querySelector('.ds-scroll')!;
      scroller.scrollTop += element.getBoundingClientRect().top - 200;
    });
    await slot.click();
    const below = (await picker.boundingBox())!;
    expect(below.y).toBeGreaterThanOrEqual((await slot.boundingBox())!.y + (await slot.boundingBox())!.height + 5);
    await page.close();
  });

  it('focuses the search of a searchable slot and picks by keyboard', async () => {
    const page = await gallery();
    const slot = page.getByRole('button', { name: 'de tout le monde', exact: true });
    await slot.click();
    const search = page.getByRole('combobox', { name: 'Chercher une personne' });
    await expect(search.evaluate((element) => element === document.activeElement)).resolves.toBe(true);
    await page.keyboard.type('ines');
    await page.keyboard.press('Enter');
    await expect(page.getByRole('button', { name: 'de Inès Moreau', exact: true }).count()).resolves.toBe(1);
    await expect(page.getByRole('dialog', { name: 'Personne' }).count()).resolves.toBe(0);
    await page.close();
  });

  it('sticks a list’s search bar exactly at the top edge of the scrolling page', async () => {
    const page = await gallery();
    const offset = await page.evaluate(() => {
      const scroller = document.querySelector('.ds-scroll')!;
      const bar = Array.from(document.querySelectorAll('[role="search"]')).find((element) => element.textContent?.includes('3 sur 10'))!;
      scroller.scrollTop += bar.getBoundingClientRect().top - scroller.getBoundingClientRect().top + 120;
      return bar.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
    });
    expect(offset).toBe(0);
    await page.close();
  });

  it.each([
    [1179, '0px'],
    [1180, '1180px'],
  ])('gives the root a minimum width at %i px: %s', async (width, minWidth) => {
    const page = await gallery({ width });
    await expect(page.evaluate(() => getComputedStyle(document.getElementById('root')!).minWidth)).resolves.toBe(minWidth);
    await page.close();
  });
});
