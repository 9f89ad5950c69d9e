// The profile in Chromium, against the stand-in, used as a person would.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { PEOPLE } from '../server/fixtures';
import { clientSuite } from './client';

const SCREENS = join(tmpdir(), 'kelvo-profile');

describe('profile, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  async function open(email: string): Promise<Page> {
    const page = await suite.signedIn(email, '#profile');
    // The first page of the file waits for Vite to compile the client.
    await page.getByRole('heading', { name: 'Mon profil' }).waitFor({ timeout: 60_000 });
    return page;
  }

  async function active(id: string): Promise<boolean> {
    const { rows } = await suite.standIn.db.pg.query<{ active: boolean }>('select active from users where id = $1', [id]);
    return rows[0]!.active;
  }

  async function deleteAccount(page: Page, typed: string) {
    await page.getByRole('button', { name: 'Supprimer', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Supprimer votre compte ?' });
    await dialog.getByLabel('Pour confirmer, saisissez votre adresse e-mail').fill(typed);
    await dialog.getByRole('button', { name: 'Supprimer mon compte' }).click();
  }

  it('Julien typing his address in capitals with spaces around it is deactivated and signed out', async () => {
    const page = await open(PEOPLE.julien.email);
    await suite.shot(page, 'profile', true);
    // Signed out, the page loads again: the test ends on the sign-in page it brings, never while it is coming
    // (a tab closed while its new page commits can stay open for good).
    const reloaded = page.waitForEvent('load');
    await deleteAccount(page, ' JULIEN.BERNARD@ATELIER-LUMIERE.FR ');
    await expect.poll(() => active(PEOPLE.julien.id)).toBe(false);
    await reloaded;
    await page.getByRole('button', { name: 'Se connecter', exact: true }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem('kelvo.access'))).toBeNull();
  });

  it('another address deletes nothing', async () => {
    const page = await open(PEOPLE.sophie.email);
    await deleteAccount(page, PEOPLE.julien.email);
    await page.getByText('Cette adresse e-mail n’est pas la vôtre : votre compte n’a pas été supprimé.').waitFor();
    expect(await active(PEOPLE.sophie.id)).toBe(true);
  });

  it('Camille, the only administrator, reads why her account stays', async () => {
    const page = await open(PEOPLE.camille.email);
    await deleteAccount(page, PEOPLE.camille.email);
    await page.getByText('Vous êtes le dernier administrateur de votre entreprise : nommez d’abord un autre administrateur dans Utilisateurs.').waitFor();
    expect(await active(PEOPLE.camille.id)).toBe(true);
    expect(await page.evaluate(() => localStorage.getItem('kelvo.access'))).not.toBeNull();
  });

  it('lists the devices, closes another one, and checks the new password against the rules', async () => {
    const phone = await fetch(`${suite.standIn.url}/api/auth/login`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', 'user-agent': 'Mozilla/5.0 (Linux; Android 14; Pixel 8)' },
      body: JSON.stringify({ email: PEOPLE.chloe.email, password: suite.standIn.settings.password }),
    });
    expect(phone.status).toBe(200);
    const page = await open(PEOPLE.chloe.email);
    const devices = page.getByRole('list', { name: 'Appareils connectés' });
    await page.getByText('2 appareils, dont celui-ci').waitFor();
    expect(await devices.getByRole('listitem').filter({ hasText: 'Cette session' }).count()).toBe(1);
    await devices.getByRole('button', { name: 'Fermer la session ouverte sur Android' }).click();
    await page.getByRole('dialog', { name: 'Fermer la session ouverte sur Android ?' }).getByRole('button', { name: 'Fermer' }).click();
    await page.getByText('Cet appareil seulement').waitFor();
    expect(await devices.getByRole('listitem').count()).toBe(1);

    await page.getByRole('button', { name: 'Modifier votre mot de passe' }).click();
    const next = page.getByLabel('Nouveau mot de passe', { exact: true });
    const save = page.getByRole('button', { name: 'Enregistrer' });
    for (const [length, enabled, hint] of [
      [9, false, '9 caractères, minimum 10, maximum 128'],
      [10, true, 'C’est bon.'],
      [128, true, 'C’est bon.'],
      [129, false, '129 caractères, minimum 10, maximum 128'],
    ] as const) {
      await next.fill('x'.repeat(length));
      await page.getByText(hint, { exact: true }).waitFor();
      expect(await save.isEnabled(), `${length} characters`).toBe(enabled);
    }

    // A wrong current password keeps the form and what was typed.
    await page.getByLabel('Mot de passe actuel', { exact: true }).fill('pas-le-bon-mot');
    await next.fill('un-nouveau-mot-de-passe');
    await save.click();
    await page.getByText('Le mot de passe actuel est incorrect.').waitFor();
    expect(await next.inputValue()).toBe('un-nouveau-mot-de-passe');
    expect(await page.getByText('Mot de passe changé.', { exact: false }).count()).toBe(0);

    await page.getByLabel('Mot de passe actuel', { exact: true }).fill(suite.standIn.settings.password);
    await save.click();
    await page.getByText('Mot de passe changé. Vos autres appareils ont été déconnectés.').waitFor();
    await suite.shot(page, 'password-changed');
  });

  it('About names the instance in use and shows the newest changes at once', async () => {
    const page = await suite.signedIn(PEOPLE.sophie.email, '#about');
    await page.getByRole('heading', { name: 'À propos' }).waitFor({ timeout: 60_000 });
    const instance = new URL(suite.standIn.url).host;
    await page.getByText(instance, { exact: true }).waitFor();
    const history = page.getByRole('region', { name: 'Historique des versions' });
    await history.getByRole('heading', { level: 2 }).first().waitFor();
    expect(await history.getByRole('heading', { level: 2 }).first().textContent()).toMatch(/^1\.59\.0 — /);
    await suite.shot(page, 'about', true);
  });

  it('on a phone, the bottom bar editor swaps two destinations and keeps the bar on the server', async () => {
    const page = await suite.signedIn(PEOPLE.sophie.email);
    await page.setViewportSize({ width: 390, height: 800 });
    await page.goto(`${suite.origin}/#bottomNav`);
    await page.getByRole('button', { name: 'Emplacement 3 : Bibliothèque' }).click({ timeout: 60_000 });
    await page.getByRole('menuitem', { name: /^Tâches/ }).click();
    await page.getByRole('button', { name: 'Emplacement 3 : Tâches' }).waitFor();
    await suite.shot(page, 'bottom-bar');
    const { rows } = await suite.standIn.db.pg.query<{ value: unknown }>(
      `select value from settings where key = 'ui.bottomNav' and user_id = $1 and workspace is null`,
      [PEOPLE.sophie.id],
    );
    expect(rows[0]?.value).toEqual(['home', 'docs', 'tasks', 'favorites']);
  });

  it('on a phone, a row’s value reads across the width under its label, its action beside the label', async () => {
    const page = await suite.signedIn(PEOPLE.sophie.email);
    await page.setViewportSize({ width: 390, height: 800 });
    await page.goto(`${suite.origin}/#profile`);
    const label = page.getByRole('heading', { name: 'Adresse e-mail' });
    await label.waitFor({ timeout: 60_000 });
    const row = page.locator('.profile-row', { has: label });
    const [labelBox, valueBox] = [await label.boundingBox(), await row.locator('.profile-row-content').boundingBox()];
    expect(valueBox!.y).toBeGreaterThanOrEqual(labelBox!.y + labelBox!.height);
    expect(valueBox!.width).toBeGreaterThan(250);
    const nameRow = page.locator('.profile-row', { has: page.getByRole('heading', { name: 'Nom' }) });
    const action = await nameRow.getByRole('button', { name: 'Modifier' }).boundingBox();
    const nameLabel = await nameRow.getByRole('heading', { name: 'Nom' }).boundingBox();
    expect(action!.y).toBeLessThan(nameLabel!.y + nameLabel!.height);
    await suite.shot(page, 'profile-phone', true);
  });
});
