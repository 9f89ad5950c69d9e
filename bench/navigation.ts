// See bench/navigation. Goals: Ctrl+K to a focused field listing recent documents under 150 ms (median), no
// task over 50 ms while the home grows to 300 conversations or while the open palette is resized.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { launchChromium } from '../tests/browser/chromium';
import { PEOPLE } from '../tests/server/fixtures';
import { startServer } from '../tests/server/server';
import { signIn } from '../tests/server/testing';

const www = fileURLToPath(new URL('../www', import.meta.url));
const CONVERSATIONS = 1_000;
const HOME_ROWS = 300;
const OPENINGS = 7;
const GOAL_OPEN_MS = 150;
const GOAL_TASK_MS = 50;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

/** The longest task since the last call, from the page's long-task observer. */
async function takeLongest(page: Page): Promise<{ count: number; longest: number }> {
  return page.evaluate(() => {
    const tasks = (window as unknown as { benchTasks: number[] }).benchTasks;
    const taken = tasks.splice(0);
    return { count: taken.length, longest: taken.length > 0 ? Math.max(...taken) : 0 };
  });
}

async function main() {
  const server = await startServer({ staticDir: www, pacingMs: 15 });
  await server.db.pg.query(
    `insert into nodes (type, workspace, key, title, status, origin, content_json, created_at, updated_at)
     select 'conversation', 'perso-camille', 'banc-' || n, 'Conversation de banc numéro ' || n, 'active', 'human', '{"runs": []}',
            now() - make_interval(hours => 5 * n + 1), now() - make_interval(hours => 5 * n)
       from generate_series(1, $1::int) n`,
    [CONVERSATIONS],
  );
  const chromium = await launchChromium();
  const tokens = await signIn(server, PEOPLE.camille.email);
  let failed = false;
  const report = (text: string, ok: boolean) => {
    console.log(`${text}${ok ? '' : '   (over the goal)'}`);
    if (!ok) failed = true;
  };
  try {
    const page = await chromium.context.newPage();
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.addInitScript({ content: 'window.__name = (target) => target;' });
    await page.addInitScript(
      ([session, origin]) => {
        localStorage.clear();
        localStorage.setItem('kelvo.device', '1');
        localStorage.setItem('kelvo.appBanner', '1');
        localStorage.setItem('kelvo.access', session.access_token);
        localStorage.setItem('kelvo.refresh', session.refresh_token);
        localStorage.setItem('kelvo.sessionServer', origin);
        const tasks: number[] = [];
        (window as unknown as { benchTasks: number[] }).benchTasks = tasks;
        new PerformanceObserver((list) => list.getEntries().forEach((entry) => tasks.push(entry.duration))).observe({ type: 'longtask', buffered: true });
      },
      [tokens, server.url] as const,
    );
    await page.goto(`${server.url}/#home`);
    await page.getByRole('heading', { name: 'Bonjour Camille.' }).waitFor({ timeout: 30_000 });
    await page.waitForLoadState('networkidle');

    // The first opening fetches the palette's chunk; the measured ones find it cached.
    const input = page.getByRole('combobox', { name: 'Rechercher un document' });
    await page.keyboard.press('Control+k');
    await page.getByText('Documents récents').waitFor();
    await page.keyboard.press('Escape');
    await page.evaluate(() =>
      window.addEventListener('keydown', (event) => {
        if (event.key === 'k' && event.ctrlKey) (window as unknown as { benchKeyAt: number }).benchKeyAt = event.timeStamp;
      }, true),
    );
    const openings: number[] = [];
    for (let round = 0; round < OPENINGS; round += 1) {
      await page.waitForTimeout(300);
      await page.keyboard.press('Control+k');
      const end = await page.evaluate(
        () =>
          new Promise<number>((resolve) => {
            const look = () => {
              const field = document.querySelector('#command-k-input');
              const listed = document.querySelector('#command-k-listbox [role="option"]');
              if (field && field === document.activeElement && listed) resolve(performance.now());
              else requestAnimationFrame(look);
            };
            look();
          }),
      );
      openings.push(end - (await page.evaluate(() => (window as unknown as { benchKeyAt: number }).benchKeyAt)));
      await input.press('Escape');
    }
    const opening = median(openings);
    report(`Ctrl+K to a focused field listing recent documents: median ${opening.toFixed(0)} ms of ${OPENINGS} (goal ${GOAL_OPEN_MS} ms)`, opening <= GOAL_OPEN_MS);

    await takeLongest(page);
    const more = page.getByRole('button', { name: 'Afficher plus' });
    while ((await page.locator('.ds-row').count()) < HOME_ROWS) {
      const shown = await page.locator('.ds-row').count();
      await more.click();
      await page
        .waitForFunction((before) => document.querySelectorAll('.ds-row').length > before, shown, { timeout: 30_000 })
        .catch(async (error: unknown) => {
          if (process.env.BENCH_DEBUG) await page.screenshot({ path: '/tmp/bench-home.png' });
          throw error;
        });
    }
    const grown = await takeLongest(page);
    report(
      `Home grown to ${await page.locator('.ds-row').count()} conversations: ${grown.count} tasks over 50 ms, the longest ${grown.longest.toFixed(0)} ms (goal ${GOAL_TASK_MS} ms)`,
      grown.longest <= GOAL_TASK_MS,
    );

    await page.keyboard.press('Control+k');
    await page.getByText('Documents récents').waitFor();
    await page.waitForTimeout(500);
    await takeLongest(page);
    for (let step = 1; step <= 20; step += 1) {
      await page.setViewportSize({ width: Math.round(1400 - (700 * step) / 20), height: 900 });
      await page.waitForTimeout(50);
    }
    await page.waitForTimeout(300);
    const resized = await takeLongest(page);
    report(`Open palette resized from 1,400 to 700 px in 20 steps: ${resized.count} tasks over 50 ms, the longest ${resized.longest.toFixed(0)} ms (goal ${GOAL_TASK_MS} ms)`, resized.longest <= GOAL_TASK_MS);
  } finally {
    await chromium.close();
    await server.close();
  }
  process.exit(failed ? 1 : 0);
}

void main();
