// See bench/graph. Goals: first frame of the whole base within 2 s of opening `graph`; no task over 100 ms
// while the layout settles.
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../tests/browser/chromium';
import { startServer } from '../tests/server/server';
import { goalReport, openBenchPage, takeLongTaskTimes } from './page';

const www = fileURLToPath(new URL('../www', import.meta.url));
const DOCUMENTS = 5_000;
/** Each document links to the ones these steps further on: 4 × 5,000 = 20,000 relations. */
const STEPS = [1, 7, 31, 211];
const GOAL_FIRST_FRAME_MS = 2_000;
const GOAL_TASK_MS = 100;
/** The full screen's cooldown and final fit, with a margin. */
const SETTLE_MS = 5_500;

async function main() {
  const server = await startServer({ staticDir: www });
  // The newest documents, so that they are the ones the graph loads.
  await server.db.pg.query(
    `insert into nodes (type, workspace, key, title, updated_at)
     select (array['note','project','task','contact'])[1 + g % 4], 'common', 'graphe-' || g, 'Document du graphe ' || g, now() + g * interval '1 second'
     from generate_series(0, $1 - 1) g`,
    [DOCUMENTS],
  );
  await server.db.pg.query(
    `with numbered as (select id, (substring(key from 8))::int as n from nodes where key like 'graphe-%')
     insert into edges (source, target, kind)
     select a.id, b.id, 'related_to' from numbered a cross join unnest($1::int[]) as step join numbered b on b.n = (a.n + step) % $2`,
    [STEPS, DOCUMENTS],
  );
  const chromium = await launchChromium();
  const goals = goalReport();
  const { report } = goals;
  try {
    const page = await openBenchPage(chromium, server);
    await page.goto(`${server.url}/#home`);
    await page.waitForFunction("document.title.startsWith('Chat — ')");
    await page.waitForLoadState('networkidle');

    const profiler = process.env.BENCH_PROFILE ? await page.context().newCDPSession(page) : null;
    if (profiler) {
      await profiler.send('Profiler.enable');
      await profiler.send('Profiler.start');
    }
    const { opened, drawn } = await page.evaluate(async () => {
      const opened = performance.now();
      location.hash = '#graph';
      // The first frame that shows the graph: something drawn on the canvas, whose background is the page's.
      const drawn = () => {
        const canvas = document.querySelector<HTMLCanvasElement>('[data-graph-canvas] canvas');
        if (!canvas || canvas.width === 0 || !document.body.textContent?.includes('La base en graphe')) return false;
        const { data } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
        for (let index = 3; index < data.length; index += 4 * 7) if (data[index] !== 0) return true;
        return false;
      };
      await new Promise<void>((resolve) => {
        const look = () => (drawn() ? resolve() : requestAnimationFrame(look));
        look();
      });
      return { opened, drawn: performance.now() };
    });
    const counts = await page.locator('h1 + p').first().textContent();
    report(`Whole base (${counts}): first frame ${(drawn - opened).toFixed(0)} ms after opening (goal ${GOAL_FIRST_FRAME_MS} ms)`, drawn - opened <= GOAL_FIRST_FRAME_MS);

    await page.waitForTimeout(SETTLE_MS);
    if (profiler) {
      const { profile } = await profiler.send('Profiler.stop');
      const self = new Map<string, number>();
      const byId = new Map(profile.nodes.map((node) => [node.id, node]));
      const deltas = profile.timeDeltas ?? [];
      (profile.samples ?? []).forEach((id, index) => {
        const frame = byId.get(id)!.callFrame;
        const name = `${frame.functionName || '(anonymous)'} ${frame.url.split('/').pop()}:${frame.lineNumber}`;
        self.set(name, (self.get(name) ?? 0) + (deltas[index] ?? 0) / 1000);
      });
      console.log([...self].sort((a, b) => b[1] - a[1]).slice(0, 15).map(([name, ms]) => `${ms.toFixed(0)} ms ${name}`).join('\n'));
    }
    const tasks = await takeLongTaskTimes(page);
    if (process.env.BENCH_DEBUG) console.log(await page.evaluate(() => [...document.querySelectorAll('canvas')].map((canvas) => `${canvas.width}×${canvas.height}`).join(' ')));
    if (process.env.BENCH_DEBUG) console.log(tasks.map((task) => `${(task.start - opened).toFixed(0)}+${task.duration.toFixed(0)}`).join(' '), (drawn - opened).toFixed(0));
    const loading = tasks.filter((task) => task.start >= opened && task.start < drawn);
    const settling = tasks.filter((task) => task.start >= drawn);
    const longest = Math.max(0, ...settling.map((task) => task.duration));
    console.log(`While loading: ${loading.length} tasks over 50 ms, the longest ${Math.max(0, ...loading.map((task) => task.duration)).toFixed(0)} ms`);
    report(`While settling: ${settling.length} tasks over 50 ms, the longest ${longest.toFixed(0)} ms (goal ${GOAL_TASK_MS} ms)`, longest <= GOAL_TASK_MS);
  } finally {
    await chromium.close();
    await server.close();
  }
  process.exit(goals.missed ? 1 : 0);
}

void main();
