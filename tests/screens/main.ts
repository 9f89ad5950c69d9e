// `npm run screens`: the contact sheet. Starts the stand-in with the built client, signs in as the seeded
// administrator in Chromium, visits every shot of shots.ts at 1280×860 and 390×844, light and dark, and
// writes the pictures and one page showing them side by side (build/screens/index.html by default).
// A tool to look with, not a test: it fails only when a route cannot be reached or the page logs an error.
//
//   npm run screens                      every shot
//   npm run screens -- tache note        only the shots whose name or route holds one of the words
//   npm run screens -- --out DIR --jobs N
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page, Request, Response } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from '../browser/chromium';
import { sessionStorageFor } from '../browser/client';
import { startServer } from '../server/server';
import { signIn } from '../server/testing';
import { contactSheet, type Picture, type Taken } from './sheet';
import { SHOTS, type Layout, type Shot } from './shots';

const root = fileURLToPath(new URL('../..', import.meta.url));
const SIZES: Record<Layout, { width: number; height: number }> = { desktop: { width: 1280, height: 860 }, phone: { width: 390, height: 844 } };
const THEMES = ['light', 'dark'] as const;
/** How long the network must stay silent before a screen counts as loaded (a loading state shows after 300 ms). */
const QUIET_MS = 400;
/** Longer than any screen takes on a loaded machine; a screen still loading then is photographed as it is. */
const SETTLE_LIMIT_MS = 20_000;
const STEP_TIMEOUT_MS = 30_000;
const FAILURE_PAGE = 'L’application a rencontré une erreur.';
/** The browser's own controls (date fields, for instance) in the language of the people who use Kelvo. */
const FRENCH = ['--lang=fr-FR'];

interface Options {
  out: string;
  jobs: number;
  words: string[];
}

function parseArguments(argv: string[]): Options {
  const options: Options = { out: join(root, 'build/screens'), jobs: 3, words: [] };
  for (let index = 0; index < argv.length; index += 1) {
    const argument = argv[index]!;
    if (argument === '--out') options.out = argv[++index] ?? options.out;
    else if (argument === '--jobs') options.jobs = Math.max(1, Number(argv[++index]) || 1);
    else options.words.push(argument.toLowerCase());
  }
  return options;
}

/** Requests still open on a page; an event stream counts as done once its answer starts. */
function trackRequests(page: Page): (limitMs?: number) => Promise<void> {
  const open = new Set<Request>();
  let changed = Date.now();
  const done = (request: Request) => {
    open.delete(request);
    changed = Date.now();
  };
  page.on('request', (request) => {
    open.add(request);
    changed = Date.now();
  });
  page.on('requestfinished', done);
  page.on('requestfailed', done);
  page.on('response', (response) => {
    if ((response.headers()['content-type'] ?? '').includes('text/event-stream')) done(response.request());
  });
  return async (limitMs = SETTLE_LIMIT_MS) => {
    const until = Date.now() + limitMs;
    while (Date.now() < until && (open.size > 0 || Date.now() - changed < QUIET_MS)) await page.waitForTimeout(50);
    await page.evaluate(() => document.fonts.ready.then(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))));
  };
}

interface Tab {
  page: Page;
  settle: () => Promise<void>;
  /** Errors the page logged since the last shot began. */
  errors: string[];
  /** Puts the tab's storage back as it was before the shot, for pages that read it at load. */
  reset?: () => Promise<void>;
}

/** `row` asks for one object and reads 406 as "none": the browser still logs that answer as a failed load. */
function answeredNone(response: Response): boolean {
  return response.status() === 406 && (response.request().headers()['accept'] ?? '').includes('application/vnd.pgrst.object+json');
}

