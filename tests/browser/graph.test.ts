// The graph views in Chromium against the stand-in: the whole base with its legend, and a document's mini
// graph. Screenshots are kept to be looked at.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { NODES } from '../server/fixtures';
import { clientSuite } from './client';

const SCREENS = join(tmpdir(), 'kelvo-graph-screens');

/** Whether every pixel of the view's canvas has the colour of its first one (nothing drawn on the background). */
const canvasIsBlank = (page: Page) =>
  page.evaluate(() => {
    const canvas = document.querySelector<HTMLCanvasElement>('[data-graph-canvas] canvas')!;
    const { data } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
    for (let index = 4; index < data.length; index += 4) {
      if (data[index] !== data[0] || data[index + 1] !== data[1] || data[index + 2] !== data[2] || data[index + 3] !== data[3]) return false;
    }
    return true;
  });

/** How many pixels of the view's canvas are drawn in a full colour (not grey, not see-through). */
const colouredPixels = (page: Page) =>
  page.evaluate(() => {
    const canvas = document.querySelector<HTMLCanvasElement>('[data-graph-canvas] canvas')!;
    const { data } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
    let count = 0;
    for (let at = 0; at < data.length; at += 4) if (data[at + 3]! > 200 && Math.max(data[at]!, data[at + 1]!, data[at + 2]!) - Math.min(data[at]!, data[at + 1]!, data[at + 2]!) > 90) count++;
    return count;
  });

