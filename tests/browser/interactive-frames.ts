// Drives an interactive page's frames in Chromium as the web client does, without the engine: a host page
// embeds the built outer page, hands it a port, and the test writes frames {tree, actions, seq} by hand.
// A loopback server serves the host page and records every other request, which a page must never make.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Frame, FrameLocator, Page } from 'playwright-core';
import { buildInteractivePages } from '../../frontend/interactive/pageBuilder';
import type { LaunchedChromium } from './chromium';

export interface TreeText {
  id: number;
  text: string;
}
export interface TreeElement {
  id: number;
  tag: string;
  attrs?: [string, string][];
  value?: string;
  children?: TreeNode[];
}
export type TreeNode = TreeText | TreeElement;
export interface FrameMessage {
  tree: unknown;
  actions: unknown;
  seq: number;
  timer?: boolean;
}
export interface Report {
  kind: string;
  height?: number;
  message?: string;
  detail?: string;
  event?: { id: number; type: string; trusted: boolean; seq: number; fields: { id: number; value: string; checked: boolean }[] };
}

export interface RecordingServer {
  url: string;
  /** Paths asked for other than the host page. */
  requests: string[];
  close(): Promise<void>;
}

const WAIT_MS = 10_000;

const HOST_PAGE = '<!doctype html><html lang="fr"><head><meta charset="utf-8"><link rel="icon" href="data:,"><title>Hôte</title></head><body></body></html>';

export async function recordingServer(): Promise<RecordingServer> {
  const requests: string[] = [];
  const server: Server = createServer((request, response) => {
    if (request.url === '/host') {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' }).end(HOST_PAGE);
      return;
    }
    requests.push(request.url ?? '');
    response.writeHead(404).end();
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

export interface MountedFrames {
  page: Page;
  /** The renderer frame, to read its document. */
  renderer(): Promise<Frame>;
  /** The renderer frame, to act as a person. */
  inner: FrameLocator;
  /** Sends frames to the outer frame as the web client does. */
  send(...frames: FrameMessage[]): Promise<void>;
  /** Everything the outer frame reported to the web client so far. */
  reports(): Promise<Report[]>;
  /** Waits for a report matching the test. */
  waitForReport(test: (report: Report) => boolean): Promise<Report>;
  /** Waits until `count` frames have been painted in all. */
  waitForPainted(count: number): Promise<void>;
  /** The outer frame's renderer frame height as set by the relay. */
  rendererHeight(): Promise<string>;
  /** The HTML of the renderer's root. */
  rootHtml(): Promise<string>;
}

export interface MountOptions {
  css?: string;
  theme?: 'light' | 'dark';
  /** Frames sent right after the handshake, before the outer frame answers. */
  early?: FrameMessage[];
  /** Prepares the host page before the frames load (media emulation). */
  beforeMount?: (page: Page) => Promise<void>;
}

/** Opens the host page and mounts a built interactive page in it, handshake done. */
export async function mountFrames(chromium: LaunchedChromium, server: RecordingServer, options: MountOptions = {}): Promise<MountedFrames> {
  const page = await chromium.context.newPage();
  await options.beforeMount?.(page);
  await page.goto(`${server.url}/host`);
  const pages = buildInteractivePages(options.css ?? '', options.theme ?? 'light');
  await page.evaluate(
    ({ pages, early }) => {
      const host = window as unknown as { reports: unknown[]; port: MessagePort; scriptRan?: boolean };
      host.reports = [];
      window.addEventListener('message', (event) => {
        if (event.data === 'script-ran') host.scriptRan = true;
      });
      const frame = document.createElement('iframe');
      frame.setAttribute('sandbox', 'allow-scripts allow-forms');
      frame.setAttribute('scrolling', 'no');
      frame.setAttribute('referrerpolicy', 'no-referrer');
      frame.style.width = '640px';
      frame.style.border = '0';
      frame.addEventListener('load', () => {
        const channel = new MessageChannel();
        host.port = channel.port1;
        channel.port1.onmessage = (event) => {
          host.reports.push(event.data);
          // Sized as the web client sizes it.
          if (event.data?.kind === 'height') frame.style.height = `${Math.max(80, Math.min(30000, event.data.height))}px`;
        };
        frame.contentWindow!.postMessage('kelvo:interactive', '*', [channel.port2]);
        channel.port1.postMessage({ kind: 'page', page: pages.renderer });
        for (const message of early) channel.port1.postMessage({ kind: 'frame', frame: message });
      });
      frame.srcdoc = pages.outer;
      document.body.append(frame);
    },
    { pages, early: options.early ?? [] },
  );
  await page.waitForFunction(() => (window as unknown as { reports: { kind: string }[] }).reports.some((report) => report.kind === 'ready'));

  const reports = () => page.evaluate(() => (window as unknown as { reports: Report[] }).reports);
  const renderer = async () => {
    for (;;) {
      const found = page.frames().find((frame) => frame.parentFrame() !== null && frame.parentFrame() !== page.mainFrame());
      if (found && (await found.evaluate(() => document.getElementById('interactive-root') !== null).catch(() => false))) return found;
      await page.waitForTimeout(20);
    }
  };
  return {
    page,
    renderer,
    inner: page.frameLocator('iframe').frameLocator('#content'),
    async send(...frames) {
      await page.evaluate((frames) => {
        const port = (window as unknown as { port: MessagePort }).port;
        for (const frame of frames) port.postMessage({ kind: 'frame', frame });
      }, frames);
    },
    reports,
    async waitForReport(test) {
      const deadline = Date.now() + WAIT_MS;
      for (;;) {
        const all = await reports();
        const found = all.find(test);
        if (found) return found;
        if (Date.now() > deadline) throw new Error(`No such report; got ${JSON.stringify(all).slice(0, 2000)}`);
        await page.waitForTimeout(20);
      }
    },
    async waitForPainted(count) {
      const deadline = Date.now() + WAIT_MS;
      for (;;) {
        const all = await reports();
        if (all.filter((report) => report.kind === 'painted').length >= count) return;
        if (Date.now() > deadline) throw new Error(`${count} frames were not painted; got ${JSON.stringify(all).slice(0, 2000)}`);
        await page.waitForTimeout(20);
      }
    },
    async rendererHeight() {
      const outer = page.frames().find((frame) => frame.parentFrame() === page.mainFrame())!;
      return outer.evaluate(() => (document.getElementById('content') as HTMLIFrameElement).style.height);
    },
    async rootHtml() {
      return (await renderer()).evaluate(() => document.getElementById('interactive-root')!.innerHTML);
    },
  };
}
