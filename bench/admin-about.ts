// The About screen in the built client, in Chromium against the stand-in: the time from the click on a link to
// the screen painted with its 107-entry changelog, median of several opens (the first one fetches the chunk);
// also when the last entry is drawn and the longest main-thread task meanwhile.
// Run by bench/admin. Goal: median under 250 ms.
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../tests/browser/chromium';
import { startServer } from '../tests/server/server';
import { goalReport, openBenchPage, takeLongTasks } from './page';

const www = fileURLToPath(new URL('../www', import.meta.url));
const OPENS = 9;
const ENTRIES = 107;
const GOAL_MEDIAN_MS = 250;

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
};

async function main() {
  const server = await startServer({ staticDir: www });
  const chromium = await launchChromium();
  const goals = goalReport();
  try {
    const page = await openBenchPage(chromium, server, '#home');
    await page.getByRole('textbox').first().waitFor({ timeout: 30_000 });
    const shown: number[] = [];
    const complete: number[] = [];
    const tasks: number[] = [];
    for (let open = 0; open < OPENS; open += 1) {
      await page.evaluate(() => (window.location.hash = '#home'));
      await page.waitForTimeout(300);
      await takeLongTasks(page);
      const elapsed = await page.evaluate(
        (entries) =>
          new Promise<{ shown: number; complete: number }>((resolve, reject) => {
            const link = document.createElement('a');
            link.href = '#about';
            document.body.append(link);
            const start = performance.now();
            let shownAt = 0;
            link.click();
            link.remove();
            // The frame after the one that holds the content is when it is on screen.
            const painted = (then: (at: number) => void) => requestAnimationFrame(() => setTimeout(() => then(performance.now() - start)));
            const check = () => {
              const headings = document.querySelector('[aria-label="Historique des versions"]')?.querySelectorAll('h2').length ?? 0;
              if (headings > 0 && shownAt === 0) {
                shownAt = -1;
                painted((at) => (shownAt = at));
              }
              if (headings === entries) {
                watcher.disconnect();
                painted((at) => {
                  const wait = () => (shownAt > 0 ? resolve({ shown: shownAt, complete: at }) : setTimeout(wait, 5));
                  wait();
                });
              }
            };
            const watcher = new MutationObserver(check);
            watcher.observe(document.body, { childList: true, subtree: true });
            check();
            setTimeout(() => reject(new Error('the changelog was not complete within 10 s')), 10_000);
          }),
        ENTRIES,
      );
      shown.push(elapsed.shown);
      complete.push(elapsed.complete);
      const opened = await takeLongTasks(page);
      if (process.env.BENCH_DEBUG) console.log(open, elapsed, opened.map(Math.round));
      tasks.push(...opened);
    }
    const middle = median(shown);
    goals.report(
      `About with a ${ENTRIES}-entry changelog, from the click to the screen painted: median ${middle.toFixed(0)} ms over ${OPENS} opens (first ${shown[0]!.toFixed(0)} ms, slowest ${Math.max(...shown).toFixed(0)} ms; goal ${GOAL_MEDIAN_MS} ms)`,
      middle <= GOAL_MEDIAN_MS,
    );
    console.log(`Last of the ${ENTRIES} entries drawn: median ${median(complete).toFixed(0)} ms after the click`);
    const longest = tasks.length ? Math.max(...tasks) : 0;
    console.log(`Longest main-thread task while opening: ${longest.toFixed(0)} ms over ${OPENS} opens`);
  } finally {
    await chromium.close();
    await server.close();
  }
  if (goals.missed) process.exitCode = 1;
}

await main();
