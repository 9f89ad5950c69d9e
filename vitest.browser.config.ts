import { defineConfig } from 'vitest/config';

// Browser tests drive Debian's Chromium through playwright-core; each file starts what it needs.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['tests/browser/**/*.test.ts'],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
    env: { TZ: 'Europe/Paris' },
  },
});