function openTab(page: Page): Tab {
  const tab: Tab = { page, settle: trackRequests(page), errors: [] };
  const noneAnswers = new Set<string>();
  page.setDefaultTimeout(STEP_TIMEOUT_MS);
  page.on('response', (response) => {
    if (answeredNone(response)) noneAnswers.add(response.url());
  });
  page.on('console', (message) => {
    if (message.type() !== 'error') return;
    const { url } = message.location();
    if (message.text().startsWith('Failed to load resource')) {
      if (!noneAnswers.has(url)) tab.errors.push(`console: ${message.text()} ${url}`);
      return;
    }
    tab.errors.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => tab.errors.push(`exception: ${error.message}`));
  return tab;
}

function addressOf(origin: string, shot: Shot): string {
  return shot.route.startsWith('/') ? `${origin}${shot.route}` : `${origin}/${shot.route ? `#${shot.route}` : ''}`;
}

/** Loads the shot's address in a fresh document, waits for its screen and does what the shot does. */
async function show(tab: Tab, origin: string, shot: Shot, layout: Layout): Promise<void> {
  const { page } = tab;
  await page.goto('about:blank');
  await tab.reset?.();
  await page.goto(addressOf(origin, shot));
  await page.waitForFunction(() => document.querySelector('.boot') === null, undefined, { polling: 100 });
  if (shot.ready) await shot.ready(page, layout);
  await tab.settle();
  if (shot.act) {
    await shot.act(page, layout);
    await tab.settle();
  }
}

/** Why the page does not show the shot's route, or null when it does. */
async function unreached(page: Page, shot: Shot): Promise<string | null> {
  if (await page.getByText(FAILURE_PAGE).count()) return `the page failed: ${FAILURE_PAGE}`;
  if (shot.signedOut) return null;
  if (await page.locator('input[name="kelvo-account-address"]').count()) return 'signed out';
  const { hash, pathname } = await page.evaluate(() => ({ hash: decodeURIComponent(location.hash.slice(1)), pathname: location.pathname }));
  if (shot.route.startsWith('/')) {
    const wanted = shot.shownAs ?? shot.route;
    return pathname === wanted ? null : `shown at ${pathname} instead of ${wanted}`;
  }
  return hash === shot.route ? null : `shown at #${hash} instead of #${shot.route}`;
}

/** Whether the page shows the theme once the frame after the change has been drawn. */
async function themeShown(page: Page, theme: string): Promise<boolean> {
  return page.evaluate(
    (wanted) => new Promise<boolean>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(document.documentElement.dataset.theme === wanted)))),
    theme,
  );
}

async function setTheme(tab: Tab, theme: (typeof THEMES)[number]): Promise<void> {
  await tab.page.emulateMedia({ colorScheme: theme, reducedMotion: 'reduce' });
}

/** The shot's pictures at one width, in both themes. */
async function photograph(tab: Tab, origin: string, shot: Shot, layout: Layout, out: string): Promise<{ pictures: Picture[]; faults: string[] }> {
  const pictures: Picture[] = [];
  const faults: string[] = [];
  const { page } = tab;
  await page.setViewportSize(SIZES[layout]);
  for (const theme of THEMES) {
    await setTheme(tab, theme);
    // The signed-in frame follows the system's theme as it changes; pages outside it read the theme at load.
    if (theme === 'light' || !(await themeShown(page, theme))) await show(tab, origin, shot, layout);
    await page.waitForFunction((wanted) => document.documentElement.dataset.theme === wanted, theme);
    await tab.settle();
    if (theme === 'light') {
      const why = await unreached(page, shot);
      if (why) faults.push(`${layout}: ${why}`);
    }
    const file = `${shot.name}-${layout}-${theme}.png`;
    await page.screenshot({ path: join(out, file), animations: 'disabled', caret: 'hide' });
    pictures.push({ file, caption: `${SIZES[layout].width}×${SIZES[layout].height} ${theme === 'light' ? 'clair' : 'sombre'}`, width: SIZES[layout].width });
  }
  return { pictures, faults };
}

async function take(tab: Tab, origin: string, shot: Shot, out: string): Promise<Taken> {
  const taken: Taken = { name: shot.name, route: shot.route, pictures: [], faults: [] };
  for (const layout of ['desktop', 'phone'] as const) {
    if (shot.only && shot.only !== layout) continue;
    tab.errors = [];
    try {
      const { pictures, faults } = await photograph(tab, origin, shot, layout, out);
      taken.pictures.push(...pictures);
      taken.faults.push(...faults);
    } catch (error) {
      taken.faults.push(`${layout}: not reached: ${(error instanceof Error ? error.message : String(error)).split('\n')[0]}`);
      const file = `${shot.name}-${layout}-failed.png`;
      await tab.page.screenshot({ path: join(out, file) }).then(
        () => taken.pictures.push({ file, caption: `${layout} : là où il s’est arrêté`, width: SIZES[layout].width }),
        () => undefined,
      );
    }
    taken.faults.push(...tab.errors.map((error) => `${layout}: ${error}`));
  }
  return taken;
}

