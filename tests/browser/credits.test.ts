// A person reads the credits and footprint screens in Chromium, signed in on the stand-in, and an
// administrator sets the blocking threshold: what is typed is what the database keeps.
import { afterEach, describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { fixtureSuite } from './client';
import { CREDITS, PEOPLE } from '../server/fixtures';

const FIXTURE = '/tests/browser/fixtures/credits.html';
const SCREENS = process.env.KELVO_SHOTS ?? join(tmpdir(), 'kelvo-credits-screens');

const suite = fixtureSuite(SCREENS);

const openScreen = (screen: string, email?: string, size = { width: 1280, height: 900 }): Promise<Page> =>
  suite.signedIn(`${FIXTURE}?screen=${screen}`, { email, size });

async function storedBlock(): Promise<unknown> {
  const { rows } = await suite.standIn.db.pg.query<{ value: { block_threshold?: unknown } }>(
    "select value from settings where key = 'credits.alerts' and user_id is null and workspace is null",
  );
  return rows[0]?.value.block_threshold;
}

describe('credits and footprint in Chromium', () => {
  let page: Page;

  afterEach(async () => {
    await page?.close();
  });

  it('the company page: quota, projection, people by group, alerts and storage', async () => {
    page = await openScreen('company');
    await page.getByRole('heading', { name: 'Consommation de l’entreprise' }).waitFor();
    expect(await page.getByText(`crédits sur ${CREDITS.companyQuota.toLocaleString('fr-FR')}`).count()).toBe(1);
    const chart = page.getByRole('img', { name: /^Consommé \d+ % du quota ; \d+ % prévus au \d+ \S+$/ });
    await chart.waitFor();
    await page.getByRole('region', { name: 'Occasionnels' }).getByRole('button', { name: 'Passe en Standard' }).waitFor();
    expect(await page.getByRole('region', { name: 'Intégrateurs et éditeur' }).getByRole('group', { name: PEOPLE.chloe.name }).count()).toBe(1);
    await page.getByRole('heading', { name: 'Stockage' }).waitFor();
    await page.getByText(/ (Ko|Mo|Go)$/).first().waitFor();
    await suite.shot(page, 'company-credits', true);
  });

  it('the blocking threshold: "90" is raised to 100, "150" confirmed and left is saved once', async () => {
    page = await openScreen('company');
    const field = page.getByRole('textbox', { name: 'Seuil en %' });
    await field.fill('90');
    await field.press('Enter');
    await expect.poll(storedBlock).toBe(100);
    expect(await field.inputValue()).toBe('100');
    let writes = 0;
    page.on('request', (request) => {
      if (request.method() === 'POST' && new URL(request.url()).pathname === '/db/settings') writes++;
    });
    await field.fill('150');
    await field.press('Enter');
    await field.press('Tab');
    await expect.poll(storedBlock).toBe(150);
    await page.waitForTimeout(300);
    expect(writes).toBe(1);
    await page.getByRole('button', { name: 'Ajouter quelqu’un' }).click();
    await page.getByRole('combobox', { name: 'Ajouter quelqu’un à « les personnes prévenues »' }).waitFor();
    await suite.shot(page, 'company-alerts-picker', true);
  });

  it('the company footprint, browsed back to a cycle measured from its middle, then one without measure', async () => {
    page = await openScreen('footprint');
    await page.getByRole('region', { name: 'D’où vient le CO2e' }).waitFor();
    await suite.shot(page, 'company-footprint', true);
    await page.getByRole('button', { name: 'Cycle précédent' }).click();
    await page.getByText(/, mesuré depuis le \d\d\/\d\d$/).waitFor();
    await page.getByRole('button', { name: 'Cycle précédent' }).click();
    await page.getByText('Pas encore de mesure sur ce cycle.').waitFor();
    expect(await page.getByRole('button', { name: 'Cycle précédent' }).isDisabled()).toBe(true);
    expect(await page.getByRole('button', { name: 'Cycle suivant' }).isEnabled()).toBe(true);
  });

  it.each([
    ['a member', PEOPLE.sophie.email, 'Standard', 'my-credits-member'],
    ['the integrator, outside any quota', PEOPLE.chloe.email, 'Intégrateur', 'my-credits-integrator'],
  ])('own consumption of %s', async (_case, email, tag, shot) => {
    page = await openScreen('my', email);
    await page.getByRole('heading', { name: 'Ma consommation' }).waitFor();
    await page.getByText(tag, { exact: true }).waitFor();
    await page.getByRole('heading', { name: 'Votre empreinte environnementale' }).waitFor();
    await page.getByRole('heading', { name: 'Ce qui a le plus consommé' }).waitFor();
    await suite.shot(page, shot, true);
  });

  it('on a phone, the company page leaves out people and alerts', async () => {
    page = await openScreen('company', PEOPLE.camille.email, { width: 390, height: 844 });
    await page.getByRole('heading', { name: 'Projection' }).waitFor();
    expect(await page.getByRole('heading', { name: 'Consommation par collaborateur' }).count()).toBe(0);
    expect(await page.getByRole('heading', { name: 'Alertes et blocage' }).count()).toBe(0);
    await suite.shot(page, 'company-credits-phone', true);
  });
});
