// The assistant's settings and its monthly review in Chromium, against the stand-in, used as a person would.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { PEOPLE } from '../server/fixtures';
import { reviewMonth } from '../../frontend/admin/settings/reviewDue';
import { shortMonth } from '../../frontend/admin/settings/review';
import { clientSuite } from './client';

const SCREENS = join(tmpdir(), 'kelvo-review');

describe('assistant settings and the monthly review, in Chromium', () => {
  const suite = clientSuite(SCREENS);
  const month = reviewMonth();
  const title = `Bilan · ${shortMonth(month)}`;

  async function sophieReviews() {
    const { rows } = await suite.standIn.db.pg.query<{ month: string; useful: number; accurate: number; trust: number; progress: number; wish: string | null }>(
      'select month, useful, accurate, trust, progress, wish from assistant_reviews where user_id = $1 order by month',
      [PEOPLE.sophie.id],
    );
    return rows;
  }

  /** Sophie, who never answered a review, on a fresh browser. */
  async function sophie(): Promise<Page> {
    await suite.standIn.db.pg.query('delete from assistant_reviews where user_id = $1', [PEOPLE.sophie.id]);
    return suite.signedIn(PEOPLE.sophie.email, '', { reviewDue: true });
  }

  async function rate(sheet: ReturnType<Page['getByRole']>) {
    await sheet.getByRole('group', { name: /vous a été utile/ }).getByRole('button', { name: '4' }).click();
    await sheet.getByRole('group', { name: 'Ses réponses tombaient juste ?' }).getByRole('button', { name: '3' }).click();
    await sheet.getByRole('group', { name: 'Vous pouviez lui faire confiance sans tout revérifier ?' }).getByRole('button', { name: '5' }).click();
  }

  it('asks Sophie about last month after she signs in; a failed send keeps her answers, the next one is stored trimmed', async () => {
    const page = await sophie();
    const sheet = page.getByRole('dialog', { name: title });
    // The first page of the file waits for Vite to compile the client.
    await sheet.waitFor({ timeout: 60_000 });
    const send = sheet.getByRole('button', { name: 'Envoyer' });
    await rate(sheet);
    expect(await send.isDisabled()).toBe(true);
    await sheet.getByRole('group', { name: 'Il se trompe moins qu’avant ?' }).getByRole('button', { name: 'en mieux', exact: true }).click();
    expect(await send.isEnabled()).toBe(true);
    await sheet.getByRole('textbox', { name: 'Qu’est-ce que vous aimeriez pouvoir lui confier bientôt ?' }).fill('  relancer les devis  ');
    await suite.shot(page, 'review-sheet');

    suite.standIn.faults.serverError(1, { match: '/db/assistant_reviews' });
    await send.click();
    await sheet.getByRole('alert').waitFor();
    expect(await sophieReviews()).toEqual([]);
    expect(await sheet.getByRole('button', { name: 'en mieux', exact: true }).getAttribute('aria-pressed')).toBe('true');
    expect(await sheet.getByRole('textbox').inputValue()).toBe('  relancer les devis  ');

    await send.click();
    await sheet.getByRole('heading', { name: 'Voici votre mois avec Lumi.' }).waitFor();
    await sheet.getByRole('list', { name: 'Vos chiffres du mois' }).waitFor();
    await suite.shot(page, 'review-recap');
    expect(await sophieReviews()).toEqual([{ month, useful: 4, accurate: 3, trust: 5, progress: 4, wish: 'relancer les devis' }]);
    await sheet.getByRole('button', { name: 'Terminé' }).click();
    await sheet.waitFor({ state: 'detached' });
  });

  it('"Plus tard" keeps the sheet closed after a reload', async () => {
    const page = await sophie();
    const sheet = page.getByRole('dialog', { name: title });
    await sheet.waitFor({ timeout: 30_000 });
    await sheet.getByRole('button', { name: 'Plus tard' }).click();
    await sheet.waitFor({ state: 'detached' });
    const asked = page.waitForResponse((response) => response.url().includes('/db/assistant_reviews'));
    await page.reload();
    await asked;
    await page.waitForFunction(() => document.title.includes(' — '));
    // The sheet would open right after the reviews come.
    await page.waitForTimeout(500);
    expect(await page.getByRole('dialog').count()).toBe(0);
  });

  it('puts the face back and says why when its save fails', async () => {
    const page = await suite.signedIn(PEOPLE.camille.email, '#settings');
    const chosen = page.getByRole('button', { name: 'Visage 7' });
    await chosen.waitFor({ timeout: 30_000 });
    expect(await chosen.getAttribute('aria-pressed')).toBe('true');
    suite.standIn.faults.serverError(1, { match: '/db/settings' });
    await page.getByRole('button', { name: 'Visage 3' }).click();
    await page.getByRole('alert').waitFor();
    expect(await chosen.getAttribute('aria-pressed')).toBe('true');
    expect(await page.getByRole('button', { name: 'Visage 3' }).getAttribute('aria-pressed')).toBe('false');
    await suite.shot(page, 'settings-face-refused');
    const chart = page.getByRole('img', { name: /^Note globale : \d,\d sur 5 en / });
    await chart.scrollIntoViewIfNeeded();
    await suite.shot(page, 'settings-evaluation');
  });

  it('on the phone, shows the face above the other faces and no page title', async () => {
    const page = await suite.signedIn(PEOPLE.camille.email, '#settings');
    await page.setViewportSize({ width: 390, height: 844 });
    await page.reload();
    const others = page.getByRole('group', { name: 'Autres visages' });
    await others.waitFor({ timeout: 30_000 });
    expect(await others.getByRole('button').count()).toBe(6);
    await page.getByRole('img', { name: 'Le visage de Lumi' }).first().waitFor();
    expect(await page.getByRole('heading', { name: 'Apparence', level: 1 }).count()).toBe(0);
    await suite.shot(page, 'settings-phone');
  });

  it('takes no 601st character about the person, and stores the text', async () => {
    const page = await suite.signedIn(PEOPLE.camille.email, '#settings:context');
    await page.getByRole('button', { name: 'Modifier' }).click({ timeout: 30_000 });
    const field = page.getByRole('textbox', { name: 'À votre sujet' });
    await field.fill('x'.repeat(600));
    await field.press('End');
    await field.pressSequentially('yz');
    expect((await field.inputValue()).length).toBe(600);
    await page.getByText('600 / 600').waitFor();
    await page.getByRole('button', { name: 'Enregistrer' }).click();
    await expect
      .poll(async () => (await suite.standIn.db.pg.query<{ value: string }>("select value #>> '{}' as value from settings where key = 'user.context' and user_id = $1", [PEOPLE.camille.id])).rows[0]?.value)
      .toBe('x'.repeat(600));
    await suite.shot(page, 'settings-context');
  });
});
