// A page of the built client signed in on the stand-in, recording the main thread's long tasks in
// `window.benchTasks`, for the benches that measure a screen as its user meets it.
import type { Page } from 'playwright-core';
import type { LaunchedChromium } from '../tests/browser/chromium';

export async function signedInBenchPage(chromium: LaunchedChromium, serverUrl: string, tokens: { access_token: string; refresh_token: string }): Promise<Page> {
  const page = await chromium.context.newPage();
  await page.setViewportSize({ width: 1280, height: 860 });
  await page.addInitScript({ content: 'window.__name = (target) => target;' });
  await page.addInitScript(
    ([session, origin]) => {
      if (!sessionStorage.getItem('bench-prepared')) {
        sessionStorage.setItem('bench-prepared', '1');
        localStorage.clear();
        localStorage.setItem('kelvo.device', '1');
        localStorage.setItem('kelvo.access', session.access_token);
        localStorage.setItem('kelvo.refresh', session.refresh_token);
        localStorage.setItem('kelvo.sessionServer', origin);
      }
      const tasks: number[] = [];
      (window as unknown as { benchTasks: number[] }).benchTasks = tasks;
      new PerformanceObserver((list) => list.getEntries().forEach((entry) => tasks.push(entry.duration))).observe({ type: 'longtask', buffered: true });
    },
    [tokens, serverUrl] as const,
  );
  return page;
}
