import { readdirSync, readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import { configDefaults, defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { iconGroups } from './frontend/build/icon-groups-plugin';
import { interactiveRuntime } from './frontend/build/runtime-plugin';
import { STAND_IN_START_MS, WAIT_MS } from './tests/support/waits';

// Paris time, for every worker: threads share the process's time zone, so it is set here, before any starts.
process.env.TZ = 'Europe/Paris';

const CLIENT_TESTS = 'frontend/**/*.test.{ts,tsx}';
/**
 * Client files that run in Node's own global scope, in a process of their own each: those that ask for the
 * node environment (the stand-in's integration tests among them), and jsdom files that need Node's web
 * crypto and streams, or replace `location`, which a page's own context does not allow.
 */
const frontend = fileURLToPath(new URL('frontend/', import.meta.url));
const NODE_SCOPE_TESTS = [
  ...readdirSync(frontend, { recursive: true, encoding: 'utf8' })
    .filter((file) => /\.test\.tsx?$/.test(file) && readFileSync(frontend + file, 'utf8').includes('@vitest-environment node'))
    .map((file) => `frontend/${file}`),
  'frontend/core/interactive.test.ts',
  'frontend/core/shell.test.ts',
  'frontend/core/signin.test.ts',
  'frontend/core/stream.test.ts',
  'frontend/signin/SignInPage.test.tsx',
];

// Unit and component tests: jsdom for the client, Node for the stand-in's own, Paris time, no network.
export default defineConfig({
  plugins: [react(), interactiveRuntime(), iconGroups()],
  test: {
    projects: [
      // Each jsdom file runs in a fresh context of its own, its modules loaded anew, in workers that load jsdom
      // once: a process for each file spent most of the suite's time loading jsdom again.
      {
        extends: true,
        test: {
          name: 'client', environment: 'jsdom', include: [CLIENT_TESTS], exclude: [...configDefaults.exclude, ...NODE_SCOPE_TESTS],
          setupFiles: ['tests/setup/jsdom.ts'], pool: 'vmThreads',
        },
      },
      { extends: true, test: { name: 'client-node', environment: 'jsdom', include: NODE_SCOPE_TESTS, setupFiles: ['tests/setup/jsdom.ts'] } },
      { extends: true, test: { name: 'stand-in', environment: 'node', include: ['tests/server/**/*.test.ts'] } },
    ],
    // A worker for each core: Vitest's default leaves one idle for itself, half the machine on two cores.
    maxWorkers: availableParallelism(),
    // Suites that start the stand-in boot an embedded Postgres first, which is slow on a busy machine.
    hookTimeout: STAND_IN_START_MS,
    // The first keyboard test of a file pays for loading user-event and the kit; on two busy cores that
    // alone can pass the default 5 s.
    testTimeout: 20_000,
    // `expect.poll` waits as long as Testing Library's queries do (tests/setup/jsdom.ts).
    expect: { poll: { timeout: WAIT_MS } },
  },
});