/** A tab's storage before its first page: the given entries only, on a device that has run the client. */
async function prepareStorage(page: Page, origin: string, entries: Record<string, string>): Promise<void> {
  await page.goto(`${origin}/config.json`);
  await page.evaluate((stored) => {
    localStorage.clear();
    sessionStorage.clear();
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  }, entries);
}

async function runQueue<T, R>(items: T[], workers: number, work: (item: T, worker: number) => Promise<R>): Promise<R[]> {
  const results: R[] = new Array(items.length);
  let next = 0;
  await Promise.all(
    Array.from({ length: Math.min(workers, items.length) }, async (_, worker) => {
      while (next < items.length) {
        const index = next++;
        results[index] = await work(items[index]!, worker);
      }
    }),
  );
  return results;
}

function wanted(shot: Shot, words: string[]): boolean {
  return words.length === 0 || words.some((word) => shot.name.includes(word) || shot.route.toLowerCase().includes(word));
}

async function main(): Promise<number> {
  const options = parseArguments(process.argv.slice(2));
  const www = join(root, 'www');
  if (!existsSync(join(www, 'index.html'))) {
    console.error('No built client in www/: run `make build` (or `npm run build`) first.');
    return 2;
  }
  const shots = SHOTS.filter((shot) => wanted(shot, options.words));
  rmSync(options.out, { recursive: true, force: true });
  mkdirSync(options.out, { recursive: true });

  // Tokens that outlive the run: tabs that refreshed at once would spend the same refresh token.
  const standIn = await startServer({ staticDir: www, pacingMs: 1, accessTtlSeconds: 24 * 60 * 60 });
  const origin = standIn.url;
  const browsers: LaunchedChromium[] = [];
  const started = Date.now();
  try {
    const device = { 'kelvo.device': '1', 'kelvo.reviewSnoozeUntil': String(Date.now() + 24 * 60 * 60 * 1000) };
    const signedIn = await launchChromium(FRENCH);
    browsers.push(signedIn);
    const tokens = await signIn(standIn);
    const tabs: Tab[] = [];
    for (let index = 0; index < options.jobs; index += 1) tabs.push(openTab(await signedIn.context.newPage()));
    await prepareStorage(tabs[0]!.page, origin, { ...device, ...sessionStorageFor(tokens, standIn.url) });
    const inside = shots.filter((shot) => !shot.signedOut);
    const outside = shots.filter((shot) => shot.signedOut);
    const taken = await runQueue(inside, options.jobs, async (shot, worker) => {
      const result = await take(tabs[worker]!, origin, shot, options.out);
      console.log(`${result.faults.length ? '✗' : '✓'} ${shot.name}`);
      return result;
    });

    // Signed out in a browser of its own: clearing the storage would sign the other tabs out.
    if (outside.length) {
      const signedOut = await launchChromium(FRENCH);
      browsers.push(signedOut);
      const tab = openTab(await signedOut.context.newPage());
      for (const shot of outside) {
        tab.reset = () => prepareStorage(tab.page, origin, shot.signedOut === 'known device' ? device : {});
        const result = await take(tab, origin, shot, options.out);
        console.log(`${result.faults.length ? '✗' : '✓'} ${shot.name}`);
        taken.push(result);
      }
    }

    const order = new Map(SHOTS.map((shot, index) => [shot.name, index]));
    taken.sort((a, b) => order.get(a.name)! - order.get(b.name)!);
    const page = join(options.out, 'index.html');
    writeFileSync(page, contactSheet(taken, new Date()));
    const pictures = taken.reduce((sum, shot) => sum + shot.pictures.length, 0);
    const faulty = taken.filter((shot) => shot.faults.length);
    console.log(`\n${pictures} pictures of ${taken.length} screens in ${Math.round((Date.now() - started) / 1000)} s: ${page}`);
    for (const shot of faulty) console.log(`✗ ${shot.name}\n  ${shot.faults.join('\n  ')}`);
    return faulty.length ? 1 : 0;
  } finally {
    for (const browser of browsers) await browser.close();
    await standIn.close();
  }
}

process.exitCode = await main();
