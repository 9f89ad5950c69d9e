// Builds the web client once for a browser test run: tests load what ships, a few files per page rather than
// the development server's hundreds of modules, which on a two-core machine took a third of the suite's time.
import { build } from 'vite';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { TestProject } from 'vitest/node';

declare module 'vitest' {
  export interface ProvidedContext {
    /** The folder holding this run's build of the web client. */
    builtClient: string;
  }
}

export default async function buildClientOnce(project: TestProject): Promise<() => void> {
  const folder = mkdtempSync(join(tmpdir(), 'kelvo-browser-client-'));
  await build({
    configFile: fileURLToPath(new URL('../../vite.config.ts', import.meta.url)),
    logLevel: 'error',
    build: { outDir: folder, emptyOutDir: true },
  });
  project.provide('builtClient', folder);
  return () => rmSync(folder, { recursive: true, force: true });
}
