// See bench/markdown-editor. Goals: opened within 1.5 s, no task over 50 ms while typing at the end.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { launchChromium } from '../tests/browser/chromium';
import { serveFolder } from '../tests/browser/static-server';

const root = fileURLToPath(new URL('..', import.meta.url));
const PARAGRAPHS = 3_000;
const TYPED = 'Cinquante caractères tapés à la fin de la note ok.';
const GOAL_OPEN_MS = 1_500;
const GOAL_TASK_MS = 50;
// After typing, the editor reports the text once the typing pauses and every block's Markdown is known (written
// a slice at a time after opening); that work counts too, and the text typed must be in the report.
const SETTLE_MS = Number(process.env.BENCH_SETTLE_MS ?? 3_000);

function longBody(): string {
  const paragraphs: string[] = [];
  for (let index = 0; index < PARAGRAPHS; index += 1) {
    if (index % 100 === 0) paragraphs.push(`## Partie ${index / 100 + 1}`);
    paragraphs.push(`Paragraphe ${index + 1} : la pose des suspensions du hall suit le **plan joint**, avec douze points d’accroche et un [lien](https://example.org/${index}).`);
  }
  return `${paragraphs.join('\n\n')}\n`;
}

async function main() {
  const out = mkdtempSync(join(tmpdir(), 'kelvo-markdown-bench-'));
  // The application's own build settings, with the editor's test page as the entry.
  await build({
    configFile: join(root, 'vite.config.ts'),
    root,
    logLevel: 'error',
    build: { outDir: out, emptyOutDir: true, rollupOptions: { input: join(root, 'tests/browser/fixtures/markdown-editor.html') } },
  });
  const server = await serveFolder(out);
  const chromium = await launchChromium();
  let failed = false;
  try {
    const page = await chromium.context.newPage();
    await page.setViewportSize({ width: 1280, height: 860 });
    if (process.env.BENCH_DEBUG) page.on('console', (message) => console.log(message.text()));
    await page.goto(`${server.url}/tests/browser/fixtures/markdown-editor.html`);
    await page.waitForFunction(() => typeof window.showBody === 'function');
    // The editor's chunk is fetched once, as the first body of a session would; the measure is a second body.
    await page.evaluate(() => window.showBody('Chauffe.'));
    const body = longBody();
    const opened = await page.evaluate((markdown) => window.showBody(markdown), body);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
    const openOk = opened <= GOAL_OPEN_MS;
    console.log(`Opening ${PARAGRAPHS} paragraphs in the editor: ${opened.toFixed(0)} ms (goal ${GOAL_OPEN_MS} ms)${openOk ? '' : '   (over the goal)'}`);

    await page.evaluate(() => {
      const editor = document.querySelector<HTMLElement>('.ProseMirror')!;
      editor.focus();
      const selection = getSelection()!;
      selection.selectAllChildren(editor);
      selection.collapseToEnd();
      window.changes = [];
      (window as unknown as { tasks: number[] }).tasks = [];
      new PerformanceObserver((list) => list.getEntries().forEach((entry) => (window as unknown as { tasks: number[] }).tasks.push(entry.duration))).observe({ type: 'longtask' });
    });
    await page.keyboard.type(TYPED, { delay: 20 });
    await page.waitForTimeout(SETTLE_MS);
    const { tasks, reported } = await page.evaluate(() => ({
      tasks: (window as unknown as { tasks: number[] }).tasks,
      reported: window.changes.at(-1) ?? '',
    }));
    if (process.env.BENCH_DEBUG) console.log('tasks', tasks.map(Math.round).join(' '), 'reported tail', JSON.stringify(reported.slice(-120)));
    const longest = tasks.length > 0 ? Math.max(...tasks) : 0;
    const typedOk = longest <= GOAL_TASK_MS && reported.trimEnd().endsWith(TYPED);
    console.log(
      `Typing ${TYPED.length} characters at its end: ${tasks.length} tasks over 50 ms, the longest ${longest.toFixed(0)} ms (goal ${GOAL_TASK_MS} ms)` +
        `${reported.trimEnd().endsWith(TYPED) ? '' : '; the text typed was not reported'}${typedOk ? '' : '   (over the goal)'}`,
    );
    failed = !openOk || !typedOk;
  } finally {
    await chromium.close();
    await server.close();
    rmSync(out, { recursive: true, force: true });
  }
  if (failed) process.exit(1);
}

await main();
