// What the Chromium benches share: a signed-in page of the built client that keeps its long tasks.
import type { Page } from 'playwright-core';
import type { LaunchedChromium } from '../tests/browser/chromium';
import { openSignedIn } from '../tests/browser/client';
import { PEOPLE } from '../tests/server/fixtures';
import type { StandIn } from '../tests/server/server';

type BenchWindow = { benchTasks: LongTask[] };

/** A main-thread task over 50 ms: when it started, in ms since the page's start, and how long it took. */
export interface LongTask {
  start: number;
  duration: number;
}

/** A tab signed in on the stand-in serving the built client, opened on the hash; its long tasks are recorded. */
export async function openBenchPage(chromium: LaunchedChromium, server: StandIn, hash = '', email: string = PEOPLE.camille.email): Promise<Page> {
  await recordLongTasks(chromium);
  return openSignedIn(chromium, server.url, server, email, hash);
}

/** Keeps every page's tasks over 50 ms; tsx also names functions through a helper the page must have. */
export async function recordLongTasks(chromium: LaunchedChromium): Promise<void> {
  await chromium.context.addInitScript({ content: 'window.__name = (target) => target;' });
  await chromium.context.addInitScript(() => {
    const tasks: { start: number; duration: number }[] = [];
    (window as unknown as { benchTasks: typeof tasks }).benchTasks = tasks;
    new PerformanceObserver((list) =>
      list.getEntries().forEach((entry) => {
        tasks.push({ start: entry.startTime, duration: entry.duration });
        if (localStorage.getItem('bench-debug')) console.log('longtask', Math.round(entry.startTime), Math.round(entry.duration));
      }),
    ).observe({ type: 'longtask', buffered: true });
  });
}

/** The long tasks recorded since the last call, forgotten. */
export function takeLongTaskTimes(page: Page): Promise<LongTask[]> {
  return page.evaluate(() => (window as unknown as BenchWindow).benchTasks.splice(0));
}

/** How long each long task recorded since the last call took; they are forgotten. */
export async function takeLongTasks(page: Page): Promise<number[]> {
  return (await takeLongTaskTimes(page)).map((task) => task.duration);
}

/** Prints each figure with its goal, marking those over it; `missed` tells whether any was. */
export function goalReport(): { report(line: string, ok: boolean): void; readonly missed: boolean } {
  let missed = false;
  return {
    report(line, ok) {
      console.log(`${line}${ok ? '' : '   (over the goal)'}`);
      if (!ok) missed = true;
    },
    get missed() {
      return missed;
    },
  };
}
