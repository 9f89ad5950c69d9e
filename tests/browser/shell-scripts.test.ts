import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { readFileSync, readdirSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { RECORD_FAILURES, fakeShell, shellScript, type ShellCall } from './shell-bridge';

const PAGE = 'http://kelvo.page/index.html';
const TEMPLATES = ['auth_link', 'call_opener', 'dispatch', 'instance_address', 'seed_server', 'set_hash'];

describe('shell page script files', () => {
  const folder = new URL('../../src/shell/scripts/', import.meta.url);
  const scripts = readdirSync(folder).filter((name) => name.endsWith('.js'));

  it.each(scripts)('%s marks at most one place for the shell’s JSON', (name) => {
    const text = readFileSync(new URL(name, folder), 'utf8');
    const marks = text.split('__KELVO_ARGS__').length - 1;
    expect(marks).toBe(TEMPLATES.includes(name.replace(/\.js$/, '')) ? 1 : 0);
  });
});

describe('shell page scripts in Chromium', () => {
  let chromium: LaunchedChromium;
  let page: Page;
  let calls: ShellCall[];
  let answer: (call: ShellCall) => unknown;

  beforeAll(async () => {
    chromium = await launchChromium();
    await chromium.context.route('http://kelvo.page/**', (route) =>
      route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>Kelvo</title><p>page</p>' }),
    );
    await chromium.context.addInitScript(RECORD_FAILURES);
    calls = await fakeShell(chromium.context, (call) => answer(call));
  });
  afterAll(async () => {
    await chromium?.close();
  });
  beforeEach(async () => {
    calls.length = 0;
    answer = () => null;
    page = await chromium.context.newPage();
    await page.goto(PAGE);
  });
  afterEach(async () => {
    expect(await page.evaluate(() => (window as unknown as { __failures: string[] }).__failures)).toEqual([]);
    await page.evaluate(() => localStorage.clear());
    await page.close();
  });

  async function run(name: string, args?: unknown) {
    await page.addScriptTag({ content: shellScript(name, args) });
  }
  async function dispatch(name: string, detail?: unknown) {
    await page.evaluate(([n, d]) => dispatchEvent(new CustomEvent(n as string, { detail: d })), [name, detail]);
  }
  /** Lets the page's calls reach the recording bridge. */
  const settle = () => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
  /** Waits for at least `count` calls, then gives stray ones a moment to show up. */
  async function callsAfter(count: number) {
    await expect.poll(() => calls.length).toBeGreaterThanOrEqual(count);
    await settle();
    return calls;
  }

  describe('session listener', () => {
    it.each([
      ['a stored access token', 'jwt', true],
      ['no stored access token', null, false],
    ])('reports at once whether the page holds %s', async (_, token, signedIn) => {
      if (token) await page.evaluate((t) => localStorage.setItem('kelvo.access', t), token);
      await run('session_listener');
      expect(await callsAfter(1)).toEqual([{ command: 'set_signed_in', args: { signedIn } }]);
    });

    it('reports the truth of every kelvo-session detail', async () => {
      await run('session_listener');
      for (const detail of [true, 1, 'oui', {}, false, 0, '', null, undefined]) await dispatch('kelvo-session', detail);
      expect((await callsAfter(10)).map((call) => call.args?.signedIn)).toEqual([false, true, true, true, true, false, false, false, false, false]);
    });
  });

  describe('assistant-face listener', () => {
    it('sends nothing at once, then the face of each announcement as text', async () => {
      await run('avatar_listener');
      await settle();
      expect(calls).toEqual([]);
      await dispatch('assistant-avatar', { avatar: 'renard', name: 'Kiki' });
      await dispatch('assistant-avatar', { avatar: 7 });
      await dispatch('assistant-avatar');
      await dispatch('assistant-avatar', 'renard');
      expect(await callsAfter(2)).toEqual([
        { command: 'set_avatar_icon', args: { face: 'renard' } },
        { command: 'set_avatar_icon', args: { face: '7' } },
      ]);
    });
  });

  describe('instance-address reporter', () => {
    it('reports the stored server with the window’s instance id, now and after each session change', async () => {
      await run('instance_address', { index: 3 });
      await page.evaluate(() => localStorage.setItem('kelvo.server', 'https://acme.kelvo.cloud'));
      await dispatch('kelvo-session', true);
      expect(await callsAfter(2)).toEqual([
        { command: 'learn_cloud', args: { index: 3, server: '' } },
        { command: 'learn_cloud', args: { index: 3, server: 'https://acme.kelvo.cloud' } },
      ]);
    });
  });

  it.each<[string, unknown, string, unknown]>([
    ['session_listener', undefined, 'kelvo-session', true],
    ['avatar_listener', undefined, 'assistant-avatar', { avatar: 'renard' }],
    ['instance_address', { index: 0 }, 'kelvo-session', true],
  ])('%s swallows the shell’s refusals', async (name, args, event, detail) => {
    answer = () => {
      throw new Error('refusé');
    };
    await run(name, args);
    await dispatch(event, detail);
    await callsAfter(1);
    await page.waitForTimeout(300); // an unhandled refusal would be reported by now
  });

  describe('call-panel session marker', () => {
    it.each([
      ['jwt-appel', 'jwt-appel'],
      [null, null],
    ])('notes the stored access token %s', async (token, expected) => {
      if (token) await page.evaluate((t) => localStorage.setItem('kelvo.access', t), token);
      await run('session_marker');
      expect(await page.evaluate(() => (window as unknown as { __kelvoSession: unknown }).__kelvoSession)).toBe(expected);
    });
  });

  describe('event and fragment scripts', () => {
    const AWKWARD = 'il a dit "oui" \\ puis\nsigné</script>\u2028fin ${x} `y` \'z\' é';

    it('dispatches exactly the given detail, however awkward, and can run any number of times', async () => {
      await page.evaluate(() => {
        const seen: unknown[] = ((window as unknown as { seen: unknown[] }).seen = []);
        addEventListener('kelvo-call', (event) => seen.push((event as CustomEvent).detail));
      });
      await run('dispatch', { name: 'kelvo-call', detail: AWKWARD });
      await run('dispatch', { name: 'kelvo-call', detail: 'deuxième' });
      expect(await page.evaluate(() => (window as unknown as { seen: unknown[] }).seen)).toEqual([AWKWARD, 'deuxième']);
    });

    it('sets the fragment, and a fragment cannot break out of its string', async () => {
      await run('set_hash', { fragment: 'conv:abc' });
      expect(await page.evaluate(() => location.hash)).toBe('#conv:abc');
      await run('set_hash', { fragment: '"; window.pwned = 1; "' });
      expect(await page.evaluate(() => 'pwned' in window)).toBe(false);
      expect(await page.evaluate(() => decodeURIComponent(location.hash))).toBe('#"; window.pwned = 1; "');
    });
  });
});
