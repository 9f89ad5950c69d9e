// The tool store in Chromium, as an administrator uses it, against the stand-in.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { clientSuite } from './client';

const SCREENS = join(tmpdir(), 'kelvo-tool-store-screens');

describe('the tool store, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  async function openStore(): Promise<Page> {
    const page = await suite.signedIn();
    await page.goto(`${suite.origin}/#company:tools`);
    await page.reload();
    await page.getByRole('button', { name: 'Ajouter un outil' }).click();
    await page.getByRole('heading', { name: 'Ajouter un outil' }).waitFor();
    await page.locator('.store-card').first().waitFor({ timeout: 60_000 });
    return page;
  }

  it('a search that finds nothing offers to add the tool by its address, named as searched', async () => {
    const page = await openStore();
    await suite.shot(page, 'store');
    await page.getByRole('searchbox', { name: 'Rechercher un outil' }).fill('zzz');
    await page.getByText('Aucun outil ne correspond à « zzz ».').waitFor();
    await page.getByRole('button', { name: 'L’ajouter par son adresse' }).click();
    const dialog = page.getByRole('dialog', { name: 'Ajouter un outil par son adresse' });
    expect(await dialog.getByRole('textbox', { name: 'Nom de l’outil' }).inputValue()).toBe('zzz');
    expect(await dialog.getByRole('radio', { name: /^OAuth/ }).getAttribute('aria-checked')).toBe('true');
    await dialog.getByRole('textbox', { name: 'Adresse du serveur MCP' }).fill('https://zzz.example.com/mcp');
    await dialog.getByRole('button', { name: 'Ajouter' }).click();
    await page.getByRole('heading', { name: 'zzz' }).waitFor();
    const added = await suite.standIn.db.pg.query('select url from mcp_installations where label = $1', ['zzz']);
    expect(added.rows).toEqual([{ url: 'https://zzz.example.com/mcp' }]);
  });

  it('a tool at the company’s own address takes only a host with a dot, reduced to lower case', async () => {
    const page = await openStore();
    await page.getByRole('searchbox', { name: 'Rechercher un outil' }).fill('Atlassian');
    await page.locator('.store-card', { hasText: 'Atlassian' }).click();
    const dialog = page.getByRole('dialog', { name: 'Ajouter Atlassian' });
    const address = dialog.getByRole('textbox', { name: 'Adresse de votre base Atlassian' });
    const add = dialog.getByRole('button', { name: 'Ajouter' });
    expect(await add.isDisabled()).toBe(true);
    await address.fill('acme');
    expect(await add.isDisabled()).toBe(true);
    await address.fill('HTTPS://Acme.Example.com/x?y');
    await dialog.getByText('https://acme.example.com/mcp').waitFor();
    expect(await add.isDisabled()).toBe(false);
    await suite.shot(page, 'store-instance');
    await add.click();
    // The store's own card is a heading named "Atlassian" too, so the stored row is what tells the add is done.
    await expect.poll(async () => (await suite.standIn.db.pg.query('select url from mcp_installations where label = $1', ['Atlassian'])).rows)
      .toEqual([{ url: 'https://acme.example.com/mcp' }]);
  });
});
