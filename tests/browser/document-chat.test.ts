// A person moves the document chat's pill in Chromium with the mouse: a small slip still opens the chat, a
// real drag moves the pill and keeps its place, and a place kept on a large screen fits a smaller window.
import { afterEach, describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { fixtureSuite } from './client';

const FIXTURE = '/tests/browser/fixtures/document-chat.html';
const SCREENS = process.env.KELVO_SHOTS ?? join(tmpdir(), 'kelvo-document-chat-screens');
const KEPT = 'kelvo.docChatPosition';

const suite = fixtureSuite(SCREENS, { standIn: false });
let page: Page;

afterEach(async () => {
  await page?.close();
});

/** The page on a window of the given size, finding the pill's place kept if one is given. */
async function openPage(size: { width: number; height: number }, kept?: { x: number; y: number }): Promise<Page> {
  const opened = await suite.open(FIXTURE, { size, entries: kept ? { [KEPT]: JSON.stringify(kept) } : {} });
  await pill(opened).waitFor();
  return opened;
}

const pill = (on: Page) => on.getByRole('button', { name: /Modifier en discutant/ });
const panel = (on: Page) => on.getByRole('region', { name: 'Modifier « Procédure de devis »' });
const kept = (on: Page) => on.evaluate((key) => localStorage.getItem(key), KEPT);

/** Presses on the pill's middle, moves by (dx, dy) in small steps, and releases. */
async function dragPill(on: Page, dx: number, dy: number) {
  const box = (await pill(on).boundingBox())!;
  const start = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await on.mouse.move(start.x, start.y);
  await on.mouse.down();
  await on.mouse.move(start.x + dx, start.y + dy, { steps: 5 });
  await on.mouse.up();
  return box;
}

describe('the document chat pill, with a mouse', () => {
  it('stands 24 px from the bottom right corner, and opens on a press that slipped 5 px', async () => {
    page = await openPage({ width: 1280, height: 800 });
    const box = (await pill(page).boundingBox())!;
    expect(Math.round(box.x + box.width)).toBe(1280 - 24);
    expect(Math.round(box.y + box.height)).toBe(800 - 24);
    await suite.shot(page, '1-pill');

    await dragPill(page, 5, 0);
    await panel(page).waitFor();
    const opened = (await panel(page).boundingBox())!;
    // Centred at the bottom, 494 px wide.
    expect(Math.round(opened.width)).toBe(494);
    expect(Math.round(opened.x + opened.width / 2)).toBe(640);
    expect(Math.round(opened.y + opened.height)).toBe(800 - 24);
    await suite.shot(page, '2-panel');
    expect(await kept(page)).toBeNull();
  });

  it('moves with a 50 px drag without opening, and keeps the place it was dropped at', async () => {
    page = await openPage({ width: 1280, height: 800 });
    const before = await dragPill(page, -50, -50);
    const after = (await pill(page).boundingBox())!;
    expect([Math.round(after.x), Math.round(after.y)]).toEqual([Math.round(before.x - 50), Math.round(before.y - 50)]);
    expect(await panel(page).count()).toBe(0);
    expect(JSON.parse((await kept(page))!)).toEqual({ x: after.x, y: after.y });

    // The next page puts it back there.
    await page.reload();
    await pill(page).waitFor();
    const again = (await pill(page).boundingBox())!;
    expect([again.x, again.y]).toEqual([after.x, after.y]);
  });

  it('stays inside the window when dragged past its edge', async () => {
    page = await openPage({ width: 1280, height: 800 });
    await dragPill(page, 400, 400);
    const box = (await pill(page).boundingBox())!;
    expect(Math.round(box.x + box.width)).toBe(1280);
    expect(Math.round(box.y + box.height)).toBe(800);
  });

  it('is pulled back inside a smaller window than the one its place was kept on', async () => {
    page = await openPage({ width: 640, height: 480 }, { x: 1500, y: 900 });
    const box = (await pill(page).boundingBox())!;
    // Inside, against the corner nearest to the kept place.
    expect(box.x + box.width).toBeLessThanOrEqual(640);
    expect(box.y + box.height).toBeLessThanOrEqual(480);
    expect(box.x + box.width).toBeGreaterThan(600);
    expect(box.y + box.height).toBeGreaterThan(440);
    await suite.shot(page, '3-small-window');
    // Growing the window again does not lose the place the person chose.
    await page.setViewportSize({ width: 1920, height: 1080 });
    await expect.poll(async () => Math.round((await pill(page).boundingBox())!.x)).toBe(1500);
  });

  it('ignores a drag with the right button', async () => {
    page = await openPage({ width: 1280, height: 800 });
    const box = (await pill(page).boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down({ button: 'right' });
    await page.mouse.move(box.x - 100, box.y - 100, { steps: 5 });
    await page.mouse.up({ button: 'right' });
    const after = (await pill(page).boundingBox())!;
    expect([after.x, after.y]).toEqual([box.x, box.y]);
    expect(await kept(page)).toBeNull();
  });
});
