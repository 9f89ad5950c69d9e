// See bench/run-report. Goals: first rows within 1 s of the click, no task over 50 ms while typing or scrolling;
// likewise "Tout voir" over 20,000 runs.
import { fileURLToPath } from 'node:url';
import type { Locator, Page } from 'playwright-core';
import { launchChromium } from '../tests/browser/chromium';
import { PEOPLE } from '../tests/server/fixtures';
import { startServer, type StandIn } from '../tests/server/server';
import { openBenchPage, takeLongTasks } from './page';

const www = fileURLToPath(new URL('../www', import.meta.url));
const DOCUMENTS = 5_000;
const FAILED = 200;
const GOAL_FIRST_ROWS_MS = 1_000;
const GOAL_TASK_MS = 50;
const RUN = '20000000-0000-4000-8000-00000000b001';
const MANY_RUNS = 20_000;
/** The calculator whose panel lists the many runs. */
const CALCULATOR = { id: '10000000-0000-4000-8000-000000000060', key: 'calcul-marge' };
const CONVERSATION = 'bench-grand-import';

/** The big run, its documents and revisions, and a conversation whose step carries it. */
async function seed(server: StandIn) {
  const errors = Array.from({ length: FAILED }, (_, n) => (n % 2 ? { code: 'SAME_TARGET', line: n + 2, other_line: n + 1 } : { code: 'BAD_VALUE', line: n + 2, field: 'kind' }));
  const outcome = { applied: true, created: DOCUMENTS / 2, updated: DOCUMENTS / 2, failed: FAILED, types: ['contact'], errors };
  const pg = server.db.pg;
  await pg.query(
    `insert into runs (id, started_at, finished_at, actor, status, via, capability, outcome) values ($1, now() - interval '5 minutes', now() - interval '3 minutes', $2, 'ok', 'form', 'calculator.run', $3)`,
    [RUN, PEOPLE.camille.id, JSON.stringify(outcome)],
  );
  await pg.exec(`
    insert into nodes (id, type, workspace, key, title, kind, origin, properties)
    select ('40000000-0000-4000-8000-' || lpad(g::text, 12, '0'))::uuid, 'contact', 'atelier', 'grand-import-' || g,
           'Client importé n°' || g, 'client', 'automation', jsonb_build_object('city', (array['Lyon', 'Annecy', 'Grenoble'])[1 + g % 3], 'email', 'client' || g || '@exemple.fr')
      from generate_series(1, ${DOCUMENTS}) g;
    insert into node_revisions (node_id, version, operation, actor_kind, actor, previous, changes, at, run_id, run_via)
    select ('40000000-0000-4000-8000-' || lpad(g::text, 12, '0'))::uuid, 1,
           case when g % 2 = 0 then 'created' else 'updated' end, 'human', '${PEOPLE.camille.id}',
           case when g % 2 = 0 then null else '{"kind": "prospect"}'::jsonb end,
           jsonb_build_object('kind', 'client', 'properties', jsonb_build_object('city', 'Lyon')), now() - interval '4 minutes', '${RUN}', 'form'
      from generate_series(1, ${DOCUMENTS}) g;
    insert into node_revisions (node_id, version, operation, actor_kind, actor, previous, changes, at, run_id, run_via)
    select ('40000000-0000-4000-8000-' || lpad(g::text, 12, '0'))::uuid, 2, 'updated', 'human', '${PEOPLE.camille.id}',
           '{"properties": {"city": "Lyon"}}', jsonb_build_object('properties', jsonb_build_object('city', 'Annecy')), now() - interval '3 minutes', '${RUN}', 'form'
      from generate_series(1, ${DOCUMENTS}) g;
  `);
  const content = {
    runs: [{ run_id: 'bench-import', status: 'COMPLETED', user_id: PEOPLE.camille.id, input: { input_content: 'Importe le fichier clients.' }, content: 'Import terminé.',
      tools: [{ tool_call_id: 'bench-call', tool_name: 'run_python', tool_args: {}, result: { run: RUN } }] }],
  };
  await pg.query(
    `insert into nodes (type, workspace, key, title, status, origin, properties, content_json) values ('conversation', 'perso-camille', $1, 'Grand import', 'active', 'human', '{"session_id": "bench-import"}', $2)`,
    [CONVERSATION, JSON.stringify(content)],
  );
}

/** A year of a busy calculator: 20,000 runs, one every 26 minutes. */
async function seedManyRuns(server: StandIn) {
  await server.db.pg.query(
    `insert into runs (id, started_at, finished_at, actor, status, via, capability, outcome, source_node_id)
     select ('21000000-0000-4000-8000-' || lpad(g::text, 12, '0'))::uuid, now() - (g * 26 || ' minutes')::interval, now() - (g * 26 || ' minutes')::interval + interval '4 seconds',
            $2, 'ok', 'form', 'calculator.run', jsonb_build_object('applied', true, 'updated', 1 + g % 5, 'types', jsonb_build_array('contact')), $3
       from generate_series(1, $1) g`,
    [MANY_RUNS, PEOPLE.camille.id, CALCULATOR.id],
  );
}

