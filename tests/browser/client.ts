// The real web client served against the stand-in, and tabs signed in on it, for browser tests.
import { afterAll, beforeAll, beforeEach, inject } from 'vitest';
import type { Plugin, ViteDevServer } from 'vite';
import { fileURLToPath } from 'node:url';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { serveFolder } from './static-server';
import { startServer, type StandIn } from '../server/server';
import { PEOPLE } from '../server/fixtures';
import { signIn } from '../server/testing';

const root = fileURLToPath(new URL('../..', import.meta.url));
type Viewport = { width: number; height: number };
const VITE = { host: '127.0.0.1', port: 0, strictPort: false, hmr: false } as const;

/**
 * What Vite must bundle before the first page rather than on discovery: a dependency found while a page
 * loads makes Vite reload that page mid-test. The engine worker's imports are not seen by the start-up scan.
 */
const PREBUNDLED = ['quickjs-emscripten-core', '@jitl/quickjs-ng-wasmfile-release-sync'];

/**
 * A Vite dependency cache for each kind of server and each test worker: files run side by side, and a server
 * that bundles its dependencies anew replaces the folder another server is serving from.
 */
export function viteCacheDir(kind: 'client' | 'fixtures'): string {
  return join(root, 'node_modules', `.vite-${kind}-${process.env.VITEST_POOL_ID ?? '0'}`);
}

/**
 * The test pages under tests/browser/fixtures, served from the repository root with what the client's
 * modules need to load. Its own dependency cache: sharing the client's would make each rebundle the other's.
 * Vite and its plugins are loaded here, not with this module: most files load the built client and never
 * need them, and loading them took seconds of each file's start.
 */
export async function startFixtureServer(plugins: Plugin[] = []): Promise<{ vite: ViteDevServer; origin: string }> {
  const [{ createServer }, { default: react }, { interactiveRuntime }, { iconGroups }, { VUE_FLAGS }] = await Promise.all([
    import('vite'),
    import('@vitejs/plugin-react'),
    import('../../frontend/build/runtime-plugin'),
    import('../../frontend/build/icon-groups-plugin'),
    import('../../vite.config'),
  ]);
  const vite = await createServer({
    root,
    configFile: false,
    logLevel: 'silent',
    cacheDir: viteCacheDir('fixtures'),
    plugins: [react(), interactiveRuntime(), iconGroups(), ...plugins],
    define: VUE_FLAGS,
    optimizeDeps: { entries: ['tests/browser/fixtures/*.html'], include: PREBUNDLED },
    server: VITE,
  });
  await vite.listen();
  return { vite, origin: vite.resolvedUrls!.local[0]!.replace(/\/$/, '') };
}

/** What serves the client's pages: the run's build, or Vite's development server. */
export interface PageServer {
  close(): Promise<void>;
}

export interface ClientOptions {
  pacingMs?: number;
  /**
   * React's development build through Vite, for a test that reads component names and render flags, which
   * the shipped build strips.
   */
  development?: boolean;
}

/** The real client as built for this run (or in development), told by its /config.json to use the stand-in. */
export async function startClient(options: ClientOptions = {}): Promise<{ served: PageServer; origin: string; standIn: StandIn }> {
  let apiUrl = '';
  const config = () => JSON.stringify({ apiUrl });
  const { served, origin } = options.development ? await startDevelopmentClient(config) : await startBuiltClient(config);
  const standIn = await startServer({ pacingMs: options.pacingMs ?? 1, allowedOrigins: [origin] });
  apiUrl = standIn.url;
  return { served, origin, standIn };
}

async function startBuiltClient(config: () => string): Promise<{ served: PageServer; origin: string }> {
  const served = await serveFolder(inject('builtClient'), { '/config.json': config });
  return { served, origin: served.url };
}

async function startDevelopmentClient(config: () => string): Promise<{ served: PageServer; origin: string }> {
  const answerConfig: Plugin = {
    name: 'stand-in-config',
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        if ((request.url ?? '').split('?')[0] !== '/config.json') return next();
        response.setHeader('content-type', 'application/json');
        response.end(config());
      });
    },
  };
  const { createServer } = await import('vite');
  const vite = await createServer({
    configFile: join(root, 'vite.config.ts'),
    logLevel: 'silent',
    cacheDir: viteCacheDir('client'),
    plugins: [answerConfig],
    optimizeDeps: { include: PREBUNDLED },
    server: VITE,
  });
  await vite.listen();
  return { served: vite, origin: vite.resolvedUrls!.local[0]!.replace(/\/$/, '') };
}

