// Table documents and the links page in Chromium, against the stand-in, worked as a person would.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page, Request } from 'playwright-core';
import { NODES, TABLES } from '../server/fixtures';
import { clientSuite, runClockFor, type SignedInOptions } from './client';

const SCREENS = join(tmpdir(), 'kelvo-table-screens');

interface SentQuery {
  at: number;
  config: { filters: { field: string; op: string; value?: unknown }[]; sort: unknown };
  offset: number;
}

describe('table documents, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  let pageErrors: string[] = [];
  beforeEach(() => {
    pageErrors = [];
  });
  afterEach(() => {
    expect(pageErrors).toEqual([]);
  });

  async function open(hash: string, size?: { width: number; height: number }, options?: SignedInOptions): Promise<{ page: Page; queries: SentQuery[]; saves: number[] }> {
    const page = await suite.signedIn(undefined, undefined, options);
    if (size) await page.setViewportSize(size);
    page.on('pageerror', (error) => pageErrors.push(error.message));
    const queries: SentQuery[] = [];
    const saves: number[] = [];
    page.on('request', (request: Request) => {
      if (request.url().includes('/db/rpc/table_rows')) {
        const body = JSON.parse(request.postData() ?? '{}') as { config: SentQuery['config']; row_offset: number };
        queries.push({ at: Date.now(), config: body.config, offset: body.row_offset });
      }
      if (request.method() === 'PATCH' && request.url().includes('/db/nodes?id=eq.')) saves.push(Date.now());
    });
    await page.goto(`${suite.origin}/#${hash}`);
    return { page, queries, saves };
  }

  async function storedView(id: string): Promise<{ filters: unknown[] }> {
    const { rows } = await suite.standIn.db.pg.query<{ content_json: { filters: unknown[] } }>('select content_json from nodes where id = $1', [id]);
    return rows[0]!.content_json;
  }

  const rowTitles = (page: Page) => page.locator('tr.table-row td:first-child').allTextContents();

  it('adds a status filter by picking two statuses, and saves it 600 ms after the last change', async () => {
    const { page, saves } = await open(`fiche:${TABLES.tasks.key}`, undefined, { prepare: (tab) => tab.clock.install() });
    await expect.poll(() => page.getByText('Les tâches, sans filtre').count(), { timeout: 15_000 }).toBe(1);
    await page.getByRole('button', { name: 'Modifier' }).click();
    await page.getByRole('button', { name: 'Ajouter un filtre' }).click();
    await page.getByRole('menuitem', { name: 'Statut' }).click();
    const picker = page.getByRole('dialog', { name: 'Statut' });
    // The page's clock moves only as the test says, so that a busy machine's slow clicks are not pauses.
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    await picker.getByRole('button', { name: 'En cours' }).click();
    await runClockFor(page, 400);
    await picker.getByRole('button', { name: 'À faire' }).click();
    await runClockFor(page, 599);
    expect(saves).toEqual([]);
    await runClockFor(page, 1);
    await page.clock.resume();
    await picker.getByRole('button', { name: 'À faire' }).press('Escape');
    await page.getByRole('button', { name: 'Terminé', exact: true }).click();
    await expect.poll(() => page.getByText('au statut').locator('..').textContent()).toContain('au statut À faire ou En cours');
    await expect.poll(() => storedView(TABLES.tasks.id)).toMatchObject({ filters: [{ field: 'status', op: 'in', value: ['todo', 'doing'] }] });
    // The browser's request event can reach the test after the stored row does.
    await expect.poll(() => saves.length).toBe(1);
    const titles = await rowTitles(page);
    expect(titles.length).toBeGreaterThan(0);
    expect(titles).not.toContain('Inventaire annuel'); // done
    await suite.shot(page, 'status-filter');
  });

  it('shows the choices of a new filter under it, and the next "Ajouter un filtre" opens the menu, never an unseen choice', async () => {
    await suite.standIn.db.pg.query(
      `insert into nodes (type, workspace, key, title, content_json) values ('table', 'atelier', 'contacts-par-nature', 'Contacts par nature',
        '{"source_type": "contact", "filters": [], "columns": ["title", "kind"], "sort": {"field": "title", "dir": "asc"}}')`,
    );
    const { page, queries } = await open('fiche:contacts-par-nature');
    await page.getByRole('button', { name: 'Modifier' }).click({ timeout: 15_000 });
    await page.getByRole('button', { name: 'Ajouter un filtre' }).click();
    await page.getByRole('menuitem', { name: 'Nature' }).click();
    const picker = page.getByRole('dialog', { name: 'Nature' });
    const slot = page.getByRole('button', { name: '…', expanded: true });
    await expect.poll(() => picker.evaluate((element) => `${getComputedStyle(element).visibility} ${getComputedStyle(element).opacity}`)).toBe('visible 1');
    const [pickerBox, slotBox] = [(await picker.boundingBox())!, (await slot.boundingBox())!];
    expect(Math.round(pickerBox.y - (slotBox.y + slotBox.height))).toBe(6);
    expect(pickerBox.x).toBeGreaterThanOrEqual(slotBox.x - pickerBox.width);
    expect(await picker.getByRole('button').allTextContents()).toEqual(expect.arrayContaining(['Client', 'Prospect', 'Fournisseur']));
    await suite.shot(page, 'filter-being-added');
    await picker.getByRole('button', { name: 'Fournisseur' }).click();
    await expect.poll(() => queries.some((query) => JSON.stringify(query.config.filters) === '[{"field":"kind","op":"in","value":["supplier"]}]')).toBe(true);
    await picker.getByRole('button', { name: 'Fournisseur' }).press('Escape');

    await page.getByRole('button', { name: 'Ajouter un filtre' }).click();
    await page.getByRole('menu').waitFor();
    expect(await page.getByText('de nature').locator('..').textContent()).toContain('de nature Fournisseur');
    expect(queries.at(-1)!.config.filters).toEqual([{ field: 'kind', op: 'in', value: ['supplier'] }]);
  });

  it('sends no query while a number of days is out of range, and drops the unfinished filter on closing', async () => {
    const { page, queries } = await open(`fiche:${TABLES.contacts.key}`);
    await expect.poll(() => rowTitles(page).then((titles) => titles.length), { timeout: 15_000 }).toBe(50);
    await page.getByRole('button', { name: 'Modifier' }).click();
    await page.getByRole('button', { name: 'Ajouter un filtre' }).click();
    await page.getByRole('menuitem', { name: 'Date de création' }).click();
    await page.getByRole('dialog', { name: 'Date de création' }).getByRole('button', { name: 'est dans les N derniers jours' }).click();
    const before = queries.length;
    await page.getByRole('spinbutton', { name: 'Nombre de jours' }).fill('3651');
    await page.waitForTimeout(800);
    expect(queries.slice(before).some((query) => query.config.filters.length > 0)).toBe(false);
    await page.getByRole('spinbutton', { name: 'Nombre de jours' }).fill('365');
    await expect.poll(() => queries.some((query) => query.config.filters.some((filter) => filter.op === 'last_days' && filter.value === 365))).toBe(true);
    await page.getByRole('spinbutton', { name: 'Nombre de jours' }).fill('');
    await page.getByRole('spinbutton', { name: 'Nombre de jours' }).press('Escape');
    await page.getByRole('button', { name: 'Terminé', exact: true }).click();
    await expect.poll(() => page.getByText('Les contacts, sans filtre').count()).toBe(1);
  });

  it('steps with Arrow Down from the last row of page 2 to the first row of page 3', async () => {
    const { page, queries } = await open(`fiche:${TABLES.contacts.key}`);
    await expect.poll(() => rowTitles(page).then((titles) => titles.length), { timeout: 15_000 }).toBe(50);
    await page.getByRole('navigation', { name: 'Pages' }).getByRole('button', { name: '2', exact: true }).click();
    await expect.poll(() => page.getByText('51–100 sur').count()).toBe(1);
    await page.locator('tr.table-row').last().click();
    await expect.poll(() => page.locator('tr.table-row.selected').count()).toBe(1);
    await page.locator('body').press('ArrowDown');
    await expect.poll(() => page.getByText('101–150 sur').count()).toBe(1);
    await expect.poll(() => page.locator('tr.table-row').first().getAttribute('class')).toContain('selected');
    expect(queries.map((query) => query.offset)).toEqual(expect.arrayContaining([0, 50, 100]));
    await page.locator('body').press('ArrowUp');
    await expect.poll(() => page.getByText('51–100 sur').count()).toBe(1);
    await expect.poll(() => page.locator('tr.table-row').last().getAttribute('class')).toContain('selected');
    await suite.shot(page, 'stepping');
  });

  it('never shows a slow answer for an older page', async () => {
    const { page } = await open(`fiche:${TABLES.contacts.key}`);
    await expect.poll(() => rowTitles(page).then((titles) => titles.length), { timeout: 15_000 }).toBe(50);
    const firstPage = await rowTitles(page);
    // Page 2's answer comes late; page 3 is asked meanwhile and answers at once.
    await page.route('**/db/rpc/table_rows', async (route) => {
      const body = JSON.parse(route.request().postData() ?? '{}') as { row_offset: number };
      if (body.row_offset === 50) await new Promise((resolve) => setTimeout(resolve, 1500));
      await route.continue();
    });
    const pager = page.getByRole('navigation', { name: 'Pages' });
    await pager.getByRole('button', { name: '2', exact: true }).click();
    await pager.getByRole('button', { name: '3', exact: true }).click();
    await expect.poll(() => page.getByText('101–150 sur').count()).toBe(1);
    const thirdPage = await rowTitles(page);
    await page.waitForTimeout(2000);
    expect(await rowTitles(page)).toEqual(thirdPage);
    expect(thirdPage).not.toEqual(firstPage);
    expect(await page.getByText('101–150 sur').count()).toBe(1);
  });

  it('offers a retry when the rows cannot be read', async () => {
    const page = await suite.signedIn();
    page.on('pageerror', (error) => pageErrors.push(error.message));
    let refusing = true;
    await page.route('**/db/rpc/table_rows', (route) =>
      refusing ? route.fulfill({ status: 503, contentType: 'application/json', body: '{}' }) : route.continue(),
    );
    await page.goto(`${suite.origin}/#fiche:${TABLES.tasks.key}`);
    const retry = page.getByRole('button', { name: 'Réessayer' });
    await retry.waitFor({ timeout: 15_000 });
    expect(await page.locator('tr.table-row').count()).toBe(0);
    refusing = false;
    await retry.click();
    await expect.poll(() => rowTitles(page).then((titles) => titles.length)).toBeGreaterThan(0);
    expect(await page.getByRole('button', { name: 'Réessayer' }).count()).toBe(0);
  });

  it('opens a row’s menu from its actions button and gives the focus back on closing', async () => {
    const { page } = await open(`fiche:${TABLES.tasks.key}`);
    const actions = page.getByRole('button', { name: 'Actions pour « Commander le laiton »' });
    await actions.click({ timeout: 15_000 });
    await expect.poll(() => page.getByRole('menu').count()).toBe(1);
    expect(await page.locator('tr.table-row.menu-open').count()).toBe(1);
    expect(await page.locator('tr.table-row.selected').count()).toBe(0);
    await suite.shot(page, 'row-menu');
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('menu').count()).toBe(0);
    expect(await actions.evaluate((button) => button === document.activeElement)).toBe(true);
  });

  it('keeps the view when saving fails, and says why', async () => {
    const { page } = await open(`fiche:${TABLES.tasks.key}`);
    await expect.poll(() => page.getByRole('button', { name: 'Modifier' }).count(), { timeout: 15_000 }).toBe(1);
    await page.route('**/db/nodes?id=eq.*', (route) =>
      route.request().method() === 'PATCH' ? route.fulfill({ status: 500, contentType: 'application/json', body: '{"message":"panne"}' }) : route.continue(),
    );
    await page.getByRole('columnheader', { name: 'Nom' }).getByRole('button').click();
    await expect.poll(() => page.getByRole('alert').count()).toBeGreaterThan(0);
    expect(await page.getByRole('columnheader', { name: 'Nom' }).getAttribute('aria-sort')).toBe('ascending');
    await suite.shot(page, 'save-failed');
  });

  it('saves a change made just before leaving the page', async () => {
    const { page, saves } = await open(`fiche:${TABLES.contacts.key}`);
    await expect.poll(() => page.getByRole('button', { name: 'Modifier' }).count(), { timeout: 15_000 }).toBe(1);
    // Sorted, then gone at once: well before the 600 ms pause after the last change.
    await page.getByRole('columnheader', { name: 'Nom' }).getByRole('button').evaluate((button) => {
      (button as HTMLButtonElement).click();
      location.hash = 'home';
    });
    await expect.poll(() => storedView(TABLES.contacts.id)).toMatchObject({ sort: { field: 'title', dir: 'desc' } });
    // The browser's request event can reach the test after the stored row does.
    await expect.poll(() => saves.length).toBe(1);
    await suite.standIn.db.pg.query(`update nodes set content_json = jsonb_set(content_json, '{sort}', '{"field": "title", "dir": "asc"}') where id = $1`, [TABLES.contacts.id]);
  });

  it('sends a change made while the previous save is on its way only once that save is answered, so the last change is stored', async () => {
    const { page, saves } = await open(`fiche:${TABLES.contacts.key}`);
    await expect.poll(() => page.getByRole('button', { name: 'Modifier' }).count(), { timeout: 15_000 }).toBe(1);
    // The first save is held on its way until the page has been left.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    let holding = true;
    await page.route('**/db/nodes?id=eq.*', async (route) => {
      if (route.request().method() === 'PATCH' && holding) {
        holding = false;
        await held;
      }
      await route.continue();
    });
    const answered: number[] = [];
    page.on('requestfinished', (request) => {
      if (request.method() === 'PATCH') answered.push(Date.now());
    });
    await page.getByRole('columnheader', { name: 'Nom' }).getByRole('button').click();
    await expect.poll(() => saves.length, { timeout: 5_000 }).toBe(1);
    await page.getByRole('columnheader', { name: 'Nature' }).getByRole('button').evaluate((button) => {
      (button as HTMLButtonElement).click();
      location.hash = 'home';
    });
    await page.getByRole('heading', { level: 1, name: /^Bonjour/ }).waitFor();
    release();
    await expect.poll(() => answered.length, { timeout: 10_000 }).toBe(2);
    expect(saves).toHaveLength(2);
    expect(saves[1]!).toBeGreaterThanOrEqual(answered[0]!);
    expect(await storedView(TABLES.contacts.id)).toMatchObject({ sort: { field: 'kind', dir: 'asc' } });
    await suite.standIn.db.pg.query(`update nodes set content_json = jsonb_set(content_json, '{sort}', '{"field": "title", "dir": "asc"}') where id = $1`, [TABLES.contacts.id]);
  });

  it('says when the type the table shows no longer exists', async () => {
    await suite.standIn.db.pg.query(`update nodes set content_json = '{"source_type": "x"}' where id = $1`, [TABLES.contacts.id]);
    try {
      const { page } = await open(`fiche:${TABLES.contacts.key}`);
      await expect.poll(() => page.getByText('Le type « x » que ce tableau montre n’existe pas ou plus.').count(), { timeout: 15_000 }).toBe(1);
      expect(await page.locator('table').count()).toBe(0);
    } finally {
      await suite.standIn.db.pg.query(
        `update nodes set content_json = '{"source_type": "contact", "filters": [], "columns": ["title", "kind", "workspace", "updated_at"], "sort": {"field": "title", "dir": "asc"}}' where id = $1`,
        [TABLES.contacts.id],
      );
    }
  });

  it('shows up to three faces for the people a row links to, then the first name and how many others', async () => {
    const { pg } = suite.standIn.db;
    await pg.query(`insert into node_types (type, label, label_plural, icon) values ('collaborator', 'Collaborateur', 'Collaborateurs', 'user')`);
    const people = ['Lina Roux', 'Paul Girard', 'Marc Petit', 'Inès Blanc'];
    await pg.query(
      `insert into nodes (type, workspace, key, title) select 'collaborator', 'atelier', 'equipe-' || n, name from unnest($1::text[]) with ordinality as t(name, n)`,
      [people],
    );
    await pg.query(
      `insert into edges (source, target) select task.id, person.id from nodes task, nodes person
        where task.key = 'commander-laiton' and person.key like 'equipe-%'`,
    );
    await pg.query(
      `insert into nodes (type, workspace, key, title, content_json) values ('table', 'atelier', 'equipe-taches', 'Qui fait quoi',
        '{"source_type": "task", "filters": [], "columns": ["title", "links.collaborator"], "sort": {"field": "title", "dir": "asc"}}')`,
    );
    const { page } = await open('fiche:equipe-taches');
    const row = page.locator('tr.table-row', { hasText: 'Commander le laiton' });
    const cell = row.locator('td').nth(1);
    await expect.poll(() => cell.textContent(), { timeout: 15_000 }).toMatch(/, \+3$/);
    const faces = await cell.locator('[title]').evaluateAll((shown) => shown.map((face) => face.getAttribute('title')!));
    expect(faces).toHaveLength(3);
    expect(people).toEqual(expect.arrayContaining(faces));
    expect(await cell.textContent()).toMatch(new RegExp(`${faces[0]}, \\+3$`));
    await suite.shot(page, 'person-links');
  });

  describe('on a phone', () => {
    const PHONE = { width: 390, height: 844 };

    /** Holds a finger on the row's name (or a point of the screen) for `holdMs`, then lifts it. */
    async function touch(page: Page, on: string | { x: number; y: number }, holdMs: number) {
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
      const nameCell = async (title: string) => {
        const box = (await page.locator('tr.table-row', { hasText: title }).locator('td').first().boundingBox())!;
        return { x: Math.round(box.x + 40), y: Math.round(box.y + box.height / 2) };
      };
      const at = typeof on === 'string' ? await nameCell(on) : on;
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at] });
      await page.waitForTimeout(holdMs);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await page.waitForTimeout(150);
    }

    it('keeps the page inside the screen: the table scrolls sideways, the pager fits and turns pages', async () => {
      const { page } = await open(`fiche:${TABLES.contacts.key}`, PHONE);
      await expect.poll(() => rowTitles(page).then((titles) => titles.length), { timeout: 15_000 }).toBe(50);
      await suite.shot(page, 'phone');
      expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(PHONE.width);
      const actions = page.getByRole('button', { name: /^Actions pour « / }).first();
      expect((await actions.boundingBox())!.width).toBe(40);
      // The cells scrolled sideways pass under the fixed name and actions cells, which must hide them.
      const fixedCells = page.locator('tr.table-row').first().locator('td');
      for (const fixed of [fixedCells.first(), fixedCells.last()]) {
        expect(await fixed.evaluate((cell) => getComputedStyle(cell).backgroundColor)).not.toBe('rgba(0, 0, 0, 0)');
      }

      const pager = page.getByRole('navigation', { name: 'Pages' });
      await pager.scrollIntoViewIfNeeded();
      await suite.shot(page, 'phone-pager');
      const next = pager.getByRole('button', { name: 'Page suivante' });
      const previous = pager.getByRole('button', { name: 'Page précédente' });
      const [nextBox, previousBox] = [(await next.boundingBox())!, (await previous.boundingBox())!];
      // Both arrows on the page numbers' line, inside the screen.
      expect(nextBox.y).toBe(previousBox.y);
      expect(nextBox.x + nextBox.width).toBeLessThanOrEqual(PHONE.width);
      await next.click();
      await expect.poll(() => page.getByText('51–100 sur').count()).toBe(1);
    });

    it('a tap opens the row’s page; a long touch opens its menu as a sheet and stays on the table', async () => {
      const { page } = await open(`fiche:${TABLES.tasks.key}`, PHONE);
      const title = 'Commander le laiton';
      await page.locator('tr.table-row', { hasText: title }).waitFor({ timeout: 15_000 });
      expect(await page.locator('tr.table-row').first().evaluate((row) => getComputedStyle(row).userSelect)).toBe('none');

      await touch(page, title, 700);
      const menu = page.getByRole('menu', { name: `Actions pour ${title}` });
      await expect.poll(() => menu.count()).toBe(1);
      await menu.getByRole('menuitem', { name: 'Ouvrir' }).waitFor();
      const sheet = (await menu.boundingBox())!;
      expect(Math.round(sheet.x)).toBe(8);
      expect(Math.round(sheet.y + sheet.height)).toBe(PHONE.height - 8);
      expect(await page.evaluate(() => location.hash)).toBe(`#fiche:${TABLES.tasks.key}`);
      await suite.shot(page, 'phone-sheet');
      await touch(page, { x: 200, y: 60 }, 100);
      await expect.poll(() => menu.count()).toBe(0);

      await touch(page, title, 100);
      await expect.poll(() => page.evaluate(() => location.hash)).toBe('#fiche:commander-laiton');
      expect(await page.getByRole('menu').count()).toBe(0);
    });
  });

  it.each([
    ['contact', 70],
    ['automation', 0],
  ])('the links page of the catalogue for %s lists %i documents', async (type, count) => {
    const { page } = await open(`fiche:${NODES.catalogue.key}/links/${type}`);
    await expect.poll(() => page.getByRole('button', { name: '← Catalogue 2027' }).count(), { timeout: 15_000 }).toBe(1);
    if (count === 0) {
      expect(await page.getByText('Rien n’est lié.').count()).toBe(1);
    } else {
      await expect.poll(() => page.getByText(/^Boutique|^Hôtel|^Restaurant|^Cabinet|^Galerie|^Librairie/).count()).toBe(count);
      await suite.shot(page, 'links-page');
    }
  });
});
