// What the screens show holds together, in Chromium against the stand-in: texts are not cut, French signs stay on
// their word's line, a workspace has one colour everywhere, faces and cards line up, slow loads say so.
import { beforeEach, describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { DOCUMENT_PAGES, NODES, TABLES } from '../server/fixtures';
import { clientSuite } from './client';

const SCREENS = join(tmpdir(), 'kelvo-screen-fit-screens');
/** Loads through Vite's dev server on a busy machine: chunks and answers may take seconds. */
const SOON = { timeout: 15_000 };
const FIRST_PAGE = { timeout: 90_000 };
const DESKTOP = { width: 1280, height: 860 };
const PHONE = { width: 390, height: 844 };

/** Whether the element's content is wider than its box: cut, with or without an ellipsis. */
const cut = (element: Locator) => element.evaluate((node) => node.scrollWidth > node.clientWidth);

/** Texts on the page that keep an ordinary, breakable space before ":", ";", "?", "!", "»" or after "«". */
function breakableFrenchSpaces(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const found: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.parentElement?.closest('[contenteditable], textarea, input, script, style, pre, code')) continue;
      const text = node.textContent ?? '';
      const match = / [:;?!»]|« /.exec(text);
      if (match) found.push(text.slice(Math.max(0, match.index - 20), match.index + 3));
    }
    return found;
  });
}

/** The colours of the dots that mark a workspace's label on the page, or inside one of its parts. */
function workspaceDots(where: Page | Locator, label: string): Promise<string[]> {
  const within = 'goto' in where ? where.locator('body') : where;
  return within.evaluate((root, wanted) => {
    const colours: string[] = [];
    for (const element of root.querySelectorAll('span')) {
      const dot = element.previousElementSibling;
      if (element.textContent?.trim() !== wanted || !(dot instanceof HTMLElement) || getComputedStyle(dot).borderRadius !== '50%') continue;
      colours.push(getComputedStyle(dot).backgroundColor);
    }
    return colours;
  }, label);
}