export interface SignedInOptions {
  /** Let the monthly review ask: by default the browser has put it off, so that it covers no other test. */
  reviewDue?: boolean;
  /** Runs on the new tab before it loads the client (a user agent of its own, for instance). */
  prepare?: (page: Page) => Promise<void>;
}

/** A session's storage: its tokens, kept for the server that gave them. */
export function sessionStorageFor(session: { access_token: string; refresh_token: string }, server: string): Record<string, string> {
  return { 'kelvo.access': session.access_token, 'kelvo.refresh': session.refresh_token, 'kelvo.sessionServer': server };
}

/**
 * Before the tab's first page: a known device (no first-run onboarding) holding only the given entries, with
 * the monthly review put off unless asked. Once per tab: the profile is shared by a file's tests, and a
 * reload must find what the page stored.
 */
export async function prepareTab(page: Page, entries: Record<string, string>, options: SignedInOptions = {}): Promise<void> {
  await page.addInitScript(
    ([stored, reviewDue]) => {
      if (sessionStorage.getItem('test-prepared')) return;
      sessionStorage.setItem('test-prepared', '1');
      localStorage.clear();
      localStorage.setItem('kelvo.device', '1');
      for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
      if (!reviewDue) localStorage.setItem('kelvo.reviewSnoozeUntil', String(Date.now() + 24 * 60 * 60 * 1000));
    },
    [entries, options.reviewDue ?? false] as const,
  );
}

/** A tab signed in as the given person on a known device. */
export async function openSignedIn(
  chromium: LaunchedChromium,
  origin: string,
  standIn: StandIn,
  email: string = PEOPLE.camille.email,
  hash = '',
  options: SignedInOptions & { size?: Viewport; entries?: Record<string, string> } = {},
): Promise<Page> {
  const tokens = await signIn(standIn, email);
  const page = await chromium.context.newPage();
  await options.prepare?.(page);
  await page.setViewportSize(options.size ?? { width: 1280, height: 860 });
  await prepareTab(page, { ...sessionStorageFor(tokens, standIn.url), ...options.entries }, options);
  await page.goto(`${origin}/${hash}`);
  return page;
}

/**
 * Types the text into the field a key every `gap` ms of the page's clock, stopped meanwhile: keys that a busy
 * machine sends further apart than a search's delay would rightly count as pauses. The tab's clock is installed
 * before its page loads (`prepare: (tab) => tab.clock.install()`).
 */
export async function typeOnStoppedClock(page: Page, field: Locator, text: string, gap: number): Promise<void> {
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
  for (const key of text) {
    await field.pressSequentially(key);
    await page.clock.runFor(gap);
  }
}

/** Runs the page's stopped clock `ms` on: the requests of the timers that came due are sent when it returns. */
export async function runClockFor(page: Page, ms: number): Promise<void> {
  await page.clock.runFor(ms);
  await page.evaluate(() => 0);
}

/** Ends a browser test's Chromium, stand-in and page server, whichever started. */
export async function closeAll(chromium: LaunchedChromium | undefined, standIn: StandIn | undefined, pages: { close(): Promise<void> } | undefined): Promise<void> {
  await chromium?.close();
  await standIn?.close();
  await pages?.close();
}

/**
 * Launches the suite's Chromium while `start` runs: Chromium starts in processes of its own while the stand-in's
 * database starts in this one. The suite holds its Chromium even when `start` fails, so that its end closes it.
 */
async function whileChromiumStarts(suite: { chromium: LaunchedChromium }, args: string[] | undefined, start: () => Promise<unknown>): Promise<void> {
  const chromium = launchChromium(args);
  chromium.catch(() => undefined);
  try {
    await start();
  } finally {
    suite.chromium = await chromium;
  }
}

