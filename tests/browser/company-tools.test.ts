// The company's tools in Chromium, as an administrator would use them, against the stand-in; screenshots are kept.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { clientSuite } from './client';

const SCREENS = join(tmpdir(), 'kelvo-company-tools-screens');

describe('company tools, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  async function open(hash: string): Promise<Page> {
    const page = await suite.signedIn();
    await page.goto(`${suite.origin}/#${hash}`);
    await page.reload();
    return page;
  }

  const storedApp = async (tool: string) =>
    (await suite.standIn.db.pg.query<{ client_id: string | null; tenant: string | null; sso_domains: string[]; secret: string | null }>(
      `select t.client_id, t.tenant, t.sso_domains, s.client_secret as secret from company_tools t left join company_tool_secrets s on s.tool = t.key where t.key = $1`,
      [tool],
    )).rows[0]!;

  it('lists the tools, those to set up first, with the MCP door below', async () => {
    const page = await open('company:tools');
    const list = page.getByRole('button', { name: /^Google/ });
    await list.waitFor();
    const rows = await page.locator('.tools-row .tools-label').allInnerTexts();
    expect(rows[0]).toMatch(/^Google/);
    expect(rows.map((row) => row.replace(/Natif$/, '').trim())).toEqual(
      expect.arrayContaining(['Connexion avec Microsoft', 'Linear', 'Recherche web', 'Notion', 'ERP de l’atelier']),
    );
    await page.getByRole('switch', { name: 'Fermer le MCP pour toute l’entreprise' }).waitFor();
    expect(await page.getByRole('switch', { name: 'Ouvrir Automatisations au MCP' }).isChecked()).toBe(false);
    await suite.shot(page, 'company-tools', true);
  });

  it('sets Google up: the secret leaves the form once connected', async () => {
    const page = await open('company:google');
    await page.getByRole('heading', { name: 'Brancher Google' }).waitFor();
    await page.getByText('Pas encore d’app chez Google ? Le mode d’emploi en 6 étapes').click();
    await suite.shot(page, 'google-setup', true);
    await page.getByLabel('Identifiant client').fill('  812-atelier.apps.googleusercontent.com ');
    await page.getByLabel('Secret client', { exact: true }).fill('GOCSPX-atelier');
    await page.getByRole('button', { name: 'Brancher', exact: true }).click();
    await page.getByRole('button', { name: 'Changer l’app' }).waitFor();
    expect(await storedApp('google')).toMatchObject({ client_id: '812-atelier.apps.googleusercontent.com', secret: 'GOCSPX-atelier' });
    await page.getByRole('button', { name: 'Changer l’app' }).click();
    expect(await page.getByLabel('Identifiant client').inputValue()).toBe('812-atelier.apps.googleusercontent.com');
    expect(await page.getByLabel('Secret client', { exact: true }).inputValue()).toBe('');
  });

  it('holds the company’s mail on the page of a tool with a mail module only', async () => {
    const page = await open('company:google');
    await page.getByRole('heading', { name: 'Courrier de l’entreprise' }).waitFor();
    await page.goto(`${suite.origin}/#company:linear`);
    await page.getByRole('switch', { name: 'Éteindre Tickets' }).waitFor();
    expect(await page.getByRole('heading', { name: 'Courrier de l’entreprise' }).count()).toBe(0);
  });

  it('stores the admitted domains of the Microsoft sign-in, trimmed, without empty ones', async () => {
    const page = await open('company:sso_microsoft');
    await page.getByRole('button', { name: 'Changer l’app' }).click();
    await page.getByLabel('Valeur du secret client').fill('entra-secret');
    await page.getByLabel('Domaines admis').fill(' a.fr , ,b.fr ');
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await page.getByText('a.fr, b.fr').waitFor();
    expect((await storedApp('sso_microsoft')).sso_domains).toEqual(['a.fr', 'b.fr']);
    expect(await page.getByText('Date non renseignée').count()).toBe(1);
    await suite.shot(page, 'microsoft-sign-in', true);
  });

  it('asks before the last module of Linear goes, then sends it to the store', async () => {
    const page = await open('company:linear');
    await page.getByRole('switch', { name: 'Éteindre Tickets' }).waitFor();
    await suite.shot(page, 'linear', true);
    await page.getByRole('switch', { name: 'Éteindre Tickets' }).click();
    await page.getByRole('switch', { name: 'Allumer Tickets' }).waitFor();
    expect(await page.getByRole('dialog').count()).toBe(0);
    await page.getByRole('switch', { name: 'Éteindre Projets' }).click();
    const dialog = page.getByRole('dialog', { name: 'Retirer Linear ?' });
    await dialog.getByText('Linear rejoint le magasin : l’assistant ne s’en sert plus. Vous pourrez l’ajouter à nouveau depuis le magasin.').waitFor();
    await suite.shot(page, 'remove-linear');
    await dialog.getByRole('button', { name: 'Retirer' }).click();
    await page.getByRole('heading', { name: 'Outils de l’entreprise' }).waitFor();
    expect(await page.getByRole('button', { name: /^Linear/ }).count()).toBe(0);
    const modules = await suite.standIn.db.pg.query<{ added: boolean }>(`select added from provider_modules where tool = 'linear' order by key`);
    expect(modules.rows.map((row) => row.added)).toEqual([false, false]);
  });

  it('shows a tool server with its actions, and offers no deletion of a legacy one', async () => {
    const page = await open('company:notion');
    await page.getByRole('switch', { name: 'delete_page' }).waitFor();
    expect(await page.getByRole('switch', { name: 'Fermer Chercher dans les pages au MCP' }).isChecked()).toBe(true);
    expect(await page.getByRole('switch', { name: 'Supprimer une page : Fermé dans Kelvo' }).isDisabled()).toBe(true);
    await suite.shot(page, 'notion', true);
    await page.getByRole('button', { name: 'Outils de l’entreprise' }).click();
    await page.getByRole('button', { name: /^ERP de l’atelier/ }).click();
    await page.getByRole('heading', { name: 'ERP de l’atelier' }).waitFor();
    expect(await page.getByRole('button', { name: 'Actions sur ERP de l’atelier' }).count()).toBe(0);
  });
});
