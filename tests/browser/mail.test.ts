// "Courrier" in Chromium, against the stand-in, used as a person would.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { MAIL, PEOPLE } from '../server/fixtures';
import { clientSuite, runClockFor, typeOnStoppedClock } from './client';

const SCREENS = join(tmpdir(), 'kelvo-mail');

describe('Courrier, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  it('a search is sent once, encoded, 300 ms after the last keystroke; "Boîte" shows only on a mixed page', async () => {
    const page = await suite.signedIn(PEOPLE.camille.email, '#mail', { prepare: (tab) => tab.clock.install() });
    const mails = page.getByRole('list', { name: 'Mails' });
    // The first page of the file waits for Vite to compile the client.
    await mails.getByRole('listitem').first().waitFor({ timeout: 60_000 });
    expect(await mails.getByRole('listitem').count()).toBe(20);
    await page.getByText('Boîte', { exact: true }).waitFor();
    await suite.shot(page, 'mail-page', true);

    const searches: string[] = [];
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (url.pathname.endsWith('/mail/emails') && url.searchParams.get('q')) searches.push(url.search);
    });
    const search = page.getByRole('searchbox', { name: 'Rechercher dans les mails' });
    // A key every 40 ms: 400 ms of typing, longer than the wait, of which only the last key counts.
    await typeOnStoppedClock(page, search, 'devis & co', 40);
    await runClockFor(page, 259);
    expect(searches).toEqual([]);
    await runClockFor(page, 1);
    await page.clock.resume();
    await page.getByRole('button', { name: new RegExp(MAIL.devisCo.subject) }).waitFor();
    await expect.poll(() => mails.getByRole('listitem').count()).toBe(1);
    expect(searches).toHaveLength(1);
    expect(searches[0]).toContain('q=devis+%26+co');
    expect(await page.getByText('Boîte', { exact: true }).count()).toBe(0);
  });

  it('a mail holding HTML shows it as text and runs none of it', async () => {
    const page = await suite.signedIn(PEOPLE.camille.email, '#mail');
    await page.getByRole('searchbox', { name: 'Rechercher dans les mails' }).fill('Pirate', { timeout: 60_000 });
    const row = page.getByRole('list', { name: 'Mails' }).getByRole('button', { name: /Pirate/ });
    await row.click();
    const panel = page.getByRole('dialog', { name: 'Détail du mail' });
    await panel.getByRole('heading', { name: '<script>window.__mailHtmlRan=true</script>Offre <b>exclusive</b>' }).waitFor();
    await panel.getByText(`${MAIL.html.sender} <pirate@exemple.fr>`).waitFor();
    await panel.getByRole('region', { name: 'Message' }).getByText(/Cliquez <a href="javascript:/).click();
    await panel.getByText('<svg onload=window.__mailHtmlRan=true>.pdf').waitFor();
    await suite.shot(page, 'mail-html');
    expect(await panel.locator('img, svg[onload], script, a[href^="javascript"]').count()).toBe(0);
    expect(await page.evaluate(() => (window as { __mailHtmlRan?: unknown }).__mailHtmlRan)).toBeUndefined();
  });

  it('a shared box is added, then the same address is one already read', async () => {
    const page = await suite.signedIn(PEOPLE.chloe.email, '#mail');
    await page.getByText('Branchez Gmail ou Outlook dans « Mon assistant » → « Ses outils ».').waitFor({ timeout: 60_000 });
    const address = `atelier-${Date.now()}@atelier-lumiere.fr`;
    const field = page.getByRole('textbox', { name: 'Ajouter une boîte partagée' });
    await field.fill(address, { timeout: 60_000 });
    await page.getByRole('button', { name: 'Ajouter', exact: true }).click();
    await page.getByText('Boîte ajoutée, mails disponibles d’ici cinq minutes.').waitFor();
    await page.getByRole('list', { name: 'Mes boîtes' }).getByText(address).waitFor();
    expect(await field.inputValue()).toBe('');
    await field.fill(address);
    await page.getByRole('button', { name: 'Ajouter', exact: true }).click();
    await page.getByText('Vous lisez déjà cette boîte.').waitFor();
    await suite.shot(page, 'mail-shared-box', true);
    const { rows } = await suite.standIn.db.pg.query<{ readers: number }>(
      'select count(*)::int as readers from mailbox_readers r join mailboxes b on b.id = r.mailbox where b.address = $1',
      [address],
    );
    expect(rows[0]!.readers).toBe(1);
  });

  async function storedWeights(box: string): Promise<unknown> {
    const { rows } = await suite.standIn.db.pg.query<{ subject_weights: unknown }>('select subject_weights from mailboxes where id = $1', [box]);
    return rows[0]?.subject_weights;
  }

  it('a shared box’s weight change keeps the other stored keys; "Rétablir par défaut" stores {}; a failed reread leaves the controls off until "Relire"', async () => {
    const page = await suite.signedIn(PEOPLE.camille.email, '#mail');
    const boxes = page.getByRole('list', { name: 'Mes boîtes' });
    await boxes.getByRole('button', { name: 'Régler' }).click({ timeout: 60_000 });
    await page.getByRole('heading', { name: `Ce qui compte pour vous · ${MAIL.sharedBox.address}` }).waitFor();
    expect(await page.getByRole('radio', { name: /^Support et qualité : / }).evaluateAll((radios) => radios.some((radio) => (radio as HTMLInputElement).checked))).toBe(false);

    await page.getByRole('radio', { name: 'Ressources humaines : Essentiel' }).check();
    expect(await page.getByRole('radio', { name: 'Ressources humaines : Utile' }).isChecked()).toBe(false);
    await expect.poll(() => storedWeights(MAIL.sharedBox.id)).toEqual({ sales: 1, support: 3, devis: 2, hr: 2 });
    await expect.poll(() => page.getByRole('radio', { name: 'Ressources humaines : Essentiel' }).isChecked()).toBe(true);

    // The list read after the next save fails once.
    let failing = true;
    await page.route(
      (url) => url.pathname.endsWith('/db/mailboxes') && url.search.includes('select=id,provider'),
      (route) => (failing ? ((failing = false), route.fulfill({ status: 503, body: '' })) : route.continue()),
    );
    await page.getByRole('button', { name: 'Rétablir par défaut' }).click();
    await page.getByText('Enregistré, mais l’état affiché est peut-être périmé', { exact: false }).waitFor();
    expect(await storedWeights(MAIL.sharedBox.id)).toEqual({});
    expect(await page.getByRole('radio', { name: 'Personnel : Essentiel' }).isDisabled()).toBe(true);
    await suite.shot(page, 'mail-stale');
    await page.getByRole('button', { name: 'Relire' }).click();
    await page.getByRole('radio', { name: 'Personnel : Essentiel' }).and(page.locator(':enabled')).waitFor();
    expect(await page.getByRole('radio', { name: 'Support et qualité : Essentiel' }).isChecked()).toBe(true);
  });

  it('a shared box deleted meanwhile offers "Recharger mes boîtes"', async () => {
    const db = suite.standIn.db.pg;
    const { rows } = await db.query<{ id: string }>("insert into mailboxes (provider, address, shared) values ('google', 'bientot-partie@atelier-lumiere.fr', true) returning id");
    const box = rows[0]!.id;
    await db.query('insert into mailbox_readers (mailbox, user_id) values ($1, $2)', [box, PEOPLE.camille.id]);
    const page = await suite.signedIn(PEOPLE.camille.email, '#mail');
    // First by address, it is the box whose priorities show.
    await page.getByRole('heading', { name: 'Ce qui compte pour vous · bientot-partie@atelier-lumiere.fr' }).waitFor({ timeout: 60_000 });
    const line = page.getByRole('list', { name: 'Mes boîtes' }).getByRole('listitem').filter({ hasText: 'bientot-partie@atelier-lumiere.fr' });
    await db.query('delete from mailboxes where id = $1', [box]);
    await page.getByRole('radio', { name: 'Finance et comptabilité : Essentiel' }).click(); // not check(): the refused choice goes back at once
    await page.getByText('Finance et comptabilité : Vous n’avez plus accès à cette boîte. Réglage inchangé.').waitFor();
    expect(await page.getByRole('radio', { name: 'Finance et comptabilité : Utile' }).isChecked()).toBe(true);
    await page.getByRole('button', { name: 'Recharger mes boîtes' }).click();
    await line.waitFor({ state: 'detached' });
    await page.getByRole('heading', { name: `Ce qui compte pour vous · ${MAIL.camilleBox.address}` }).waitFor();
  });
});
