import { afterAll, beforeAll, beforeEach, afterEach, describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import bridge from '../../src/shell/scripts/bridge.json';
import { launchChromium, type LaunchedChromium } from './chromium';
import { fakeShell, shellScript, type ShellCall } from './shell-bridge';

// A page with a title bar as the web client draws it: the bar is the drag region, its button is not.
const PAGE_HTML = `<!doctype html><meta charset="utf-8"><title>Kelvo</title>
<style>body{margin:0;font:14px sans-serif}header{height:48px;display:flex;align-items:center;padding:0 80px;background:#eee}</style>
<header ${bridge.dragRegionAttribute}><button type="button" onclick="window.clicked=(window.clicked||0)+1">Format téléphone</button></header>
<main><button type="button" id="below" style="position:fixed;left:50%;bottom:40px;transform:translateX(-50%);width:300px;height:30px"
onclick="window.belowClicked=(window.belowClicked||0)+1">Envoyer</button></main>`;

const dragRegionScript = readFileSync(new URL('../../src/platform/gtk/drag_region.js', import.meta.url), 'utf8');

describe('window scripts in Chromium', () => {
  let chromium: LaunchedChromium;
  let page: Page;
  let calls: ShellCall[];

  beforeAll(async () => {
    chromium = await launchChromium();
    await chromium.context.route('http://kelvo.page/**', (route) => route.fulfill({ contentType: 'text/html', body: PAGE_HTML }));
    calls = await fakeShell(chromium.context);
  });
  afterAll(async () => {
    await chromium?.close();
  });
  beforeEach(async () => {
    calls.length = 0;
    page = await chromium.context.newPage();
  });
  afterEach(async () => {
    await page.close();
  });

  describe('drag region', () => {
    beforeEach(async () => {
      await page.goto('http://kelvo.page/index.html');
      await page.addScriptTag({ content: dragRegionScript });
    });
    const settle = () => page.waitForTimeout(100);

    it('reads the attribute the bridge defines', () => {
      expect(dragRegionScript).toContain(`'${bridge.dragRegionAttribute}'`);
    });

    it('a press on the bar itself starts one window drag', async () => {
      await page.mouse.move(20, 20);
      await page.mouse.down();
      await page.mouse.up();
      await settle();
      expect(calls).toEqual([{ command: 'plugin:window|start_dragging', args: {} }]);
    });

    it('a double click on the bar toggles maximise', async () => {
      await page.mouse.dblclick(20, 20);
      await settle();
      expect(calls.map((call) => call.command)).toContain('plugin:window|internal_toggle_maximize');
      expect(calls.filter((call) => call.command === 'plugin:window|internal_toggle_maximize')).toHaveLength(1);
    });

    it('a press on a button of the bar is the button’s, not a drag', async () => {
      await page.getByRole('button', { name: 'Format téléphone' }).click();
      await settle();
      expect(calls).toEqual([]);
      expect(await page.evaluate(() => (window as unknown as { clicked: number }).clicked)).toBe(1);
    });

    it.each([
      ['right', 'right' as const],
      ['middle', 'middle' as const],
    ])('a %s press on the bar does nothing', async (_, button) => {
      await page.mouse.move(20, 20);
      await page.mouse.down({ button });
      await page.mouse.up({ button });
      await settle();
      expect(calls).toEqual([]);
    });
  });

  describe('update banner', () => {
    it.each([420, 1280])('shows the restart notice at the bottom, within a %i px wide window, and lets clicks through', async (width) => {
      await page.setViewportSize({ width, height: 900 });
      await page.goto('http://kelvo.page/index.html');
      await page.addScriptTag({ content: shellScript('update_banner') });
      const banner = page.getByText('Une nouvelle version de Kelvo est prête.', { exact: false });
      await expect.poll(() => banner.textContent()).toBe(
        'Une nouvelle version de Kelvo est prête. L’application redémarre dans quelques secondes.',
      );
      const box = (await banner.boundingBox())!;
      expect(box.x).toBeGreaterThanOrEqual(16);
      expect(box.x + box.width).toBeLessThanOrEqual(width - 16);
      expect(900 - (box.y + box.height)).toBeCloseTo(24, 0);
      if (width === 420) await page.screenshot({ path: process.env.KELVO_SHOT ?? '/tmp/kelvo-update-banner.png' });

      // The button under the banner still takes a click on their common part.
      const below = (await page.getByRole('button', { name: 'Envoyer' }).boundingBox())!;
      const top = Math.max(box.y, below.y);
      const bottom = Math.min(box.y + box.height, below.y + below.height);
      expect(bottom).toBeGreaterThan(top);
      await page.mouse.click(width / 2, (top + bottom) / 2);
      expect(await page.evaluate(() => (window as unknown as { belowClicked?: number }).belowClicked)).toBe(1);
    });
  });
});
