// A person works document rows in Chromium, signed in on the stand-in: the menu by right click, keyboard,
// actions button and long touch, where it opens, and the writes it makes, read back from the database.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { fixtureSuite } from './client';
import { fakeShell } from './shell-bridge';
import { ACTIVITY, NODES, PEOPLE } from '../server/fixtures';
import { parseNodeUrl } from '../../frontend/core/router';

const FIXTURE = '/tests/browser/fixtures/node-rows.html';
const SCREENS = join(tmpdir(), 'kelvo-node-rows-screens');
const PROCEDURE = 'Procédure de devis';
const SAMPLES = ACTIVITY.samples.title;

const suite = fixtureSuite(SCREENS);

/**
 * The rows page, signed in as Camille, on a window of the given size; `on` another Chromium than the suite's,
 * `prepare` run on the tab before it loads.
 */
async function openRows(
  size: { width: number; height: number },
  search = `parent=${NODES.hotelProject.key}&rows=${ACTIVITY.samples.key}`,
  on?: LaunchedChromium,
  prepare?: (page: Page) => Promise<void>,
): Promise<Page> {
  const page = await suite.signedIn(`${FIXTURE}?${search}#home`, { size, on, prepare });
  await page.getByRole('link', { name: SAMPLES }).waitFor();
  return page;
}

const menu = (page: Page) => page.getByRole('menu');
const item = (page: Page, name: string | RegExp) => menu(page).getByRole('menuitem', { name });
const route = (page: Page) => page.getByLabel('Route').textContent();

async function menuBox(page: Page) {
  await menu(page).waitFor();
  // The items come with the fresh copy; the box is measured once they are in.
  await item(page, 'Ouvrir').waitFor();
  return (await menu(page).boundingBox())!;
}

describe('document rows in Chromium', () => {
  let page: Page;

  beforeAll(async () => {
    await suite.chromium.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: suite.origin });
  });
  afterEach(async () => {
    await page?.close();
  });

  it('right click opens the menu at the pointer, and a click outside closes it', async () => {
    page = await openRows({ width: 1280, height: 800 });
    const row = await page.getByRole('link', { name: PROCEDURE }).boundingBox();
    const at = { x: Math.round(row!.x + 200), y: Math.round(row!.y + row!.height / 2) };
    await page.mouse.click(at.x, at.y, { button: 'right' });
    const box = await menuBox(page);
    expect([Math.round(box.x), Math.round(box.y)]).toEqual([at.x, at.y]);
    await suite.shot(page, '1-right-click');
    await page.mouse.click(20, 780);
    await expect.poll(() => menu(page).count()).toBe(0);
    expect(await route(page)).toBe('home');
  });

  it('Shift+F10 opens the menu under the focused row; Escape closes it and gives the row its focus back', async () => {
    page = await openRows({ width: 1280, height: 800 });
    const row = page.getByRole('link', { name: PROCEDURE });
    await row.focus();
    await page.keyboard.press('Shift+F10');
    const box = await menuBox(page);
    const rowBox = (await row.boundingBox())!;
    expect(Math.round(box.y)).toBe(Math.round(rowBox.y + rowBox.height));
    await expect.poll(() => item(page, 'Ouvrir').evaluate((element) => element === document.activeElement)).toBe(true);
    await page.keyboard.press('Escape');
    await expect.poll(() => menu(page).count()).toBe(0);
    await expect.poll(() => row.evaluate((element) => element === document.activeElement)).toBe(true);
  });

  it('a menu opened at (1270, 790) stays fully inside the window', async () => {
    page = await openRows({ width: 1280, height: 800 });
    // The list sits in the bottom right corner, so that a row lies under that point.
    await page.locator('main').evaluate((main) => Object.assign(main.style, { position: 'fixed', right: '0', bottom: '0', width: '420px', padding: '0' }));
    await page.mouse.click(1270, 790, { button: 'right' });
    const box = await menuBox(page);
    await suite.shot(page, '2-corner');
    expect(box.x).toBeGreaterThanOrEqual(0);
    expect(box.y).toBeGreaterThanOrEqual(0);
    expect(box.x + box.width).toBeLessThanOrEqual(1280 - 8);
    expect(box.y + box.height).toBeLessThanOrEqual(800 - 8);
    // Every entry can be reached: the last one is inside the window too.
    const last = (await menu(page).getByRole('menuitem').last().boundingBox())!;
    expect(last.y + last.height).toBeLessThanOrEqual(800);
  });

  it('"Copier le lien" puts the page address of the document on the clipboard', async () => {
    page = await openRows({ width: 1280, height: 800 });
    await page.getByRole('button', { name: `Actions pour « ${PROCEDURE} »` }).click();
    await item(page, 'Copier le lien').click();
    await expect.poll(() => menu(page).count()).toBe(0);
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(`${suite.origin}${FIXTURE}?parent=${NODES.hotelProject.key}&rows=${ACTIVITY.samples.key}#fiche:${NODES.quoteProcedure.key}`);
  });

  it('status, kind and unlink writes land in the database, and the list reloads', async () => {
    page = await openRows({ width: 1280, height: 800 });
    const actions = page.getByRole('button', { name: `Actions pour « ${SAMPLES} »` });
    await actions.click();
    await item(page, /Modifier le statut/).click();
    await item(page, /Terminée/).click();
    await expect.poll(() => page.getByLabel('Chargements').textContent()).toBe('2');
    const task = await suite.standIn.db.pg.query<{ status: string; done_on: string | null; kind: string }>(
      `select status, properties->>'done_on' as done_on, kind from nodes where key = $1`, [ACTIVITY.samples.key],
    );
    expect(task.rows[0]).toMatchObject({ status: 'done', done_on: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/) });
    const revision = await suite.standIn.db.pg.query<{ actor: string; changes: { status?: string } }>(
      `select actor, changes from node_revisions where node_id = $1 order by at desc limit 1`, [ACTIVITY.samples.id],
    );
    expect(revision.rows[0]).toMatchObject({ actor: PEOPLE.camille.id, changes: { status: 'done' } });

    await actions.click();
    await item(page, /Modifier la nature/).click();
    await item(page, /Administratif/).click();
    await expect.poll(() => page.getByLabel('Chargements').textContent()).toBe('3');

    await page.getByRole('button', { name: `Actions pour « ${PROCEDURE} »` }).click();
    await item(page, 'Retirer de « Suspensions de l’hôtel Bellecour »').click();
    await menu(page).getByRole('button', { name: 'Retirer le lien' }).click();
    await expect.poll(() => page.getByRole('link', { name: PROCEDURE }).count()).toBe(0);
    const edge = await suite.standIn.db.pg.query<{ archived: boolean }>(
      'select archived from edges where source = $1 and target = $2', [NODES.hotelProject.id, NODES.quoteProcedure.id],
    );
    expect(edge.rows).toEqual([{ archived: true }]);
  });
});

