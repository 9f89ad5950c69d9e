// See bench/admin. Goal: no task over 50 ms for any keystroke in the accounts' search or the person picker,
// with 2,000 accounts seeded here only.
import type { Locator, Page } from 'playwright-core';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../tests/browser/chromium';
import { startServer } from '../tests/server/server';
import { goalReport, openBenchPage, takeLongTasks } from './page';

const www = fileURLToPath(new URL('../www', import.meta.url));
const ACCOUNTS = 2_000;
const GOAL_TASK_MS = 50;
const FIRST_NAMES = ['Camille', 'Julien', 'Sophie', 'Lucas', 'Chloé', 'Antoine', 'Émilie', 'Hugo', 'Léa', 'Nathan', 'Inès', 'Théo'];
const LAST_NAMES = ['Martin', 'Bernard', 'Petit', 'Durand', 'Moreau', 'Lefèvre', 'Roux', 'Fournier', 'Girard', 'Bonnet'];

async function seed(server: Awaited<ReturnType<typeof startServer>>) {
  await server.db.pg.query(
    `insert into users (email, name, role, active, created_at, last_sign_in_at, has_password)
     select 'personne.' || g || '@atelier-lumiere.fr', ($2::text[])[1 + g % array_length($2, 1)] || ' ' || ($3::text[])[1 + (g / 12) % array_length($3, 1)] || ' ' || g,
            (array['member', 'member', 'member', 'occasional'])[1 + g % 4], g % 17 <> 0, now() - (g || ' hours')::interval,
            case when g % 5 = 0 then null else now() end, true
       from generate_series(1, $1) g`,
    [ACCOUNTS, FIRST_NAMES, LAST_NAMES],
  );
}

/** Types the text a key at a time, waiting for each answer to paint; the longest task of each keystroke. */
async function keystrokes(page: Page, field: Locator, text: string): Promise<number[]> {
  await field.focus();
  await page.waitForTimeout(300);
  await takeLongTasks(page);
  const longest: number[] = [];
  for (const key of text) {
    await page.keyboard.type(key);
    await page.evaluate(() => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
    await page.waitForTimeout(120);
    const tasks = await takeLongTasks(page);
    longest.push(tasks.length ? Math.max(...tasks) : 0);
  }
  return longest;
}

async function main() {
  const server = await startServer({ staticDir: www });
  await seed(server);
  const chromium = await launchChromium();
  const goals = goalReport();
  const { report } = goals;
  const say = (what: string, times: number[]) => {
    const worst = Math.max(...times);
    report(`${what}: ${times.length} keystrokes, the longest task ${worst.toFixed(0)} ms (goal ${GOAL_TASK_MS} ms) [${times.map((t) => t.toFixed(0)).join(" ")}]`, worst <= GOAL_TASK_MS);
  };
  try {
    const page = await openBenchPage(chromium, server);
    await page.goto(`${server.url}/#users`);
    const search = page.getByRole('searchbox', { name: 'Rechercher un compte' });
    await page.getByRole('list', { name: 'Comptes' }).getByRole('listitem').first().waitFor({ timeout: 60_000 });
    say(`"Rechercher un compte…" over ${ACCOUNTS} accounts`, await keystrokes(page, search, 'chloé moreau 1'));
    say('Clearing "Rechercher un compte…"', await keystrokes(page, search, '\b\b\b\b\b\b\b\b\b\b\b\b\b\b'));

    await page.evaluate(() => (location.hash = '#workspaces'));
    const atelier = page.getByRole('region', { name: 'Atelier', exact: true });
    await atelier.waitFor({ timeout: 60_000 });
    await atelier.getByRole('button', { name: /Qui y accède/ }).click();
    await atelier.getByRole('button', { name: 'Ajouter quelqu’un à « Atelier »' }).click();
    const picker = page.getByRole('combobox', { name: 'Ajouter quelqu’un à « Atelier »' });
    say(`PersonPicker over ${ACCOUNTS} accounts`, await keystrokes(page, picker, 'léa girard 2'));
  } finally {
    await chromium.close();
    await server.close();
  }
  process.exit(goals.missed ? 1 : 0);
}

void main();
