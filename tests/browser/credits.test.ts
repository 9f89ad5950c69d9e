// A person reads the credits and footprint screens in Chromium, signed in on the stand-in, and an
// administrator sets the blocking threshold: what is typed is what the database keeps.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { ViteDevServer } from 'vite';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { launchChromium, type LaunchedChromium } from './chromium';
import { closeAll, startFixtureServer } from './client';
import { startServer, type StandIn } from '../server/server';
import { CREDITS, PEOPLE } from '../server/fixtures';
import { signIn } from '../server/testing';

const FIXTURE = '/tests/browser/fixtures/credits.html';
const SCREENS = process.env.KELVO_SHOTS ?? join(tmpdir(), 'kelvo-credits-screens');

let vite: ViteDevServer;
let standIn: StandIn;
let origin: string;

beforeAll(async () => {
  mkdirSync(SCREENS, { recursive: true });
  ({ vite, origin } = await startFixtureServer());
  standIn = await startServer({ pacingMs: 1, allowedOrigins: [origin] });
});
afterAll(() => closeAll(undefined, standIn, vite));

async function openScreen(chromium: LaunchedChromium, screen: string, email: string = PEOPLE.camille.email, size = { width: 1280, height: 900 }): Promise<Page> {
  const tokens = await signIn(standIn, email);
  const page = await chromium.context.newPage();
  await page.setViewportSize(size);
  await page.addInitScript(
    ([session, server]) => {
      localStorage.clear();
      localStorage.setItem('kelvo.server', server);
      localStorage.setItem('kelvo.sessionServer', server);
      localStorage.setItem('kelvo.access', session.access_token);
      localStorage.setItem('kelvo.refresh', session.refresh_token);
    },
    [tokens, standIn.url] as const,
  );
  await page.goto(`${origin}${FIXTURE}?screen=${screen}`);
  return page;
}

async function storedBlock(): Promise<unknown> {
  const { rows } = await standIn.db.pg.query<{ value: { block_threshold?: unknown } }>(
    "select value from settings where key = 'credits.alerts' and user_id is null and workspace is null",
  );
  return rows[0]?.value.block_threshold;
}

describe('credits and footprint in Chromium', () => {
  let chromium: LaunchedChromium;
  let page: Page;

  beforeAll(async () => {
    chromium = await launchChromium();
  });
  afterAll(() => chromium?.close());
  afterEach(async () => {
    await page?.close();
  });

  it('the company page: quota, projection, people by group, alerts and storage', async () => {
    page = await openScreen(chromium, 'company');
    await page.getByRole('heading', { name: 'Consommation de l’entreprise' }).waitFor();
    expect(await page.getByText(`crédits sur ${CREDITS.companyQuota.toLocaleString('fr-FR')}`).count()).toBe(1);
    const chart = page.getByRole('img', { name: /^Consommé \d+ % du quota ; \d+ % prévus au \d+ \S+$/ });
    await chart.waitFor();
    await page.getByRole('region', { name: 'Occasionnels' }).getByRole('button', { name: 'Passe en Standard' }).waitFor();
    expect(await page.getByRole('region', { name: 'Intégrateurs et éditeur' }).getByRole('group', { name: PEOPLE.chloe.name }).count()).toBe(1);
    await page.getByRole('heading', { name: 'Stockage' }).waitFor();
    await page.getByText(/ (Ko|Mo|Go)$/).first().waitFor();
    await page.screenshot({ path: join(SCREENS, 'company-credits.png'), fullPage: true });
  });

  it('the blocking threshold: "90" is raised to 100, "150" confirmed and left is saved once', async () => {
    page = await openScreen(chromium, 'company');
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
    await page.screenshot({ path: join(SCREENS, 'company-alerts-picker.png'), fullPage: true });
  });

  it('the company footprint, browsed back to a cycle measured from its middle, then one without measure', async () => {
    page = await openScreen(chromium, 'footprint');
    await page.getByRole('region', { name: 'D’où vient le CO2e' }).waitFor();
    await page.screenshot({ path: join(SCREENS, 'company-footprint.png'), fullPage: true });
    await page.getByRole('button', { name: 'Cycle précédent' }).click();
    await page.getByText(/, mesuré depuis le \d\d\/\d\d$/).waitFor();
    await page.getByRole('button', { name: 'Cycle précédent' }).click();
    await page.getByText('Pas encore de mesure sur ce cycle.').waitFor();
    expect(await page.getByRole('button', { name: 'Cycle précédent' }).isDisabled()).toBe(true);
    expect(await page.getByRole('button', { name: 'Cycle suivant' }).isEnabled()).toBe(true);
  });

  it.each([
    ['a member', PEOPLE.sophie.email, 'Standard', 'my-credits-member.png'],
    ['the integrator, outside any quota', PEOPLE.chloe.email, 'Intégrateur', 'my-credits-integrator.png'],
  ])('own consumption of %s', async (_case, email, tag, shot) => {
    page = await openScreen(chromium, 'my', email);
    await page.getByRole('heading', { name: 'Ma consommation' }).waitFor();
    await page.getByText(tag, { exact: true }).waitFor();
    await page.getByRole('heading', { name: 'Votre empreinte environnementale' }).waitFor();
    await page.getByRole('heading', { name: 'Ce qui a le plus consommé' }).waitFor();
    await page.screenshot({ path: join(SCREENS, shot), fullPage: true });
  });

  it('on a phone, the company page leaves out people and alerts', async () => {
    page = await openScreen(chromium, 'company', PEOPLE.camille.email, { width: 390, height: 844 });
    await page.getByRole('heading', { name: 'Projection' }).waitFor();
    expect(await page.getByRole('heading', { name: 'Consommation par collaborateur' }).count()).toBe(0);
    expect(await page.getByRole('heading', { name: 'Alertes et blocage' }).count()).toBe(0);
    await page.screenshot({ path: join(SCREENS, 'company-credits-phone.png'), fullPage: true });
  });
});
