// People write to the assistant in Chromium, against the stand-in: a first message opens a conversation, the
// answer streams with its steps, levels, questions, the queue, another person's run, pasted images, and a
// reader's page. The web client is the real one, served by Vite; screenshots are kept to be looked at.
import { beforeEach, describe, expect, it } from 'vitest';
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { NODES, PEOPLE } from '../server/fixtures';
import { signIn } from '../server/testing';
import { clientSuite } from './client';

export const SCREENS = join(tmpdir(), 'kelvo-conversation-screens');

const field = (page: Page) => page.locator('textarea[name="draft"]');

/** Pastes files into the message field as the clipboard would. */
async function paste(page: Page, files: { name: string; type: string; bytes: number }[]): Promise<void> {
  await field(page).evaluate((element, given) => {
    const data = new DataTransfer();
    for (const file of given) data.items.add(new File([new Uint8Array(file.bytes).fill(137)], file.name, { type: file.type }));
    element.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, files);
}

describe('conversations, in Chromium', () => {
  const suite = clientSuite(SCREENS);
  beforeEach(() => {
    suite.standIn.settings.pacingMs = 1;
    suite.standIn.runs.release();
  });

  it('opens a conversation from home with Enter, streams the answer with its step, and shows the same after a reload', async () => {
    const page = await suite.signedIn();
    await field(page).waitFor();
    await suite.shot(page, 'home-composer');
    await field(page).fill('Où en est le devis des suspensions ?');
    await field(page).press('Enter');
    await page.waitForURL(/#conv:/);
    const answer = page.getByText('Voici ce que j’ai trouvé à propos de « Où en est le devis des suspensions ? »');
    await answer.waitFor();
    await page.getByRole('button', { name: '1 étape' }).click();
    await page.locator('.ssheet .step-toggle').click();
    await page.locator('.ssheet').getByText('Demandé').waitFor();
    await page.locator('.ssheet').getByText('Reçu').waitFor();
    await expect.poll(() => page.locator('.ssheet').textContent()).toContain('Procédure de devis');
    await suite.shot(page, 'conversation-steps');

    await page.reload();
    await answer.waitFor();
    await page.locator('.ds-bubble').getByText('Où en est le devis des suspensions ?', { exact: true }).waitFor();
    await page.getByRole('button', { name: '1 étape' }).click();
    await page.locator('.ssheet .step-toggle').click();
    // The stored step loads its call from the run.
    await expect.poll(() => page.locator('.ssheet').textContent()).toContain('Procédure de devis');
  });

  it('follows a run still streaming after the page is loaded again: the answer keeps growing, ends, and shows once', async () => {
    const page = await suite.signedIn();
    // The run moves on only when the test lets it: it is still going when the page comes back.
    const runs = suite.standIn.runs;
    runs.hold();
    await field(page).fill('Un long point sur la pose des suspensions');
    await field(page).press('Enter');
    await page.waitForURL(/#conv:/);
    // The start, the search and the answer's first sentence, of the eight the long answer has.
    runs.release(4 + 18);
    const answers = page.locator('.ds-bubble').filter({ hasText: 'Voici ce que j’ai trouvé à propos de « Un long point sur la pose des suspensions »' });
    await answers.first().waitFor();
    const live = () => [...runs.runs.values()].filter((run) => run.status === 'RUNNING');
    expect(live()).toHaveLength(1);

    await page.reload();
    await answers.first().waitFor();
    // The page knows the answer is still coming: it offers to stop it.
    await page.getByRole('button', { name: 'Arrêter la réponse', exact: true }).waitFor();
    const shown = () => answers.first().evaluate((bubble) => bubble.textContent?.length ?? 0);
    const first = await shown();
    runs.release(20);
    await expect.poll(shown).toBeGreaterThan(first + 40);
    // It grew while the server still ran it: the page follows the stream, not a later reload of the document.
    expect(live()).toHaveLength(1);
    await suite.shot(page, 'followed-after-reload');

    runs.release();
    await expect.poll(() => live().length).toBe(0);
    const run = [...runs.runs.values()].find((each) => each.message.startsWith('Un long point'))!;
    await expect.poll(() => answers.first().textContent()).toContain(run.content.trim().slice(-60));
    await page.getByRole('button', { name: 'Envoyer' }).waitFor();
    // The stored turn takes over from the followed one: one question, one answer.
    await expect.poll(() => answers.count()).toBe(1);
    await expect.poll(() => page.locator('.ds-bubble').getByText('Un long point sur la pose des suspensions', { exact: true }).count()).toBe(1);
  });

  it('answers at the level picked, then starts the next conversation at the default level', async () => {
    const page = await suite.signedIn();
    await page.getByRole('button', { name: 'Niveau de réflexion : Au quotidien' }).click();
    await page.getByRole('menuitemradio', { name: /Analyse/ }).click();
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('name'))).toBe('draft');
    await field(page).fill('Compare les deux devis');
    await field(page).press('Enter');
    await page.waitForURL(/#conv:/);
    await page.getByText(/^Analyse · \d+ s$/).waitFor();
    await page.getByRole('button', { name: 'Niveau de réflexion : Analyse' }).waitFor();
    await page.goto(`${suite.origin}/#home`);
    await page.getByRole('button', { name: 'Niveau de réflexion : Au quotidien' }).waitFor();
  });

  it('shows no picker when the agent offers only the everyday level', async () => {
    const page = await suite.signedIn();
    await page.route('**/agents/kelvo', async (route) => {
      if (route.request().method() !== 'GET') return route.continue();
      const response = await route.fetch();
      await route.fulfill({ response, json: { id: 'kelvo', factory_input_schema: { properties: { level: { enum: ['everyday'] } } } } });
    });
    await page.reload();
    await field(page).fill('Bonjour');
    await field(page).press('Enter');
    await page.getByText(/Voici ce que j’ai trouvé/).waitFor();
    await page.getByRole('button', { name: '1 étape' }).waitFor();
    await expect.poll(() => page.locator('.level-trigger').count()).toBe(0);
  });

  it('lists the document an answer created under it', async () => {
    const page = await suite.signedIn();
    await field(page).fill('Crée une note pour le devis');
    await field(page).press('Enter');
    await page.getByText('1 document créé').waitFor();
    await page.getByRole('button', { name: /Note : Crée une note pour le devis/ }).waitFor();
  });

  it('asks a question, and sums up the answer given', async () => {
    const page = await suite.signedIn();
    await field(page).fill('Une question sur le devis');
    await field(page).press('Enter');
    const card = page.locator('.questions-card');
    await card.getByRole('radio', { name: 'Hôtel Bellecour' }).click();
    await card.getByRole('button', { name: 'Envoyer' }).click();
    await page.getByRole('button', { name: 'Questions · 1 réponse' }).waitFor();
  });

  it('puts the queued texts back in the field when the answer is stopped', async () => {
    suite.standIn.settings.pacingMs = 60;
    const page = await suite.signedIn();
    await field(page).fill('Un long récit, s’il te plaît');
    await field(page).press('Enter');
    await page.waitForURL(/#conv:/);
    await page.locator('.thinking-now, .ds-bubble').first().waitFor();
    for (const text of ['Deuxième demande', 'Troisième demande']) {
      await field(page).fill(text);
      await field(page).press('Enter');
    }
    await expect.poll(() => page.getByRole('region', { name: 'Messages en attente' }).textContent()).toContain('À la suite · 2');
    await page.getByRole('button', { name: 'Arrêter la réponse', exact: true }).click();
    await expect.poll(() => field(page).inputValue()).toBe('Deuxième demande\n\nTroisième demande');
  });

  it('tells a person that another person’s run holds the thread', async () => {
    suite.standIn.settings.pacingMs = 80;
    const julien = await signIn(suite.standIn, PEOPLE.julien.email);
    const form = new FormData();
    form.set('message', 'Un long point sur le devis');
    form.set('session_id', NODES.conversation.session);
    form.set('run_id', 'julien-run-0001');
    form.set('factory_input', JSON.stringify({ level: 'everyday' }));
    const holding = fetch(`${suite.standIn.url}/api/agents/kelvo/runs`, { method: 'POST', headers: { authorization: `Bearer ${julien.access_token}` }, body: form });
    const page = await suite.signedIn(PEOPLE.camille.email, `#conv:${NODES.conversation.key}`);
    await field(page).fill('Peux-tu relancer le fournisseur ?');
    await field(page).press('Enter');
    await page.getByText(/^Julien Bernard échange avec .+\s: votre message partira à la fin\.$/).waitFor();
    await (await holding).body?.cancel();
  });

  it('uploads pasted images as captures, sends nothing while one uploads, and refuses an empty one', async () => {
    const page = await suite.signedIn();
    await field(page).waitFor();
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route('**/storage/**', async (route) => {
      if (route.request().method() === 'PUT') await held;
      await route.continue();
    });
    await field(page).fill('Voici la photo');
    await paste(page, [{ name: 'image.png', type: 'image/png', bytes: 2048 }, { name: 'image.png', type: 'image/png', bytes: 4096 }]);
    await page.getByText(/^capture-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{3}\.png$/).waitFor();
    await page.getByText(/^capture-.*-2\.png$/).waitFor();
    await field(page).press('Enter');
    await expect.poll(() => field(page).inputValue()).toBe('Voici la photo');
    expect(page.url()).not.toMatch(/#conv:/);
    release();
    await expect.poll(() => page.getByText(/^Transfert/).count()).toBe(0);
    await paste(page, [{ name: 'image.png', type: 'image/png', bytes: 0 }]);
    await page.getByRole('alert').filter({ hasText: /^«\scapture-.*\.png\s» est vide\.$/ }).waitFor();
  });

  it('uploads a picture that the paste event does not carry, read from the clipboard as WebKitGTK pastes one', async () => {
    const page = await suite.signedIn();
    await field(page).waitFor();
    await field(page).evaluate((element) => {
      const picture = new Blob([new Uint8Array(3000).fill(7)], { type: 'image/png' });
      Object.defineProperty(navigator, 'clipboard', {
        value: { read: async () => [{ types: ['image/png'], getType: async () => picture }] },
      });
      element.dispatchEvent(new ClipboardEvent('paste', { clipboardData: new DataTransfer(), bubbles: true, cancelable: true }));
    });
    const name = page.getByText(/^capture-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{3}\.png$/);
    await name.waitFor();
    await expect.poll(() => page.getByText(/^Transfert/).count(), { timeout: 20_000 }).toBe(0);
    const checksum = createHash('sha256').update(Buffer.alloc(3000, 7)).digest('hex');
    const recorded = await suite.standIn.db.pg.query<{ filename: string }>('select filename from chat_files where checksum = $1', [checksum]);
    expect(recorded.rows).toEqual([{ filename: await name.textContent() }]);
  });

  it('hashes a large pasted picture in a worker, to the sum of the bytes the storage received', async () => {
    const page = await suite.signedIn();
    await field(page).waitFor();
    const workers: string[] = [];
    page.on('worker', (worker) => workers.push(worker.url()));
    const bytes = 6 * 1024 * 1024;
    await paste(page, [{ name: 'plan-du-hall.png', type: 'image/png', bytes }]);
    await page.getByText('plan-du-hall.png').waitFor();
    await expect.poll(() => page.getByText(/^Transfert/).count(), { timeout: 20_000 }).toBe(0);
    const recorded = await suite.standIn.db.pg.query<{ checksum: string }>(`select checksum from chat_files where filename = 'plan-du-hall.png'`);
    expect(recorded.rows.map((row) => row.checksum)).toEqual([createHash('sha256').update(Buffer.alloc(bytes, 137)).digest('hex')]);
    expect(workers).toEqual([expect.stringContaining('checksum.worker')]);
  });

  it('does not send on Enter during an input-method composition', async () => {
    const page = await suite.signedIn();
    await field(page).fill('にほんご');
    await field(page).evaluate((element) => {
      element.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', isComposing: true, bubbles: true, cancelable: true }));
    });
    await page.waitForTimeout(300);
    await expect.poll(() => field(page).inputValue()).toBe('にほんご');
    expect(page.url()).not.toMatch(/#conv:/);
  });

  it('shows a thread’s files with the days they have left, and renames the thread in place', async () => {
    const page = await suite.signedIn(PEOPLE.camille.email, `#conv:${NODES.conversation.key}`);
    await page.getByText('Part dans 3 jours').waitFor();
    await page.getByText('Part dans 1 jour', { exact: true }).waitFor();
    const yesterday = new Intl.DateTimeFormat('fr-FR', { day: 'numeric', month: 'long' }).format(Date.now() - 86_400_000);
    await page.getByText(`Parti le ${yesterday}`).waitFor();
    await page.getByTitle('cahier-des-charges.pdf : ouvrir la fiche du document').waitFor();
    await suite.shot(page, 'conversation-files');

    await page.getByRole('heading', { name: 'Devis de l’hôtel Bellecour' }).click();
    await page.getByRole('textbox', { name: 'Titre de la conversation' }).fill('Devis Bellecour, version finale');
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Devis Bellecour, version finale' }).waitFor();
    await page.reload();
    await page.getByRole('heading', { name: 'Devis Bellecour, version finale' }).waitFor();
  });

  it('notes under the question card of an awaiting automation that cancelling leaves the request waiting', async () => {
    const page = await suite.signedIn(PEOPLE.camille.email, `#conv:${NODES.awaiting.key}`);
    const card = page.locator('.questions-card');
    await card.waitFor();
    const note = page.getByRole('note').filter({ hasText: 'Annuler la saisie laisse la demande en attente.' });
    await note.waitFor();
    // The note reads right under the card.
    const [cardBox, noteBox] = await Promise.all([card.boundingBox(), note.boundingBox()]);
    expect(noteBox!.y).toBeGreaterThanOrEqual(cardBox!.y + cardBox!.height);
    await suite.shot(page, 'awaiting-questions');
    await card.getByRole('button', { name: 'Annuler' }).click();
    await expect.poll(() => note.count()).toBe(0);
    await page.getByText('La demande reste en attente. Répondez dans ce fil pour la poursuivre.').waitFor();
  });

  it('gives a reader the transcript with a read-only text instead of the field', async () => {
    const page = await suite.signedIn(PEOPLE.sophie.email, `#conv:${NODES.conversation.key}`);
    await page.getByText('Vous n’avez que la lecture dans « Ventes » : cette conversation se lit, elle ne se poursuit pas.').waitFor();
    await expect.poll(() => field(page).count()).toBe(0);
  });
});