describe('graph views, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  it('hiding every type in the legend empties the canvas; showing one brings back only its nodes', async () => {
    const page = await suite.signedIn(undefined, '#graph');
    await page.getByRole('heading', { name: 'La base en graphe' }).waitFor();
    await page.locator('[data-graph-canvas] canvas').first().waitFor();
    const legend = page.locator('li').getByRole('button', { pressed: true });
    await expect.poll(() => legend.count()).toBeGreaterThan(3);
    await expect.poll(() => canvasIsBlank(page)).toBe(false);
    await page.screenshot({ path: join(SCREENS, 'graph.png') });

    const types = await legend.allTextContents();
    while ((await legend.count()) > 0) await legend.first().click();
    await expect.poll(() => page.getByText(/^0 document, 0 relation/).count()).toBe(1);
    await expect.poll(() => canvasIsBlank(page)).toBe(true);
    await page.screenshot({ path: join(SCREENS, 'graph-all-hidden.png') });

    const first = page.locator('li').getByRole('button', { pressed: false }).first();
    const count = (await first.locator('span').last().textContent())!;
    await first.click();
    await expect.poll(() => canvasIsBlank(page)).toBe(false);
    expect(await page.getByText(new RegExp(`^${count} documents?, `)).count()).toBe(1);
    expect(types.length).toBeGreaterThan(3);
  });

  it('points at a node of the whole base, laid out and drawn away from the page, dimming the others, and drags it', async () => {
    const page = await suite.signedIn(undefined, '#graph');
    await page.getByText(/^2\u202f\d{3} documents/).waitFor();
    await page.locator('[data-graph-canvas] canvas').first().waitFor();
    // The layout's cooldown and the final fit.
    await page.waitForTimeout(5500);
    /** The colour at a point of the page; then the middle of a coloured disc (far from grey links and contacts). */
    const colourAt = (x: number, y: number) =>
      page.evaluate(({ x, y }) => {
        const canvas = document.querySelector<HTMLCanvasElement>('[data-graph-canvas] canvas')!;
        const box = canvas.getBoundingClientRect();
        const ratio = canvas.width / box.width;
        return Array.from(canvas.getContext('2d')!.getImageData(Math.round((x - box.left) * ratio), Math.round((y - box.top) * ratio), 1, 1).data).join(',');
      }, { x, y });
    const spot = await page.evaluate(() => {
      const canvas = document.querySelector<HTMLCanvasElement>('[data-graph-canvas] canvas')!;
      const box = canvas.getBoundingClientRect();
      const ratio = canvas.width / box.width;
      const { data, width, height } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
      const vivid = (x: number, y: number) => {
        const at = (y * width + x) * 4;
        return data[at + 3]! === 255 && Math.max(data[at]!, data[at + 1]!, data[at + 2]!) - Math.min(data[at]!, data[at + 1]!, data[at + 2]!) > 90;
      };
      for (let y = 6; y < height - 6; y += 3) {
        for (let x = 6; x < width - 6; x += 3) {
          if ([-4, 0, 4].every((dy) => [-4, 0, 4].every((dx) => vivid(x + dx, y + dy)))) return { x: box.left + x / ratio, y: box.top + y / ratio };
        }
      }
      return null;
    });
    expect(spot).not.toBeNull();
    const colour = await colourAt(spot!.x, spot!.y);
    const before = await colouredPixels(page);
    await page.mouse.move(spot!.x, spot!.y);
    await expect.poll(() => page.locator('[data-graph-canvas]').evaluate((element) => (element as HTMLElement).style.cursor)).toBe('pointer');
    // Every node outside the hovered one's neighbours is dimmed.
    await expect.poll(() => colouredPixels(page)).toBeLessThan(before / 2);
    await page.screenshot({ path: join(SCREENS, 'graph-hovered.png') });
    await page.mouse.down();
    await page.mouse.move(spot!.x + 40, spot!.y + 30, { steps: 8 });
    await expect.poll(() => colourAt(spot!.x + 40, spot!.y + 30)).toBe(colour);
    await page.mouse.up();
    await page.screenshot({ path: join(SCREENS, 'graph-dragged.png') });
  });

  it('a mini graph below the fold neither lays out nor draws until it is scrolled into view', async () => {
    const page = await suite.signedIn(undefined, '#home');
    await page.setViewportSize({ width: 1280, height: 420 });
    // Every clearing of a graph's canvas: the component wipes it before each frame it draws.
    await page.evaluate((key) => {
      const counted = window as unknown as { graphFrames: number };
      counted.graphFrames = 0;
      const clear = CanvasRenderingContext2D.prototype.clearRect;
      CanvasRenderingContext2D.prototype.clearRect = function (...area) {
        if (this.canvas.closest('[data-graph-canvas]')) counted.graphFrames += 1;
        return clear.apply(this, area);
      };
      location.hash = `#fiche:${key}`;
    }, NODES.catalogue.key);
    const mini = page.getByRole('region', { name: 'Graphe du voisinage' });
    await mini.locator('canvas').first().waitFor({ state: 'attached' });
    const below = await mini.evaluate((region) => region.getBoundingClientRect().top >= innerHeight);
    expect(below).toBe(true);
    // The component draws once as it is made; after that, not a frame while out of view.
    const framesWhileUnseen = () =>
      page.evaluate(
        () =>
          new Promise<number>((resolve) => {
            const counted = window as unknown as { graphFrames: number };
            const before = counted.graphFrames;
            let left = 30;
            const next = () => (--left > 0 ? requestAnimationFrame(next) : resolve(counted.graphFrames - before));
            requestAnimationFrame(next);
          }),
      );
    expect(await framesWhileUnseen()).toBe(0);

    await mini.scrollIntoViewIfNeeded();
    await expect.poll(() => page.evaluate(() => (window as unknown as { graphFrames: number }).graphFrames)).toBeGreaterThan(0);
    await expect.poll(() => colouredPixels(page)).toBeGreaterThan(100);
  });

  it('shows catalogue-2027’s neighbourhood on its page, saying how much of it is drawn, and opens it whole', async () => {
    const page = await suite.signedIn(undefined, `#fiche:${NODES.catalogue.key}`);
    const mini = page.getByRole('region', { name: 'Graphe du voisinage' });
    await mini.getByText('les 103 plus proches sur 203').waitFor();
    await mini.locator('canvas').first().waitFor();
    await page.waitForTimeout(1500);
    await mini.screenshot({ path: join(SCREENS, 'mini-graph.png') });
    await mini.getByRole('button', { name: 'Agrandir' }).click();
    await page.getByRole('heading', { name: 'Le voisinage de « Catalogue 2027 »' }).waitFor();
    await page.getByText('103 documents, 102 relations · les 103 plus proches sur 203').waitFor();
    await page.getByRole('button', { name: 'Figer la position' }).click();
    await page.getByRole('button', { name: 'Relâcher les forces' }).waitFor();
    await page.waitForTimeout(800);
    await page.screenshot({ path: join(SCREENS, 'graph-frozen.png') });
  });
});
