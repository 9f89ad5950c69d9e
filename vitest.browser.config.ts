import { defineConfig } from 'vitest/config';
import { iconGroups } from './frontend/build/icon-groups-plugin';
import { interactiveRuntime } from './frontend/build/runtime-plugin';

// Browser tests drive Debian's Chromium through playwright-core; each file starts what it needs (its page server
// on a port of its own, its stand-in, its Chromium with a fresh profile, its Vite dependency cache for each
// worker), so files could run side by side; they run one at a time, since two at once on two cores starved an
// interactive note's turn past its budget, and six at once on six cores made a toast's exit class late.
export default defineConfig({
  // Browser tests build interactive pages in Node, with the renderer page's inline resources.
  plugins: [interactiveRuntime(), iconGroups()],
  test: {
    environment: 'node',
    include: ['tests/browser/**/*.test.ts'],
    globalSetup: ['tests/browser/built-client.ts'],
    testTimeout: 60_000,
    // A file's start hook waits until its stand-in, page server and Chromium are ready, which on a busy two-core
    // machine starting two files at once takes longer than any test's step.
    hookTimeout: 180_000,
    // `expect.poll` on what a page shows or the stand-in stored waits as long as Playwright's own waits (30 s).
    expect: { poll: { timeout: 30_000 } },
    fileParallelism: false,
    env: { TZ: 'Europe/Paris' },
  },
});
