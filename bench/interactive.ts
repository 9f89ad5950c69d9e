// See bench/interactive. Goals: the form note's start-up turn median ≤ 500 ms (its budget is 1500 ms), engine
// memory after start-up ≤ 16 MiB.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { launchChromium } from '../tests/browser/chromium';
import { serveFolder } from '../tests/browser/static-server';
import { INTERACTIVE } from '../tests/server/fixtures';
import { startServer } from '../tests/server/server';
import { signIn } from '../tests/server/testing';
import type { EngineRun } from './interactive-harness/harness';

const RUNS = 15;
const KEYS = 60;
const GOAL_STARTUP_MS = 500;
const GOAL_MEMORY_BYTES = 16 * 1024 * 1024;

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
};

async function main() {
  const out = mkdtempSync(join(tmpdir(), 'kelvo-bench-interactive-'));
  await build({
    configFile: false,
    logLevel: 'error',
    root: fileURLToPath(new URL('./interactive-harness', import.meta.url)),
    base: './',
    build: { outDir: out, emptyOutDir: true, target: 'es2022' },
  });
  const server = await startServer({ pacingMs: 1 });
  const folder = await serveFolder(out);
  const chromium = await launchChromium();
  let failed = false;
  try {
    const tokens = await signIn(server);
    const get = async (path: string, body?: unknown) =>
      (await fetch(`${server.url}/api${path}`, {
        method: body === undefined ? 'GET' : 'POST',
        headers: { authorization: `Bearer ${tokens.access_token}`, 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      })).json();
    const document = await get(`/interactive/${INTERACTIVE.formNote.id}`);
    const read = await get(`/interactive/${INTERACTIVE.formNote.id}/call`, { hash: document.hash, method: 'self.read', args: {} });
    const page = await chromium.context.newPage();
    await page.goto(`${folder.url}/index.html`);
    await page.waitForFunction(() => typeof window.benchEngine === 'function');
    const fresh: EngineRun[] = await page.evaluate(([doc, answer, count]) => window.benchEngine(doc, answer, count, true), [document, read, RUNS] as const);
    const runs: EngineRun[] = await page.evaluate(([doc, answer, count]) => window.benchEngine(doc, answer, count, false), [document, read, RUNS] as const);
    console.log(`  fresh instance each time: start-up turn median ${median(fresh.map((run) => run.startupMs)).toFixed(0)} ms, slowest ${Math.max(...fresh.map((run) => run.startupMs)).toFixed(0)} ms`);
    const errors = runs.flatMap((run) => (run.error ? [run.error] : []));
    const startup = median(runs.map((run) => run.startupMs));
    const memory = Math.max(...runs.map((run) => run.memoryBytes));
    console.log(`form note, ${RUNS} runs`);
    console.log(`  start-up turn: median ${startup.toFixed(0)} ms, fastest ${Math.min(...runs.map((run) => run.startupMs)).toFixed(0)} ms, slowest ${Math.max(...runs.map((run) => run.startupMs)).toFixed(0)} ms (goal ≤ ${GOAL_STARTUP_MS} ms)`);
    console.log(`  engine memory after start-up: ${(memory / 1024 / 1024).toFixed(1)} MiB (goal ≤ 16 MiB)`);
    if (errors.length > 0) console.log(`  page stopped: ${errors[0]}`);
    const turns: number[] = await page.evaluate((keys) => window.benchTyping(keys), KEYS);
    const sorted = [...turns].sort((a, b) => a - b);
    console.log(`  typing in a page of 4,000 nodes, ${KEYS} keys: event turn median ${median(turns).toFixed(1)} ms, 95th percentile ${sorted[Math.ceil(sorted.length * 0.95) - 1]!.toFixed(1)} ms (the frame's drawing comes on top)`);
    failed = errors.length > 0 || startup > GOAL_STARTUP_MS || memory > GOAL_MEMORY_BYTES;
  } finally {
    await chromium.close();
    await folder.close();
    await server.close();
    rmSync(out, { recursive: true, force: true });
  }
  process.exit(failed ? 1 : 0);
}

await main();
