// The bound chats in Chromium against the stand-in, as a person uses them: a message written on the types
// screen opens the settings chat above the composer, and a note's chat opens its conversation without leaving
// the page. Screenshots are kept to be looked at.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DOCUMENT_PAGES } from '../server/fixtures';
import { clientSuite } from './client';

const SCREENS = process.env.KELVO_SHOTS ?? join(tmpdir(), 'kelvo-chats-screens');

describe('the bound chats, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  it('a message on the types screen opens the settings chat with the answer, and stays on the screen', async () => {
    const page = await suite.signedIn(undefined, '#types');
    const field = page.getByPlaceholder('J’aimerais un nouveau type de document…');
    await field.fill('Ajoute un type Fournisseur');
    await field.press('Enter');
    const chat = page.getByRole('region', { name: 'Types de documents' });
    await chat.getByText('Ajoute un type Fournisseur', { exact: true }).waitFor({ timeout: 15_000 });
    await chat.getByRole('button', { name: 'Copier le message' }).nth(1).waitFor({ timeout: 15_000 });
    expect(page.url()).toMatch(/#types$/);
    await suite.shot(page, 'settings-chat');
    await chat.getByRole('button', { name: 'Fermer' }).click();
    await page.getByRole('button', { name: 'Reprendre la conversation' }).click();
    await chat.waitFor();
    await page.close();
  });

  it('a note’s chat opens the note’s conversation in the panel, without leaving the page', async () => {
    const page = await suite.signedIn(undefined, `#fiche:${DOCUMENT_PAGES.markdownNote.key}/content`);
    await page.getByRole('button', { name: 'Modifier en discutant' }).click();
    const panel = page.getByRole('region', { name: /^Modifier « / });
    const field = panel.getByRole('textbox');
    await field.fill('Ajoute la date du vernis');
    await field.press('Enter');
    await panel.getByText('Ajoute la date du vernis', { exact: true }).waitFor({ timeout: 15_000 });
    await panel.getByRole('button', { name: 'Copier le message' }).nth(1).waitFor({ timeout: 15_000 });
    expect(page.url()).toMatch(new RegExp(`#fiche:${DOCUMENT_PAGES.markdownNote.key}/content$`));
    await suite.shot(page, 'document-chat');
    await page.close();
  });
});
