// See bench/interactive. Goals: the form note's start-up turn median ≤ 500 ms (its budget is 1500 ms), engine
// memory after start-up ≤ 16 MiB; in the built client, the chart note's first drawn frame ≤ 1.5 s after it
// is opened (warm cache), and a runaway turn's message within its budget and the 250 ms margin.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { interactiveRuntime } from '../frontend/build/runtime-plugin';
import { launchChromium } from '../tests/browser/chromium';
import { serveFolder } from '../tests/browser/static-server';
import { INTERACTIVE } from '../tests/server/fixtures';
import { startServer, type StandIn } from '../tests/server/server';
import { signIn } from '../tests/server/testing';
import { LIMITS, turnBudget, type TurnPhase } from '../frontend/interactive/protocol';
import type { EngineRun } from './interactive-harness/harness';
import { goalReport, openBenchPage } from './page';
import { RUNAWAY, addRunawayNotes } from './interactive-runaway';

const RUNS = 15;
const KEYS = 60;
const OPENINGS = 5;
const GOAL_STARTUP_MS = 500;
const GOAL_MEMORY_BYTES = 16 * 1024 * 1024;
const GOAL_FIRST_FRAME_MS = 1500;
const LOADING = 'Chargement du contenu interactif…';
const www = fileURLToPath(new URL('../www', import.meta.url));

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
};

/**
 * Each page's engine turns as its worker announces them, with the time, in window.benchTurns; and for each
 * worker, when it was made and when each kind of message first came from it, in window.benchWorkers.
 */
const RECORD_TURNS = `(() => {
  const turns = [];
  const workers = [];
  window.benchTurns = turns;
  window.benchWorkers = workers;
  const Base = window.Worker;
  window.Worker = class extends Base {
    constructor(url, options) {
      super(url, options);
      const seen = { created: performance.now() };
      workers.push(seen);
      this.addEventListener('message', (event) => {
        const kind = event.data && event.data.kind;
        if (typeof kind === 'string' && !(kind in seen)) seen[kind] = performance.now();
        if (kind === 'turn') turns.push({ phase: event.data.phase, at: performance.now() });
      });
    }
  };
})();`;

/** Where the time of one opening went, in ms after the hash change. */
type Steps = Record<string, number>;

/**
 * The steps of the opening that began at `opened`: the document's answer, the worker made, the first message
 * of each kind from it (`loaded`: the engine set up and the page started; `request`: the first data query),
 * the loading message gone and the chart drawn.
 */
function openingSteps(page: Page, opened: number, painted: number, drawn: number): Promise<Steps> {
  return page.evaluate(
    ({ opened, painted, drawn }) => {
      const worker = (window as unknown as { benchWorkers: Record<string, number>[] }).benchWorkers.find((seen) => seen.created >= opened) ?? {};
      const answered = (performance.getEntriesByType('resource') as PerformanceResourceTiming[]).find(
        (entry) => entry.startTime >= opened && /\/api\/interactive\/[^/]+$/.test(entry.name),
      );
      const steps: Record<string, number> = { 'document answered': (answered?.responseEnd ?? Number.NaN) - opened };
      for (const [kind, at] of Object.entries(worker)) steps[kind === 'created' ? 'worker made' : `worker's first ${kind}`] = at - opened;
      return { ...steps, 'first frame painted': painted, 'chart drawn': drawn };
    },
    { opened, painted, drawn },
  );
}

interface Opened {
  /** from the hash change to the loading message gone, the page's first frame drawn */
  painted: number | null;
  stop: { message: string; at: number } | null;
  opened: number;
}

/** Opens a note's page in the signed-in tab and waits for its first drawn frame or its stop. */
function openNote(page: Page, key: string): Promise<Opened> {
  return page.evaluate(
    ({ key, loading }) =>
      new Promise<Opened>((resolve) => {
        const opened = performance.now();
        let loadingSeen = false;
        location.hash = `#fiche:${key}`;
        const look = () => {
          const alert = document.querySelector('main [role="alert"]');
          if (alert) return resolve({ painted: null, stop: { message: alert.textContent ?? '', at: performance.now() }, opened });
          const waiting = [...document.querySelectorAll('p[role="status"]')].some((status) => status.textContent === loading);
          loadingSeen ||= waiting;
          if (loadingSeen && !waiting) return resolve({ painted: performance.now() - opened, stop: null, opened });
          requestAnimationFrame(look);
        };
        look();
      }),
    { key, loading: LOADING },
  );
}

