import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { RECORD_FAILURES, fakeShell, shellScript, type ShellCall } from './shell-bridge';

const PAGE = 'http://kelvo.page/index.html';

describe('sign-in re-check script in Chromium', () => {
  let chromium: LaunchedChromium;
  let page: Page;
  let calls: ShellCall[];
  let refuse = false;

  beforeAll(async () => {
    chromium = await launchChromium();
    await chromium.context.route('http://kelvo.page/**', (route) =>
      route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>Kelvo</title>' }),
    );
    await chromium.context.addInitScript(RECORD_FAILURES);
    calls = await fakeShell(chromium.context, () => {
      if (refuse) throw new Error('refusé');
      return null;
    });
  });
  afterAll(async () => {
    await chromium?.close();
  });
  beforeEach(async () => {
    calls.length = 0;
    refuse = false;
    page = await chromium.context.newPage();
    await page.goto(PAGE);
    await page.evaluate(() => localStorage.clear());
  });

  const failures = () => page.evaluate(() => (window as unknown as { __failures: string[] }).__failures);

  it.each([
    ['a stored access token, even empty', '', true],
    ['a stored access token', 'jwt', true],
    ['no stored access token', null, false],
  ])('tells the shell what %s means', async (_, token, signedIn) => {
    if (token !== null) await page.evaluate((t) => localStorage.setItem('kelvo.access', t), token);
    await page.addScriptTag({ content: shellScript('signed_in_check') });
    await expect.poll(() => calls.length).toBe(1);
    expect(calls).toEqual([{ command: 'set_signed_in', args: { signedIn } }]);
  });

  it('swallows the shell’s refusal', async () => {
    refuse = true;
    await page.addScriptTag({ content: shellScript('signed_in_check') });
    await expect.poll(() => calls.length).toBe(1);
    await page.waitForTimeout(300); // an unhandled refusal would be reported by now
    expect(await failures()).toEqual([]);
  });
});
