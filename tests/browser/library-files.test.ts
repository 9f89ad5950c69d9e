// Files, drive folders and the add sheet in Chromium, against the stand-in; screenshots are kept to be looked at.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { DOCUMENT_PAGES, LIBRARY_FILES } from '../server/fixtures';
import { clientSuite } from './client';

const SCREENS = join(tmpdir(), 'kelvo-library-files-screens');

describe('files and drives, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  const shot = (page: Page, name: string) => suite.shot(page, name, true);

  async function open(hash: string): Promise<Page> {
    const page = await suite.signedIn();
    await page.goto(`${suite.origin}/#${hash}`);
    await page.reload();
    return page;
  }

  it('a linked drive folder lists its first level, linking only secure addresses', async () => {
    const page = await open(`fiche:${LIBRARY_FILES.driveFolder.key}`);
    const table = page.getByRole('table', { name: /^Premier niveau du dossier/ });
    await table.waitFor();
    expect(await table.getByRole('link').evaluateAll((links) => links.map((link) => link.getAttribute('aria-label')))).toEqual([
      'Plans : ouvrir dans Google Drive (nouvel onglet)',
      'devis-bellecour.pdf : ouvrir dans Google Drive (nouvel onglet)',
    ]);
    await shot(page, 'drive-folder');
  });

  it('a scanned PDF tells which pages were not read', async () => {
    const page = await open(`fiche:${LIBRARY_FILES.scannedPdf.key}`);
    await page.getByText('2 pages sans texte — sûrement un scan. Leur lecture demande la reconnaissance de texte.').waitFor();
    await shot(page, 'scanned-pdf');
  });

  it('switching Google account returns to "Mon Drive"', async () => {
    const page = await open(`fiche:${DOCUMENT_PAGES.markdownNote.key}`);
    await page.getByRole('button', { name: 'Ajouter au contexte' }).click();
    await page.getByRole('button', { name: /Ajouter un fichier ou un dossier/ }).click();
    await page.getByRole('button', { name: 'Ajouter depuis Google Drive' }).click();
    const picker = page.getByRole('dialog', { name: 'Ajouter depuis Google Drive' });
    await picker.getByText('Chantiers 2026').waitFor();
    await picker.getByRole('button', { name: 'Chantiers 2026' }).click();
    await picker.getByText('plan-facade.pdf').waitFor();
    await shot(page, 'drive-picker');
    await picker.getByRole('tab', { name: 'camille.martin.perso@gmail.com' }).click();
    await picker.getByText('Vacances').waitFor();
    expect(await picker.getByRole('navigation', { name: 'Chemin' }).innerText()).toBe('Mon Drive');
    expect(await picker.getByRole('tab', { name: 'camille.martin.perso@gmail.com' }).getAttribute('aria-selected')).toBe('true');
  });
});
