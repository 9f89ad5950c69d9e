// The web client's core in a real Chromium page, served by Vite, talking across origins to the stand-in:
// CORS, exposed headers, fetch streaming and aborts as a browser does them.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { createServer, type ViteDevServer } from 'vite';
import type { Page } from 'playwright-core';
import { startServer, type StandIn } from '../server/server';
import { launchChromium, type LaunchedChromium } from './chromium';
import { viteCacheDir } from './client';

let vite: ViteDevServer;
let standIn: StandIn;
let chromium: LaunchedChromium;
let page: Page;

beforeAll(async () => {
  vite = await createServer({
    configFile: new URL('../../vite.config.ts', import.meta.url).pathname,
    server: { host: '127.0.0.1', port: 0, strictPort: false, hmr: false },
    logLevel: 'silent',
    cacheDir: viteCacheDir('client'),
  });
  await vite.listen();
  const pageOrigin = vite.resolvedUrls!.local[0]!.replace(/\/$/, '');
  standIn = await startServer({ pacingMs: 5, allowedOrigins: [pageOrigin] });
  chromium = await launchChromium();
  page = await chromium.context.newPage();
  await page.goto(pageOrigin);
  // Signs in the way the sign-in screen would, then keeps the core modules at hand.
  await page.evaluate(`(async () => {
    const api = await import('/core/api.ts');
    window.core = { api, runs: await import('/core/runs/index.ts'), stream: await import('/core/stream.ts') };
    api.setServer(${JSON.stringify(standIn.url)});
    const response = await fetch(api.endpoint('/auth/login'), {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ email: 'camille.martin@atelier-lumiere.fr', password: ${JSON.stringify(standIn.settings.password)} }),
    });
    api.setSession(await response.json());
  })()`);
});

afterEach(() => {
  standIn.settings.pacingMs = 5;
});

afterAll(async () => {
  await chromium?.close();
  await standIn?.close();
  await vite?.close();
});

describe('the core in Chromium against the stand-in', () => {
  it('streams a run into the store and reads the database across origins', async () => {
    const result = (await page.evaluate(`(async () => {
      const { api, runs } = window.core;
      await runs.sendMessage('browser-session-1', 'Bonjour, où en sont les tâches ?', { key: 'conv-browser' });
      const turn = runs.getSessionRun('browser-session-1').runs[0];
      return {
        status: turn.status,
        text: turn.text,
        signedIn: api.hasSession(),
        tasks: await api.count('nodes?select=id&type=eq.task'),
      };
    })()`)) as { status: string; text: string; signedIn: boolean; tasks: number };
    expect(result.status).toBe('completed');
    expect(result.text.length).toBeGreaterThan(20);
    expect(result.signedIn).toBe(true);
    expect(result.tasks).toBeGreaterThan(0);
  });

  it('resumes a stream the network cut, with every event once', async () => {
    standIn.faults.cutStream(4);
    const result = (await page.evaluate(`(async () => {
      const events = [];
      const outcome = await window.core.stream.streamRun({
        message: 'Résume la semaine.',
        sessionId: 'browser-session-2',
        onEvent: (event) => events.push(event),
      });
      return { outcome, indices: events.map((e) => e.event_index).filter((i) => i !== undefined),
        streamed: events.filter((e) => e.event === 'RunContent').map((e) => e.content).join(''),
        final: events[events.length - 1].content };
    })()`)) as { outcome: string; indices: number[]; streamed: string; final: string };
    expect(result.outcome).toBe('completed');
    expect(result.indices).toEqual([...new Set(result.indices)].sort((a, b) => a - b));
    expect(result.streamed).toBe(result.final);
  });

  it('stops a run on the server', async () => {
    standIn.settings.pacingMs = 200; // slow enough that the stop always arrives before the end
    const result = (await page.evaluate(`(async () => {
      const { runs } = window.core;
      const done = runs.sendMessage('browser-session-3', 'Une très longue analyse, s’il te plaît.');
      while (!runs.getSessionRun('browser-session-3').runs[0].text) await new Promise((r) => setTimeout(r, 5));
      await runs.stopTurn('browser-session-3');
      await done;
      const turn = runs.getSessionRun('browser-session-3').runs[0];
      return { status: turn.status, cancelReason: turn.cancelReason };
    })()`)) as { status: string; cancelReason?: string };
    expect(result.status).toBe('cancelled');
  });
});
