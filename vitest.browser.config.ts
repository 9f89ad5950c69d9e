import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';
import { iconGroups } from './frontend/frame/kit/icon-groups-plugin';
import { interactiveRuntime } from './frontend/interactive/runtime-plugin';

// Browser tests drive Debian's Chromium through playwright-core; each file starts what it needs (its Vite on
// a port of its own, its stand-in, its Chromium with a fresh profile), so files run side by side. A file keeps
// about two cores busy (Chromium's renderer beside Node): on two cores, a second file at once only slows both,
// past the interactive engine's time budgets.
export default defineConfig({
  // Browser tests build interactive pages in Node, with the renderer page's inline resources.
  plugins: [interactiveRuntime(), iconGroups()],
  test: {
    environment: 'node',
    include: ['tests/browser/**/*.test.ts'],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // `expect.poll` on what a page shows or the stand-in stored waits as long as Playwright's own waits (30 s).
    expect: { poll: { timeout: 30_000 } },
    maxWorkers: Math.max(1, Math.floor(availableParallelism() / 2)),
    env: { TZ: 'Europe/Paris' },
  },
});
