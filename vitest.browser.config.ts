import { defineConfig } from 'vitest/config';
import { iconGroups } from './frontend/build/icon-groups-plugin';
import { interactiveRuntime } from './frontend/build/runtime-plugin';

// Browser tests drive Debian's Chromium through playwright-core; each file starts what it needs (its Vite on
// a port of its own, its stand-in, its Chromium with a fresh profile), so files could run side by side; they run
// one at a time, since four at once on eight cores still pushed a virtual list's scroll and a frame's height
// report past their waits.
export default defineConfig({
  // Browser tests build interactive pages in Node, with the renderer page's inline resources.
  plugins: [interactiveRuntime(), iconGroups()],
  test: {
    environment: 'node',
    include: ['tests/browser/**/*.test.ts'],
    globalSetup: ['tests/browser/built-client.ts'],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // `expect.poll` on what a page shows or the stand-in stored waits as long as Playwright's own waits (30 s).
    expect: { poll: { timeout: 30_000 } },
    fileParallelism: false,
    env: { TZ: 'Europe/Paris' },
  },
});
