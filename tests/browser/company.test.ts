// The company screen in Chromium, against the stand-in, used as a person would.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { PEOPLE } from '../server/fixtures';
import { setServiceSwitch } from '../server/company-routes';
import { clientSuite } from './client';

const SCREENS = join(tmpdir(), 'kelvo-company');

describe('the company screen, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  const open = (hash: string, email: string = PEOPLE.camille.email): Promise<Page> => suite.signedIn(email, `#${hash}`);

  const sql = async <T>(text: string, values: unknown[] = []): Promise<T[]> => (await suite.standIn.db.pg.query<T>(text, values)).rows as T[];

  it('a member asking for "Publications" reads the company’s name, which only an administrator may change', async () => {
    const page = await open('company:publications', PEOPLE.julien.email);
    await page.getByText('Seul un administrateur peut modifier ce nom.').waitFor({ timeout: 60_000 });
    expect(await page.getByRole('heading', { name: 'Général' }).isVisible()).toBe(true);
    expect(await page.getByRole('button', { name: /Modifier/ }).count()).toBe(0);
  });

  it('"Général": an administrator renames the company and chooses the news page', async () => {
    const page = await open('company');
    await page.getByRole('button', { name: 'Modifier le nom de l’entreprise' }).click({ timeout: 60_000 });
    const field = page.getByRole('textbox', { name: 'Nom' });
    await field.fill('  Atelier Lumière & Fils  ');
    await page.getByRole('button', { name: 'Enregistrer' }).click();
    await page.getByText('Atelier Lumière & Fils', { exact: true }).waitFor();
    expect(await sql(`select value from settings where key = 'company.name' and user_id is null`)).toEqual([{ value: 'Atelier Lumière & Fils' }]);

    const news = page.locator('.profile-row', { has: page.getByRole('heading', { name: 'Page d’actualité' }) });
    const before = await sql<{ value: { shown_at?: string } }>(`select value from settings where key = 'company.news_page' and user_id is null`);
    const action = news.getByRole('button', { name: 'Choisir une note' }).or(news.getByRole('button', { name: 'Actions pour « Page d’actualité »' }));
    await action.click();
    if (before.length) await page.getByRole('menuitem', { name: 'Changer de note' }).click();
    const dialog = page.getByRole('dialog', { name: 'Choisir une note d’actualité' });
    await dialog.getByRole('searchbox', { name: 'Rechercher une note' }).fill('charte');
    await dialog.getByRole('button', { name: 'Charte graphique' }).click();
    await suite.shot(page, 'note-picker');
    await dialog.getByRole('button', { name: 'Choisir' }).click();
    await news.getByText('Charte graphique').waitFor();
    const [chosen] = await sql<{ value: { node: string; shown_at: string } }>(`select value from settings where key = 'company.news_page' and user_id is null`);
    expect(chosen!.value.node).toBe('10000000-0000-4000-8000-000000000002');
    await suite.shot(page, 'general', true);

    await news.getByRole('button', { name: 'Actions pour « Page d’actualité »' }).click();
    await page.getByRole('menuitem', { name: 'Réafficher à tous' }).click();
    await page.getByText('L’actualité s’affichera de nouveau à chacun, à sa prochaine connexion.').waitFor();
    const [again] = await sql<{ value: { node: string; shown_at: string } }>(`select value from settings where key = 'company.news_page' and user_id is null`);
    expect(again!.value.node).toBe(chosen!.value.node);
    expect(Date.parse(again!.value.shown_at)).toBeGreaterThan(Date.parse(chosen!.value.shown_at));
  });

  it('"Publications": a deleted publisher, a workspace one is not in, and cutting public links deletes the public ones', async () => {
    const page = await open('company:publications');
    const online = page.getByRole('group', { name: 'Public' });
    await online.getByText(/Un compte désactivé/).waitFor({ timeout: 60_000 });
    await page.getByRole('group', { name: 'Espaces de travail' }).getByText('Vous n’êtes pas membre').waitFor();
    await suite.shot(page, 'publications', true);
    await page.getByRole('switch', { name: 'Couper les liens publics pour toute l’entreprise' }).click();
    await page.getByRole('dialog', { name: 'Couper les liens publics ?' }).getByRole('button', { name: 'Couper et supprimer' }).click();
    await page.getByRole('switch', { name: 'Autoriser les liens publics pour toute l’entreprise' }).waitFor();
    await online.waitFor({ state: 'detached' });
    expect(await sql(`select path from publications where folder = 'public'`)).toEqual([]);
    expect(await page.getByRole('group', { name: 'Tous les collaborateurs' }).isVisible()).toBe(true);
    await setPublicLinksBack();
  });

  async function setPublicLinksBack() {
    await sql(`update settings set value = 'true' where key = 'publications.public' and user_id is null`);
  }

  it('"Consommation": a refused key stays typed; without partner keys the section is gone', async () => {
    const page = await open('company:credits');
    await page.getByRole('button', { name: 'Ajouter ma clé Claude' }).click({ timeout: 60_000 });
    const field = page.getByLabel('Clé d’API Claude');
    await field.fill('sk-pas-une-vraie-cle');
    await field.press('Enter');
    await page.getByText('Le fournisseur a refusé cette clé : vérifiez-la et réessayez.').waitFor();
    expect(await field.inputValue()).toBe('sk-pas-une-vraie-cle');
    await suite.shot(page, 'partner-key-refused');
    expect(await sql('select provider from partner_keys')).toEqual([]);

    await setServiceSwitch(suite.standIn, 'partner_keys_absent', true);
    try {
      await page.reload();
      await page.getByText('Consommation de l’entreprise').waitFor({ timeout: 60_000 });
      expect(await page.getByText('Clé personnalisée').count()).toBe(0);
    } finally {
      await setServiceSwitch(suite.standIn, 'partner_keys_absent', false);
    }
  });
});
