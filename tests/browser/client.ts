// The real web client served by Vite against the stand-in, and tabs signed in on it, for browser tests.
import { createServer, type Plugin, type ViteDevServer } from 'vite';
import { fileURLToPath } from 'node:url';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import type { LaunchedChromium } from './chromium';
import { startServer, type StandIn } from '../server/server';
import { PEOPLE } from '../server/fixtures';
import { signIn } from '../server/testing';

const root = fileURLToPath(new URL('../..', import.meta.url));

/** The real client, told by its /config.json to use the stand-in. */
export async function startClient(options: { pacingMs?: number } = {}): Promise<{ vite: ViteDevServer; origin: string; standIn: StandIn }> {
  let apiUrl = '';
  const config: Plugin = {
    name: 'stand-in-config',
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        if ((request.url ?? '').split('?')[0] !== '/config.json') return next();
        response.setHeader('content-type', 'application/json');
        response.end(JSON.stringify({ apiUrl }));
      });
    },
  };
  const vite = await createServer({
    configFile: join(root, 'vite.config.ts'),
    logLevel: 'silent',
    plugins: [config],
    server: { host: '127.0.0.1', port: 0, strictPort: false, hmr: false },
  });
  await vite.listen();
  const origin = vite.resolvedUrls!.local[0]!.replace(/\/$/, '');
  const standIn = await startServer({ pacingMs: options.pacingMs ?? 1, allowedOrigins: [origin] });
  apiUrl = standIn.url;
  return { vite, origin, standIn };
}

/** A tab signed in as the given person on a known device. */
export async function openSignedIn(
  chromium: LaunchedChromium,
  origin: string,
  standIn: StandIn,
  email: string = PEOPLE.camille.email,
  hash = '',
  /** Runs on the new tab before it loads the client (a user agent of its own, for instance). */
  prepare?: (page: Page) => Promise<void>,
): Promise<Page> {
  const tokens = await signIn(standIn, email);
  const page = await chromium.context.newPage();
  await prepare?.(page);
  await page.setViewportSize({ width: 1280, height: 860 });
  await page.addInitScript(
    ([session, server]) => {
      if (sessionStorage.getItem('test-prepared')) return;
      sessionStorage.setItem('test-prepared', '1');
      localStorage.clear();
      localStorage.setItem('kelvo.device', '1');
      localStorage.setItem('kelvo.access', session.access_token);
      localStorage.setItem('kelvo.refresh', session.refresh_token);
      localStorage.setItem('kelvo.sessionServer', server);
    },
    [tokens, standIn.url] as const,
  );
  await page.goto(`${origin}/${hash}`);
  return page;
}

/** Ends a browser test's Chromium, stand-in and Vite, whichever started. */
export async function closeAll(chromium: LaunchedChromium | undefined, standIn: StandIn | undefined, vite: ViteDevServer | undefined): Promise<void> {
  await chromium?.close();
  await standIn?.close();
  await vite?.close();
}