/** When the chart note's chart is drawn: its canvas holds something, and the total is shown. */
async function chartDrawn(page: Page, title: string): Promise<number> {
  const root = page.frameLocator(`iframe[title="${title}"]`).frameLocator('#content').locator('#interactive-root');
  const at = await root.evaluate(
    () =>
      new Promise<number>((resolve) => {
        const look = () => {
          const canvas = document.querySelector('canvas');
          if (canvas && canvas.width > 0 && document.getElementById('interactive-root')!.textContent!.includes('€')) {
            const { data } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
            for (let index = 3; index < data.length; index += 4 * 7) if (data[index] !== 0) return resolve(performance.timeOrigin + performance.now());
          }
          requestAnimationFrame(look);
        };
        look();
      }),
  );
  return at - (await page.evaluate(() => performance.timeOrigin));
}

async function leaveNote(page: Page): Promise<void> {
  await page.evaluate(() => {
    location.hash = '#home';
  });
  await page.waitForFunction("document.title.startsWith('Chat — ')");
}

async function engineFigures(server: StandIn, report: (line: string, ok: boolean) => void): Promise<void> {
  const out = mkdtempSync(join(tmpdir(), 'kelvo-bench-interactive-'));
  await build({
    configFile: false,
    logLevel: 'error',
    root: fileURLToPath(new URL('./interactive-harness', import.meta.url)),
    base: './',
    plugins: [interactiveRuntime()],
    build: { outDir: out, emptyOutDir: true, target: 'es2022' },
  });
  const folder = await serveFolder(out);
  const chromium = await launchChromium();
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
    const slowest = (values: number[]) => Math.max(...values).toFixed(0);
    console.log(`  fresh instance each time: set-up median ${median(fresh.map((run) => run.setupMs)).toFixed(0)} ms, slowest ${slowest(fresh.map((run) => run.setupMs))} ms; start-up turn median ${median(fresh.map((run) => run.startupMs)).toFixed(0)} ms, slowest ${slowest(fresh.map((run) => run.startupMs))} ms`);
    const errors = runs.flatMap((run) => (run.error ? [run.error] : []));
    const startup = median(runs.map((run) => run.startupMs));
    const memory = Math.max(...runs.map((run) => run.memoryBytes));
    console.log(`form note, ${RUNS} runs`);
    console.log(`  engine set-up (the document model, before the page starts): median ${median(runs.map((run) => run.setupMs)).toFixed(0)} ms`);
    report(
      `  start-up turn: median ${startup.toFixed(0)} ms, fastest ${Math.min(...runs.map((run) => run.startupMs)).toFixed(0)} ms, slowest ${Math.max(...runs.map((run) => run.startupMs)).toFixed(0)} ms (goal ≤ ${GOAL_STARTUP_MS} ms)`,
      startup <= GOAL_STARTUP_MS && errors.length === 0,
    );
    report(`  engine memory after start-up: ${(memory / 1024 / 1024).toFixed(1)} MiB (goal ≤ 16 MiB)`, memory <= GOAL_MEMORY_BYTES);
    if (errors.length > 0) console.log(`  page stopped: ${errors[0]}`);
    const turns: number[] = await page.evaluate((keys) => window.benchTyping(keys), KEYS);
    const sorted = [...turns].sort((a, b) => a - b);
    console.log(`  typing in a page of 4,000 nodes, ${KEYS} keys: event turn median ${median(turns).toFixed(1)} ms, 95th percentile ${sorted[Math.ceil(sorted.length * 0.95) - 1]!.toFixed(1)} ms (the frame's drawing comes on top)`);
  } finally {
    await chromium.close();
    await folder.close();
    rmSync(out, { recursive: true, force: true });
  }
}

