// Accounts and workspaces administration in Chromium, against the stand-in, used as a person would.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { PEOPLE } from '../server/fixtures';
import { clientSuite } from './client';

const SCREENS = join(tmpdir(), 'kelvo-accounts');

describe('accounts and workspaces, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  async function open(hash: string, email: string = PEOPLE.camille.email): Promise<Page> {
    const page = await suite.signedIn(email);
    await page.goto(`${suite.origin}/#${hash}`);
    await page.reload();
    return page;
  }

  const sql = async <T>(text: string, values: unknown[] = []): Promise<T[]> => (await suite.standIn.db.pg.query<T>(text, values)).rows as T[];

  it('"Comptes": an invitation that failed is sent again from the form, with one account and two invitations', async () => {
    const page = await open('users');
    await page.getByRole('list', { name: 'Comptes' }).getByRole('listitem').first().waitFor({ timeout: 60_000 });
    await suite.shot(page, 'accounts');
    await page.getByRole('button', { name: 'Ajouter quelqu’un' }).click();
    const form = page.getByRole('region', { name: 'Ajouter quelqu’un' });
    await form.getByRole('textbox', { name: 'Prénom et nom' }).fill('Marion Roux');
    await form.getByRole('textbox', { name: 'E-mail' }).fill(' marion.roux@atelier-lumiere.fr ');
    const invitationsSent: string[] = [];
    page.on('request', (request) => {
      if (request.method() === 'POST' && request.url().endsWith('/auth/invitations')) invitationsSent.push(request.postDataJSON().email);
    });
    suite.standIn.faults.serverError(1, { match: '/auth/invitations' });
    await form.getByRole('button', { name: 'Créer et inviter' }).click();
    await form.getByRole('button', { name: 'Renvoyer l’invitation' }).waitFor();
    await form.getByRole('alert').waitFor();
    await suite.shot(page, 'add-account-failed-invitation', true);
    await form.getByRole('button', { name: 'Renvoyer l’invitation' }).click();
    // The stand-in's company signs in with Microsoft, the way chosen at start.
    await page.getByText('Invitation envoyée à marion.roux@atelier-lumiere.fr : elle se connectera avec son compte Microsoft.').waitFor();

    const accounts = await sql<{ id: string; email: string }>(`select id, email from users where email like '%marion.roux%'`);
    expect(accounts.map((account) => account.email)).toEqual(['marion.roux@atelier-lumiere.fr']);
    const invitations = await sql<{ via: string }>(`select payload->>'via' as via from events where type = 'admin.user.invited' and subject = $1`, [accounts[0]!.id]);
    // Two invitations sent; the first never reached the server.
    expect(invitationsSent).toEqual(['marion.roux@atelier-lumiere.fr', 'marion.roux@atelier-lumiere.fr']);
    expect(invitations).toEqual([{ via: 'sso' }]);
    // Newest first after the notice: the new account leads the list.
    const first = page.getByRole('list', { name: 'Comptes' }).getByRole('listitem').first();
    await expect.poll(() => first.getAttribute('aria-label')).toBe('Marion Roux');
  });

  it('"Comptes": the server refuses Chloé demoting the last admin; the role stays and the history tells who did what', async () => {
    const page = await open('users', PEOPLE.chloe.email);
    const camille = page.getByRole('listitem', { name: PEOPLE.camille.name });
    await camille.waitFor({ timeout: 60_000 });
    await camille.getByRole('button', { name: `Actions pour ${PEOPLE.camille.name}` }).click();
    await page.getByRole('group', { name: 'Rôle' }).getByRole('menuitem', { name: 'Membre' }).click();
    await expect.poll(() => page.getByRole('alert').textContent()).toContain('L’entreprise doit garder au moins un administrateur actif');
    expect(await camille.getByText('Administrateur', { exact: true }).count()).toBe(1);
    expect((await sql<{ role: string }>('select role from users where id = $1', [PEOPLE.camille.id]))[0]!.role).toBe('admin');

    const sophie = page.getByRole('listitem', { name: PEOPLE.sophie.name });
    await sophie.getByRole('button', { name: `Actions pour ${PEOPLE.sophie.name}` }).click();
    await page.getByRole('menuitem', { name: 'Historique' }).click();
    const history = page.getByRole('region', { name: `Historique de ${PEOPLE.sophie.name}` });
    await history.getByRole('listitem').first().waitFor();
    const lines = await history.getByRole('listitem').allTextContents();
    expect(lines.map((line) => line.replace(/^.* — /, ''))).toEqual([
      'Kelvo a réactivé le compte, par une automatisation',
      'une personne désactivée a désactivé le compte',
      'Camille Martin a renommé le compte, par une IA externe (MCP)',
      'Camille Martin a créé le compte (Membre), par l’assistant',
    ]);
    await suite.shot(page, 'account-history');
  });

  it('"Espaces de travail": Camille adds Julien to Atelier with the picker, and the membership is stored', async () => {
    const page = await open('workspaces');
    const atelier = page.getByRole('region', { name: 'Atelier', exact: true });
    await atelier.waitFor({ timeout: 60_000 });
    await atelier.getByRole('button', { name: /Qui y accède/ }).click();
    await atelier.getByRole('button', { name: 'Ajouter quelqu’un à « Atelier »' }).click();
    await page.keyboard.type('j');
    await page.getByRole('option', { name: /Julien Bernard/ }).waitFor();
    await suite.shot(page, 'person-picker');
    await page.keyboard.type('ulien');
    await page.keyboard.press('Enter');
    await atelier.getByText(PEOPLE.julien.name).waitFor();
    expect(await sql('select read_only from user_workspaces where user_id = $1 and workspace = $2', [PEOPLE.julien.id, 'atelier'])).toEqual([{ read_only: false }]);
    await suite.shot(page, 'workspaces', true);
  });
});
