import { afterAll, beforeAll, beforeEach, afterEach, describe, expect, it } from 'vitest';
import type { ViteDevServer } from 'vite';
import type { Page } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { startFixtureServer } from './client';
import { startServer, type StandIn } from '../server/server';
import { PEOPLE } from '../server/fixtures';
import { signIn } from '../server/testing';


describe('the Markdown editor in Chromium', () => {
  let vite: ViteDevServer;
  let standIn: StandIn;
  let chromium: LaunchedChromium;
  let page: Page;
  let fixture: string;

  beforeAll(async () => {
    const served = await startFixtureServer();
    vite = served.vite;
    const origin = served.origin;
    standIn = await startServer({ allowedOrigins: [origin] });
    chromium = await launchChromium();
    const tokens = await signIn(standIn, PEOPLE.camille.email);
    await chromium.context.addInitScript(
      ([session, server]) => {
        localStorage.setItem('kelvo.access', session.access_token);
        localStorage.setItem('kelvo.refresh', session.refresh_token);
        localStorage.setItem('kelvo.sessionServer', server);
      },
      [tokens, standIn.url] as const,
    );
    fixture = `${origin}/tests/browser/fixtures/markdown-editor.html?api=${encodeURIComponent(standIn.url)}&user=${PEOPLE.camille.id}`;
  });
  afterAll(async () => {
    await chromium?.close();
    await standIn?.close();
    await vite?.close();
  });
  beforeEach(async () => {
    page = await chromium.context.newPage();
    await page.setViewportSize({ width: 1100, height: 800 });
    await page.goto(fixture);
    await page.waitForFunction(() => typeof window.showBody === 'function');
  });
  afterEach(async () => {
    await page.close();
  });

  const show = (markdown: string, options: { editable?: boolean; view?: boolean } = {}) =>
    page.evaluate(([text, given]) => window.showBody(text, given), [markdown, options] as const);
  const editor = () => page.locator('.ProseMirror');
  const saves = () => page.evaluate(() => window.saves);
  const changes = () => page.evaluate(() => window.changes);
  const blur = async () => {
    await page.getByRole('button', { name: 'Ailleurs' }).click();
    // The last change is reported on blur, the save asked at once.
    await page.waitForTimeout(50);
  };
  /** Puts the cursor at the end of the block holding the text. */
  const endOf = async (text: string) => {
    await editor().getByText(text, { exact: true }).click();
    await page.keyboard.press('End');
  };

  describe('the [[ reference completion', () => {
    it('opens on a blank and [[pro, stays closed after Escape for that [[, and Enter links the document', async () => {
      await show('Voir\n');
      await endOf('Voir');
      const picker = page.getByRole('listbox', { name: 'Éléments trouvés' });
      await page.keyboard.type(' [[pro');
      await picker.waitFor();
      await page.keyboard.press('Escape');
      await picker.waitFor({ state: 'detached' });
      await page.keyboard.type('c');
      await page.waitForTimeout(400);
      expect(await picker.count()).toBe(0);

      await page.keyboard.type(' puis [[pro');
      const first = picker.getByRole('option').first();
      await first.waitFor();
      // The hits of the query typed, not those of an earlier one still shown while it runs.
      await page.locator('[role="listbox"][aria-busy="false"]').waitFor();
      const title = (await first.locator('span > span').first().textContent())!;
      if (process.env.KELVO_SHOT) await page.screenshot({ path: process.env.KELVO_SHOT });
      await page.keyboard.press('Enter');
      await picker.waitFor({ state: 'detached' });
      const link = editor().locator('a[data-node]');
      expect(await link.textContent()).toBe(title);
      const address = (await link.getAttribute('data-node'))!;
      expect(address).toMatch(/^node:[a-z0-9-]+$/);

      await blur();
      expect(await saves()).toEqual([`Voir [[proc puis [${title}](${address})\n`]);
    });

    it.each([
      ['below the cursor when there is room', 800, 'below'],
      ['above the cursor when there is not', 330, 'above'],
    ])('opens %s', async (_case, height, side) => {
      await page.setViewportSize({ width: 1100, height });
      await show('Voir\n');
      await endOf('Voir');
      await page.keyboard.type(' [[');
      const popup = page.locator('.body-cite');
      await popup.waitFor();
      const box = (await popup.boundingBox())!;
      const caret = (await editor().getByText('Voir').boundingBox())!;
      if (side === 'below') expect(box.y).toBeGreaterThanOrEqual(caret.y + caret.height);
      else expect(box.y + box.height).toBeLessThanOrEqual(caret.y);
      expect(box.width).toBe(380);
    });

    it('does not open right after a letter, nor in inline code', async () => {
      await show('Voir\n\nDu `code`\n');
      await endOf('Voir');
      await page.keyboard.type(' mot[[pro');
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('ArrowRight');
      await editor().locator('code').click();
      await page.keyboard.type('[[pro');
      await page.waitForTimeout(400);
      expect(await page.getByRole('listbox').count()).toBe(0);
    });
  });

  describe('what counts as a change', () => {
    const note = [
      '# Réunion de chantier',
      '',
      '* Laiton brossé',
      '* Verre soufflé',
      '',
      '| Poste | Montant |',
      '|:------|--------:|',
      '| Pose  |   1 200 |',
      '',
      '- [ ] Commander le laiton',
      '- [x] Valider le plan',
      '',
      '1) Premier point',
      '2) Second point',
      '',
      'Un mot en *italique* et en __gras__, un [[catalogue-2027]].',
      '',
    ].join('\n');

    it('blurring an untouched note with bullets, a table and tasks saves nothing', async () => {
      await show(note);
      await endOf('Verre soufflé');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      await blur();
      expect(await changes()).toEqual([]);
      expect(await saves()).toEqual([]);
    });

    it('typing then taking it back reports the text given, and saves nothing', async () => {
      await show(note);
      await endOf('Laiton brossé');
      await page.keyboard.type('s');
      await expect.poll(async () => (await changes()).at(-1)).toContain('Laiton brossés');
      await page.keyboard.press('Backspace');
      await blur();
      expect((await changes()).at(-1)).toBe(note);
      expect(await saves()).toEqual([]);
    });

    it('what was typed survives the body turning read-only', async () => {
      await show('Devis\n');
      await endOf('Devis');
      await page.keyboard.type(' signé');
      await page.evaluate(() => window.setEditable(false));
      await editor().getByText('Devis signé').waitFor();
      expect(await editor().getAttribute('contenteditable')).toBe('false');
      expect((await changes()).at(-1)).toBe('Devis signé\n');
    });

    it('a change is saved on blur, once', async () => {
      await show(note);
      await endOf('Pose');
      await page.keyboard.type(' et dépose');
      await blur();
      const saved = await saves();
      expect(saved).toHaveLength(1);
      expect(saved[0]).toContain('Pose et dépose');
      expect(saved[0]).toContain('[ ] Commander le laiton');
      expect(saved[0]).toContain('[x] Valider le plan');
    });
  });

  describe('links', () => {
    it('text typed right after a link is not part of it', async () => {
      await show('Le [site](https://example.org/)\n');
      await endOf('Le site');
      await page.keyboard.type(' ensuite');
      await blur();
      expect(await saves()).toEqual(['Le [site](https://example.org/) ensuite\n']);
    });
  });

  describe('unsafe text', () => {
    it('a javascript: link and inline HTML run nothing, in the view and in the editor', async () => {
      const markdown = 'Un [piège](javascript:window.ran=1) et <img src=x onerror="window.ran=2"> texte, puis [le site](https://example.org/).\n';
      for (const options of [{ view: true }, { editable: true }]) {
        await show(markdown, options);
        const trap = editor().getByText('piège');
        expect(await trap.getAttribute('href')).toBeNull();
        await trap.click({ modifiers: ['Control'] });
        await trap.click();
        expect(await editor().textContent()).toContain('<img src=x onerror="window.ran=2">');
        expect(await editor().locator('img:not(.ProseMirror-separator)').count()).toBe(0);
        expect(await editor().getByText('le site').getAttribute('href')).toBe('https://example.org/');
        expect(await page.evaluate(() => (window as unknown as { ran?: number }).ran)).toBeUndefined();
      }
      expect(page.url()).toContain('markdown-editor.html');
    });

    it('a page comment of extracted text shows as a page marker, without its text', async () => {
      await show('Fin de la page.\n\n<!-- Page 3 -->\n\nDébut de la suivante.\n', { view: true });
      const marker = editor().locator('.page-marker');
      expect(await marker.getAttribute('data-page')).toBe('3');
      expect(await editor().textContent()).not.toContain('<!--');
      expect(await marker.evaluate((element) => getComputedStyle(element, '::before').content)).toBe('"p. 3"');
    });
  });

  describe('the toolbar', () => {
    const toolbar = () => page.getByRole('toolbar', { name: 'Mise en forme' });
    const press = (name: string) => toolbar().getByRole('button', { name, exact: true }).click();

    it.each([
      ['"Titre" on a level-1 heading makes a paragraph', '# Titre\n', 'Titre', async () => {
        await toolbar().getByRole('button', { name: 'Style : Titre' }).click();
        await page.getByRole('menuitem', { name: 'Titre', exact: true }).click();
      }, 'Titre\n'],
      ['"Sous-titre" on a paragraph makes a level-2 heading', 'Titre\n', 'Titre', async () => {
        await toolbar().getByRole('button', { name: 'Style : Texte' }).click();
        await page.getByRole('menuitem', { name: 'Sous-titre' }).click();
      }, '## Titre\n'],
      ['"Puces" in a bullet list removes the list', '* un\n', 'un', () => press('Puces'), 'un\n'],
      ['"Numéros" in a bullet list makes it numbered', '* un\n', 'un', () => press('Numéros'), '1. un\n'],
      ['"Cases à cocher" on a paragraph makes an unchecked task in a bullet list', 'faire\n', 'faire', () => press('Cases à cocher'), '* [ ] faire\n'],
      ['"Cases à cocher" twice leaves a plain list item', 'faire\n', 'faire', async () => {
        await press('Cases à cocher');
        await press('Cases à cocher');
      }, '* faire\n'],
      ['"Citation" wraps the block in a quote, and again lifts it out', 'dit\n', 'dit', async () => {
        await press('Citation');
        await press('Citation');
        await press('Citation');
      }, '> dit\n'],
    ])('%s', async (_case, markdown, text, act, expected) => {
      await show(markdown);
      await endOf(text);
      await act();
      await blur();
      expect(await saves()).toEqual([expected]);
    });

    it('shows the format at the cursor, keeps the focus in the text, and "Lien" adds a link to complete', async () => {
      await show('# Titre\n\n**gras**\n');
      await endOf('gras');
      expect(await toolbar().getByRole('button', { name: 'Gras' }).getAttribute('aria-pressed')).toBe('true');
      expect(await toolbar().getByRole('button', { name: 'Style : Texte' }).count()).toBe(1);
      await endOf('Titre');
      expect(await toolbar().getByRole('button', { name: 'Style : Titre' }).count()).toBe(1);
      await press('Lien');
      expect(await page.evaluate(() => document.activeElement?.classList.contains('ProseMirror'))).toBe(true);
      await page.keyboard.type(' suite');
      await blur();
      expect(await saves()).toEqual(['# Titre[texte](https://) suite\n\n**gras**\n']);
    });

    it('the style menu checks the current style and closes on a click outside it', async () => {
      await show('## Points\n\nSuite\n');
      await endOf('Points');
      await toolbar().getByRole('button', { name: 'Style : Sous-titre' }).click();
      const checked = await page.getByRole('menuitem').evaluateAll((items) => items.map((item) => getComputedStyle(item.querySelector('svg')!).visibility));
      expect(checked).toEqual(['hidden', 'hidden', 'visible']);
      await editor().getByText('Suite').click();
      expect(await page.getByRole('menu').count()).toBe(0);
      expect(await changes()).toEqual([]);
    });

    it('is absent from a read-only body, whose tasks cannot be ticked', async () => {
      await show('- [ ] Commander\n', { editable: false });
      expect(await toolbar().count()).toBe(0);
      await editor().locator('.label-wrapper').click();
      expect(await editor().locator('.label.unchecked').count()).toBe(1);
      expect(await changes()).toEqual([]);
    });
  });
});
