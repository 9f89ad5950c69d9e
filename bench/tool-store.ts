// See bench/tool-store. Goal: no main-thread task over 50 ms while a search is typed over 400 entries.
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../tests/browser/chromium';
import { goalReport, openBenchPage, takeLongTasks } from './page';
import { startServer } from '../tests/server/server';

const www = fileURLToPath(new URL('../www', import.meta.url));
const ENTRIES = 400;
const GOAL_TASK_MS = 50;
const TYPED = 'serveur 37';

/** 370 more tool servers in ten categories, only for this measure (the seed has 30 entries). */
const BENCH_ENTRIES = `
insert into mcp_catalogue (key, type, label, blurb, category, url, auth_mode, scopes)
select 'banc-' || g, 'mcp', 'Serveur ' || g, 'Un serveur d’essai n°' || g || ' pour mesurer le magasin.',
       'Catégorie ' || (g % 10), 'https://banc-' || g || '.example.com/mcp', 'oauth2', '[]'
  from generate_series(1, ${ENTRIES - 30}) g`;

async function main() {
  const server = await startServer({ staticDir: www });
  await server.db.pg.query(BENCH_ENTRIES);
  const chromium = await launchChromium();
  const goals = goalReport();
  try {
    const page = await openBenchPage(chromium, server, '#company:tools');
    await page.getByRole('button', { name: 'Ajouter un outil' }).click({ timeout: 30_000 });
    await page.getByText(`${ENTRIES} outils`).waitFor({ timeout: 30_000 });
    await page.waitForTimeout(1_000);
    await takeLongTasks(page);

    await page.getByRole('searchbox', { name: 'Rechercher un outil' }).pressSequentially(TYPED, { delay: 60 });
    await page.getByText(/^\d+ sur 400$/).waitFor({ timeout: 30_000 });
    await page.waitForTimeout(1_000);
    const tasks = await takeLongTasks(page);
    const max = tasks.length ? Math.max(...tasks) : 0;
    goals.report(
      `"${TYPED}" typed over ${ENTRIES} entries: ${tasks.filter((duration) => duration > GOAL_TASK_MS).length} tasks over 50 ms, the longest ${max.toFixed(0)} ms (goal ${GOAL_TASK_MS} ms)`,
      max <= GOAL_TASK_MS,
    );
  } finally {
    await chromium.close();
    await server.close();
  }
  process.exit(goals.missed ? 1 : 0);
}

void main();