describe('document rows on a phone, by touch', () => {
  let page: Page;

  afterEach(async () => {
    await page?.close();
  });

  /**
   * Presses a finger on the row, moves it by `drift` pixels, holds for `holdMs` of the page's clock, and lifts
   * it. The clock stays stopped: a busy machine's slow steps make no hold longer, and the lift's click comes
   * at the moment of the lift.
   */
  async function press(target: Page, name: string, holdMs: number, drift = 0) {
    const cdp = await target.context().newCDPSession(target);
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    const box = (await target.getByRole('link', { name }).boundingBox())!;
    const at = { x: Math.round(box.x + 60), y: Math.round(box.y + box.height / 2) };
    await target.clock.pauseAt(await target.evaluate(() => Date.now() + 1000));
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at] });
    if (drift) {
      await target.clock.runFor(60);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: at.x + drift, y: at.y }] });
    }
    await target.clock.runFor(holdMs);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    return at;
  }

  it.each<[string, number, number, boolean]>([
    ['held 650 ms opens the menu, and the lifted finger does not open the document', 650, 0, true],
    ['held 300 ms is a tap: it opens the document', 300, 0, false],
    ['held 650 ms after drifting 11 pixels opens nothing', 650, 11, false],
  ])('a finger %s', async (_, holdMs, drift, opens) => {
    page = await openRows({ width: 390, height: 800 }, undefined, undefined, (tab) => tab.clock.install());
    await press(page, SAMPLES, holdMs, drift);
    if (opens) {
      await item(page, 'Ouvrir').waitFor();
      await suite.shot(page, '3-phone-sheet');
      expect(await route(page)).toBe('home');
    } else if (drift === 0) {
      await expect.poll(() => route(page)).toBe(`fiche:${ACTIVITY.samples.key}/content`);
    }
    expect(await menu(page).count()).toBe(opens ? 1 : 0);
  });
});

describe('document rows inside the desktop shell', () => {
  let chromium: LaunchedChromium;
  let page: Page;

  beforeAll(async () => {
    chromium = await launchChromium();
    await fakeShell(chromium.context);
    await chromium.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: suite.origin });
  });
  afterAll(() => chromium?.close());

  it('offers no printing, and copies a kelvo link that opens the same document', async () => {
    page = await openRows({ width: 1280, height: 800 }, undefined, chromium);
    await page.getByRole('button', { name: `Actions pour « ${SAMPLES} »` }).click();
    await item(page, 'Ouvrir').waitFor();
    expect(await item(page, /Imprimer/).count()).toBe(0);
    await item(page, 'Copier le lien').click();
    const link = await page.evaluate(() => navigator.clipboard.readText());
    expect(link).toBe(`kelvo://node/task/${ACTIVITY.samples.key}?cloud=${encodeURIComponent(new URL(suite.standIn.url).host)}`);
    expect(parseNodeUrl(link)).toEqual({ screen: 'fiche', key: ACTIVITY.samples.key });
  });
});
