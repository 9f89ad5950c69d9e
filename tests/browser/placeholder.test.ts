import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { fileURLToPath } from 'node:url';
import { launchChromium, type LaunchedChromium } from './chromium';
import { serveFolder, type StaticServer } from './static-server';

const www = fileURLToPath(new URL('../../www', import.meta.url));

describe('built web client in Chromium', () => {
  let chromium: LaunchedChromium;
  let server: StaticServer;

  beforeAll(async () => {
    server = await serveFolder(www);
    chromium = await launchChromium();
  });
  afterAll(async () => {
    await chromium?.close();
    await server?.close();
  });

  it('renders the first page', async () => {
    const page = await chromium.context.newPage();
    await page.goto(server.url);
    await expect(page.getByRole('heading', { name: 'Kelvo' }).textContent()).resolves.toBe('Kelvo');
  });
});
