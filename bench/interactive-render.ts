// See bench/interactive-render. Goals: each key painted within 100 ms at the 95th percentile, and the
// renderer never stopped ("Render quota exceeded" or any other failure).
import { createServer } from 'vite';
import { launchChromium } from '../tests/browser/chromium';
import type * as Frames from '../tests/browser/interactive-frames';
import { interactiveRuntime } from '../frontend/build/runtime-plugin';

const KEYS = 200;
const KEYS_PER_SECOND = 20;
const GOAL_P95_MS = 100;
// Frames as the engine's JSON text (the default), or as objects (BENCH_FRAMES=objects), cloned at each hop.
const FRAMES_AS_TEXT = process.env.BENCH_FRAMES !== 'objects';
// Whether every row of the table changes with each key (BENCH_ROWS=follow), as a filter would, or only the field and its echo.
const ROWS_FOLLOW = process.env.BENCH_ROWS === 'follow';
const TEXT = 'Visite à Lyon chez Atelier Lumière, devis du hall et des suspensions. ';

function percentile(values: number[], fraction: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(fraction * sorted.length) - 1)]!;
}

// The stand-in's page: a form with its field (id 2) and echo, and a table of 1,331 rows.
const NODES = 6 + 1331 * 3;

/** The engine's stand-in, a worker's script (so it closes over nothing): one full frame per input event. */
function engineStandIn(asText: boolean, rowsFollow: boolean) {
  const tree = (value: string) => [
    {
      id: 1,
      tag: 'form',
      attrs: [['class', 'panel']],
      children: [
        { id: 2, tag: 'input', attrs: [['aria-label', 'Recherche']], value, children: [] },
        { id: 3, tag: 'p', attrs: [['id', 'echo']], children: [{ id: 4, text: `Saisi : ${value}` }] },
        {
          id: 5,
          tag: 'table',
          attrs: [],
          children: [
            {
              id: 6,
              tag: 'tbody',
              attrs: [],
              children: Array.from({ length: 1331 }, (_, row) => ({
                id: 10 + row * 3,
                tag: 'tr',
                attrs: [],
                children: [{ id: 11 + row * 3, tag: 'td', attrs: [], children: [{ id: 12 + row * 3, text: rowsFollow ? `Ligne ${row + 1} · ${value.length} caractères` : `Ligne ${row + 1}` }] }],
              })),
            },
          ],
        },
      ],
    },
  ];
  const send = (value: string, seq: number) => {
    const frame = { tree: tree(value), actions: [], seq };
    postMessage(asText ? JSON.stringify(frame) : frame);
  };
  onmessage = (event: MessageEvent<{ seq: number; fields: { id: number; value: string }[] }>) => {
    send(event.data.fields.find((field) => field.id === 2)!.value, event.data.seq);
  };
  send('', 0);
}

async function main() {
  // The frames harness builds pages with the renderer page's inline resources, which come from the plugin.
  const vite = await createServer({ configFile: false, plugins: [interactiveRuntime()], server: { middlewareMode: true }, appType: 'custom', logLevel: 'warn' });
  const { mountFrames, recordingServer } = (await vite.ssrLoadModule('/tests/browser/interactive-frames.ts')) as typeof Frames;
  const server = await recordingServer();
  const chromium = await launchChromium();
  let failed = false;
  try {
    const frames = await mountFrames(chromium, server);
    // tsx names the functions it compiles with a helper the pages do not have.
    const NAME_HELPER = 'globalThis.__name = (target) => target';
    await frames.page.evaluate(NAME_HELPER);
    // The engine's stand-in runs in a worker, as the engine does, so the page's main thread only relays.
    const source = `${NAME_HELPER};\n(${engineStandIn.toString()})(${JSON.stringify(FRAMES_AS_TEXT)}, ${JSON.stringify(ROWS_FOLLOW)});`;
    await frames.page.evaluate((source) => {
      const host = window as unknown as { port: MessagePort };
      const engine = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
      engine.onmessage = (event) => host.port.postMessage({ kind: 'frame', frame: event.data });
      const listen = host.port.onmessage!;
      host.port.onmessage = (event) => {
        listen.call(host.port, event);
        const message = event.data;
        if (message?.kind === 'event' && message.event.type === 'input') engine.postMessage(message.event);
      };
    }, source);
    await frames.waitForPainted(1);
    const renderer = await frames.renderer();
    await renderer.evaluate(NAME_HELPER);
    // Key k is painted once the echo shows k characters and the next frame has been drawn.
    await renderer.evaluate(() => {
      const keys: { down: number; painted: number | null }[] = [];
      (window as unknown as { keys: typeof keys }).keys = keys;
      document.addEventListener('keydown', () => keys.push({ down: performance.now(), painted: null }), true);
      const echo = document.getElementById('echo')!;
      new MutationObserver(() => {
        const shown = (echo.textContent ?? '').length - 'Saisi : '.length;
        const waiting = keys.slice(0, shown).filter((key) => key.painted === null);
        if (waiting.length === 0) return;
        requestAnimationFrame(() => setTimeout(() => {
          const now = performance.now();
          for (const key of waiting) key.painted ??= now;
        }));
      }).observe(echo, { subtree: true, characterData: true, childList: true });
    });
    const field = frames.inner.getByRole('textbox', { name: 'Recherche' });
    await field.click();
    const start = Date.now();
    for (let index = 0; index < KEYS; index += 1) {
      const due = start + (index * 1000) / KEYS_PER_SECOND;
      if (due > Date.now()) await new Promise((resolve) => setTimeout(resolve, due - Date.now()));
      await frames.page.keyboard.type(TEXT[index % TEXT.length]!);
    }
    await renderer.waitForFunction((count) => {
      const keys = (window as unknown as { keys: { painted: number | null }[] }).keys;
      return keys.length >= count && keys.every((key) => key.painted !== null);
    }, KEYS, { timeout: 15_000 }).catch(() => undefined);
    const keys = await renderer.evaluate(() => (window as unknown as { keys: { down: number; painted: number | null }[] }).keys);
    const delays = keys.map((key) => (key.painted === null ? Number.POSITIVE_INFINITY : key.painted - key.down));
    const p95 = percentile(delays, 0.95);
    const median = percentile(delays, 0.5);
    const errors = (await frames.reports()).filter((report) => report.kind === 'error');
    const paintOk = keys.length === KEYS && p95 <= GOAL_P95_MS;
    console.log(
      `Typing ${KEYS} keys at ${KEYS_PER_SECOND}/s in a ${NODES}-node page, frames as ${FRAMES_AS_TEXT ? 'JSON text' : 'objects'}, ${ROWS_FOLLOW ? 'every row changing' : 'the field and its echo changing'}: each key painted after ${median.toFixed(0)} ms (median), ` +
        `${p95.toFixed(0)} ms (95th percentile; goal ${GOAL_P95_MS} ms), the slowest ${Math.max(...delays).toFixed(0)} ms${paintOk ? '' : '   (over the goal)'}`,
    );
    console.log(errors.length === 0 ? 'The renderer never stopped.' : `The renderer stopped: ${errors.map((error) => error.detail ?? error.message).join(', ')}   (a failure)`);
    if (!paintOk || errors.length > 0) failed = true;
  } finally {
    await chromium.close();
    await server.close();
    await vite.close();
  }
  process.exitCode = failed ? 1 : 0;
}

await main();
