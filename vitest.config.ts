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
    // Suites that start the stand-in server (an embedded Postgres) need more than the default 10 s.
    hookTimeout: 60_000,
  },
});
