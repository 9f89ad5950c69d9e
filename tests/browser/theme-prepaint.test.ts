import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { serveFolder, type StaticServer } from './static-server';

const themeBoot = readFileSync(new URL('../../frontend/core/theme-boot.js', import.meta.url), 'utf8');
const designTokens = readFileSync(new URL('../../frontend/frame/design-tokens.css', import.meta.url), 'utf8');

// The page head as the boot work lays it out: the pre-paint script inline, then the style sheets. The body's
// first (blocking) script notes what the parser-time page looks like, before anything is painted and before
// any module runs; a module then notes it again.
const PAGE = `<!doctype html>
<html lang="fr" data-theme="light">
<head>
<meta charset="utf-8">
<meta name="theme-color" content="#FCFCFB">
<script>${themeBoot}</script>
<link rel="stylesheet" href="/tokens.css">
</head>
<body>
<script>
  window.beforePaint = {
    theme: document.documentElement.getAttribute('data-theme'),
    background: getComputedStyle(document.body).backgroundColor,
    themeColor: document.querySelector('meta[name="theme-color"]').content,
  };
</script>
<div id="root"></div>
<script type="module">
  window.atModule = { theme: document.documentElement.getAttribute('data-theme') };
</script>
</body>
</html>`;

// The real token file, and the main style sheet's page background.
const TOKENS = `${designTokens}\nbody { margin: 0; background: var(--surface-page); }`;

const LIGHT = { theme: 'light', background: 'rgb(252, 252, 251)', themeColor: '#FCFCFB' };
const DARK = { theme: 'dark', background: 'rgb(19, 19, 18)', themeColor: '#131312' };

describe('theme before the first paint', () => {
  let chromium: LaunchedChromium;
  let server: StaticServer;
  let folder: string;

  beforeAll(async () => {
    folder = mkdtempSync(join(tmpdir(), 'kelvo-theme-'));
    writeFileSync(join(folder, 'index.html'), PAGE);
    writeFileSync(join(folder, 'tokens.css'), TOKENS);
    server = await serveFolder(folder);
    chromium = await launchChromium();
  });
  afterAll(async () => {
    await chromium?.close();
    await server?.close();
    rmSync(folder, { recursive: true, force: true });
  });

  async function open(stored: string | null | 'unreadable', scheme: 'light' | 'dark'): Promise<Page> {
    const page = await chromium.context.newPage();
    await page.emulateMedia({ colorScheme: scheme });
    await page.addInitScript((value) => {
      if (value === 'unreadable') {
        Object.defineProperty(window, 'localStorage', {
          get() {
            throw new DOMException('denied', 'SecurityError');
          },
        });
      } else if (value === null) {
        window.localStorage.removeItem('kelvo-theme');
      } else {
        window.localStorage.setItem('kelvo-theme', value);
      }
    }, stored);
    await page.goto(server.url);
    await page.waitForFunction(() => 'atModule' in window);
    return page;
  }

  it.each([
    ['dark, on a light system', 'dark', 'light', DARK],
    ['light, on a dark system', 'light', 'dark', LIGHT],
    ['system, on a dark system', 'system', 'dark', DARK],
    ['system, on a light system', 'system', 'light', LIGHT],
    ['nothing, on a dark system', null, 'dark', DARK],
    ['unreadable storage, on a dark system', 'unreadable', 'dark', DARK],
    ['unreadable storage, on a light system', 'unreadable', 'light', LIGHT],
  ] as const)('stored %s', async (_case, stored, scheme, expected) => {
    const page = await open(stored, scheme);
    expect(await page.evaluate(() => (window as unknown as { beforePaint: unknown }).beforePaint)).toEqual(expected);
    expect(await page.evaluate(() => (window as unknown as { atModule: unknown }).atModule)).toEqual({
      theme: expected.theme,
    });
    await page.close();
  });
});
