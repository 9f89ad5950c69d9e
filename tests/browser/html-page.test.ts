// A person reads a long HTML document in Chromium; its content changes under them (a run rewrote it) and the
// page comes back to the step they were reading, though the new text pushed every step down.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { ViteDevServer } from 'vite';
import { launchChromium, type LaunchedChromium } from './chromium';
import { closeAll, startFixtureServer } from './client';

const FIXTURE = '/tests/browser/fixtures/html-page.html';

let vite: ViteDevServer;
let origin: string;
let chromium: LaunchedChromium;

beforeAll(async () => {
  ({ vite, origin } = await startFixtureServer());
  chromium = await launchChromium();
});
afterAll(() => closeAll(chromium, undefined, vite));

describe('an HTML document read as a page', () => {
  it('keeps the step being read in place when its content changes', async () => {
    const page = await chromium.context.newPage();
    await page.setViewportSize({ width: 1100, height: 800 });
    await page.goto(`${origin}${FIXTURE}`);
    const frame = page.frameLocator('iframe[title="Guide de pose"]');
    await frame.getByRole('heading', { name: 'Étape 30', exact: true }).waitFor();
    const stepTop = () => frame.locator('#etape-30').evaluate((step) => Math.round(step.getBoundingClientRect().top));

    await frame.locator('#etape-30').evaluate((step) => step.scrollIntoView());
    await frame.locator('body').evaluate(() => document.scrollingElement!.scrollBy(0, -40));
    const before = await stepTop();
    expect(before).toBeGreaterThan(20);
    // The frame reports where it is on its next animation frame: two of them have passed once this answers.
    await frame.locator('body').evaluate(() => new Promise((passed) => requestAnimationFrame(() => requestAnimationFrame(passed))));

    await page.getByRole('button', { name: 'Changer le contenu' }).click();
    await frame.getByRole('heading', { name: 'Guide de pose, revu' }).waitFor();
    await expect.poll(stepTop).toBe(before);
    await page.close();
  });
});
