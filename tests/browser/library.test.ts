// The library in Chromium, as a person uses it, against the stand-in: a search sent once after the last key,
// tasks grouped by kind, a long list mounted only near the viewport yet walked by scrolling and by keyboard, a
// favorite starred from its page, and the context picker of a shared thread. Screenshots are kept to be looked at.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { DOCUMENT_PAGES, NODES } from '../server/fixtures';
import { clientSuite, runClockFor, typeOnStoppedClock } from './client';

const SCREENS = join(tmpdir(), 'kelvo-library-screens');
const LIST = '[aria-label="Documents de la bibliothèque"]';

/** Documents listed (mounted or not), as the list tells assistive technology, and rows actually in the page. */
function listed(page: Page): Promise<{ listed: number; mounted: number }> {
  return page.evaluate((list) => {
    const item = document.querySelector(`${list} [role="listitem"]`);
    return { listed: Number(item?.getAttribute('aria-setsize') ?? 0), mounted: document.querySelectorAll(`${list} [data-node-row]`).length };
  }, LIST);
}

/** The place in the list of the row holding the focus (0 for none). */
function focusedPlace(page: Page): Promise<number> {
  return page.evaluate(() => Number(document.activeElement?.closest('[role="listitem"]')?.getAttribute('aria-posinset') ?? 0));
}

function inViewport(target: Locator): Promise<boolean> {
  return target.evaluate((element) => {
    const box = element.getBoundingClientRect();
    return box.height > 0 && box.top >= 0 && box.bottom <= window.innerHeight;
  });
}

const rowAt = (page: Page, place: number) => page.locator(`${LIST} [role="listitem"][aria-posinset="${place}"]`);

