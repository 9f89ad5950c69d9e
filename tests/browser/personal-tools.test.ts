// "Ses outils" in Chromium against the stand-in: keys sent trimmed, a provider's one-time code, and a Google
// account connected through the stand-in's consent page.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PEOPLE } from '../server/fixtures';
import { toolScreensSuite } from './tool-screens';

const SCREENS = join(tmpdir(), 'kelvo-personal-tools-screens');

describe('personal tools, in Chromium', () => {
  const suite = toolScreensSuite(SCREENS);

  async function storedKey(userId: string, provider: string): Promise<unknown> {
    const found = await suite.standIn.db.pg.query<{ secret_values: { key: string } }>('select secret_values from personal_keys where user_id = $1 and provider = $2', [userId, provider]);
    return found.rows[0]?.secret_values.key;
  }

  it('lists the person’s tools, and a Granola key typed with spaces is stored trimmed', async () => {
    const page = await suite.open('outils', { email: PEOPLE.julien.email, hash: '#outils' });
    await page.getByText('Ce dont votre assistant se sert, pour vous seul.', { exact: false }).waitFor();
    await suite.shot(page, 'personal-tools');
    await page.getByRole('button', { name: /^Notes de réunion/ }).click();
    await page.getByRole('heading', { name: 'Brancher Notes de réunion' }).waitFor();
    expect(new URL(page.url()).hash).toBe('#outils:granola');
    await page.getByText('Où trouver votre clé Granola ?').waitFor();
    await page.getByLabel('Votre clé Granola').fill(' grn_abc ');
    await page.getByRole('button', { name: 'Brancher' }).click();
    await page.getByRole('heading', { name: 'Branchement' }).waitFor();
    expect(await storedKey(PEOPLE.julien.id, 'granola')).toBe('grn_abc');
    await suite.shot(page, 'granola-connected');
  });

  it('Pennylane asks for its code: digits only, then the key is saved', async () => {
    const page = await suite.open('outils', { email: PEOPLE.sophie.email, hash: '#outils:pennylane' });
    await page.getByLabel('Votre clé Pennylane').fill('pl_token_sophie');
    await page.getByRole('button', { name: 'Brancher' }).click();
    const dialog = page.getByRole('dialog', { name: 'Vérifier votre compte Pennylane' });
    const code = dialog.getByRole('textbox', { name: 'Code de vérification' });
    await code.waitFor();
    expect(await page.getByLabel('Votre clé Pennylane').isDisabled()).toBe(true);
    await code.fill('12 34 5');
    expect(await code.inputValue()).toBe('12345');
    expect(await dialog.getByRole('button', { name: 'Vérifier' }).isDisabled()).toBe(true);
    await code.fill('12 34 56 78');
    expect(await code.inputValue()).toBe('123456');
    await suite.shot(page, 'pennylane-code');
    await dialog.getByRole('button', { name: 'Vérifier' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('heading', { name: 'Branchement' }).waitFor();
    expect(await storedKey(PEOPLE.sophie.id, 'pennylane')).toBe('pl_token_sophie');
  });

  it('a refusal for too many tries closes the code dialog, and the next try starts without a code', async () => {
    const page = await suite.open('outils', { email: PEOPLE.lucas.email, hash: '#outils:pennylane' });
    const sent: Record<string, unknown>[] = [];
    page.on('request', (request) => {
      if (request.method() === 'PUT' && request.url().endsWith('/auth/connections/pennylane/key')) sent.push(request.postDataJSON() as Record<string, unknown>);
    });
    await page.getByLabel('Votre clé Pennylane').fill('pl_token_lucas');
    await page.getByRole('button', { name: 'Brancher' }).click();
    const dialog = page.getByRole('dialog', { name: 'Vérifier votre compte Pennylane' });
    await dialog.getByRole('textbox', { name: 'Code de vérification' }).fill('000000');
    suite.standIn.faults.apply({
      respond: { status: 429, match: '/auth/connections/pennylane/key', body: { detail: { code: 'rate_limited', message: 'Trop d’essais : réessayez dans une minute.', retry: false, tone: 'error' } } },
    });
    await dialog.getByRole('button', { name: 'Vérifier' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('alert').filter({ hasText: 'Trop d’essais : réessayez dans une minute.' }).waitFor();
    await page.getByRole('button', { name: 'Brancher' }).click();
    await dialog.waitFor();
    expect(sent.map((body) => [body.otp, body.expected_revision])).toEqual([[undefined, undefined], ['000000', '9223372036854775807'], [undefined, undefined]]);
  });

  it('"Brancher mon compte Google" goes through the consent page and comes back to the tool with its outcome', async () => {
    const page = await suite.open('outils', { email: PEOPLE.julien.email, hash: '#outils:google' });
    await page.getByRole('button', { name: 'Brancher mon compte Google' }).click();
    await page.getByRole('heading', { name: 'Google : autoriser Kelvo ?' }).waitFor();
    await page.getByRole('button', { name: 'Autoriser' }).click();
    await page.getByText('Votre compte Google est branché.').waitFor();
    const url = new URL(page.url());
    expect(url.hash).toBe('#outils:google');
    expect(url.searchParams.has('connection_result')).toBe(false);
    await page.getByRole('heading', { name: 'Branchement' }).waitFor();
    expect(await page.getByRole('alert').count()).toBe(0);
    await suite.shot(page, 'google-connected');
  });
});
