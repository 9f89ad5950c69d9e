import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// Unit and component tests: jsdom, Paris time, no network.
export default defineConfig({
  plugins: [react()],
  test: {
    environment: 'jsdom',
    include: ['frontend/**/*.test.{ts,tsx}', 'tests/server/**/*.test.ts'],
    setupFiles: ['tests/setup/jsdom.ts'],
    env: { TZ: 'Europe/Paris' },
    // Suites that start the stand-in boot an embedded Postgres first, which is slow on a busy machine.
    hookTimeout: 60_000,
  },
});
