// The engine worker in Chromium: its module, QuickJS-ng's WebAssembly file and linkedom load from the web
// client's own files, and it runs the stand-in's form note up to a saved patch request.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { ViteDevServer } from 'vite';
import type { Page } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { startFixtureServer } from './client';
import { startServer, type StandIn } from '../server/server';
import { INTERACTIVE } from '../server/fixtures';
import { signIn } from '../server/testing';
import type { FromWorker, FrameNode } from '../../frontend/interactive/protocol';


function findByAttribute(nodes: FrameNode[], name: string, value: string): Extract<FrameNode, { tag: string }> | null {
  for (const node of nodes) {
    if ('text' in node) continue;
    if (node.attrs.some(([attribute, given]) => attribute === name && given === value)) return node;
    const inner = findByAttribute(node.children, name, value);
    if (inner) return inner;
  }
  return null;
}

describe('the engine worker, in Chromium', () => {
  let vite: ViteDevServer;
  let standIn: StandIn;
  let chromium: LaunchedChromium;
  let page: Page;

  beforeAll(async () => {
    ({ vite } = await startFixtureServer());
    standIn = await startServer({ pacingMs: 1 });
    chromium = await launchChromium();
    page = await chromium.context.newPage();
    await page.goto(`${vite.resolvedUrls!.local[0]}tests/browser/fixtures/interactive-engine.html`);
    await page.waitForFunction(() => typeof window.engine === 'object', undefined, { timeout: 120_000 });
  }, 180_000);
  afterAll(async () => {
    await chromium?.close();
    await standIn?.close();
    await vite?.close();
  });

  const posted = () => page.evaluate(() => window.engine.posted());
  const until = async (test: (messages: FromWorker[]) => boolean) => {
    await expect.poll(async () => test(await posted()), { timeout: 30_000, interval: 100 }).toBe(true);
    return posted();
  };

  it('loads, mounts the form note, asks for its data and answers a submit with one patch', async () => {
    const tokens = await signIn(standIn);
    const document = await (await fetch(`${standIn.url}/api/interactive/${INTERACTIVE.formNote.id}`, { headers: { authorization: `Bearer ${tokens.access_token}` } })).json();
    await page.evaluate((doc) => window.engine.send({ kind: 'start', document: doc, reducedMotion: false }), document);
    let messages = await until((all) => all.some((message) => message.kind === 'frame' || message.kind === 'error'));
    expect(messages[0]).toEqual({ kind: 'loaded' });
    expect(messages.filter((message) => message.kind === 'error')).toEqual([]);
    const read = messages.find((message) => message.kind === 'request');
    expect(read).toMatchObject({ request: { method: 'self.read', seq: 0 } });

    const id = read!.kind === 'request' ? read!.request.id : 0;
    await page.evaluate((answerId) => window.engine.send({
      kind: 'response',
      response: { id: answerId, result: { version: 4, data: { visite: { titre: 'Visite à Lyon', ville: 'Annecy', suite: true, notes: '' } } } },
    }), id);
    messages = await until((all) => all.filter((message) => message.kind === 'frame').length >= 2);
    const frame = messages.filter((message) => message.kind === 'frame').at(-1)!;
    const tree = frame.kind === 'frame' ? frame.frame.tree : [];
    expect(findByAttribute(tree, 'id', 'titre')?.value).toBe('Visite à Lyon');
    expect(findByAttribute(tree, 'id', 'ville')?.value).toBe('Annecy');

    const form = findByAttribute(tree, 'id', 'visite')!;
    const fields = ['titre', 'ville', 'suite', 'notes'].map((name) => {
      const field = findByAttribute(tree, 'id', name)!;
      return { id: field.id, value: name === 'titre' ? 'Visite à Lyon, suite' : field.value ?? '', checked: name === 'suite' };
    });
    await page.evaluate(
      (event) => window.engine.send({ kind: 'event', event }),
      { id: form.id, type: 'submit' as const, trusted: true as const, seq: 1, fields },
    );
    messages = await until((all) => all.some((message) => message.kind === 'request' && message.request.method === 'self.patch'));
    const patch = messages.find((message) => message.kind === 'request' && message.request.method === 'self.patch');
    expect(patch).toMatchObject({
      request: { seq: 1, args: { ifVersion: 4, changes: { visite: { titre: 'Visite à Lyon, suite', ville: 'Annecy', suite: true, notes: '' } } } },
    });
  });
});
