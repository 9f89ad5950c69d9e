// See bench/documents. Goals: home fetches no documents chunk and stays under 300 KB gzip; a 3,000-paragraph
// note editable within 1.5 s; no task over 50 ms while typing at its end.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import type { Page } from 'playwright-core';
import { launchChromium } from '../tests/browser/chromium';
import { DOCUMENT_PAGES } from '../tests/server/fixtures';
import { startServer } from '../tests/server/server';
import { goalReport, openBenchPage, takeLongTasks } from './page';

const www = fileURLToPath(new URL('../www', import.meta.url));
const PARAGRAPHS = 3_000;
const GOAL_GZIP_JS = 300 * 1024;
const GOAL_OPEN_MS = 1_500;
const GOAL_TASK_MS = 50;
const TYPED = 'Fin de la journée : tout est rangé, lustre posé. O';
/** The documents screens' chunk and the Markdown editor's: neither belongs to the first screen. */
const DOCUMENT_CHUNK = /^assets\/(DocumentScreen|MarkdownEditor|MarkdownBody|editor|milkdown)[-.]/i;
const LAST = `Paragraphe ${PARAGRAPHS} : dernier relevé de l’atelier.`;

function longNote(): string {
  const paragraphs = Array.from({ length: PARAGRAPHS - 1 }, (_, index) =>
    index % 50 === 0 ? `## Semaine ${index / 50 + 1}` : `Paragraphe ${index + 1} : vernis des pieds de lampe, câblage des suspensions et **contrôle** du laiton.`,
  );
  return [...paragraphs, LAST].join('\n\n');
}

const gzipKb = (files: string[]) => files.reduce((total, file) => total + gzipSync(readFileSync(join(www, file)), { level: 9 }).length, 0) / 1024;

async function fetchedScripts(page: Page, open: () => Promise<void>): Promise<string[]> {
  const fetched = new Set<string>();
  const listen = (response: { url(): string; ok(): boolean }) => {
    const path = new URL(response.url()).pathname.replace(/^\//, '');
    if (response.ok() && path.endsWith('.js')) fetched.add(path);
  };
  page.on('response', listen);
  await open();
  await page.waitForLoadState('networkidle');
  page.off('response', listen);
  return [...fetched].sort();
}

async function main() {
  const server = await startServer({ staticDir: www });
  await server.db.pg.query('update nodes set content = $1 where id = $2', [longNote(), DOCUMENT_PAGES.markdownNote.id]);
  const chromium = await launchChromium();
  const goals = goalReport();
  const { report } = goals;
  try {
    const page = await openBenchPage(chromium, server);
    const home = await fetchedScripts(page, async () => {
      await page.goto(`${server.url}/#home`);
      await page.waitForFunction("document.title.startsWith('Chat — ')");
    });
    const documents = (await fetchedScripts(page, async () => {
      await page.evaluate((key) => (location.hash = `#fiche:${key}/edit`), DOCUMENT_PAGES.markdownNote.key);
      await page.locator('[contenteditable="true"]').first().waitFor({ timeout: 30_000 });
    })).filter((file) => !home.includes(file));
    const homeKb = gzipKb(home);
    const leaked = home.filter((file) => DOCUMENT_CHUNK.test(file));
    report(`Signed-in home: ${home.length} scripts, ${homeKb.toFixed(1)} KB gzip (goal 300 KB)`, homeKb * 1024 <= GOAL_GZIP_JS);
    report(`Documents chunks fetched by home: ${leaked.length ? leaked.join(', ') : 'none'}`, leaked.length === 0);
    console.log(`Fetched for the edit view: ${documents.join(', ') || 'nothing more'} (${gzipKb(documents).toFixed(1)} KB gzip)`);

    // Measured from a warm cache, as a returning user opens it.
    await page.goto(`${server.url}/#home`);
    await page.waitForLoadState('networkidle');
    const opened = await page.evaluate(
      async ([key, last]) => {
        const start = performance.now();
        location.hash = `#fiche:${key}/edit`;
        await new Promise<void>((resolve) => {
          const look = () => {
            const editor = document.querySelector('[contenteditable="true"]');
            if (editor?.lastElementChild?.textContent?.includes(last)) requestAnimationFrame(() => setTimeout(resolve, 0));
            else requestAnimationFrame(look);
          };
          look();
        });
        return performance.now() - start;
      },
      [DOCUMENT_PAGES.markdownNote.key, LAST] as const,
    );
    report(`A ${PARAGRAPHS}-paragraph note editable after ${opened.toFixed(0)} ms (goal ${GOAL_OPEN_MS} ms)`, opened <= GOAL_OPEN_MS);

    await page.waitForTimeout(3_000);
    const editor = page.locator('[contenteditable="true"]').first();
    await editor.evaluate((element) => {
      element.focus();
      const end = document.createRange();
      end.selectNodeContents(element);
      end.collapse(false);
      const selection = getSelection()!;
      selection.removeAllRanges();
      selection.addRange(end);
    });
    await takeLongTasks(page);
    await page.keyboard.type(TYPED, { delay: 30 });
    await page.waitForTimeout(1_500);
    const tasks = await takeLongTasks(page);
    const longest = tasks.length ? Math.max(...tasks) : 0;
    report(`${TYPED.length} characters typed at its end: ${tasks.length} tasks over 50 ms, the longest ${longest.toFixed(0)} ms (goal ${GOAL_TASK_MS} ms)`, longest <= GOAL_TASK_MS);
  } finally {
    await chromium.close();
    await server.close();
  }
  process.exit(goals.missed ? 1 : 0);
}

void main();
