// See bench/conversation. Goals: the last message painted within 1.5 s, a keystroke in the field handled within
// a frame (16 ms), no task over 50 ms while streaming or while a pasted picture uploads.
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { launchChromium } from '../tests/browser/chromium';
import { NODES } from '../tests/server/fixtures';
import { startServer } from '../tests/server/server';
import { openBenchPage, takeLongTasks } from './page';

const www = fileURLToPath(new URL('../www', import.meta.url));
const TURNS = 400;
const GOAL_PAINT_MS = 1_500;
const GOAL_TASK_MS = 50;
const GOAL_KEY_MS = 16;
const TYPED = 'Peux-tu reprendre les quantités du devis ?';
const LAST = 'Dernière réponse du fil, numéro 400.';
const PICTURE = 'plan-du-hall.png';
// The largest file the client takes.
const PICTURE_BYTES = 50 * 1024 * 1024;

function storedRun(index: number) {
  const paragraph = `Réponse ${index + 1} : la pose des suspensions du hall suit le plan joint, avec **douze** points d’accroche et un [[node:catalogue-2027]] pour les références.`;
  return {
    run_id: `bench-run-${String(index).padStart(4, '0')}`,
    status: 'COMPLETED',
    user_id: '00000000-0000-4000-8000-000000000001',
    input: { input_content: `Question ${index + 1} sur le devis de l’hôtel Bellecour ?` },
    content: index === TURNS - 1 ? LAST : `${paragraph}\n\n- Laiton brossé\n- Verre soufflé\n- Pose comprise`,
    tools: [{ tool_call_id: `c-${index}`, tool_name: 'search_nodes', tool_args: { about: 'Bellecour' }, result: '{"hits": []}', metrics: { duration: 0.4 } }],
    metrics: { duration: 4 },
    metadata: { level: 'everyday' },
  };
}

/** A Chromium trace of the page's main thread, with what restyled it: BENCH_TRACE=<prefix> keeps one per step. */
async function traced(context: BrowserContext, page: Page) {
  const session = await context.newCDPSession(page);
  let events: unknown[] = [];
  session.on('Tracing.dataCollected', (data: { value: unknown[] }) => events.push(...data.value));
  const categories = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'disabled-by-default-devtools.timeline.invalidationTracking', 'toplevel', 'blink', 'v8'];
  return {
    start: () => session.send('Tracing.start', { traceConfig: { includedCategories: categories } }),
    async end(file: string) {
      const complete = new Promise((resolve) => session.once('Tracing.tracingComplete', resolve));
      await session.send('Tracing.end');
      await complete;
      writeFileSync(file, JSON.stringify(events));
      events = [];
    },
  };
}

