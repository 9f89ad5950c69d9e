// The consent page an outside AI client sends a person to, in Chromium against the stand-in.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { MCP, PEOPLE } from '../server/fixtures';
import { clientSuite } from './client';

const SCREENS = join(tmpdir(), 'kelvo-mcp-consent-screens');

describe('the MCP consent page, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  async function openRequest(id: string | null, email?: string): Promise<Page> {
    return suite.signedIn(email, `reglages/consentement-mcp${id === null ? '' : `?demande=${encodeURIComponent(id)}`}`);
  }

  /**
   * The pose of the mascot the page shows once `text` is on it, with its picture served and decoded as an
   * image. Read inside the page: a locator would wait for the navigation a leaving page has started.
   */
  async function shownPose(page: Page, text: string): Promise<string> {
    const shown = await page.evaluate(async (awaited) => {
      const pattern = /url\("?(\/mascot\/mascot-([\w-]+)\.webp)"?\)/;
      let match: RegExpExecArray | null = null;
      for (let tries = 0; !match && tries < 200; tries++) {
        const pictures = [...document.querySelectorAll<HTMLElement>('span[aria-hidden="true"]')].map((span) => pattern.exec(span.style.backgroundImage));
        if (document.body.textContent?.includes(awaited)) match = pictures.find(Boolean) ?? null;
        if (!match) await new Promise((resolve) => setTimeout(resolve, 50));
      }
      if (!match) return null;
      const response = await fetch(match[1]!);
      const image = await createImageBitmap(await response.blob());
      return { pose: match[2]!, status: response.status, type: response.headers.get('content-type'), width: image.width, height: image.height };
    }, text);
    expect(shown).toMatchObject({ status: 200, type: 'image/webp', width: 384, height: 384 });
    return shown!.pose;
  }

  async function connectedClients(userId: string): Promise<string[]> {
    const found = await suite.standIn.db.pg.query<{ client_name: string }>('select client_name from mcp_clients where user_id = $1', [userId]);
    return found.rows.map((row) => row.client_name);
  }

  it('"Autoriser" connects the client and sends the browser to its return address', async () => {
    const page = await openRequest(MCP.consent.plain);
    let reached = '';
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route('https://claude.example/**', async (route) => {
      reached = route.request().url();
      await held;
      return route.fulfill({ contentType: 'text/html', body: '<title>Claude</title>' });
    });
    await page.getByRole('heading', { name: 'Brancher Claude sur votre Kelvo ?' }).waitFor();
    await page.getByText('Rien d’autre : ni l’administration, ni les automatisations, ni vos réglages.').waitFor();
    await page.getByText(/^Retour ensuite vers claude\.example\./).waitFor();
    await page.getByText(PEOPLE.camille.email).waitFor();
    await suite.shot(page, 'consent');
    const leaving = shownPose(page, 'Retour vers claude.example…');
    // The click waits for the navigation it starts, which the route holds until the pose is seen.
    const clicked = page.getByRole('button', { name: 'Autoriser' }).click();
    expect(await leaving).toBe('waving');
    release();
    await clicked;
    await page.waitForURL(/^https:\/\/claude\.example\//, { waitUntil: 'commit' });
    expect(reached).toMatch(/^https:\/\/claude\.example\/api\/mcp\/auth_callback\?code=[\w-]+$/);
    expect(await connectedClients(PEOPLE.camille.id)).toContain('Claude');
  });

  it('a client asking for administration is not told it gets none', async () => {
    const page = await openRequest(MCP.consent.admin);
    await page.getByText('Administrer la bibliothèque').waitFor();
    await page.getByText('Rien d’autre : ni les automatisations, ni vos réglages.').waitFor();
    expect(await page.getByText('ni l’administration', { exact: false }).count()).toBe(0);
    await page.getByText(/^Retour ensuite vers 127\.0\.0\.1:6274\./).waitFor();
  });

  it('a javascript: return address runs nothing and the page stays', async () => {
    const page = await openRequest(MCP.consent.javascript);
    const dialogs: string[] = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      void dialog.dismiss();
    });
    await page.getByRole('heading', { name: 'Brancher Outil douteux sur votre Kelvo ?' }).waitFor();
    await page.getByText(/^Retour ensuite vers javascript\./).waitFor();
    await page.getByRole('button', { name: 'Autoriser' }).click();
    await page.getByRole('alert').filter({ hasText: 'L’adresse de retour reçue est invalide.' }).waitFor();
    await page.waitForTimeout(300);
    expect(dialogs).toEqual([]);
    expect(new URL(page.url()).pathname).toBe('/reglages/consentement-mcp');
  });

  it.each([
    ['an expired request', MCP.consent.expired, 'Demande expirée', false],
    ['a request made for another account', MCP.consent.forJulien, 'Un autre compte est attendu', true],
  ])('%s shows its state and a way back to Kelvo', async (_case, id, title, changeAccount) => {
    const page = await openRequest(id);
    await page.getByRole('heading', { name: title }).waitFor();
    await page.getByRole('button', { name: 'Ouvrir Kelvo' }).waitFor();
    expect(await page.getByRole('button', { name: 'Changer de compte' }).count()).toBe(changeAccount ? 1 : 0);
    expect(await shownPose(page, title)).toBe('thinking');
  });

  it('"Changer de compte" signs out and keeps the request for the next sign-in', async () => {
    const page = await openRequest(MCP.consent.forJulien);
    await page.getByRole('button', { name: 'Changer de compte' }).click();
    await page.getByRole('textbox', { name: /adresse|e-mail/i }).first().waitFor();
    expect(await page.evaluate(() => localStorage.getItem('kelvo.access'))).toBeNull();
    expect(new URL(page.url()).searchParams.get('demande')).toBe(MCP.consent.forJulien);
  });

  it('without a request, says so and offers to open Kelvo', async () => {
    const page = await openRequest(null);
    await page.getByRole('heading', { name: 'Demande incomplète' }).waitFor();
    expect(await shownPose(page, 'Demande incomplète')).toBe('open-hands');
    await page.getByRole('button', { name: 'Ouvrir Kelvo' }).click();
    await page.waitForURL((url) => url.pathname === '/');
  });
});