/** Scrolls the list by `steps` turns of the wheel, then tells the longest task since the last count. */
async function scrollAndReport(page: Page, list: Locator, steps: number, pixels: number, what: string): Promise<boolean> {
  await list.hover();
  for (let step = 0; step < steps; step++) {
    await page.mouse.wheel(0, pixels);
    await page.waitForTimeout(16);
  }
  await page.waitForTimeout(500);
  const tasks = await takeLongTasks(page);
  const longest = tasks.length > 0 ? Math.max(...tasks) : 0;
  const ok = longest <= GOAL_TASK_MS;
  console.log(`${what}: ${tasks.length} tasks over 50 ms, the longest ${longest.toFixed(0)} ms (goal ${GOAL_TASK_MS} ms)${ok ? '' : '   (over the goal)'}`);
  return ok;
}

type RowsWindow = { rowsShown: Promise<{ pressed: number; painted: number }> };

/**
 * Clicks the target and tells how long after the click's call, and after the press itself, the frame holding
 * the list's first row was painted. The page watches for the row: a locator's wait polls only every 500 ms
 * after its first tries, which would add up to half a second to the figure.
 */
async function rowsAfterClick(page: Page, target: Locator, list: string): Promise<{ fromCall: number; fromPress: number }> {
  await target.waitFor();
  await page.evaluate((label) => {
    (window as unknown as RowsWindow).rowsShown = new Promise((resolve) => {
      let pressed = 0;
      addEventListener('pointerdown', () => (pressed ||= Date.now()), { capture: true, once: true });
      const watcher = new MutationObserver(() => {
        if (!document.querySelector(`[role=list][aria-label="${label}"] [role=listitem]`)) return;
        watcher.disconnect();
        requestAnimationFrame(() => requestAnimationFrame(() => resolve({ pressed, painted: Date.now() })));
      });
      watcher.observe(document.body, { subtree: true, childList: true });
    });
  }, list);
  const started = Date.now();
  await target.click();
  const { pressed, painted } = await page.evaluate(() => (window as unknown as RowsWindow).rowsShown);
  return { fromCall: painted - started, fromPress: painted - pressed };
}

/** "Tout voir" over 20,000 runs: first rows after the click, then scrolling without long tasks. */
async function measureAllRuns(chromium: Awaited<ReturnType<typeof launchChromium>>, server: StandIn): Promise<boolean> {
  const page = await openBenchPage(chromium, server, `#fiche:${CALCULATOR.key}`);
  const seeAll = page.getByRole('button', { name: /^Tout voir \(/ });
  await seeAll.waitFor({ timeout: 60_000 });
  const shown = await rowsAfterClick(page, seeAll, 'Toutes les exécutions');
  const firstOk = shown.fromCall <= GOAL_FIRST_ROWS_MS;
  console.log(`Tout voir over ${MANY_RUNS.toLocaleString('en')} runs: first rows after ${shown.fromCall} ms, ${shown.fromPress} ms after the press (goal ${GOAL_FIRST_ROWS_MS} ms)${firstOk ? '' : '   (over the goal)'}`);
  const list = page.getByRole('list', { name: 'Toutes les exécutions' });
  await page.waitForTimeout(1_000);
  await takeLongTasks(page);
  const taskOk = await scrollAndReport(page, list, 60, 600, 'Scrolling through the runs');
  await page.close();
  return firstOk && taskOk;
}

async function main() {
  const server = await startServer({ staticDir: www });
  const chromium = await launchChromium();
  let failed = false;
  try {
    await seed(server);
    const page = await openBenchPage(chromium, server, `#conv:${CONVERSATION}`);
    await page.getByRole('button', { name: '1 étape' }).click();
    const detail = page.getByRole('button', { name: 'Voir le détail' });
    await detail.waitFor();
    // Once to load the report's module as a returning user has it cached, then measured.
    await detail.click();
    await page.getByRole('list', { name: 'Documents de l’exécution' }).waitFor({ timeout: 30_000 });
    await page.reload();
    await page.getByRole('button', { name: '1 étape' }).click();
    await page.getByRole('button', { name: 'Voir le détail' }).waitFor();

    if (process.env.BENCH_DEBUG) {
      const opened = Date.now();
      page.on('request', (request) => request.url().includes('/db/') && console.log(Date.now() - opened, 'asked', new URL(request.url()).pathname));
      page.on('response', (response) => response.url().includes('/db/') && console.log(Date.now() - opened, 'answered', new URL(response.url()).pathname));
      await page.evaluate(() => localStorage.setItem('bench-debug', '1'));
      page.on('console', (message) => console.log(message.text()));
    }
    const shown = await rowsAfterClick(page, page.getByRole('button', { name: 'Voir le détail' }), 'Documents de l’exécution');
    const firstOk = shown.fromCall <= GOAL_FIRST_ROWS_MS;
    console.log(
      `Report of ${DOCUMENTS.toLocaleString('en')} documents and ${FAILED} failed lines: first rows after ${shown.fromCall} ms, ${shown.fromPress} ms after the press (goal ${GOAL_FIRST_ROWS_MS} ms)${firstOk ? '' : '   (over the goal)'}`,
    );
    if (!firstOk) failed = true;

    await page.waitForTimeout(1_000);
    await takeLongTasks(page);
    const search = page.getByRole('searchbox', { name: 'Rechercher dans les documents' });
    await search.click();
    await page.keyboard.type('annecy 42', { delay: 60 });
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Backspace');
    await page.waitForTimeout(300);
    const list = page.getByRole('list', { name: 'Documents de l’exécution' });
    if (!(await scrollAndReport(page, list, 40, 400, 'Typing in the search and scrolling'))) failed = true;

    await seedManyRuns(server);
    if (!(await measureAllRuns(chromium, server))) failed = true;
  } finally {
    await chromium.close();
    await server.close();
  }
  process.exitCode = failed ? 1 : 0;
}

await main();
