// Interactive notes of the stand-in in Chromium, end to end: the engine worker runs the note's scripts, the
// frames draw them, a person types and saves, and the data lands in PGlite. Screens are kept to be looked at.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { ViteDevServer } from 'vite';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { FrameLocator, Page } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { startFixtureServer } from './client';
import { startServer, type StandIn } from '../server/server';
import { INTERACTIVE, PEOPLE } from '../server/fixtures';
import { signIn, type Tokens } from '../server/testing';

export const SCREENS = join(tmpdir(), 'kelvo-interactive-screens');

describe('interactive notes, in Chromium', () => {
  let vite: ViteDevServer;
  let origin: string;
  let standIn: StandIn;
  let chromium: LaunchedChromium;
  let page: Page;

  beforeAll(async () => {
    mkdirSync(SCREENS, { recursive: true });
    ({ vite, origin } = await startFixtureServer());
    standIn = await startServer({ pacingMs: 1, allowedOrigins: [origin] });
    chromium = await launchChromium();
    // The first load compiles the page runtime (the chart library among it), which takes a while.
    const warm = await chromium.context.newPage();
    await warm.goto(`${origin}/tests/browser/fixtures/interactive-page.html`);
    await warm.waitForFunction(() => typeof window.mountNote === 'function', undefined, { timeout: 120_000 });
    // And the engine's WebAssembly once, as a person's first note would.
    await warm.evaluate(([server, session, id]) => window.mountNote(server, session, id, 'light'), [standIn.url, await signIn(standIn), INTERACTIVE.chartNote.id] as const);
    await warm.waitForFunction(() => window.interactive.painted > 0 || window.interactive.stops.length > 0, undefined, { timeout: 60_000 });
    await warm.close();
  }, 180_000);
  afterAll(async () => {
    await chromium?.close();
    await standIn?.close();
    await vite?.close();
  });
  beforeEach(async () => {
    for (const open of chromium.context.pages()) await open.close();
    page = await chromium.context.newPage();
    await page.setViewportSize({ width: 760, height: 900 });
  });

  async function openNote(nodeId: string, tokens: Tokens, theme = 'light'): Promise<FrameLocator> {
    await page.goto(`${origin}/tests/browser/fixtures/interactive-page.html`);
    await page.waitForFunction(() => typeof window.mountNote === 'function');
    await page.evaluate(([server, session, id, chosen]) => window.mountNote(server, session, id, chosen), [standIn.url, tokens, nodeId, theme] as const);
    return page.frameLocator('iframe[title="Note interactive"]').frameLocator('#content');
  }

  const stops = () => page.evaluate(() => window.interactive.stops);
  /** Waits for a text of the note, telling why the page stopped when it never comes. */
  async function shows(note: FrameLocator, text: string | RegExp): Promise<void> {
    try {
      await note.getByText(text).waitFor();
    } catch (error) {
      throw new Error(`${String(error)}\nstops: ${JSON.stringify(await stops())}`);
    }
  }
  const saved = async () =>
    (await standIn.db.pg.query<{ content_json: { visite: Record<string, unknown> }; version: number }>(
      'select content_json, version from nodes where id = $1', [INTERACTIVE.formNote.id],
    )).rows[0]!;

  it('saves what a person types into the note, once', async () => {
    const note = await openNote(INTERACTIVE.formNote.id, await signIn(standIn));
    await shows(note, 'Prêt à être enregistré.');
    const before = await saved();
    await note.getByLabel('Titre de la visite').fill('Visite à Lyon');
    await note.getByLabel('Ville').selectOption('Annecy');
    await note.getByLabel('Une suite est prévue').check();
    await note.getByRole('button', { name: 'Enregistrer' }).click();
    await note.getByText('Enregistré.').waitFor();
    await page.screenshot({ path: join(SCREENS, 'form-saved.png'), fullPage: true });
    const after = await saved();
    expect(after.version).toBe(before.version + 1);
    expect(after.content_json.visite).toEqual({ titre: 'Visite à Lyon', ville: 'Annecy', suite: true, notes: '' });
    expect(await stops()).toEqual([]);
  });

  it('shows the conflict and the reload button when another tab saved first, and reloads the data', async () => {
    const note = await openNote(INTERACTIVE.formNote.id, await signIn(standIn));
    await shows(note, 'Prêt à être enregistré.');
    // Another tab saves in between.
    await standIn.db.pg.query(
      `update nodes set content_json = jsonb_set(content_json, '{visite,titre}', '"Visite de l’autre onglet"') where id = $1`,
      [INTERACTIVE.formNote.id],
    );
    await note.getByLabel('Titre de la visite').fill('Ma visite');
    await note.getByRole('button', { name: 'Enregistrer' }).click();
    await shows(note, 'Ce document a changé depuis votre lecture. Vos saisies sont conservées ; aucune donnée n’a été écrasée.');
    await page.screenshot({ path: join(SCREENS, 'form-conflict.png'), fullPage: true });
    expect((await saved()).content_json.visite.titre).toBe('Visite de l’autre onglet');
    await note.getByRole('button', { name: 'Recharger les données' }).click();
    await note.getByText('Données rechargées.').waitFor();
    await expect.poll(() => note.getByLabel('Titre de la visite').inputValue()).toBe('Visite de l’autre onglet');
    expect(await stops()).toEqual([]);
  });

  it('tells a reader that saving is refused and keeps what she typed', async () => {
    const note = await openNote(INTERACTIVE.formNote.id, await signIn(standIn, PEOPLE.sophie.email));
    await shows(note, 'Prêt à être enregistré.');
    await note.getByLabel('Titre de la visite').fill('Visite de Sophie');
    await note.getByRole('button', { name: 'Enregistrer' }).click();
    await note.getByText('Vous ne pouvez pas modifier ce document : votre accès à son espace est en lecture seule. Vos saisies sont conservées.').waitFor();
    expect(await note.getByLabel('Titre de la visite').inputValue()).toBe('Visite de Sophie');
    expect((await saved()).content_json.visite.titre).not.toBe('Visite de Sophie');
  });

  it('draws the chart note from its dataset, in the dark theme', async () => {
    const note = await openNote(INTERACTIVE.chartNote.id, await signIn(standIn), 'dark');
    await shows(note, /281\s650\s€/);
    await note.locator('#graphique canvas').first().waitFor();
    await expect.poll(() => page.evaluate(() => window.interactive.requests)).toEqual(['nodes.query']);
    await page.screenshot({ path: join(SCREENS, 'chart-dark.png'), fullPage: true });
    expect(await stops()).toEqual([]);
  });

  const BOMB = 'for (;;) kept.push(new Array(1e6).fill(1));';
  it.each([
    ['at start-up', `const kept = []; ${BOMB}`, 'initialization'],
    ['at start-up, inside a try', `const kept = []; for (;;) { try { ${BOMB} } catch (error) {} }`, 'initialization'],
    ['in an input handler', `const kept = []; document.getElementById('q').addEventListener('input', () => { ${BOMB} });`, 'event'],
  ])('a page that keeps filling arrays %s stops at its deadline, with its worker', async (_, script, phase) => {
    await page.goto(`${origin}/tests/browser/fixtures/interactive-page.html`);
    await page.waitForFunction(() => typeof window.mountDocument === 'function');
    const document = { policy: 'quickjs-dom-2', kit: 'ferlow-1-echarts-6.1.0', css: '', hash: 'h', body: '<input id="q" aria-label="Recherche">', scripts: [script] };
    await page.evaluate((given) => window.mountDocument(given), document);
    if (phase === 'event') {
      const field = page.frameLocator('iframe[title="Note interactive"]').frameLocator('#content').getByLabel('Recherche');
      await field.pressSequentially('Lyon');
      await expect.poll(stops, { timeout: 20_000 }).not.toEqual([]);
      expect(await field.inputValue()).toMatch(/^L/);
    }
    await expect.poll(stops, { timeout: 20_000 }).not.toEqual([]);
    expect(await stops()).toEqual([{ message: 'Le calcul de la page a été interrompu.', diagnostic: expect.objectContaining({ phase }), at: expect.any(Number) }]);
  });
});
