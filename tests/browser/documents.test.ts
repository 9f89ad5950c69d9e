// Reading, printing and replacing documents in Chromium, against the stand-in: the real web client served by
// Vite; screenshots are kept to be looked at.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { DOCUMENT_PAGES } from '../server/fixtures';
import { launchChromium, SANDBOXED_FRAMES_IN_PAGE_PROCESS } from './chromium';
import { clientSuite } from './client';

export const SCREENS = join(tmpdir(), 'kelvo-document-screens');

/**
 * Counts the prints asked in the page and in its frames (a sandboxed frame tells the page by message). It must
 * run in a frame before the frame's own scripts: the suite keeps sandboxed frames in the page's process.
 */
const COUNT_PRINTS = () => {
  const own = window as unknown as { __prints?: number };
  window.print = () => {
    if (window === window.top) own.__prints = (own.__prints ?? 0) + 1;
    else window.top?.postMessage('test:printed', '*');
  };
  if (window === window.top) {
    addEventListener('message', (event) => {
      if (event.data === 'test:printed') own.__prints = (own.__prints ?? 0) + 1;
    });
  }
};

/** Records what the page opened instead of opening it. */
const RECORD_OPENED = () => {
  const own = window as unknown as { __opened?: string[] };
  own.__opened = [];
  window.open = ((url?: string | URL) => {
    own.__opened!.push(String(url));
    return null;
  }) as typeof window.open;
};

const prints = (page: Page) => page.evaluate(() => (window as unknown as { __prints?: number }).__prints ?? 0);