/** A describe block's whole client, stand-in and Chromium, started once for its tests. */
export interface ClientSuite {
  served: PageServer;
  standIn: StandIn;
  chromium: LaunchedChromium;
  origin: string;
  /** A tab signed in as the person (Camille unless told) on a known device, opened on the hash. */
  signedIn(email?: string, hash?: string, options?: SignedInOptions): Promise<Page>;
  /** Keeps a picture of the page, to be looked at, in the suite's folder. */
  shot(page: Page, name: string, fullPage?: boolean): Promise<unknown>;
}

/**
 * Starts the client, the stand-in and Chromium before the block's tests and ends them after; each test starts
 * with no tab open. Pictures go to `screens`.
 */
export function clientSuite(screens: string, options: ClientOptions & { startTimeout?: number; chromiumArgs?: string[] } = {}): ClientSuite {
  const suite = {
    signedIn: (email?: string, hash?: string, signedIn?: SignedInOptions) => openSignedIn(suite.chromium, suite.origin, suite.standIn, email, hash, signedIn),
    shot: (page: Page, name: string, fullPage = false) => page.screenshot({ path: join(screens, `${name}.png`), fullPage }),
  } as ClientSuite;
  beforeAll(async () => {
    mkdirSync(screens, { recursive: true });
    await whileChromiumStarts(suite, options.chromiumArgs, async () => Object.assign(suite, await startClient(options)));
  }, options.startTimeout);
  afterAll(() => closeAll(suite.chromium, suite.standIn, suite.served));
  beforeEach(async () => {
    for (const open of suite.chromium.context.pages()) await open.close();
  });
  return suite;
}

/** A describe block's fixture pages, with the stand-in unless told otherwise, and Chromium. */
export interface FixtureSuite {
  vite: ViteDevServer;
  origin: string;
  chromium: LaunchedChromium;
  /** Absent when the suite was started without it. */
  standIn: StandIn;
  /** A fresh tab on the fixture page (a path under the origin), its storage prepared once. */
  open(path: string, options?: { size?: Viewport; entries?: Record<string, string>; on?: LaunchedChromium }): Promise<Page>;
  /**
   * A tab signed in as the person (Camille unless told) on the fixture page; the page finds the stand-in as
   * its kept server, since no /config.json names one. `on` opens it in another Chromium than the suite's.
   */
  signedIn(path: string, options?: { email?: string; size?: Viewport; on?: LaunchedChromium } & SignedInOptions): Promise<Page>;
  shot(page: Page, name: string, fullPage?: boolean): Promise<unknown>;
}

/**
 * Starts the fixture server, the stand-in (unless `standIn: false`) and Chromium before the block's tests
 * and ends them after; each test starts with no tab open. Pictures go to `screens`.
 */
export function fixtureSuite(screens: string, options: { standIn?: boolean; plugins?: Plugin[] } = {}): FixtureSuite {
  const suite = {
    async open(path: string, opened: { size?: Viewport; entries?: Record<string, string>; on?: LaunchedChromium } = {}) {
      const page = await (opened.on ?? suite.chromium).context.newPage();
      if (opened.size) await page.setViewportSize(opened.size);
      await prepareTab(page, opened.entries ?? {});
      await page.goto(`${suite.origin}${path}`);
      return page;
    },
    signedIn: (path: string, signedIn: { email?: string; size?: Viewport; on?: LaunchedChromium } & SignedInOptions = {}) =>
      openSignedIn(signedIn.on ?? suite.chromium, suite.origin, suite.standIn, signedIn.email, path.replace(/^\//, ''), {
        ...signedIn,
        entries: { 'kelvo.server': suite.standIn.url },
      }),
    shot: (page: Page, name: string, fullPage = false) => page.screenshot({ path: join(screens, `${name}.png`), fullPage }),
  } as FixtureSuite;
  beforeAll(async () => {
    mkdirSync(screens, { recursive: true });
    await whileChromiumStarts(suite, undefined, async () => {
      Object.assign(suite, await startFixtureServer(options.plugins));
      if (options.standIn !== false) suite.standIn = await startServer({ pacingMs: 1, allowedOrigins: [suite.origin] });
    });
  });
  afterAll(() => closeAll(suite.chromium, suite.standIn, suite.vite));
  beforeEach(async () => {
    for (const open of suite.chromium.context.pages()) await open.close();
  });
  return suite;
}
