// See bench/library. Goal: no main-thread task over 50 ms while the list grows to 2,000 rows, nor while a
// search is typed over it.
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../tests/browser/chromium';
import { goalReport, openBenchPage, takeLongTasks } from './page';
import { startServer } from '../tests/server/server';

const www = fileURLToPath(new URL('../www', import.meta.url));
const ROWS = 2_000;
const GOAL_TASK_MS = 50;
const TYPED = 'Fiche de banc';

/** 2,000 more sales documents, only for this measure. */
const BENCH_ROWS = `
insert into nodes (type, workspace, key, title, content, created_at, updated_at)
select 'note', 'ventes', 'banc-' || g, 'Fiche de banc n°' || g, 'Relevé de banc ' || g,
       now() - interval '1 hour' - g * interval '1 minute', now() - interval '1 hour' - g * interval '1 minute'
  from generate_series(1, ${ROWS}) g`;

async function main() {
  const server = await startServer({ staticDir: www });
  await server.db.pg.query(BENCH_ROWS);
  const chromium = await launchChromium();
  const goals = goalReport();
  const { report } = goals;
  try {
    const page = await openBenchPage(chromium, server);
    const longest = async () => {
      const tasks = await takeLongTasks(page);
      return { count: tasks.filter((duration) => duration > GOAL_TASK_MS).length, max: tasks.length ? Math.max(...tasks) : 0 };
    };

    await page.goto(`${server.url}/#docs`);
    const rows = page.getByRole('region', { name: 'Documents de la bibliothèque' }).locator('[data-node-row]');
    // Rows listed, mounted or not: each list tells its size to assistive technology. Read by the page's own
    // selector engine: Playwright's locators walk every element of the page on the page's thread.
    const rowCount = () =>
      page.evaluate(() =>
        [...document.querySelectorAll('[aria-label="Documents de la bibliothèque"] [role="list"]')].reduce(
          (sum, list) => sum + Number(list.querySelector('[role="listitem"]')?.getAttribute('aria-setsize') ?? 0),
          0,
        ),
      );
    const mounted = () => page.evaluate(() => document.querySelectorAll('[aria-label="Documents de la bibliothèque"] [data-node-row]').length);
    await rows.first().waitFor({ timeout: 30_000 });
    await page.waitForTimeout(1_000);
    await longest();

    await page.mouse.move(640, 500);
    const start = Date.now();
    while ((await rowCount()) < ROWS) {
      await page.mouse.wheel(0, 20_000);
      await page.waitForTimeout(100);
      if (Date.now() - start > 120_000) throw new Error(`only ${await rowCount()} rows after two minutes`);
    }
    const scrolled = await longest();
    report(
      `Scrolled to ${await rowCount()} rows (${await mounted()} mounted) in ${((Date.now() - start) / 1000).toFixed(1)} s: ${scrolled.count} tasks over 50 ms, the longest ${scrolled.max.toFixed(0)} ms (goal ${GOAL_TASK_MS} ms)`,
      scrolled.max <= GOAL_TASK_MS,
    );

    await page.getByRole('searchbox', { name: 'Rechercher dans la bibliothèque' }).pressSequentially(TYPED, { delay: 60 });
    // Looked for among paragraphs only: a text locator reads every element of the page, on the page's thread.
    await page.waitForFunction((typed) => [...document.querySelectorAll('p')].some((line) => line.textContent?.includes(`résultats pour « ${typed} »`)), TYPED, {
      timeout: 30_000,
      polling: 100,
    });
    await page.waitForTimeout(1_000);
    const searched = await longest();
    report(`"${TYPED}" typed and searched: ${searched.count} tasks over 50 ms, the longest ${searched.max.toFixed(0)} ms (goal ${GOAL_TASK_MS} ms)`, searched.max <= GOAL_TASK_MS);
  } finally {
    await chromium.close();
    await server.close();
  }
  process.exit(goals.missed ? 1 : 0);
}

void main();