describe('the library, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  it('searches once, 300 ms after the last key, and says how many matched', async () => {
    const page = await suite.signedIn(undefined, '#docs', { prepare: (tab) => tab.clock.install() });
    const box = page.getByRole('searchbox', { name: 'Rechercher dans la bibliothèque' });
    await box.waitFor();
    await page.getByText('Archivés masqués.').waitFor();
    await suite.shot(page, 'library');

    let searches = 0;
    page.on('request', (request) => {
      if (request.url().includes('/db/rpc/search')) searches += 1;
    });
    // A key every 100 ms: 700 ms of typing, longer than the delay, of which only the last key counts.
    await typeOnStoppedClock(page, box, 'générée', 100);
    await runClockFor(page, 199);
    expect(searches).toBe(0);
    await runClockFor(page, 1);
    await page.clock.resume();
    await page.getByText('2340 résultats pour « générée ».').waitFor();
    expect(searches).toBe(1);
    await suite.shot(page, 'library-search');
  });

  it('groups the tasks by kind under the type’s own titles', async () => {
    const page = await suite.signedIn(undefined, '#docs');
    await page.getByRole('button', { name: 'tous les documents' }).click();
    // The type list's entry, not the sidebar's destination of the same name.
    await page.getByRole('dialog', { name: 'Type' }).getByRole('button', { name: /^Tâches/ }).click();
    const region = page.getByRole('region', { name: 'Documents de la bibliothèque' });
    await region.getByRole('heading', { name: /^Appel/ }).waitFor();
    const headings = await region.getByRole('heading').allTextContents();
    expect(headings.map((text) => text.replace(/\d+$/, ''))).toEqual(expect.arrayContaining(['Appel', 'Visite']));
    expect(headings.findIndex((text) => text.startsWith('Appel'))).toBeLessThan(headings.findIndex((text) => text.startsWith('Visite')));
    await suite.shot(page, 'library-tasks');
  });

  it('the picker of a sales thread searches 150 ms after the last key and reads "Plus privé que le fil" on a management document', async () => {
    const page = await suite.signedIn(undefined, `#conv:${NODES.conversation.key}`, { prepare: (tab) => tab.clock.install() });
    await page.getByRole('button', { name: 'Ajouter au contexte' }).click();
    const field = page.getByRole('combobox', { name: 'Rechercher un élément existant' });
    await field.waitFor();
    await page.getByRole('option').first().waitFor();

    const searches: string[] = [];
    page.on('request', (request) => {
      if (request.url().includes('/db/rpc/search')) searches.push(request.postData() ?? '');
    });
    // A key every 50 ms: 450 ms of typing, longer than the delay, of which only the last key counts.
    await typeOnStoppedClock(page, field, 'Budget 20', 50);
    await runClockFor(page, 99);
    expect(searches).toEqual([]);
    await runClockFor(page, 1);
    await page.clock.resume();
    // The budget is the management's: one of its readers is not in the sales team, whose thread this is.
    const budget = page.getByRole('option', { name: /Budget 2027/ });
    await budget.waitFor();
    expect(await budget.textContent()).toContain('Plus privé que le fil');
    expect(await budget.getAttribute('aria-disabled')).toBe('true');
    expect(searches).toHaveLength(1);
    expect(searches[0]).toContain('Budget 20');
    await suite.shot(page, 'context-picker-private');

    // Pressed anyway, it is not taken: picking closes the picker, which stays open on it.
    await budget.click({ force: true });
    await page.waitForTimeout(300);
    expect(await budget.isVisible()).toBe(true);
  });

  it('mounts only the rows near the viewport, yet reaches a row far down by scrolling and by Tab, and shows a search from the top', async () => {
    const page = await suite.signedIn(undefined, '#docs');
    const region = page.getByRole('region', { name: 'Documents de la bibliothèque' });
    await region.locator('[data-node-row]').first().waitFor();

    // Scrolled down, the list grows by pages: each turn of the wheel passes the end of what is listed, which
    // asks for the next page. Far fewer rows are in the page than listed.
    await region.hover();
    for (let count = (await listed(page)).listed; count < 150; count = (await listed(page)).listed) {
      await page.mouse.wheel(0, 4000);
      await expect.poll(async () => (await listed(page)).listed).toBeGreaterThan(count);
    }
    const long = await listed(page);
    expect(long.mounted).toBeLessThan(60);
    // The last row listed, reached by the wheel, is drawn where the person looks; reaching the end asks for the
    // next page, which comes below it.
    const last = rowAt(page, long.listed);
    await page.mouse.wheel(0, 200_000);
    await last.waitFor();
    await expect.poll(() => inViewport(last)).toBe(true);
    await suite.shot(page, 'library-far-down');

    // Back at the top, the first row is drawn again where it was.
    await page.mouse.wheel(0, -400_000);
    await expect.poll(() => inViewport(rowAt(page, 1))).toBe(true);

    // Tab walks the rows one after the other, past those mounted at first, each scrolled into view.
    await region.locator('[data-node-row]').first().focus();
    const places = [await focusedPlace(page)];
    while (places[places.length - 1]! < 45) {
      expect(places.length).toBeLessThan(200);
      await page.keyboard.press('Tab');
      const place = await focusedPlace(page);
      if (place !== places[places.length - 1]) places.push(place);
    }
    expect(places).toEqual(Array.from({ length: 45 }, (_, index) => index + 1));
    expect(await inViewport(page.locator(':focus').first())).toBe(true);
    // Shift+Tab walks back to the row before.
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    expect(await focusedPlace(page)).toBe(44);

    // A search replaces the long list: its results show from their first one.
    await page.getByRole('searchbox', { name: 'Rechercher dans la bibliothèque' }).fill('générée');
    await page.getByText('2340 résultats pour « générée ».').waitFor();
    const first = rowAt(page, 1);
    await expect.poll(() => inViewport(first)).toBe(true);
    expect((await listed(page)).listed).toBe(50);
    await suite.shot(page, 'library-search-top');
  }, 120_000);

  it('a document starred from its page is listed in the favorites', async () => {
    const page = await suite.signedIn(undefined, `#fiche:${DOCUMENT_PAGES.markdownNote.key}`);
    await page.getByRole('button', { name: 'Ajouter aux favoris' }).click();
    await page.getByRole('button', { name: 'Retirer des favoris' }).waitFor();
    await suite.shot(page, 'document-starred');
    await page.goto(`${suite.origin}/#favorites`);
    await page.getByRole('link', { name: 'Journal de l’atelier' }).waitFor();
    await suite.shot(page, 'favorites');
  });
});
