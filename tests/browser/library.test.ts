// The library in Chromium, as a person uses it, against the stand-in: a search sent once after the last key,
// tasks grouped by kind, a favorite starred from its page, and the context picker of a shared thread. Screenshots are kept to be looked at.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DOCUMENT_PAGES, NODES } from '../server/fixtures';
import { clientSuite } from './client';

const SCREENS = join(tmpdir(), 'kelvo-library-screens');

describe('the library, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  it('searches once, 300 ms after the last key, and says how many matched', async () => {
    const page = await suite.signedIn(undefined, '#docs');
    const box = page.getByRole('searchbox', { name: 'Rechercher dans la bibliothèque' });
    await box.waitFor();
    await page.getByText('Archivés masqués.').waitFor();
    await suite.shot(page, 'library');

    const searches: number[] = [];
    page.on('request', (request) => {
      if (request.url().includes('/db/rpc/search')) searches.push(Date.now());
    });
    const typedAt = Date.now();
    await box.pressSequentially('générée', { delay: 60 });
    const lastKey = Date.now();
    await page.getByText('2340 résultats pour « générée ».').waitFor();
    expect(searches).toHaveLength(1);
    expect(searches[0]! - lastKey).toBeGreaterThanOrEqual(250);
    expect(lastKey - typedAt).toBeGreaterThan(300);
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
    const page = await suite.signedIn(undefined, `#conv:${NODES.conversation.key}`);
    await page.getByRole('button', { name: 'Ajouter au contexte' }).click();
    const field = page.getByRole('combobox', { name: 'Rechercher un élément existant' });
    await field.waitFor();
    await page.getByRole('option').first().waitFor();

    const searches: Array<{ at: number; body: string }> = [];
    page.on('request', (request) => {
      if (request.url().includes('/db/rpc/search')) searches.push({ at: Date.now(), body: request.postData() ?? '' });
    });
    await field.pressSequentially('Budget 20');
    const lastKey = Date.now();
    // The budget is the management's: one of its readers is not in the sales team, whose thread this is.
    const budget = page.getByRole('option', { name: /Budget 2027/ });
    await budget.waitFor();
    expect(await budget.textContent()).toContain('Plus privé que le fil');
    expect(await budget.getAttribute('aria-disabled')).toBe('true');
    expect(searches).toHaveLength(1);
    expect(searches[0]!.body).toContain('Budget 20');
    expect(searches[0]!.at - lastKey).toBeGreaterThanOrEqual(100);
    await suite.shot(page, 'context-picker-private');

    // Pressed anyway, it is not taken: picking closes the picker, which stays open on it.
    await budget.click({ force: true });
    await page.waitForTimeout(300);
    expect(await budget.isVisible()).toBe(true);
  });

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
