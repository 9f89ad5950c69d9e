// Projects, tasks and "Mes tâches" in Chromium, against the stand-in, used as a person would.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { NODES, PEOPLE, TABLES, WORK_LISTS } from '../server/fixtures';
import { clientSuite } from './client';

const SCREENS = join(tmpdir(), 'kelvo-work-lists');
/** Seeded: Camille and Sophie follow it, due today. */
const CALL_TASK = { id: '10000000-0000-4000-8000-000000000021', title: 'Rappeler le fournisseur de verre' };

describe('work lists, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  async function open(hash: string, email: string = PEOPLE.camille.email, timeZone?: string): Promise<Page> {
    const page = await suite.signedIn(email);
    if (timeZone) {
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Emulation.setTimezoneOverride', { timezoneId: timeZone });
    }
    await page.goto(`${suite.origin}/#${hash}`);
    await page.reload();
    return page;
  }

  async function stored(id: string): Promise<{ status: string; planned_at: string | null; properties: Record<string, unknown> }> {
    const { rows } = await suite.standIn.db.pg.query<{ status: string; planned_at: string | null; properties: Record<string, unknown> }>(
      'select status, planned_at, properties from nodes where id = $1',
      [id],
    );
    return rows[0]!;
  }

  it('"Projets": unticking every status shows every project, and the choice stays after leaving', async () => {
    const page = await open('projects');
    const projects = page.getByRole('list', { name: 'Projets' });
    // The first page of the file waits for Vite to compile the client.
    await projects.getByRole('listitem').first().waitFor({ timeout: 60_000 });
    await expect.poll(() => projects.getByRole('listitem').count()).toBe(3);
    await expect.poll(() => page.getByText('Aucune activité depuis 1 mois').count()).toBe(1);
    expect(await page.getByText('Salon de Lyon 2026').count()).toBe(0);
    await suite.shot(page, 'projects');

    await page.getByRole('button', { name: 'idée ou en cours' }).click();
    const statuses = page.getByRole('dialog', { name: 'Statuts' });
    await statuses.getByRole('button', { name: /Idée/ }).click();
    await statuses.getByRole('button', { name: /En cours/ }).click();
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'de n’importe quel statut' }).waitFor();
    await expect.poll(() => projects.getByRole('listitem').count()).toBe(4);

    await page.evaluate(() => (location.hash = '#automations'));
    await page.getByRole('heading', { name: 'Vos automatisations' }).waitFor();
    await page.evaluate(() => (location.hash = '#projects'));
    await page.getByRole('button', { name: 'de n’importe quel statut' }).waitFor();
    await expect.poll(() => page.getByRole('list', { name: 'Projets' }).getByRole('listitem').count()).toBe(4);
  });

  it('"Vos automatisations": the one that never ran comes last, the failing one tells its failures', async () => {
    const page = await open('automations');
    const rows = page.getByRole('list', { name: 'Automatisations' }).getByRole('listitem');
    await rows.first().waitFor({ timeout: 20_000 });
    await expect.poll(() => rows.count()).toBe(4);
    const titles = await rows.evaluateAll((items) => items.map((item) => item.querySelector('[data-node-row]')?.getAttribute('aria-label')));
    expect(titles.at(-1)).toBe(WORK_LISTS.neverRun.title);
    expect(await page.getByText('3 échecs consécutifs.', { exact: false }).count()).toBe(1);
    await suite.shot(page, 'automations');
  });

  it('"Tâches": searching "jul" for the owner shows Julien Bernard’s tasks only', async () => {
    const page = await open('tasks/all');
    const list = page.getByRole('list', { name: 'Tâches' });
    await list.getByRole('link', { name: WORK_LISTS.writeTask.title }).waitFor();
    await page.getByRole('button', { name: 'mes tâches' }).click();
    await page.getByRole('combobox').fill('jul');
    await page.getByRole('option', { name: /Julien Bernard/ }).click();
    await page.getByRole('button', { name: 'les tâches de Julien Bernard' }).waitFor();
    await expect
      .poll(async () => (await list.getByRole('link').evaluateAll((links) => links.map((link) => link.getAttribute('aria-label')))).sort())
      .toEqual([WORK_LISTS.julienTask.title, 'Visite du showroom avec l’architecte'].sort());
    await suite.shot(page, 'all-tasks-julien');
  });

  it('a table of tasks lists the followed ones of its own rows; a refused query says so with a retry', async () => {
    const page = await open(`tasks:${TABLES.tasks.key}`);
    await page.getByRole('heading', { name: TABLES.tasks.title }).waitFor();
    await page.getByRole('link', { name: WORK_LISTS.writeTask.title }).waitFor();
    expect(await page.getByRole('link', { name: WORK_LISTS.julienTask.title }).count()).toBe(0);
    await suite.shot(page, 'table-tasks');

    await page.route('**/db/rpc/table_rows', (route) => route.fulfill({ status: 503, contentType: 'application/json', body: '{}' }));
    await page.reload();
    await page.getByRole('button', { name: 'Réessayer' }).waitFor();
    expect(await page.getByText('Rien à faire pour vous ici').count()).toBe(0);
    await page.unroute('**/db/rpc/table_rows');
    await page.getByRole('button', { name: 'Réessayer' }).click();
    await page.getByRole('link', { name: WORK_LISTS.writeTask.title }).waitFor();
  });

  it('"Mes tâches" counts a favourite table of tasks by its own rows, and leaves it out when its query fails', async () => {
    const { pg } = suite.standIn.db;
    const table = { key: 'laiton-a-suivre', title: 'Laiton à suivre' };
    // No link to any task: only its query (names holding "laiton") gives it tasks.
    await pg.query(
      `insert into nodes (type, workspace, key, title, content_json) values ('table', 'atelier', $1, $2,
        '{"source_type": "task", "filters": [{"field": "title", "op": "contains", "value": "laiton"}], "sort": {"field": "title", "dir": "asc"}}')`,
      [table.key, table.title],
    );
    await pg.query(`insert into node_favorites (user_id, node_id) select $1, id from nodes where key = $2`, [PEOPLE.camille.id, table.key]);
    try {
      const page = await open('tasks');
      const favorite = page.getByRole('button', { name: `${table.title} · Tableau · 1` });
      await favorite.waitFor();
      await suite.shot(page, 'my-tasks-favorite-table');
      await favorite.click();
      await page.getByRole('heading', { name: table.title }).waitFor();
      await page.getByRole('link', { name: 'Commander le laiton' }).waitFor();

      await page.route('**/db/rpc/table_rows', (route) => route.fulfill({ status: 503, contentType: 'application/json', body: '{}' }));
      await page.evaluate(() => (location.hash = '#tasks'));
      await page.getByRole('region', { name: 'Aujourd’hui', exact: true }).getByRole('link', { name: CALL_TASK.title }).waitFor();
      await page.getByRole('button', { name: 'Toutes vos tâches' }).waitFor();
      // Its card in the list, not its entry among the sidebar's favorites.
      expect(await page.getByRole('button', { name: new RegExp(`^${table.title} · `) }).count()).toBe(0);
      expect(await page.getByRole('button', { name: 'Réessayer' }).count()).toBe(0);
    } finally {
      await pg.query(`delete from node_favorites where node_id in (select id from nodes where key = $1)`, [table.key]);
      await pg.query(`delete from nodes where key = $1`, [table.key]);
    }
  });

  it('"Mes tâches": a tick shows done at once, moves under "Faites aujourd’hui" 700 ms later and stores the day', async () => {
    const page = await open('tasks');
    const today = page.getByRole('region', { name: 'Aujourd’hui', exact: true });
    await today.getByRole('link', { name: CALL_TASK.title }).waitFor();
    await page.getByRole('region', { name: 'En retard' }).getByRole('link', { name: 'Commander le laiton' }).waitFor();
    await suite.shot(page, 'my-tasks');

    const row = today.getByRole('link', { name: CALL_TASK.title });
    // The write is held back: the tick shows done before the server has answered.
    let answer = () => {};
    const answered = new Promise<void>((resolve) => (answer = resolve));
    await page.route((url) => url.pathname === '/db/nodes', async (route) => {
      if (route.request().method() === 'PATCH') await answered;
      await route.fallback();
    });
    await row.getByRole('checkbox', { name: 'Marquer comme faite' }).click();
    await page.getByRole('link', { name: CALL_TASK.title }).getByRole('checkbox', { name: 'Rouvrir la tâche' }).waitFor();
    answer();
    await page.getByRole('region', { name: 'Faites aujourd’hui' }).getByRole('link', { name: CALL_TASK.title }).waitFor();
    await expect.poll(async () => (await stored(CALL_TASK.id)).status).toBe('done');
    expect((await stored(CALL_TASK.id)).properties.done_on).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  });

  it('"Mes tâches": a refused write shows the alert and the stored status comes back', async () => {
    const page = await open('tasks');
    const row = page.getByRole('region', { name: 'En retard' }).getByRole('link', { name: 'Commander le laiton' });
    await row.waitFor();
    await page.route('**/db/nodes?id=eq.*', (route) => (route.request().method() === 'PATCH' ? route.fulfill({ status: 500, body: '{}' }) : route.fallback()));
    await row.getByRole('checkbox', { name: 'Marquer comme faite' }).click();
    await page.getByRole('alert').first().waitFor();
    await row.getByRole('checkbox', { name: 'Marquer comme faite' }).waitFor();
    expect((await stored(NODES.brassTask.id)).status).toBe('todo');
  });

  it('"Mes tâches": a ticked task stays ticked while the list reloads, until it moves', async () => {
    const page = await open('tasks');
    const late = page.getByRole('region', { name: 'En retard' });
    const row = late.getByRole('link', { name: 'Commander le laiton' });
    await row.waitFor();
    // The list's reload is held on its way until the test has looked.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    let reloading = false;
    await page.route('**/db/node_people?select=node_id&user_id=eq.*', async (route) => {
      reloading = true;
      await held;
      await route.continue();
    });
    try {
      await row.getByRole('checkbox', { name: 'Marquer comme faite' }).click();
      await expect.poll(() => reloading, { timeout: 10_000 }).toBe(true);
      expect(await row.getByRole('checkbox').getAttribute('aria-checked')).toBe('true');
      release();
      await page.getByRole('region', { name: 'Faites aujourd’hui' }).getByRole('link', { name: 'Commander le laiton' }).waitFor();
      expect(await late.getByRole('link', { name: 'Commander le laiton' }).count()).toBe(0);
    } finally {
      release();
      await suite.standIn.db.pg.query(`update nodes set status = 'todo', properties = properties - 'done_on' where id = $1`, [NODES.brassTask.id]);
    }
  });

  it('"Mes tâches": a reload that fails says so above the list, which stays, and its retry brings the list up to date', async () => {
    const page = await open('tasks');
    const row = page.getByRole('region', { name: 'En retard' }).getByRole('link', { name: 'Commander le laiton' });
    await row.waitFor();
    let refusing = true;
    await page.route('**/db/node_people?select=node_id&user_id=eq.*', (route) =>
      refusing ? route.fulfill({ status: 503, contentType: 'application/json', body: '{}' }) : route.continue(),
    );
    try {
      await row.getByRole('checkbox', { name: 'Marquer comme faite' }).click();
      const retry = page.getByRole('button', { name: 'Réessayer' });
      await retry.waitFor({ timeout: 10_000 });
      await suite.shot(page, 'my-tasks-reload-failed');
      expect(await row.getByRole('checkbox').getAttribute('aria-checked')).toBe('true');
      expect(await page.getByRole('heading', { name: 'Mes tâches' }).count()).toBe(1);
      refusing = false;
      await retry.click();
      await page.getByRole('region', { name: 'Faites aujourd’hui' }).getByRole('link', { name: 'Commander le laiton' }).waitFor();
      expect(await page.getByRole('button', { name: 'Réessayer' }).count()).toBe(0);
    } finally {
      await suite.standIn.db.pg.query(`update nodes set status = 'todo', properties = properties - 'done_on' where id = $1`, [NODES.brassTask.id]);
    }
  });

  it.each([
    ['light', 'desktop'],
    ['dark', 'desktop'],
    ['light', 'phone'],
    ['dark', 'phone'],
  ] as const)('the due-date calendar of a task is drawn on its own opaque surface, above the rows it opens over (%s, %s)', async (theme, device) => {
    const page = await open('tasks');
    await page.emulateMedia({ colorScheme: theme });
    if (device === 'phone') await page.setViewportSize({ width: 390, height: 844 });
    const row = page.getByRole('link', { name: 'Commander le laiton' });
    await row.click();
    // On a phone the task opens as its page, on a desktop in the side pane.
    const sheet = device === 'phone' ? page.locator('body') : page.getByRole('complementary', { name: 'Fiche du document' });
    const due = sheet.getByRole('button', { name: /\d{2}\/\d{2}\/\d{4}/ }).first();
    await due.click({ timeout: 15_000 });
    const calendar = page.getByRole('group', { name: /^[a-zéû]+ \d{4}$/ });
    await calendar.waitFor();
    await suite.shot(page, `task-date-picker-${device}-${theme}`);
    const trigger = await due.elementHandle();
    const drawn = await calendar.evaluate((grid, opener) => {
      // The first box around the month that paints a background is the calendar's surface: it must hold the
      // calendar alone, not the rows the calendar opens over.
      let surface: Element | null = grid;
      while (surface && getComputedStyle(surface).backgroundColor === 'rgba(0, 0, 0, 0)') surface = surface.parentElement;
      const box = grid.getBoundingClientRect();
      const points = [[box.left + 4, box.top + 4], [box.right - 4, box.top + 4], [box.left + 4, box.bottom - 4], [box.right - 4, box.bottom - 4], [box.left + box.width / 2, box.top + box.height / 2]];
      return {
        surfaceHoldsTheMonth: Boolean(surface) && !surface!.contains(opener),
        background: surface ? getComputedStyle(surface).backgroundColor : '',
        covered: points.filter(([x, y]) => !grid.contains(document.elementFromPoint(x!, y!))).length,
        insideTheWindow: Boolean(surface) && surface!.getBoundingClientRect().left >= 0 && surface!.getBoundingClientRect().right <= innerWidth,
      };
    }, trigger);
    expect(drawn.surfaceHoldsTheMonth).toBe(true);
    expect(drawn.background).toMatch(/^rgb\(/);
    expect(drawn.covered).toBe(0);
    expect(drawn.insideTheWindow).toBe(true);
  });

  it('"Mes tâches" read from New York keeps a task due at 02:00 Paris time under "Aujourd’hui"', async () => {
    const page = await open('tasks', PEOPLE.sophie.email, 'America/New_York');
    await page.getByRole('region', { name: 'Aujourd’hui', exact: true }).getByRole('link', { name: WORK_LISTS.nightTask.title }).waitFor();
    expect(await page.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone)).toBe('America/New_York');
  });

  it('"Mes tâches": "Demain" on a selected task, then "Annuler", brings back its date and its place in the selection', async () => {
    const page = await open('tasks');
    // Loaded: the selection folder exists from here on.
    await page.getByRole('button', { name: 'Toutes vos tâches' }).waitFor({ timeout: 20_000 });
    const { rows: setting } = await suite.standIn.db.pg.query<{ value: string }>(
      "select value #>> '{}' as value from settings where key = 'tasks.day_folder' and user_id = $1",
      [PEOPLE.camille.id],
    );
    const folder = setting[0]!.value;
    await suite.standIn.db.pg.query("insert into edges (source, target, kind) values ($1, $2, 'related_to')", [folder, WORK_LISTS.sandTask.id]);
    const liveLinks = async () =>
      (await suite.standIn.db.pg.query('select 1 from edges where source = $1 and target = $2 and not archived', [folder, WORK_LISTS.sandTask.id])).rows.length;
    await page.reload();

    const row = page.getByRole('region', { name: 'Sans échéance' }).getByRole('link', { name: WORK_LISTS.sandTask.title });
    await row.getByRole('button', { name: `Actions pour « ${WORK_LISTS.sandTask.title} »` }).click();
    const menu = page.getByRole('menu');
    await menu.getByRole('menuitem', { name: /Demain/ }).click();
    await page.getByRole('status').getByText('Échéance modifiée').waitFor();
    expect((await stored(WORK_LISTS.sandTask.id)).planned_at).not.toBeNull();
    expect(await liveLinks()).toBe(0);
    await suite.shot(page, 'undo-toast');

    await page.getByRole('status').getByRole('button', { name: 'Annuler' }).click();
    await expect.poll(async () => (await stored(WORK_LISTS.sandTask.id)).planned_at).toBeNull();
    await expect.poll(liveLinks).toBe(1);
  });

  it('a followed task due later offers "Ajouter à ma sélection" on its page, then "Dans ma sélection"', async () => {
    const page = await open(`fiche:${WORK_LISTS.zincTask.key}`);
    await page.getByRole('button', { name: 'Ajouter à ma sélection' }).click({ timeout: 20_000 });
    await page.getByRole('button', { name: /Dans ma sélection/ }).waitFor();
    const { rows } = await suite.standIn.db.pg.query(
      `select 1 from edges e join settings s on s.key = 'tasks.day_folder' and s.user_id = $1 and e.source::text = s.value #>> '{}'
        where e.target = $2 and not e.archived`,
      [PEOPLE.camille.id, WORK_LISTS.zincTask.id],
    );
    expect(rows).toHaveLength(1);
    await suite.shot(page, 'selection-banner');
  });
});
