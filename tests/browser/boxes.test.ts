// IMAP boxes, the NAS and the Data API Builder page in Chromium, used as a person would, against the stand-in.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { BOXES, PEOPLE } from '../server/fixtures';
import { clientSuite } from './client';

const SCREENS = join(tmpdir(), 'kelvo-boxes-screens');

describe('IMAP boxes, NAS and Data API Builder, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  async function open(hash: string, email?: string): Promise<Page> {
    const page = await suite.signedIn(email);
    await page.goto(`${suite.origin}/#${hash}`);
    await page.reload();
    return page;
  }
  const sql = async <T>(query: string, params: unknown[] = []) => (await suite.standIn.db.pg.query<T>(query, params)).rows;

  it('connects a box found by its address, then keeps every field through a refused TLS handshake', async () => {
    const page = await open('outils:imap', PEOPLE.julien.email);
    await page.getByRole('heading', { name: 'Brancher une boîte' }).waitFor();
    await page.getByLabel('Adresse de la boîte').fill(` Julien.Bernard@${BOXES.gmail.toUpperCase()} `);
    await page.getByRole('button', { name: 'Continuer' }).click();
    await page.getByText('Serveur trouvé : Gmail').waitFor();
    await page.getByLabel('Mot de passe d’application').fill('abcd efgh ijkl');
    await suite.shot(page, 'imap-found', true);
    await page.getByRole('button', { name: 'Brancher', exact: true }).click();
    await page.getByRole('heading', { name: 'Boîtes branchées' }).waitFor();
    await page.getByText(`julien.bernard@${BOXES.gmail} · branchée le`, { exact: false }).waitFor();
    expect(await sql('select email, label, host from imap_mailboxes where user_id = $1', [PEOPLE.julien.id])).toEqual([
      { email: `julien.bernard@${BOXES.gmail}`, label: `julien.bernard@${BOXES.gmail}`, host: 'imap.gmail.com' },
    ]);

    await page.getByRole('button', { name: 'Brancher une boîte' }).click();
    await page.getByLabel('Adresse de la boîte').fill(`julien@${BOXES.tlsFailing}`);
    await page.getByRole('button', { name: 'Continuer' }).click();
    await page.getByLabel('Mot de passe', { exact: true }).fill('secret-ovh');
    await page.getByLabel('Nom de la boîte').fill('OVH');
    await page.getByRole('button', { name: 'Brancher', exact: true }).click();
    await page.getByText('La connexion chiffrée avec ssl0.ovh.net a échoué', { exact: false }).waitFor();
    expect(await page.getByLabel('Adresse de la boîte').inputValue()).toBe(`julien@${BOXES.tlsFailing}`);
    expect(await page.getByLabel('Mot de passe', { exact: true }).inputValue()).toBe('secret-ovh');
    expect(await page.getByLabel('Nom de la boîte').inputValue()).toBe('OVH');
    const security = page.getByRole('radiogroup', { name: 'Sécurité de la réception' });
    await security.getByLabel('STARTTLS').check();
    expect(await page.getByLabel('Port').inputValue()).toBe('143');
    await page.getByLabel('Serveur', { exact: true }).fill('mail.ovh.net');
    await suite.shot(page, 'imap-refused', true);
    await page.getByRole('button', { name: 'Brancher', exact: true }).click();
    await page.getByText(`julien@${BOXES.tlsFailing} · branchée le`, { exact: false }).waitFor();
    expect(await sql('select host, port, security from imap_mailboxes where email = $1', [`julien@${BOXES.tlsFailing}`])).toEqual([
      { host: 'mail.ovh.net', port: 143, security: 'starttls' },
    ]);
  });

  it('asks about the NAS’s unrecognised certificate; "Annuler" saves nothing, "Accepter" saves it by its fingerprint', async () => {
    const page = await open('company:synology');
    await page.getByRole('heading', { name: 'NAS de l’entreprise' }).waitFor();
    const address = page.getByLabel('Adresse du NAS');
    await address.fill(BOXES.selfSignedNas);
    await page.getByRole('button', { name: 'Tester et enregistrer' }).click();
    const dialog = page.getByRole('dialog', { name: 'Accepter le certificat du NAS ?' });
    await dialog.getByText('Empreinte SHA-256 :', { exact: false }).waitFor();
    await suite.shot(page, 'nas-certificate');
    await dialog.getByRole('button', { name: 'Annuler' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(await sql('select server from synology_nas')).toEqual([]);
    await page.getByRole('button', { name: 'Tester et enregistrer' }).click();
    await dialog.getByRole('button', { name: 'Accepter' }).click();
    await page.getByText('Certificat accepté manuellement').waitFor();
    expect(await sql('select server, certificate from synology_nas')).toEqual([{ server: BOXES.selfSignedNas, certificate: 'accepted' }]);
  });

  it('tests and saves the Data API Builder endpoint, then shows what to enter in DAB', async () => {
    const page = await open('company:dab');
    // The instance's token signing is answered by the company settings' own route; here the page is given one.
    await page.route('**/api/admin/issuer', (route) =>
      route.fulfill({ json: { state: 'ready', issuer: 'https://atelier.kelvo.cloud', jwks_uri: 'https://atelier.kelvo.cloud/.well-known/jwks.json', discovery: '', outbound_ip: '203.0.113.7' } }));
    await page.reload();
    await page.getByRole('heading', { name: 'Branchement' }).waitFor();
    await page.getByLabel('Adresse GraphQL').fill(` ${BOXES.dabUrl} `);
    await page.getByLabel('Espace de travail autorisé').selectOption({ label: 'Ventes' });
    await page.getByLabel('Audience', { exact: true }).fill('kelvo-dab-atelier');
    await page.getByLabel('Rôle d’écriture').fill('redacteur');
    await page.getByRole('button', { name: 'Tester', exact: true }).click();
    await page.getByRole('status').getByText('Réussi · 3 entités').waitFor();
    await page.getByRole('button', { name: 'Enregistrer' }).click();
    await page.getByRole('button', { name: 'Modifier' }).waitFor();
    await page.getByText('Branché', { exact: true }).waitFor();
    await page.locator('pre', { hasText: '"role": "redacteur"' }).waitFor();
    await suite.shot(page, 'dab-saved', true);
    const stored = await sql<{ workspace: string; plain_values: unknown }>(`select workspace, plain_values from company_tool_keys where tool = 'dab'`);
    expect(stored).toEqual([{ workspace: 'ventes', plain_values: { url: BOXES.dabUrl, audience: 'kelvo-dab-atelier', read_role: 'kelvo_reader', write_role: 'redacteur' } }]);
  });
});