async function clientFigures(server: StandIn, report: (line: string, ok: boolean) => void): Promise<void> {
  const chromium = await launchChromium();
  try {
    await chromium.context.addInitScript({ content: RECORD_TURNS });
    const page = await openBenchPage(chromium, server, '#home');
    await page.waitForFunction("document.title.startsWith('Chat — ')");
    await page.waitForLoadState('networkidle');

    // The first opening fills the caches (and the stand-in's copy of the dataset); the next ones are timed.
    const title = 'Tableau des ventes';
    const painted: number[] = [];
    const drawn: number[] = [];
    const steps: Steps[] = [];
    for (let opening = 0; opening <= OPENINGS; opening += 1) {
      const opened = await openNote(page, INTERACTIVE.chartNote.key);
      if (opened.stop) throw new Error(`the chart note stopped: ${opened.stop.message}`);
      const chart = await chartDrawn(page, title);
      if (opening > 0) {
        painted.push(opened.painted!);
        drawn.push(chart - opened.opened);
        steps.push(await openingSteps(page, opened.opened, opened.painted!, chart - opened.opened));
      }
      await leaveNote(page);
    }
    console.log(`chart note, opened ${OPENINGS} times with a warm cache`);
    report(`  first drawn frame: median ${median(painted).toFixed(0)} ms, slowest ${Math.max(...painted).toFixed(0)} ms after opening (goal ≤ ${GOAL_FIRST_FRAME_MS} ms)`, median(painted) <= GOAL_FIRST_FRAME_MS);
    console.log(`  chart drawn: median ${median(drawn).toFixed(0)} ms, slowest ${Math.max(...drawn).toFixed(0)} ms after opening`);
    const stepMedians = Object.keys(steps[0]!).map((step) => [step, median(steps.map((one) => one[step] ?? Number.NaN))] as const);
    console.log(`  where the time goes (medians, ms after opening): ${stepMedians.sort((a, b) => a[1] - b[1]).map(([step, at]) => `${step} ${at.toFixed(0)}`).join(', ')}`);

    console.log('pages that keep filling arrays, from the start of the runaway turn to its message');
    for (const { key, phase } of RUNAWAY) {
      await page.evaluate(() => (window as unknown as { benchTurns: unknown[] }).benchTurns.splice(0));
      let opened = await openNote(page, key);
      if (phase === 'event') {
        if (opened.stop) throw new Error(`the page stopped before its input: ${opened.stop.message}`);
        await page.frameLocator(`iframe[title="${key}"]`).frameLocator('#content').getByLabel('Recherche').pressSequentially('L');
        opened = await page.evaluate(
          () =>
            new Promise<Opened>((resolve) => {
              const look = () => {
                const alert = document.querySelector('main [role="alert"]');
                if (alert) resolve({ painted: null, stop: { message: alert.textContent ?? '', at: performance.now() }, opened: 0 });
                else requestAnimationFrame(look);
              };
              look();
            }),
        );
      }
      const turns: { phase: TurnPhase; at: number }[] = await page.evaluate(() => (window as unknown as { benchTurns: { phase: TurnPhase; at: number }[] }).benchTurns);
      const start = turns.filter((turn) => turn.phase === phase).at(-1);
      const allowed = turnBudget(phase) + LIMITS.turnMarginMs;
      const taken = start && opened.stop ? opened.stop.at - start.at : Number.POSITIVE_INFINITY;
      report(
        `  ${phase === 'event' ? 'an input handler' : 'start-up, inside a try'}: “${opened.stop?.message}” ${taken.toFixed(0)} ms after the turn began (its budget ${turnBudget(phase)} ms and the ${LIMITS.turnMarginMs} ms margin: ${allowed} ms)`,
        opened.stop?.message === 'Le calcul de la page a été interrompu.' && taken <= allowed + 100,
      );
      await leaveNote(page);
    }
  } finally {
    await chromium.close();
  }
}

async function main() {
  const server = await startServer({ pacingMs: 1, staticDir: www });
  await addRunawayNotes(server);
  const goals = goalReport();
  try {
    await engineFigures(server, goals.report);
    await clientFigures(server, goals.report);
  } finally {
    await server.close();
  }
  process.exit(goals.missed ? 1 : 0);
}

await main();