async function main() {
  const server = await startServer({ staticDir: www, pacingMs: 15 });
  const runs = Array.from({ length: TURNS }, (_, index) => storedRun(index));
  await server.db.pg.query('update nodes set content_json = $1::jsonb where id = $2', [JSON.stringify({ runs }), NODES.conversation.id]);
  const chromium = await launchChromium();
  let failed = false;
  try {
    const page = await openBenchPage(chromium, server);
    // Once to warm the HTTP cache as a returning user would have it, then measured.
    await page.goto(`${server.url}/#conv:${NODES.conversation.key}`);
    await page.getByText(LAST).waitFor({ timeout: 30_000 });
    await page.goto(`${server.url}/#home`);
    await page.waitForLoadState('networkidle');
    await page.evaluate(() => performance.mark('bench-open'));
    const opened = await page.evaluate(async ([key, last]) => {
      const start = performance.now();
      location.hash = `#conv:${key}`;
      await new Promise<void>((resolve) => {
        const look = () => {
          if (document.body.innerText.includes(last)) requestAnimationFrame(() => setTimeout(resolve, 0));
          else requestAnimationFrame(look);
        };
        look();
      });
      return performance.now() - start;
    }, [NODES.conversation.key, LAST] as const);
    const paintOk = opened <= GOAL_PAINT_MS;
    console.log(`${TURNS} stored turns: last message painted after ${opened.toFixed(0)} ms (goal ${GOAL_PAINT_MS} ms)${paintOk ? '' : '   (over the goal)'}`);
    if (!paintOk) failed = true;

    // The opening's own work (and its garbage) settles before the streaming is measured.
    await page.waitForTimeout(5_000);
    await takeLongTasks(page);
    if (process.env.BENCH_DEBUG) {
      await page.evaluate(() => localStorage.setItem('bench-debug', '1'));
      page.on('console', (message) => message.text().startsWith('longtask') && console.log(message.text()));
      await page.evaluate(() => console.log('longtask send-at', Math.round(performance.now()), 0));
    }
    // The work of each keystroke: React renders and commits a discrete input before its dispatch returns.
    const keys = await page.evaluate(async (text) => {
      const field = document.querySelector<HTMLTextAreaElement>('textarea[name="draft"]')!;
      const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
      field.focus();
      const times: number[] = [];
      for (let length = 1; length <= text.length; length += 1) {
        const start = performance.now();
        setValue.call(field, text.slice(0, length));
        field.dispatchEvent(new InputEvent('input', { bubbles: true, data: text[length - 1], inputType: 'insertText' }));
        times.push(performance.now() - start);
        await new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      }
      return times.sort((a, b) => a - b);
    }, TYPED);
    const median = keys[Math.floor(keys.length / 2)]!;
    const slowest = keys[keys.length - 1]!;
    const keyOk = median <= GOAL_KEY_MS;
    console.log(`Typing ${keys.length} keys into the field: median ${median.toFixed(1)} ms, slowest ${slowest.toFixed(1)} ms of work each (goal ${GOAL_KEY_MS} ms)${keyOk ? '' : '   (over the goal)'}`);
    if (!keyOk) failed = true;
    await takeLongTasks(page);

    const trace = process.env.BENCH_TRACE ? await traced(chromium.context, page) : null;
    await trace?.start();
    const field = page.locator('textarea[name="draft"]');
    await field.fill('Un long récapitulatif du devis, s’il te plaît');
    await field.press('Enter');
    // Looks only at the transcript's last turns: a text query over the whole page would be the bench's own long task.
    await page.waitForFunction((sent) => [...(document.querySelector('.conversation-column')?.children ?? [])].slice(-4).some((turn) => turn.textContent?.includes(sent)), 'Un long récapitulatif du devis, s’il te plaît', { polling: 100 });
    await page.locator('.thinking-now').first().waitFor().catch(() => {});
    await page.waitForFunction(() => !document.querySelector('[title="Arrêter la réponse"]'), null, { timeout: 120_000, polling: 100 });
    if (process.env.BENCH_DEBUG) await page.evaluate(() => console.log('longtask end-at', Math.round(performance.now()), 0));
    await page.waitForTimeout(4_000);
    await trace?.end(`${process.env.BENCH_TRACE}.send.json`);
    const tasks = await takeLongTasks(page);
    const longest = tasks.length > 0 ? Math.max(...tasks) : 0;
    const taskOk = longest <= GOAL_TASK_MS;
    console.log(`Streaming a long answer: ${tasks.length} tasks over 50 ms, the longest ${longest.toFixed(0)} ms (goal ${GOAL_TASK_MS} ms)${taskOk ? '' : '   (over the goal)'}`);
    if (!taskOk) failed = true;

    // A 50 MiB picture pasted into the field: read, hashed, asked for and sent to the storage.
    await page.evaluate(([name, bytes]) => {
      const mebibyte = new Uint8Array(1 << 20);
      for (let offset = 0; offset < mebibyte.length; offset += 65_536) crypto.getRandomValues(mebibyte.subarray(offset, offset + 65_536));
      const parts = Array.from({ length: bytes >> 20 }, () => mebibyte);
      (window as unknown as { benchPicture: File }).benchPicture = new File(parts, name, { type: 'image/png' });
    }, [PICTURE, PICTURE_BYTES] as const);
    await page.waitForTimeout(2_000);
    await takeLongTasks(page);
    await trace?.start();
    const uploaded = await page.evaluate(async (name) => {
      const field = document.querySelector('textarea[name="draft"]')!;
      const data = new DataTransfer();
      data.items.add((window as unknown as { benchPicture: File }).benchPicture);
      const start = performance.now();
      field.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      await new Promise<void>((resolve) => {
        const look = () => {
          const text = document.body.textContent ?? '';
          if (text.includes(name) && !text.includes('Transfert')) resolve();
          else setTimeout(look, 50);
        };
        look();
      });
      return performance.now() - start;
    }, PICTURE);
    await page.waitForTimeout(2_000);
    await trace?.end(`${process.env.BENCH_TRACE}.paste.json`);
    const uploadTasks = await takeLongTasks(page);
    const uploadLongest = uploadTasks.length > 0 ? Math.max(...uploadTasks) : 0;
    const uploadOk = uploadLongest <= GOAL_TASK_MS;
    console.log(`Pasting a ${PICTURE_BYTES >> 20} MiB picture: sent after ${uploaded.toFixed(0)} ms, ${uploadTasks.length} tasks over 50 ms, the longest ${uploadLongest.toFixed(0)} ms (goal ${GOAL_TASK_MS} ms)${uploadOk ? '' : '   (over the goal)'}`);
    if (!uploadOk) failed = true;
  } finally {
    await chromium.close();
    await server.close();
  }
  process.exitCode = failed ? 1 : 0;
}

await main();