describe('documents, in Chromium', () => {
  const suite = clientSuite(SCREENS, { chromiumArgs: [SANDBOXED_FRAMES_IN_PAGE_PROCESS] });

  /** A signed-in tab on the route, with the given scripts run in each of its documents from the start. */
  async function open(hash: string, setup: (() => void)[] = []): Promise<Page> {
    const page = await suite.signedIn();
    for (const script of setup) await page.addInitScript(script);
    await page.goto(`${suite.origin}/#${hash}`);
    await page.reload();
    return page;
  }

  async function storedContent(id: string): Promise<{ content: string | null; content_html: string | null }> {
    const { rows } = await suite.standIn.db.pg.query<{ content: string | null; content_html: string | null }>('select content, content_html from nodes where id = $1', [id]);
    return rows[0]!;
  }

  it('a contact’s site opens only over http(s); a javascript: site offers the copy alone and runs nothing', async () => {
    const page = await open(`fiche:${DOCUMENT_PAGES.unsafeContact.key}`, [RECORD_OPENED]);
    const dialogs: string[] = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      void dialog.dismiss();
    });
    await page.getByRole('button', { name: 'javascript:alert(1)' }).click();
    await page.getByRole('menuitem', { name: 'Copier le lien' }).waitFor();
    expect(await page.getByRole('menuitem', { name: 'Ouvrir le site' }).count()).toBe(0);
    await suite.shot(page, 'contact-unsafe-site');

    await page.goto(`${suite.origin}/#fiche:${DOCUMENT_PAGES.contact.key}`);
    await page.getByRole('button', { name: 'verrerie-croix-rousse.fr', exact: true }).click();
    await page.getByRole('menuitem', { name: 'Ouvrir le site' }).click();
    expect(await page.evaluate(() => (window as unknown as { __opened: string[] }).__opened)).toEqual(['https://verrerie-croix-rousse.fr/']);
    await suite.shot(page, 'contact');
    expect(dialogs).toEqual([]);
  });

  it('printing a Markdown note from its reader opens its content view and prints once', async () => {
    const page = await open(`fiche:${DOCUMENT_PAGES.markdownNote.key}/reader`, [COUNT_PRINTS]);
    await page.getByRole('heading', { name: 'Journal de l’atelier' }).waitFor();
    await suite.shot(page, 'reader-markdown');
    await page.getByRole('button', { name: 'Imprimer' }).click();
    await page.waitForURL(new RegExp(`#fiche:${DOCUMENT_PAGES.markdownNote.key}/content$`));
    await expect.poll(() => prints(page)).toBe(1);
    await page.waitForTimeout(2_000);
    expect(await prints(page)).toBe(1);
    await suite.shot(page, 'content-view');
  });

  it('printing an HTML document from its reader opens its document view, whose frame prints once', async () => {
    const page = await open(`fiche:${DOCUMENT_PAGES.htmlNote.key}/reader`, [COUNT_PRINTS]);
    await page.getByRole('heading', { name: 'Guide de pose des suspensions', level: 1 }).first().waitFor();
    await page.getByRole('button', { name: 'Imprimer' }).click();
    await page.waitForURL(new RegExp(`#fiche:${DOCUMENT_PAGES.htmlNote.key}/document$`));
    await expect.poll(() => prints(page)).toBe(1);
    await page.waitForTimeout(1_500);
    expect(await prints(page)).toBe(1);
    await suite.shot(page, 'document-view-html');
  });

  it('"Enregistrer" pressed twice in the real editor stores the text once, as one revision, then goes back to the view it came from', async () => {
    const { id, key } = DOCUMENT_PAGES.markdownNote;
    const revisions = async () => (await suite.standIn.db.pg.query<{ n: number }>('select count(*)::int as n from node_revisions where node_id = $1', [id])).rows[0]!.n;
    const before = await revisions();
    const page = await open(`fiche:${key}`);
    await page.getByRole('button', { name: 'Agrandir' }).first().click();
    await page.waitForURL(new RegExp(`#fiche:${key}/content$`));
    const toolbar = page.locator('.doc-toolbar');
    await toolbar.getByRole('button', { name: 'Modifier' }).click();
    await page.waitForURL(new RegExp(`#fiche:${key}/edit$`));
    const patches: string[] = [];
    page.on('request', (request) => {
      if (request.method() === 'PATCH' && request.url().includes('/db/nodes')) patches.push(request.url());
    });
    const editor = page.locator('[contenteditable="true"]').first();
    await editor.waitFor();
    await editor.click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' Mardi : câblage.');
    const save = page.getByRole('button', { name: 'Enregistrer' });
    await save.dblclick();
    await expect.poll(async () => (await storedContent(id)).content).toContain('Mardi : câblage.');
    // The sheet shows the stored text: the page reached is the content view, read.
    await page.locator('.doc-sheet').getByText('Mardi : câblage.').waitFor();
    await toolbar.getByRole('button', { name: 'Modifier' }).waitFor();
    expect(new URL(page.url()).hash).toBe(`#fiche:${key}/content`);
    await suite.shot(page, 'saved-twice');
    expect(patches).toHaveLength(1);
    expect(await revisions()).toBe(before + 1);
  });

  it('a note published for everyone opens at its public address in a fresh browser, signed out; its page logged no error before', async () => {
    await suite.standIn.db.pg.query(
      `insert into nodes (type, workspace, key, title, content) values ('note', 'atelier', 'horaires-atelier', 'Horaires de l’atelier', E'# Horaires\\n\\nOuvert du lundi au vendredi, de 8 h à 17 h.')`,
    );
    // Heard from the tab's first page on: one load of the document, not one more to listen to it.
    const errors: string[] = [];
    const page = await suite.signedIn(undefined, '#fiche:horaires-atelier', {
      prepare: async (tab) => {
        tab.on('console', (message) => {
          if (message.type() === 'error') errors.push(message.text());
        });
      },
    });
    await page.getByRole('button', { name: 'Publier' }).click();
    const dialog = page.getByRole('dialog', { name: 'Publier' });
    await dialog.getByRole('radio', { name: 'Public' }).check();
    await dialog.getByRole('button', { name: 'Publier' }).click();
    const address = (await page.getByRole('dialog', { name: 'Publiée' }).locator('code').textContent())!;
    expect(address).toBe(`${suite.standIn.url}/pub/public/horaires-atelier`);

    const stranger = await launchChromium();
    try {
      for (const [width, height, theme] of [[1280, 860, 'light'], [390, 844, 'dark']] as const) {
        const reader = await stranger.context.newPage();
        await reader.setViewportSize({ width, height });
        await reader.emulateMedia({ colorScheme: theme });
        const answer = await reader.goto(address);
        expect(answer!.status()).toBe(200);
        await reader.getByRole('heading', { level: 1, name: 'Horaires de l’atelier' }).waitFor();
        expect(await reader.getByText('Ouvert du lundi au vendredi, de 8 h à 17 h.').count()).toBe(1);
        expect(await reader.getByRole('button', { name: 'Se connecter' }).count()).toBe(0);
        expect(await reader.evaluate(() => Object.keys(localStorage))).toEqual([]);
        await suite.shot(reader, `public-page-${width}-${theme}`);
        await reader.close();
      }
    } finally {
      await stranger.close();
    }
    expect(errors).toEqual([]);
  });

  it('refuses a Latin-1 Markdown file in French, before asking anything, and writes nothing', async () => {
    const page = await open(`fiche:${DOCUMENT_PAGES.markdownNote.key}`);
    const before = await storedContent(DOCUMENT_PAGES.markdownNote.id);
    await page.getByRole('button', { name: 'Autres actions' }).first().click();
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('menuitem', { name: 'Remplacer le contenu…' }).click();
    await (await chooser).setFiles({ name: 'vieux.md', mimeType: 'text/markdown', buffer: Buffer.from('Caf\xe9 cr\xe8me', 'latin1') });
    await page.getByText('« vieux.md » n’est pas en UTF-8 : réenregistrez-le dans cet encodage avant de le déposer.').waitFor();
    expect(await page.getByRole('dialog').count()).toBe(0);
    await suite.shot(page, 'replace-refused');
    expect(await storedContent(DOCUMENT_PAGES.markdownNote.id)).toEqual(before);

    await page.getByRole('button', { name: 'Autres actions' }).first().click();
    const again = page.waitForEvent('filechooser');
    await page.getByRole('menuitem', { name: 'Remplacer le contenu…' }).click();
    await (await again).setFiles({ name: 'propre.md', mimeType: 'text/markdown', buffer: Buffer.from('# Café crème\n\nEn UTF-8.', 'utf8') });
    await page.getByRole('dialog').getByText('« propre.md » prend sa place. La version actuelle reste dans l’historique du document.').waitFor();
    await page.getByRole('button', { name: 'Remplacer', exact: true }).click();
    await expect.poll(async () => (await storedContent(DOCUMENT_PAGES.markdownNote.id)).content).toBe('# Café crème\n\nEn UTF-8.');
  });
});
