// The tool screens alone in the real application context (tests/browser/fixtures/tool-screens.tsx), against
// the stand-in, for suites of screens whose routes are hosted by other screens.
import type { Page } from 'playwright-core';
import { fixtureSuite } from './client';
import type { StandIn } from '../server/server';

export interface ToolScreensSuite {
  standIn: StandIn;
  /** A tab signed in as the person (Camille unless told) showing the screen, with the route's fragment. */
  open(screen: string, options?: { email?: string; hash?: string; mobile?: boolean }): Promise<Page>;
  shot(page: Page, name: string): Promise<unknown>;
}

export function toolScreensSuite(screens: string): ToolScreensSuite {
  const fixtures = fixtureSuite(screens);
  return {
    get standIn() {
      return fixtures.standIn;
    },
    async open(screen, options = {}) {
      const path = `/tests/browser/fixtures/tool-screens.html?server=${encodeURIComponent(fixtures.standIn.url)}&screen=${screen}${options.hash ?? ''}`;
      const page = await fixtures.signedIn(path, { email: options.email });
      if (options.mobile) await page.setViewportSize({ width: 390, height: 844 });
      return page;
    },
    shot: (page, name) => fixtures.shot(page, name, true),
  };
}
