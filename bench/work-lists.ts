// See bench/work-lists. Goals: all tasks shown within 2 s and 10 MB; a sort change painted within 150 ms;
// no task over 50 ms while scrolling; "Projets" with 300 projects of 200 revisions within 1 s.
import type { Page } from 'playwright-core';
import { launchChromium } from '../tests/browser/chromium';
import { PEOPLE } from '../tests/server/fixtures';
import { startServer } from '../tests/server/server';
import { goalReport, openBenchPage, takeLongTasks } from './page';
import { fileURLToPath } from 'node:url';

const www = fileURLToPath(new URL('../www', import.meta.url));
const TASKS = 5_000;
const BODY_PROJECTS = 50;
const PROJECTS = 300;
const REVISIONS = 200;
const GOAL_TASKS_MS = 2_000;
const GOAL_TASKS_BYTES = 10 * 1024 * 1024;
const GOAL_SORT_MS = 150;
const GOAL_TASK_MS = 50;
const GOAL_PROJECTS_MS = 1_000;

async function seed(server: Awaited<ReturnType<typeof startServer>>) {
  const pg = server.db.pg;
  // 200 KB of JSON per project body.
  await pg.query(
    `insert into nodes (id, type, workspace, key, title, status, content_json)
     select ('b0000000-0000-4000-8000-' || lpad(g::text, 12, '0'))::uuid, 'project', 'atelier', 'bench-projet-' || g, 'Projet de mesure ' || g, 'running',
            jsonb_build_object('blob', repeat('x', 200 * 1024))
       from generate_series(1, $1) g`,
    [BODY_PROJECTS],
  );
  await pg.query(
    `insert into nodes (id, type, workspace, key, title, status, planned_at)
     select ('b1000000-0000-4000-8000-' || lpad(g::text, 12, '0'))::uuid, 'task', 'atelier', 'bench-tache-' || g, 'Tâche de mesure ' || lpad(g::text, 5, '0'), 'todo',
            to_char(current_date + (g % 60), 'YYYY-MM-DD')
       from generate_series(1, $1) g`,
    [TASKS],
  );
  await pg.query(
    `insert into node_people (node_id, user_id, created_by)
     select ('b1000000-0000-4000-8000-' || lpad(g::text, 12, '0'))::uuid, $2, $2 from generate_series(1, $1) g`,
    [TASKS, PEOPLE.camille.id],
  );
  await pg.query(
    `insert into edges (source, target, kind)
     select ('b1000000-0000-4000-8000-' || lpad(g::text, 12, '0'))::uuid, ('b0000000-0000-4000-8000-' || lpad((1 + g % $2)::text, 12, '0'))::uuid, 'part_of'
       from generate_series(1, $1) g`,
    [TASKS, BODY_PROJECTS],
  );
}

async function seedRevisions(server: Awaited<ReturnType<typeof startServer>>) {
  const pg = server.db.pg;
  await pg.query(
    `insert into nodes (id, type, workspace, key, title, status)
     select ('b2000000-0000-4000-8000-' || lpad(g::text, 12, '0'))::uuid, 'project', 'atelier', 'bench-revisions-' || g, 'Projet révisé ' || g, 'running'
       from generate_series(1, $1) g`,
    [PROJECTS],
  );
  await pg.query(
    `insert into node_revisions (node_id, version, operation, actor_kind, actor, changes, at)
     select ('b2000000-0000-4000-8000-' || lpad(p::text, 12, '0'))::uuid, v, 'updated', 'human', $3, jsonb_build_object('summary', 'Version ' || v), now() - (v || ' hours')::interval
       from generate_series(1, $1) p, generate_series(1, $2) v`,
    [PROJECTS, REVISIONS, PEOPLE.camille.id],
  );
}

async function timed(page: Page, hash: string, ready: string): Promise<{ ms: number; bytes: number }> {
  let bytes = 0;
  const count = (response: { request(): { sizes(): Promise<{ responseBodySize: number; responseHeadersSize: number }> } }) =>
    void response
      .request()
      .sizes()
      .then((sizes) => (bytes += sizes.responseBodySize + sizes.responseHeadersSize))
      .catch(() => undefined);
  page.on('response', count);
  const start = Date.now();
  await page.evaluate((target) => (location.hash = target), hash);
  await page.locator(ready).first().waitFor({ timeout: 60_000 });
  const ms = Date.now() - start;
  await page.waitForLoadState('networkidle');
  page.off('response', count);
  return { ms, bytes };
}

async function main() {
  const server = await startServer({ staticDir: www });
  await seed(server);
  await seedRevisions(server);
  const chromium = await launchChromium();
  const goals = goalReport();
  const { report } = goals;
  try {
    const page = await openBenchPage(chromium, server);
    await page.goto(`${server.url}/#home`);
    await page.waitForFunction("document.title.startsWith('Chat — ')");
    // The chunks come from a warm cache, as for a returning user.
    await timed(page, '#tasks/all', '[aria-label="Tâches"] [data-node-row]');
    await timed(page, '#home', 'main');

    const tasks = await timed(page, '#tasks/all', '[aria-label="Tâches"] [data-node-row]');
    report(`Tâches: rows after ${tasks.ms} ms (goal ${GOAL_TASKS_MS} ms)`, tasks.ms <= GOAL_TASKS_MS);
    report(`Tâches: ${(tasks.bytes / 1024 / 1024).toFixed(2)} MB transferred (goal 10 MB)`, tasks.bytes <= GOAL_TASKS_BYTES);

    await page.getByRole('button', { name: 'par échéance' }).click();
    const sortMs = await page.evaluate(async () => {
      const option = [...document.querySelectorAll<HTMLButtonElement>('[role="dialog"] button')].find((button) => button.textContent?.includes('Titre'));
      const start = performance.now();
      option!.click();
      await new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      return performance.now() - start;
    });
    report(`Sort change painted after ${sortMs.toFixed(0)} ms (goal ${GOAL_SORT_MS} ms)`, sortMs <= GOAL_SORT_MS);

    await takeLongTasks(page);
    for (let step = 0; step < 30; step += 1) {
      await page.mouse.move(640, 500);
      await page.mouse.wheel(0, 900);
      await page.waitForTimeout(30);
    }
    await page.waitForTimeout(500);
    const long = await takeLongTasks(page);
    const longest = long.length ? Math.max(...long) : 0;
    report(`Scrolling: ${long.length} tasks over 50 ms, the longest ${longest.toFixed(0)} ms (goal ${GOAL_TASK_MS} ms)`, longest <= GOAL_TASK_MS);

    await timed(page, '#home', 'main');
    const projects = await timed(page, '#projects', '[aria-label="Projets"] [data-node-row]');
    report(`Projets (${PROJECTS} of ${REVISIONS} revisions): cards after ${projects.ms} ms, ${(projects.bytes / 1024).toFixed(0)} KB (goal ${GOAL_PROJECTS_MS} ms)`, projects.ms <= GOAL_PROJECTS_MS);
  } finally {
    await chromium.close();
    await server.close();
  }
  process.exit(goals.missed ? 1 : 0);
}

void main();
