// Document types in Chromium, against the stand-in, used as a person would.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PEOPLE, TYPES } from '../server/fixtures';
import { clientSuite } from './client';

const SCREENS = join(tmpdir(), 'kelvo-types');

describe('document types, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  async function storedPreference(type: string): Promise<string | undefined> {
    const { rows } = await suite.standIn.db.pg.query<{ workspace: string }>('select workspace from type_preferred_workspaces where type = $1', [type]);
    return rows[0]?.workspace;
  }

  it('a search that matches no type says so, and clearing it lists them again', async () => {
    const page = await suite.signedIn(PEOPLE.julien.email, '#types');
    const list = page.getByRole('list', { name: 'Types de documents' });
    // The first page of the file waits for Vite to compile the client.
    await list.getByRole('listitem').first().waitFor({ timeout: 60_000 });
    await page.getByText(TYPES.projectSummary, { exact: true }).waitFor();
    await suite.shot(page, 'types-list');
    const total = await list.getByRole('listitem').count();

    await page.getByRole('searchbox', { name: 'Rechercher un type' }).fill('zz');
    await page.getByText('Aucun type ne correspond à « zz ».').waitFor();
    await suite.shot(page, 'types-no-match');
    await page.getByRole('button', { name: 'Effacer la recherche' }).last().click();
    await expect.poll(() => list.getByRole('listitem').count()).toBe(total);
    expect(await page.getByRole('button', { name: 'Un nouveau type de document' }).count()).toBe(0);
  });

  it('an administrator sets a type’s preferred workspace, then removes it; archived spaces are not offered', async () => {
    const page = await suite.signedIn(PEOPLE.camille.email, '#types');
    await page.getByText('Projets', { exact: true }).click({ timeout: 60_000 });
    await page.getByRole('heading', { name: 'Quels sont les différents statuts des projets ?' }).waitFor();
    await suite.shot(page, 'type-sheet');
    const card = page.locator('section', { has: page.getByRole('heading', { name: 'Comment Lumi cite les projets ?' }) });
    await card.getByText('Titre du document').waitFor();
    expect(await card.getByText('Le résumé du document.').count()).toBe(1);
    const picker = page.getByRole('group', { name: 'Espace favori du type' });
    await picker.getByRole('button', { name: 'Aucun espace favori' }).click();
    const offered = await picker.getByRole('menuitem').allTextContents();
    expect(offered.some((text) => text.startsWith('Commun'))).toBe(true);
    expect(offered.some((text) => text.includes(TYPES.archivedSpace))).toBe(false);
    expect(offered.some((text) => text.startsWith('Camille Martin'))).toBe(false);
    await suite.shot(page, 'type-picker', true);

    await picker.getByRole('menuitem', { name: /^Atelier/ }).click();
    await picker.getByRole('button', { name: 'Atelier' }).waitFor();
    await page.getByText('Sans autre demande, les nouveaux documents vont dans cet espace, pour qui peut y écrire. Sinon, ils vont dans son espace personnel.').waitFor();
    expect(await storedPreference('project')).toBe('atelier');

    await page.reload();
    await picker.getByRole('button', { name: 'Atelier' }).click();
    await picker.getByRole('menuitem', { name: /^Aucun espace favori/ }).click();
    await picker.getByRole('button', { name: 'Aucun espace favori' }).waitFor();
    await page.getByText('Sans autre demande, les nouveaux documents vont dans l’espace personnel de qui les crée.').waitFor();
    expect(await storedPreference('project')).toBeUndefined();
  });

  it('a symmetric link shows once, and a kind that leaves one type out names it', async () => {
    const page = await suite.signedIn(PEOPLE.julien.email, '#type:note');
    const links = page.locator('section', { has: page.getByRole('heading', { name: 'À quoi se lient les notes ?' }) });
    await links.waitFor({ timeout: 60_000 });
    await expect.poll(() => links.getByRole('listitem').filter({ hasText: TYPES.symmetricKind }).count()).toBe(1);
    const cited = links.getByRole('listitem').filter({ hasText: TYPES.citedBy });
    await expect.poll(() => cited.textContent()).toBe(`${TYPES.citedBy}tous les types de documents, saufConversations`);
    await cited.getByRole('button', { name: 'Conversations' }).click();
    await page.getByRole('heading', { name: 'Conversations', level: 1 }).waitFor();
    expect(await page.getByRole('heading', { name: 'Où les ranger à la création ?' }).count()).toBe(0);
  });
});
