import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { iconGroups } from './frontend/build/icon-groups-plugin';
import { interactiveRuntime } from './frontend/build/runtime-plugin';
import { WAIT_MS } from './tests/support/waits';

// Unit and component tests: jsdom for the client, Node for the stand-in's own, Paris time, no network.
export default defineConfig({
  plugins: [react(), interactiveRuntime(), iconGroups()],
  test: {
    projects: [
      { extends: true, test: { name: 'client', environment: 'jsdom', include: ['frontend/**/*.test.{ts,tsx}'], setupFiles: ['tests/setup/jsdom.ts'] } },
      { extends: true, test: { name: 'stand-in', environment: 'node', include: ['tests/server/**/*.test.ts'] } },
    ],
    // A worker for each core: Vitest's default leaves one idle for itself, half the machine on two cores.
    maxWorkers: availableParallelism(),
    env: { TZ: 'Europe/Paris' },
    // Suites that start the stand-in boot an embedded Postgres first, which is slow on a busy machine.
    hookTimeout: 60_000,
    // The first keyboard test of a file pays for loading user-event and the kit; on two busy cores that
    // alone can pass the default 5 s.
    testTimeout: 20_000,
    // `expect.poll` waits as long as Testing Library's queries do (tests/setup/jsdom.ts).
    expect: { poll: { timeout: WAIT_MS } },
  },
});