describe('what the screens show, in Chromium', () => {
  const suite = clientSuite(SCREENS);
  beforeEach(() => suite.standIn.faults.reset());

  async function open(hash: string, size = DESKTOP): Promise<Page> {
    const page = await suite.signedIn(undefined, hash);
    await page.setViewportSize(size);
    return page;
  }

  it('keeps the sidebar’s credit line whole', async () => {
    const page = await open('#home');
    const note = page.getByRole('complementary', { name: 'Navigation' }).locator('[data-tone]');
    await note.waitFor(FIRST_PAGE);
    await expect.poll(() => note.textContent(), SOON).toMatch(/crédits? restants?$/);
    expect(await cut(note)).toBe(false);
    await suite.shot(page, 'sidebar-footer');
  });

  it.each([
    ['the chat home', '#home', (page: Page) => page.getByRole('heading', { name: /^Bonjour/ })],
    ['the library', '#docs', (page: Page) => page.getByRole('heading', { name: 'Bibliothèque' })],
    ['a project', `#fiche:${NODES.hotelProject.key}`, (page: Page) => page.getByRole('heading', { name: /Bellecour/ }).first()],
    ['a conversation', `#conv:${NODES.conversation.key}`, (page: Page) => page.getByText('Voici le devis préparé').first()],
    ['the profile', '#profile', (page: Page) => page.getByRole('heading', { name: 'Mon profil' })],
  ])('keeps French signs on their word’s line on %s', async (_, hash, shown) => {
    const page = await open(hash);
    await shown(page).waitFor(FIRST_PAGE);
    expect(await breakableFrenchSpaces(page)).toEqual([]);
  });

  it('shows the library’s times each on one line', async () => {
    const page = await open('#docs');
    const times = page.locator('[role="link"] span:not(:has(*))').filter({ hasText: /^(il y a|cette|hier|avant-hier|la semaine|le mois|l’année)/ });
    await times.first().waitFor(FIRST_PAGE);
    const lines = await times.evaluateAll((elements) =>
      elements.map((element) => {
        const range = document.createRange();
        range.selectNodeContents(element);
        return new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;
      }),
    );
    expect(lines.length).toBeGreaterThan(5);
    expect(lines.every((count) => count === 1)).toBe(true);
  });

  describe('the composer’s placeholder', () => {
    /** Whether the placeholder shown fits the field, and is whole words of the full one it is named by. */
    const placeholderFits = (field: Locator) =>
      field.evaluate((element) => {
        const area = element as HTMLTextAreaElement;
        const context = document.createElement('canvas').getContext('2d')!;
        context.font = getComputedStyle(area).font;
        const full = area.getAttribute('aria-label') ?? area.placeholder;
        const shown = area.placeholder;
        const stem = shown.replace(/…$/, '');
        const wholeWords = shown === full || (full.startsWith(stem) && [' ', ','].includes(full.charAt(stem.length)));
        return { shown, fits: context.measureText(shown).width <= area.clientWidth - 32, wholeWords };
      });

    it('shows whole words that fit at phone width', async () => {
      const page = await open('#home', PHONE);
      const field = page.getByRole('textbox').last();
      await field.waitFor(FIRST_PAGE);
      await expect.poll(async () => (await placeholderFits(field)).fits, SOON).toBe(true);
      const fitted = await placeholderFits(field);
      expect(fitted.wholeWords).toBe(true);
      // However much of it shows, the field is named by the whole placeholder.
      expect(await page.getByRole('textbox', { name: /^Écrivez à .+, ou dictez…$/ }).count()).toBe(1);
      await suite.shot(page, 'phone-composer');
    });

    it('shows whole words that fit in a task’s pane', async () => {
      const page = await open('#tasks');
      await page.getByText('Commander le laiton').first().click(FIRST_PAGE);
      const field = page.getByRole('complementary', { name: 'Fiche du document' }).getByRole('textbox').last();
      await field.waitFor(SOON);
      await expect.poll(async () => (await placeholderFits(field)).fits, SOON).toBe(true);
      expect((await placeholderFits(field)).wholeWords).toBe(true);
      await suite.shot(page, 'pane-composer');
    });
  });

  it('makes a row’s menu as wide as its entries', async () => {
    const page = await open(`#fiche:${TABLES.tasks.key}`);
    await page.getByRole('button', { name: 'Actions pour « Commander le laiton »' }).click(FIRST_PAGE);
    const menu = page.getByRole('menu', { name: 'Actions pour Commander le laiton' });
    await menu.getByRole('menuitem', { name: /Modifier la nature/ }).waitFor(SOON);
    const texts = menu.getByRole('menuitem').locator('span');
    await expect.poll(() => menu.getByRole('menuitem', { name: /Modifier la nature…\s*Administratif/ }).count(), SOON).toBe(1);
    const cutTexts = await texts.evaluateAll((elements) => elements.filter((element) => element.scrollWidth > element.clientWidth).map((element) => element.textContent));
    expect(cutTexts).toEqual([]);
    const box = (await menu.boundingBox())!;
    expect(box.x + box.width).toBeLessThanOrEqual(DESKTOP.width - 8);
    await suite.shot(page, 'row-menu');
  });

  it('keeps a document’s further actions inside a phone’s window, whole', async () => {
    const page = await open(`#fiche:${NODES.hotelProject.key}`, PHONE);
    await page.getByRole('button', { name: 'Autres actions' }).first().click(FIRST_PAGE);
    const items = page.getByRole('menuitem');
    await items.first().waitFor(SOON);
    const boxes = await items.evaluateAll((elements) => elements.map((element) => element.getBoundingClientRect()).map(({ left, right }) => ({ left, right })));
    expect(boxes.every(({ left, right }) => left >= 0 && right <= PHONE.width)).toBe(true);
    const cutTexts = await items.locator('span').evaluateAll((elements) => elements.filter((element) => element.scrollWidth > element.clientWidth).map((element) => element.textContent));
    expect(cutTexts).toEqual([]);
    await suite.shot(page, 'phone-action-menu');
  });

  it('gives a workspace one colour everywhere: document, library, palette and a conversation’s created document', { timeout: 120_000 }, async () => {
    const page = await open(`#fiche:${NODES.quoteProcedure.key}`);
    await page.getByRole('heading', { name: 'Procédure de devis' }).first().waitFor(FIRST_PAGE);
    const colours = await workspaceDots(page, 'Commun');
    await page.goto(`${suite.origin}/#docs`);
    await page.getByRole('heading', { name: 'Bibliothèque' }).waitFor(SOON);
    await expect.poll(async () => (await workspaceDots(page, 'Commun')).length, SOON).toBeGreaterThan(0);
    colours.push(...(await workspaceDots(page, 'Commun')));
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('kelvo-palette-open', { detail: 'search' })));
    await page.getByRole('combobox', { name: 'Rechercher un document' }).fill('Calcul de marge', SOON);
    const inPalette = () => workspaceDots(page.getByRole('dialog'), 'Commun');
    await expect.poll(async () => (await inPalette()).length, SOON).toBeGreaterThan(0);
    colours.push(...(await inPalette()));
    await page.keyboard.press('Escape');

    // The scripted assistant writes a real note, in the common workspace, when asked for one.
    await page.goto(`${suite.origin}/#home`);
    const composer = page.getByRole('textbox').last();
    await composer.fill('Prends une note de la réunion');
    await composer.press('Enter');
    await page.getByText('1 document créé').waitFor({ timeout: 60_000 });
    const created = await workspaceDots(page, 'Commun');
    expect(created.length).toBeGreaterThan(0);
    colours.push(...created);
    expect(new Set(colours)).toEqual(new Set(['rgb(23, 163, 74)']));
    await suite.shot(page, 'created-document');
  });

  it('shows the initials of every face that may see a document', async () => {
    const page = await open(`#fiche:${NODES.hotelProject.key}`);
    const stack = page.getByText('Visible par').locator('> span');
    await stack.waitFor(FIRST_PAGE);
    const clipped = await stack.evaluate((element) => {
      const faces = [...element.children] as HTMLElement[];
      return faces.slice(0, -1).flatMap((face, index) => {
        const range = document.createRange();
        range.selectNodeContents(face);
        const initials = range.getBoundingClientRect();
        // The next face's ring (2 pixels) covers what lies under it.
        return initials.right > faces[index + 1]!.getBoundingClientRect().left - 2 ? [face.textContent] : [];
      });
    });
    expect(await stack.locator('> span').count()).toBeGreaterThan(1);
    expect(clipped).toEqual([]);
  });

  it.each([
    ['desktop', DESKTOP],
    ['phone', PHONE],
  ])('opens a document’s workspace picker with one click, inside the window (%s)', async (name, size) => {
    const page = await open(`#fiche:${NODES.hotelProject.key}`, size);
    const pill = page.getByRole('button', { name: 'Ventes' });
    await pill.click(FIRST_PAGE);
    const menu = page.getByRole('menu').filter({ has: page.getByRole('group', { name: 'Où ce document est rangé' }) });
    await menu.waitFor(SOON);
    expect(await pill.getAttribute('aria-expanded')).toBe('true');
    const box = (await menu.boundingBox())!;
    expect(box.x).toBeGreaterThanOrEqual(0);
    expect(box.x + box.width).toBeLessThanOrEqual(size.width);
    await suite.shot(page, `workspace-picker-${name}`);
  });

  it('puts "Retour" first in a note’s header at phone width', async () => {
    const page = await open(`#fiche:${DOCUMENT_PAGES.markdownNote.key}`, PHONE);
    // Inside the page's main landmark: a header there is not a banner.
    const header = page.locator('header').first();
    await header.getByRole('button', { name: 'Publier' }).waitFor(FIRST_PAGE);
    const names = await header.getByRole('button').evaluateAll((buttons) => buttons.map((button) => button.getAttribute('aria-label') ?? button.textContent?.trim()));
    expect(names[0]).toBe('Retour');
    expect(names.at(-1)).toBe('Notifications');
    await suite.shot(page, 'phone-note-header');
  });

  it('ends the consent’s "Accepter et continuer" where its text column ends', async () => {
    const page = await suite.chromium.context.newPage();
    await page.setViewportSize(DESKTOP);
    await page.goto(`${suite.origin}/design-tokens.css`);
    await page.evaluate(() => {
      localStorage.clear();
      sessionStorage.clear();
    });
    await page.goto(`${suite.origin}/`);
    const next = page.getByRole('button', { name: 'Continuer', exact: true });
    await next.click(FIRST_PAGE);
    await next.click(SOON);
    await page.getByRole('button', { name: 'C’est parti', exact: true }).click(SOON);
    const title = page.getByRole('heading', { name: 'Votre assistante s’appuie sur des services d’IA' });
    await title.waitFor(SOON);
    const column = (await title.locator('..').boundingBox())!;
    const accept = (await page.getByRole('button', { name: 'Accepter et continuer' }).boundingBox())!;
    expect(Math.abs(accept.x + accept.width - (column.x + column.width))).toBeLessThanOrEqual(1);
    await suite.shot(page, 'consent');
  });

  it.each([
    ['desktop', DESKTOP],
    ['phone', PHONE],
  ])('starts every card’s text of the profile at the same place (%s)', async (_, size) => {
    const page = await open('#profile', size);
    const starts = async () => {
      const labels = ['Notifications', 'Apparence', 'Se déconnecter', 'Supprimer mon compte'];
      return Promise.all(labels.map(async (label) => Math.round((await main.getByText(label, { exact: true }).first().boundingBox())!.x)));
    };
    // The settings' navigation beside it has items of the same names.
    const main = page.getByRole('main');
    await main.getByText('Supprimer mon compte', { exact: true }).first().waitFor(FIRST_PAGE);
    expect(new Set(await starts()).size).toBe(1);
  });

  describe('at phone width, and in a narrow pane', () => {
    it.each([
      ['a note at phone width', `#fiche:${DOCUMENT_PAGES.markdownNote.key}`, PHONE, null],
      ['a task’s pane', '#tasks', DESKTOP, 'Commander le laiton'],
    ])('keeps the content’s "…" beside "Agrandir" and inside its card on %s', async (name, hash, size, row) => {
      const page = await open(hash, size);
      if (row) await page.getByText(row).first().click(FIRST_PAGE);
      // The pane's own header has an "Agrandir" too; the content's is in a card.
      const expand = page.locator('.ds-card').getByRole('button', { name: 'Agrandir', exact: true });
      await expand.waitFor(FIRST_PAGE);
      const placed = await expand.evaluate((button) => {
        // The section's card, whose first child is its header: "Contenu" and its buttons.
        const card = button.closest('.ds-card')!;
        const buttons = [...card.firstElementChild!.querySelectorAll('button')];
        const middle = (element: Element) => Math.round(element.getBoundingClientRect().top + element.getBoundingClientRect().height / 2);
        return {
          sameLine: middle(buttons.at(-1)!) === middle(button),
          inside: buttons.every((element) => element.getBoundingClientRect().right <= card.getBoundingClientRect().right),
          count: buttons.length,
        };
      });
      expect(placed).toEqual({ sameLine: true, inside: true, count: 3 });
      await suite.shot(page, `content-actions-${name.replace(/\W+/g, '-')}`);
    });

    it('shows every account’s name whole, with its role', async () => {
      const page = await open('#users', PHONE);
      const list = page.getByRole('list').filter({ has: page.getByRole('listitem', { name: 'Camille Martin' }) });
      const items = list.getByRole('listitem');
      await items.first().waitFor(FIRST_PAGE);
      await expect.poll(() => items.count(), SOON).toBeGreaterThan(3);
      const cutNames = await items.evaluateAll((elements) =>
        elements.flatMap((item) => {
          const name = item.getAttribute('aria-label')!;
          const shown = [...item.querySelectorAll('span')].find((span) => span.children.length === 0 && span.textContent!.startsWith(name));
          return !shown || shown.scrollWidth > shown.clientWidth ? [name] : [];
        }),
      );
      expect(cutNames).toEqual([]);
      expect(await list.getByRole('listitem', { name: 'Camille Martin' }).getByText('Administrateur').isVisible()).toBe(true);
      await suite.shot(page, 'phone-accounts');
    });

    it('names the company’s environment page in its header, though the phone’s menu leaves it out', async () => {
      const page = await open('#company:footprint', PHONE);
      const header = page.locator('header').first();
      await page.getByText('Empreinte environnementale').first().waitFor(FIRST_PAGE);
      await expect.poll(() => header.textContent(), SOON).toBe('Environnement');
    });

    it('keeps a filter sentence’s period on its last word’s line while a picker is open', async () => {
      const page = await open(`#fiche:${TABLES.tasks.key}`, PHONE);
      await page.getByText('Les tâches, sans filtre').waitFor(FIRST_PAGE);
      await page.getByRole('button', { name: 'Modifier', exact: true }).first().click();
      await page.getByRole('button', { name: 'Ajouter un filtre' }).click(SOON);
      await page.getByRole('menuitem', { name: 'Statut' }).click(SOON);
      await page.getByRole('dialog', { name: 'Statut' }).waitFor(SOON);
      const slot = page.locator('button[aria-expanded="true"].ds-slot');
      const lines = await slot.evaluate((button) => {
        const sentence = button.closest('div')!;
        const walker = document.createTreeWalker(sentence, NodeFilter.SHOW_TEXT);
        let period: Text | null = null;
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          if (node.textContent?.includes('.') && !node.parentElement?.closest('[role="dialog"]')) period = node as Text;
        }
        const range = document.createRange();
        range.selectNodeContents(period!);
        const box = button.getBoundingClientRect();
        return { slot: Math.round(box.bottom), period: Math.round(range.getBoundingClientRect().bottom) };
      });
      expect(Math.abs(lines.period - lines.slot)).toBeLessThanOrEqual(4);
      await suite.shot(page, 'phone-filter-sentence');
    });
  });

  describe('a slow load', () => {
    it.each([
      ['"Mes tâches"', '#tasks', '/db/node_people'],
      ['a table document', `#fiche:${TABLES.tasks.key}`, 'rpc/table_rows'],
    ])('shows the loading state on %s', async (_, hash, slowPath) => {
      suite.standIn.faults.silence(20, slowPath);
      const page = await open(hash);
      await page.getByRole('status').filter({ hasText: 'Chargement…' }).waitFor(FIRST_PAGE);
    });
  });
});
