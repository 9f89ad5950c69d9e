// The navigation in Chromium, as a person uses it, against the stand-in: the sidebar and its counts, the
// command palette in both modes, the chat home, and the phone layout. Screenshots are kept to be looked at.
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page, Request } from 'playwright-core';
import { PEOPLE } from '../server/fixtures';
import { clientSuite, openSignedIn } from './client';

export const SCREENS = join(tmpdir(), 'kelvo-navigation-screens');
/** Loads through Vite's dev server on a busy machine: chunks and answers may take seconds. */
const SOON = { timeout: 15_000 };
const WINDOWS_AGENT = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Safari/537.36';

describe('navigation, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  beforeAll(async () => {
    // Every account here has seen the company's welcome page long ago: a first start would show it, not home.
    await sql(`update users set welcomed_at = created_at where welcomed_at is null`);
  });
  beforeEach(() => suite.standIn.faults.reset());

  const shot = (page: Page, name: string) => suite.shot(page, name);
  const sql = (text: string, values: unknown[] = []) => suite.standIn.db.pg.query(text, values);
  const sidebar = (page: Page) => page.getByRole('navigation', { name: 'Destinations' });
  const searches = (page: Page) => {
    const sent: string[] = [];
    page.on('request', (request: Request) => {
      if (request.url().includes('/db/rpc/search')) sent.push(String((request.postDataJSON() as { q: string }).q));
    });
    return sent;
  };
  async function openHome(width = 1280, email: string = PEOPLE.camille.email): Promise<Page> {
    const page = await openSignedIn(suite.chromium, suite.origin, suite.standIn, email);
    await page.setViewportSize({ width, height: 860 });
    // The first page of the file waits for Vite to transform the whole client.
    await page.getByRole('heading', { name: /^Bonjour/ }).waitFor({ timeout: 90_000 });
    return page;
  }
  const paletteInput = (page: Page) => page.getByRole('combobox', { name: 'Rechercher un document' });
  const dialog = (page: Page) => page.getByRole('dialog');

  describe('the desktop frame', () => {
    it('highlights the chosen destination, and none while a recent conversation is open', { timeout: 150_000 }, async () => {
      const page = await openHome();
      await page.getByText('Votre première conversation').or(page.getByRole('button', { name: 'Afficher plus' })).first().waitFor();
      await shot(page, 'desktop-home');

      await sidebar(page).getByRole('button', { name: 'Tâches' }).click();
      await expect.poll(() => sidebar(page).getByRole('button', { name: 'Tâches' }).getAttribute('aria-current'), SOON).toBe('page');
      await shot(page, 'desktop-tasks');

      await page.locator('textarea[name="draft"]').fill('Prépare la liste des appliques');
      await page.locator('textarea[name="draft"]').press('Enter');
      await page.waitForURL(/#conv:/);
      const opened = sidebar(page).getByRole('button', { name: /Prépare la liste des appliques/ });
      await expect.poll(() => opened.getAttribute('aria-current'), SOON).toBe('page');
      expect(await sidebar(page).locator('[aria-current="page"]').count()).toBe(1);
      await shot(page, 'desktop-conversation');
    });

    it('opens the conversation sent from home, then draws nothing more while nothing changes', { timeout: 150_000 }, async () => {
      // React's developer hook, counting the frame's commits: a render or effect loop keeps it climbing.
      const page = await openSignedIn(suite.chromium, suite.origin, suite.standIn, PEOPLE.camille.email, '', {
        prepare: async (tab) => {
          await tab.addInitScript(() => {
            const counted = window as unknown as { commits: number; __REACT_DEVTOOLS_GLOBAL_HOOK__: unknown };
            counted.commits = 0;
            counted.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
              supportsFiber: true,
              renderers: new Map(),
              inject: () => 1,
              onCommitFiberRoot: () => void (counted.commits += 1),
              onCommitFiberUnmount: () => {},
              onPostCommitFiberRoot: () => {},
              checkDCE: () => {},
            };
          });
        },
      });
      await page.getByRole('heading', { name: /^Bonjour/ }).waitFor({ timeout: 90_000 });
      const commits = () => page.evaluate(() => (window as unknown as { commits: number }).commits);
      expect(await commits()).toBeGreaterThan(0);
      await page.locator('textarea[name="draft"]').fill('Où en est le devis des suspensions ?');
      await page.locator('textarea[name="draft"]').press('Enter');
      await page.waitForURL(/#conv:/);
      await expect.poll(() => page.title(), SOON).toMatch(/^Où en est le devis des suspensions \? — /);
      // Once the stand-in's answer is over, nothing on the page changes any more.
      await expect.poll(() => page.getByRole('button', { name: 'Arrêter la réponse' }).count(), SOON).toBe(0);
      await page.waitForTimeout(1_000);
      const settled = await commits();
      await page.waitForTimeout(2_000);
      expect((await commits()) - settled).toBeLessThanOrEqual(2);
      // The page still answers a person at once.
      await page.keyboard.press('Control+k');
      await expect.poll(() => dialog(page).count(), SOON).toBe(1);
    });

    it('closes the account menu with Escape before anything else hears it', async () => {
      const page = await openHome();
      await page.getByRole('button', { name: /Camille Martin/ }).click();
      await page.getByRole('menuitem', { name: 'À propos' }).waitFor();
      await shot(page, 'desktop-account-menu');
      await page.keyboard.press('Control+k');
      await expect.poll(() => dialog(page).count(), SOON).toBe(1);
      await page.keyboard.press('Escape');
      await expect.poll(() => page.getByRole('menuitem', { name: 'À propos' }).count(), SOON).toBe(0);
      expect(await dialog(page).count()).toBe(1);
      await page.keyboard.press('Escape');
      await expect.poll(() => dialog(page).count(), SOON).toBe(0);
    });

    it('shows "99+" in the sidebar for 100 unread notifications', async () => {
      await sql(
        `with made as (
           insert into nodes (type, workspace, key, title, origin)
           select 'note', 'common', 'avis-' || n, 'Avis ' || n, 'automation' from generate_series(1, 100) n returning id)
         insert into node_people (node_id, user_id) select id, $1 from made`,
        [PEOPLE.camille.id],
      );
      try {
        const page = await openHome();
        await expect.poll(() => sidebar(page).getByRole('button', { name: /Notifications/ }).textContent(), SOON).toContain('99+');
      } finally {
        await sql(`delete from nodes where key like 'avis-%'`);
      }
    });

    it('shows the company envelope to an administrator, in its tone, and nothing to a member', async () => {
      await sql(`delete from credit_usage where day >= date_trunc('month', current_date)`);
      await sql(`insert into credit_usage (user_id, day, tool, credits, co2_grams) values ($1, current_date, 'test', 4200, 0)`, [PEOPLE.camille.id]);
      const page = await openHome();
      const note = page.getByText('800 crédits restants');
      await note.waitFor();
      expect(await note.getAttribute('data-tone')).toBe('warning');
      await note.click();
      await page.waitForURL(/#company:credits/);

      const member = await openHome(1280, PEOPLE.julien.email);
      await member.getByRole('button', { name: /Julien Bernard/ }).waitFor();
      expect(await member.getByText(/crédits? restants?/).count()).toBe(0);
    });
  });

  describe('the command palette', () => {
    it('opens with Ctrl+K on a focused field listing recent documents, closes with a second press, and ignores Ctrl+Meta+K', async () => {
      const page = await openHome();
      await page.keyboard.press('Control+k');
      await expect.poll(() => paletteInput(page).evaluate((element) => element === document.activeElement), SOON).toBe(true);
      await page.getByText('Documents récents').waitFor();
      await shot(page, 'palette-search');
      await page.keyboard.press('Control+k');
      await expect.poll(() => dialog(page).count(), SOON).toBe(0);
      await page.keyboard.press('Control+Meta+k');
      await page.waitForTimeout(300);
      expect(await dialog(page).count()).toBe(0);
    });

    it('sends one search for fast typing, lists recent documents for blanks, and shows a failure', async () => {
      const page = await openHome();
      await page.keyboard.press('Control+k');
      await page.getByText('Documents récents').waitFor();
      const sent = searches(page);
      // Four keystrokes within one task: well inside the search delay, however busy the machine.
      await paletteInput(page).evaluate((input) => {
        for (const letter of 'susp') document.execCommand('insertText', false, letter);
        return input;
      });
      await page.getByText('Résultats').waitFor();
      await page.waitForTimeout(400);
      expect(sent).toEqual(['susp']);

      await paletteInput(page).fill('   ');
      await page.getByText('Documents récents').waitFor();
      expect(sent.at(-1)).toBe('');

      suite.standIn.faults.serverError(1, { match: '/db/rpc/search' });
      await paletteInput(page).fill('laiton');
      await page.getByText('La recherche a échoué. Réessayez.').waitFor();
    });

    it('never lets a late first search replace newer results', async () => {
      const page = await openHome();
      await page.keyboard.press('Control+k');
      await page.getByText('Documents récents').waitFor();
      suite.standIn.faults.delay(1500, 1, '/db/rpc/search');
      await paletteInput(page).fill('zzzz-introuvable');
      await page.waitForTimeout(250);
      await paletteInput(page).fill('Devis');
      await page.getByText('Résultats').waitFor();
      await page.waitForTimeout(1800);
      expect(await page.getByText('Aucun résultat pour « zzzz-introuvable ».').count()).toBe(0);
      expect(await page.getByRole('option').count()).toBeGreaterThan(0);
    });

    it('opens the selected row’s actions with ArrowRight at the end of the query, and only moves the caret elsewhere', async () => {
      const page = await openHome();
      await page.keyboard.press('Control+k');
      await paletteInput(page).fill('Devis');
      await page.getByText('Résultats').waitFor();
      await paletteInput(page).press('ArrowLeft');
      await paletteInput(page).press('ArrowRight');
      await page.waitForTimeout(200);
      expect(await page.getByRole('menu').count()).toBe(0);
      await paletteInput(page).press('ArrowRight');
      await page.getByRole('menu', { name: /^Actions pour / }).waitFor();
      await shot(page, 'palette-row-actions');
    });

    it('shows as many type chips as fit, then "Autres types"', async () => {
      const page = await openHome(700);
      await page.keyboard.press('Control+k');
      const chips = page.getByRole('group', { name: 'Types de documents' }).getByRole('button');
      await page.getByRole('button', { name: /Autres types/ }).waitFor();
      await shot(page, 'palette-chips-narrow');
      const narrow = await chips.count();
      await page.setViewportSize({ width: 1400, height: 860 });
      await expect.poll(() => chips.count(), SOON).toBeGreaterThan(narrow);
      const row = page.getByRole('group', { name: 'Types de documents' });
      expect(await row.evaluate((element) => element.scrollWidth <= element.clientWidth + 1)).toBe(true);
    });

    it('keeps the typed query and the home’s grown list when the window crosses the narrow width, both ways', async () => {
      const page = await openHome(1280);
      // The home's rows, not the palette's: the palette lies outside the frame's main area.
      const rows = page.locator('main .ds-row');
      await rows.first().waitFor();
      const first = await rows.count();
      await page.getByRole('button', { name: 'Afficher plus' }).click();
      await expect.poll(() => rows.count(), SOON).toBeGreaterThan(first);
      const grown = await rows.count();
      await page.keyboard.press('Control+k');
      await paletteInput(page).fill('Devis');
      await page.getByText('Résultats').waitFor();
      for (const width of [900, 1280]) {
        await page.setViewportSize({ width, height: 860 });
        await expect.poll(() => sidebar(page).count(), SOON).toBe(width < 1180 ? 0 : 1);
        expect(await paletteInput(page).inputValue()).toBe('Devis');
        expect(await page.getByRole('listbox', { name: 'Résultats' }).getByRole('option').count()).toBeGreaterThan(0);
        expect(await rows.count()).toBe(grown);
      }
    });

    it('starts a conversation from the discuss mode with Enter', async () => {
      const page = await openHome();
      await page.keyboard.press('Control+k');
      await paletteInput(page).press('Tab');
      const message = page.locator('textarea[name="command-palette-message"]');
      await expect.poll(() => message.evaluate((element) => element === document.activeElement), SOON).toBe(true);
      await page.getByRole('list', { name: 'Vos conversations' }).getByText('Préparer le salon de Lyon').waitFor();
      await shot(page, 'palette-discuss');
      await message.fill('Prépare la liste des luminaires du salon');
      await message.press('Enter');
      await page.waitForURL(/#conv:/);
      expect(await dialog(page).count()).toBe(0);
    });

    it('Tab from a typed query leaves the caret after it: ↓ reaches the conversations and Enter resumes one', async () => {
      const page = await openHome();
      const created: string[] = [];
      page.on('request', (request) => {
        if (request.method() === 'POST' && /\/db\/nodes(\?|$)/.test(request.url())) created.push(request.url());
      });
      await page.keyboard.press('Control+k');
      await paletteInput(page).fill('Devis');
      await paletteInput(page).press('Tab');
      const message = page.locator('textarea[name="command-palette-message"]');
      const caret = () => message.evaluate((element: HTMLTextAreaElement) => (element === document.activeElement ? [element.selectionStart, element.selectionEnd] : null));
      await expect.poll(caret, SOON).toEqual([5, 5]);
      const list = page.getByRole('list', { name: 'Vos conversations' });
      await list.getByText('Préparer le salon de Lyon').waitFor();
      await message.press('ArrowDown');
      await message.press('Enter');
      await page.waitForURL(/#conv:/);
      expect(await dialog(page).count()).toBe(0);
      await page.waitForTimeout(300);
      expect(created).toEqual([]);
    });

    it('discusses with a picked document and a joined file, and waits for the file before sending', { timeout: 120_000 }, async () => {
      const page = await openHome();
      let release!: () => void;
      const held = new Promise<void>((resolve) => (release = resolve));
      await page.route('**/storage/**', async (route) => {
        if (route.request().method() === 'PUT') await held;
        await route.continue();
      });
      await page.keyboard.press('Control+k');
      await paletteInput(page).press('Tab');
      const palette = dialog(page);
      const message = palette.locator('textarea[name="command-palette-message"]');
      await message.waitFor();

      await palette.getByRole('button', { name: 'Ajouter au contexte' }).click();
      await page.getByRole('combobox', { name: 'Rechercher un élément existant' }).fill('Procédure de devis');
      await page.getByRole('option', { name: /Procédure de devis/ }).first().click();
      await palette.getByRole('button', { name: 'Retirer Procédure de devis du contexte' }).waitFor();

      await palette.getByRole('button', { name: 'Ajouter au contexte' }).click();
      await page.getByText('Ajouter un fichier ou un dossier').click();
      const chooser = page.waitForEvent('filechooser');
      await page.getByRole('button', { name: 'Parcourir les fichiers' }).click();
      await (await chooser).setFiles({ name: 'plan-atelier.pdf', mimeType: 'application/pdf', buffer: Buffer.alloc(2048, 7) });
      await page.getByText('Transfert…').or(page.getByText(/^\d+ %$/)).first().waitFor();
      await shot(page, 'palette-discuss-joining');
      await page.getByRole('dialog', { name: 'Ajouter au fil' }).getByRole('button', { name: 'Terminé' }).click();

      await message.fill('Compare ce plan avec la procédure');
      await message.press('Enter');
      await page.waitForTimeout(300);
      expect(page.url()).not.toMatch(/#conv:/);
      expect(await message.inputValue()).toBe('Compare ce plan avec la procédure');

      release();
      await palette.getByText('plan-atelier.pdf').waitFor();
      await shot(page, 'palette-discuss-attached');
      await message.press('Enter');
      await page.waitForURL(/#conv:/);
      // The file went with the message, and the picked document joined the conversation's context.
      await page.locator('.ds-bubble').getByText('Compare ce plan avec la procédure', { exact: true }).waitFor(SOON);
      await page.getByText('plan-atelier.pdf').first().waitFor();
      const key = decodeURIComponent(page.url().split('#conv:')[1]!);
      const context = await sql(
        `select target.key from edges join nodes source on source.id = edges.source join nodes target on target.id = edges.target where source.key = $1 and not edges.archived`,
        [key],
      );
      expect(context.rows).toEqual([{ key: 'procedure-devis' }]);
    });

    it('puts the text back in the composer with the failure when the creation is refused', async () => {
      const page = await openHome();
      await page.route('**/db/nodes*', (route) =>
        route.request().method() === 'POST'
          ? route.fulfill({ status: 403, json: { code: '42501', message: 'permission denied for table nodes', details: null, hint: null } })
          : route.continue(),
      );
      await page.keyboard.press('Control+k');
      await paletteInput(page).press('Tab');
      const message = page.locator('textarea[name="command-palette-message"]');
      await message.fill('Un message refusé');
      await message.press('Enter');
      await expect.poll(() => page.locator('textarea[name="draft"]').inputValue(), SOON).toBe('Un message refusé');
      await page.getByRole('alert').first().waitFor();
      expect(page.url()).not.toMatch(/#conv:/);
    });

    it('loads 10 more conversations once when scrolled to the end, then tells the date of the first one', async () => {
      const page = await openHome();
      await page.keyboard.press('Control+k');
      await paletteInput(page).press('Tab');
      const list = page.getByRole('list', { name: 'Vos conversations' });
      await list.getByText('Préparer le salon de Lyon').waitFor();
      const loads: string[] = [];
      page.on('request', (request) => {
        if (request.url().includes('last_run:runs')) loads.push(request.url());
      });
      expect(await list.getByRole('listitem').count()).toBe(10);
      await list.evaluate((element) => element.scrollTo(0, element.scrollHeight));
      await expect.poll(() => list.getByRole('listitem').count(), SOON).toBe(20);
      expect(loads.filter((url) => url.includes('limit=20') && url.includes('workspace=eq.perso-camille'))).toHaveLength(1);
      const first = list.getByText(/^Votre première conversation date du /);
      for (let page_ = 0; page_ < 5 && (await first.count()) === 0; page_ += 1) {
        const shown = await list.getByRole('listitem').count();
        await list.evaluate((element) => element.scrollTo(0, element.scrollHeight));
        await expect.poll(async () => (await list.getByRole('listitem').count()) > shown || (await first.count()) > 0, SOON).toBe(true);
      }
      await first.waitFor();
    });

    it('opens for a shortcut from a sandboxed document only with a gesture, never from the page itself', async () => {
      const page = await openHome();
      // Every step Playwright takes counts as a gesture: the messages without one are sent once it has expired.
      await page.evaluate(() => {
        const frame = document.createElement('iframe');
        frame.setAttribute('sandbox', 'allow-scripts');
        frame.style.cssText = 'position: fixed; top: 120px; left: 400px; width: 200px; height: 80px; z-index: 1000; background: white';
        frame.setAttribute(
          'srcdoc',
          '<button id="k">K</button><script>' +
            "const send = () => parent.postMessage({ type: 'kelvo:shortcut', mode: 'search' }, '*');" +
            "document.getElementById('k').onclick = send;" +
            'setTimeout(send, 6000);' +
            '</script>',
        );
        document.body.append(frame);
        setTimeout(() => window.postMessage({ type: 'kelvo:shortcut', mode: 'search' }, '*'), 6000);
      });
      await page.waitForTimeout(7000);
      expect(await dialog(page).count()).toBe(0);
      await page.frameLocator('iframe[srcdoc]').getByRole('button', { name: 'K' }).click();
      await expect.poll(() => dialog(page).count(), SOON).toBe(1);
    });
  });

  describe('the chat home', () => {
    it('fills the composer with a suggested prompt and sends nothing; starts exactly one conversation from the card', async () => {
      const page = await openHome(1280, PEOPLE.sophie.email);
      await page.getByRole('button', { name: 'Montre-moi les sujets qui semblent bloqués.' }).click();
      expect(await page.locator('textarea[name="draft"]').inputValue()).toBe('Montre-moi les sujets qui semblent bloqués.');
      await expect.poll(() => page.evaluate(() => (document.activeElement as HTMLTextAreaElement | null)?.name), SOON).toBe('draft');
      expect(page.url()).not.toMatch(/#conv:/);
      await shot(page, 'home-discovery');

      const created: string[] = [];
      page.on('request', (request) => {
        if (request.method() === 'POST' && /\/db\/nodes(\?|$)/.test(request.url())) created.push(request.url());
      });
      await page.getByRole('button', { name: 'Démarrer le parcours' }).click();
      await page.waitForURL(/#conv:/);
      await page.waitForTimeout(300);
      expect(created).toHaveLength(1);
    });

    it('shows the Windows banner in a browser, and "Plus tard" hides it for good without opening anything', async () => {
      const page = await openSignedIn(suite.chromium, suite.origin, suite.standIn, PEOPLE.camille.email, '', {
        prepare: async (tab) => {
          const cdp = await suite.chromium.context.newCDPSession(tab);
          await cdp.send('Emulation.setUserAgentOverride', { userAgent: WINDOWS_AGENT });
        },
      });
      await page.getByText('Télécharger pour Windows').waitFor();
      await shot(page, 'home-banner-windows');
      const popups: Page[] = [];
      suite.chromium.context.on('page', (opened) => popups.push(opened));
      await page.getByRole('button', { name: 'Plus tard' }).click();
      await expect.poll(() => page.getByText('Télécharger pour Windows').count(), SOON).toBe(0);
      await page.reload();
      await page.getByRole('heading', { name: 'Bonjour Camille.' }).waitFor();
      expect(await page.getByText('Télécharger pour Windows').count()).toBe(0);
      expect(popups).toHaveLength(0);
    });

    it('greets an account without a name with "Bonjour."', async () => {
      await sql(`update users set name = '' where id = $1`, [PEOPLE.lucas.id]);
      try {
        const page = await openSignedIn(suite.chromium, suite.origin, suite.standIn, PEOPLE.lucas.email);
        await page.getByRole('heading', { name: 'Bonjour.', exact: true }).waitFor();
      } finally {
        await sql(`update users set name = $2 where id = $1`, [PEOPLE.lucas.id, PEOPLE.lucas.name]);
      }
    });
  });

  describe('the phone layout', () => {
    it('"Aide" in the sheet lands on home with the help sentence in the composer', async () => {
      const page = await openHome(390);
      await shot(page, 'phone-home');
      await page.getByRole('button', { name: 'Menu', exact: true }).click();
      await page.getByRole('navigation', { name: 'Menu' }).waitFor();
      await shot(page, 'phone-sheet');
      const sheet = page.getByRole('navigation', { name: 'Menu' });
      await sheet.getByRole('button', { name: 'Tâches' }).click();
      await page.waitForURL(/#tasks/);
      await page.getByRole('button', { name: 'Menu', exact: true }).click();
      await sheet.getByRole('button', { name: 'Aide' }).click();
      await page.waitForURL(/#home/);
      const help = 'J’ai besoin que tu m’aides sur le sujet suivant : ';
      await expect.poll(() => page.locator('textarea[name="draft"]').inputValue(), SOON).toBe(help);
      // The caret waits at the end of the sentence, in the focused field.
      const caret = () =>
        page.evaluate(() => {
          const field = document.activeElement;
          return field instanceof HTMLTextAreaElement && field.name === 'draft' ? [field.selectionStart, field.selectionEnd, field.value.length] : null;
        });
      await expect.poll(caret, SOON).toEqual([help.length, help.length, help.length]);
      await shot(page, 'phone-help');
    });
  });
});
