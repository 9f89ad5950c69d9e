import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { RECORD_FAILURES, shellScript } from './shell-bridge';

const PAGE = 'http://kelvo.page/index.html';
// A stand-in for the call screen: a draft field, the stamp the shell leaves after each load, and a
// record of the panel-opened events (plain events, not custom ones).
const CALL_SCREEN = `<!doctype html><title>call</title><textarea name="draft"></textarea>
<script>
  window.loads = Number(sessionStorage.getItem('loads') ?? 0) + 1;
  sessionStorage.setItem('loads', String(window.loads));
  window.__kelvoSession = localStorage.getItem('kelvo.access');
  window.opened = [];
  addEventListener('kelvo-call-open', (event) => window.opened.push(event.constructor.name));
</script>`;

describe('call panel opener script in Chromium', () => {
  let chromium: LaunchedChromium;
  let page: Page;

  beforeAll(async () => {
    chromium = await launchChromium();
    await chromium.context.route('http://kelvo.page/**', (route) =>
      route.fulfill({ contentType: 'text/html', body: CALL_SCREEN }),
    );
    await chromium.context.addInitScript(RECORD_FAILURES);
  });
  afterAll(async () => {
    await chromium?.close();
  });
  beforeEach(async () => {
    page = await chromium.context.newPage();
    await page.goto(PAGE);
    await page.evaluate(() => localStorage.clear());
  });

  const state = () =>
    page.evaluate(() => {
      const w = window as unknown as { loads: number; opened: string[]; __failures: string[] };
      return {
        hash: location.hash,
        loads: w.loads,
        opened: w.opened,
        focused: document.activeElement?.getAttribute('name') ?? null,
        failures: w.__failures,
      };
    });

  it.each([
    [false, '#call'],
    [true, '#call/voice'],
  ])('voice %s: moves to %s, focuses the draft and tells the page, without reloading', async (voice, hash) => {
    await page.addScriptTag({ content: shellScript('call_opener', { voice }) });
    expect(await state()).toEqual({ hash, loads: 1, opened: ['Event'], focused: 'draft', failures: [] });
  });

  it('reloads on the call screen when the session changed since the panel loaded', async () => {
    await page.evaluate(() => localStorage.setItem('kelvo.access', 'new-token'));
    await page.addScriptTag({ content: shellScript('call_opener', { voice: true }) });
    await expect.poll(async () => (await state()).loads).toBe(2);
    const after = await state();
    expect(after.hash).toBe('#call/voice');
    expect(after.opened).toEqual([]);
  });
});
