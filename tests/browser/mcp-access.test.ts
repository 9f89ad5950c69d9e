// The profile's MCP tab in Chromium against the stand-in: keys shown once, renaming in place, revoking, and
// what a company that closed MCP leaves.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { MCP, PEOPLE } from '../server/fixtures';
import { toolScreensSuite } from './tool-screens';

const SCREENS = join(tmpdir(), 'kelvo-mcp-access-screens');

describe('the MCP tab, in Chromium', () => {
  const suite = toolScreensSuite(SCREENS);

  /** The requests that change something, as "METHOD path". */
  function writes(page: Page): string[] {
    const seen: string[] = [];
    page.on('request', (request) => {
      if (request.method() !== 'GET' && request.method() !== 'OPTIONS') seen.push(`${request.method()} ${new URL(request.url()).pathname}`);
    });
    return seen;
  }

  async function tokenNames(userId: string): Promise<string[]> {
    const found = await suite.standIn.db.pg.query<{ name: string }>('select name from mcp_tokens where user_id = $1 order by created_at', [userId]);
    return found.rows.map((row) => row.name);
  }

  it('a new key is shown once, and never in the set-up examples', async () => {
    const page = await suite.open('mcp', { email: PEOPLE.sophie.email });
    await page.getByRole('button', { name: 'Créer une clé' }).click();
    const create = page.getByRole('button', { name: 'Créer la clé' });
    expect(await create.isDisabled()).toBe(true);
    await page.getByRole('textbox', { name: 'Nom de la clé' }).fill('Mon portable');
    await create.click();
    await page.getByText('Copiez-la maintenant : elle ne s’affichera plus.').waitFor();
    const key = (await page.locator('code').filter({ hasText: /^kelvo_mcp_/ }).textContent())!;
    expect(key).toMatch(/^kelvo_mcp_[\w-]{20,}$/);
    await page.getByText('Comment la configurer ?').click();
    const examples = await page.locator('pre').allTextContents();
    expect(examples.join('\n')).toContain('Bearer kelvo_mcp_…');
    expect(examples.join('\n')).not.toContain(key);
    await page.getByRole('button', { name: 'Renommer Mon portable' }).waitFor();
    await suite.shot(page, 'mcp-fresh-key');

    await page.reload();
    await page.getByRole('button', { name: 'Renommer Mon portable' }).waitFor();
    expect(await page.getByText(key).count()).toBe(0);
    expect(await page.getByText('Copiez-la maintenant : elle ne s’affichera plus.').count()).toBe(0);
  });

  it('a blank name, confirmed with Enter, sends nothing and keeps the old name', async () => {
    const page = await suite.open('mcp');
    const sent = writes(page);
    const name = page.getByRole('button', { name: `Renommer ${MCP.camilleKey.name}` });
    await name.dblclick();
    const field = page.getByRole('textbox', { name: `Nom de ${MCP.camilleKey.name}` });
    await field.fill('   ');
    await field.press('Enter');
    await name.waitFor();
    expect(await name.evaluate((button) => button === document.activeElement)).toBe(true);
    expect(sent).toEqual([]);
    expect(await tokenNames(PEOPLE.camille.id)).toContain(MCP.camilleKey.name);
  });

  it('renames a connection in place, and Escape keeps the old name', async () => {
    const page = await suite.open('mcp', { email: PEOPLE.julien.email });
    const name = page.getByRole('button', { name: `Renommer ${MCP.julienKey.name}` });
    await name.dblclick();
    await page.getByRole('textbox', { name: `Nom de ${MCP.julienKey.name}` }).fill('Pas gardé');
    await page.getByRole('textbox', { name: `Nom de ${MCP.julienKey.name}` }).press('Escape');
    await name.waitFor();
    await name.dblclick();
    await page.getByRole('textbox', { name: `Nom de ${MCP.julienKey.name}` }).fill('  Cursor du bureau ');
    await page.getByRole('textbox', { name: `Nom de ${MCP.julienKey.name}` }).press('Enter');
    await page.getByRole('button', { name: 'Renommer Cursor du bureau' }).waitFor();
    expect(await tokenNames(PEOPLE.julien.id)).toEqual(['Cursor du bureau']);
  });

  it('revokes an automatic connection after its confirmation', async () => {
    const page = await suite.open('mcp');
    await page.getByRole('button', { name: `Débrancher ${MCP.camilleClient.name}` }).click();
    const dialog = page.getByRole('dialog', { name: `Débrancher « ${MCP.camilleClient.name} » ?` });
    await dialog.getByText('ChatGPT perdra l’accès à vos documents dès sa prochaine demande. Pour le rebrancher, il faudra de nouveau votre accord.').waitFor();
    await dialog.getByRole('button', { name: 'Débrancher' }).click();
    await page.getByRole('button', { name: `Renommer ${MCP.camilleClient.name}` }).waitFor({ state: 'detached' });
    const left = await suite.standIn.db.pg.query('select 1 from mcp_clients where id = $1', [MCP.camilleClient.id]);
    expect(left.rows).toEqual([]);
  });

  it('opening Notifications to outside AIs writes the person’s own list', async () => {
    const page = await suite.open('mcp', { email: PEOPLE.sophie.email });
    await page.getByRole('switch', { name: 'Ouvrir Notifications au MCP' }).click();
    await page.getByRole('switch', { name: 'Fermer Notifications au MCP' }).waitFor();
    const saved = await suite.standIn.db.pg.query<{ value: unknown }>(`select value from settings where key = 'mcp.modules.on' and user_id = $1`, [PEOPLE.sophie.id]);
    expect(saved.rows[0]?.value).toEqual(['notifications']);
    await suite.shot(page, 'mcp-tab');
  });

  it('a company that closed MCP leaves only the connected AIs, which can still be revoked', async () => {
    await suite.standIn.db.pg.query(`update provider_modules set added = false where key = 'mcp'`);
    try {
      const page = await suite.open('mcp', { email: PEOPLE.julien.email });
      await page.getByText('Votre entreprise a fermé le MCP : vous ne pouvez pas brancher d’IA à Kelvo pour l’instant.').waitFor();
      await page.getByRole('heading', { name: 'IA branchées' }).waitFor();
      expect(await page.getByRole('heading', { name: 'Comment brancher une IA' }).count()).toBe(0);
      expect(await page.getByRole('button', { name: 'Créer une clé' }).count()).toBe(0);
      await page.getByRole('button', { name: /^Débrancher / }).first().waitFor();
    } finally {
      await suite.standIn.db.pg.query(`update provider_modules set added = true where key = 'mcp'`);
    }
  });
});
