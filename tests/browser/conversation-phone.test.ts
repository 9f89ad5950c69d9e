// A conversation at a phone's width, in Chromium against the stand-in: the phone's node header with its menu,
// back and bell, the transcript, and the composer at the bottom of the window, whether the page was opened
// narrow or narrowed from the desktop. Screenshots of the page, wide and narrow, light and dark, are kept.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { NODES, PEOPLE } from '../server/fixtures';
import { clientSuite } from './client';

export const SCREENS = join(tmpdir(), 'kelvo-conversation-phone-screens');
const PHONE = { width: 390, height: 844 };
const DESKTOP = { width: 1280, height: 860 };
/** The first page of the file waits for Vite to transform the whole client. */
const FIRST = { timeout: 90_000 };

interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
  width: number;
}

/** The phone's band at the top: the header that holds the menu button. */
const phoneHeader = (page: Page) => page.locator('header', { has: page.getByRole('button', { name: 'Menu', exact: true }) });

const box = (page: Page, selector: string | Locator) =>
  (typeof selector === 'string' ? page.locator(selector) : selector).first().evaluate((element): Box => {
    const rect = element.getBoundingClientRect();
    return { top: rect.top, bottom: rect.bottom, left: rect.left, right: rect.right, width: rect.width };
  });

/** What a person at a phone's width checks: a way out at the top, the field at the bottom, wide enough to type. */
async function expectPhoneLayout(page: Page): Promise<void> {
  const header = phoneHeader(page);
  for (const name of ['Menu', 'Retour', 'Notifications']) await header.getByRole('button', { name, exact: true }).waitFor();
  const title = page.getByRole('heading', { name: 'Devis de l’hôtel Bellecour' });
  await title.waitFor();
  const headerBox = await box(page, header);
  const titleBox = await title.evaluate((element) => element.getBoundingClientRect().top);
  expect(headerBox.top).toBeGreaterThanOrEqual(0);
  // The title reads under the header, not behind it.
  expect(titleBox).toBeGreaterThanOrEqual(headerBox.bottom);

  const bar = await box(page, '.composer-bar');
  const field = await box(page, 'textarea[name="draft"]');
  const viewport = page.viewportSize()!;
  // The composer ends at the window's bottom edge, under the transcript.
  expect(Math.abs(bar.bottom - viewport.height)).toBeLessThanOrEqual(1);
  expect(bar.top).toBeGreaterThan(viewport.height / 2);
  expect(bar.top).toBeGreaterThanOrEqual(headerBox.bottom);
  // Empty, the field shares its row with the attach, level, dictate and send buttons, and is the widest of them;
  // with text, it takes a row of its own across the composer.
  expect(field.left).toBeGreaterThanOrEqual(0);
  expect(field.right).toBeLessThanOrEqual(viewport.width);
  expect(field.width).toBeGreaterThanOrEqual(120);
  await page.locator('textarea[name="draft"]').fill('Peux-tu ajouter la pose ?');
  await expect.poll(async () => (await box(page, 'textarea[name="draft"]')).width).toBeGreaterThan(viewport.width - 80);
  await page.locator('textarea[name="draft"]').fill('');

  // The transcript scrolls between the two, and its last answer can be brought above the composer.
  const scroller = await box(page, '.conversation-scroller');
  expect(scroller.top).toBeGreaterThanOrEqual(headerBox.bottom - 1);
  expect(scroller.bottom).toBeLessThanOrEqual(bar.top + 1);
}

describe('a conversation at a phone’s width, in Chromium', () => {
  const suite = clientSuite(SCREENS);
  const conversation = `#conv:${NODES.conversation.key}`;

  it('opened narrow: the phone header with menu, back and bell, the composer at the bottom with a wide field', { timeout: 150_000 }, async () => {
    const page = await suite.signedIn(PEOPLE.camille.email, conversation);
    await page.setViewportSize(PHONE);
    await page.getByRole('heading', { name: 'Devis de l’hôtel Bellecour' }).waitFor(FIRST);
    await page.reload();
    await expectPhoneLayout(page);
    await suite.shot(page, 'conversation-390-light');

    // "Retour" leaves the conversation; "Menu" opens the navigation sheet.
    await phoneHeader(page).getByRole('button', { name: 'Menu', exact: true }).click();
    await page.getByRole('navigation', { name: 'Menu' }).waitFor();
  });

  it('narrowed from the desktop: the same header and composer, and back again', async () => {
    const page = await suite.signedIn(PEOPLE.camille.email, conversation);
    await page.setViewportSize(DESKTOP);
    await page.getByRole('heading', { name: 'Devis de l’hôtel Bellecour' }).waitFor(FIRST);
    await suite.shot(page, 'conversation-1280-light');
    await page.setViewportSize(PHONE);
    await expectPhoneLayout(page);

    await page.setViewportSize(DESKTOP);
    await expect.poll(() => phoneHeader(page).count()).toBe(0);
    const bar = await box(page, '.composer-bar');
    expect(Math.abs(bar.bottom - DESKTOP.height)).toBeLessThanOrEqual(1);
    // Beside the sidebar: the composer starts after it.
    expect(bar.left).toBeGreaterThan(100);
  });

  it('reads the same in the dark theme, wide and narrow', async () => {
    const page = await suite.signedIn(PEOPLE.camille.email, conversation);
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.setViewportSize(DESKTOP);
    await page.getByRole('heading', { name: 'Devis de l’hôtel Bellecour' }).waitFor(FIRST);
    await suite.shot(page, 'conversation-1280-dark');
    await page.setViewportSize(PHONE);
    await expectPhoneLayout(page);
    await suite.shot(page, 'conversation-390-dark');
  });
});
