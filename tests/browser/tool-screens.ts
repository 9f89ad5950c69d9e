// The tool screens alone in the real application context (tests/browser/fixtures/tool-screens.tsx), against
// the stand-in, for suites of screens whose routes are hosted by other screens.
import { afterAll, beforeAll, beforeEach } from 'vitest';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { ViteDevServer } from 'vite';
import type { Page } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { closeAll, openSignedIn, startFixtureServer } from './client';
import { startServer, type StandIn } from '../server/server';

export interface ToolScreensSuite {
  standIn: StandIn;
  /** A tab signed in as the person (Camille unless told) showing the screen, with the route's fragment. */
  open(screen: string, options?: { email?: string; hash?: string; mobile?: boolean }): Promise<Page>;
  shot(page: Page, name: string): Promise<unknown>;
}

export function toolScreensSuite(screens: string): ToolScreensSuite {
  let vite: ViteDevServer | undefined;
  let chromium: LaunchedChromium | undefined;
  let origin = '';
  const suite = {
    async open(screen: string, options: { email?: string; hash?: string; mobile?: boolean } = {}) {
      const path = `tests/browser/fixtures/tool-screens.html?server=${encodeURIComponent(suite.standIn.url)}&screen=${screen}${options.hash ?? ''}`;
      const page = await openSignedIn(chromium!, origin, suite.standIn, options.email, path);
      if (options.mobile) await page.setViewportSize({ width: 390, height: 844 });
      return page;
    },
    shot: (page: Page, name: string) => page.screenshot({ path: join(screens, `${name}.png`), fullPage: true }),
  } as ToolScreensSuite;
  beforeAll(async () => {
    mkdirSync(screens, { recursive: true });
    ({ vite, origin } = await startFixtureServer());
    suite.standIn = await startServer({ pacingMs: 1, allowedOrigins: [origin] });
    chromium = await launchChromium();
  });
  afterAll(() => closeAll(chromium, suite.standIn, vite));
  beforeEach(async () => {
    for (const open of chromium!.context.pages()) await open.close();
  });
  return suite;
}
