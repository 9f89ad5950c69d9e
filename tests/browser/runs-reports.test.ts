// A run's report, the call panel's page and a web capture, in Chromium against the stand-in, as a person uses
// them; screenshots are kept to be looked at.
import { beforeAll, describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { REPORTED_RUNS } from '../server/fixtures';
import { clientSuite } from './client';

export const SCREENS = join(tmpdir(), 'kelvo-runs-reports-screens');

describe('run reports, the call page and captures, in Chromium', () => {
  const suite = clientSuite(SCREENS);
  beforeAll(() => suite.chromium.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: suite.origin }));

  it('a step’s run opens its report: search, failed lines, the id copied, focus kept inside, the bilan downloaded', async () => {
    const page = await suite.signedIn(undefined, `#conv:${REPORTED_RUNS.conversation.key}`);
    await page.getByRole('button', { name: '1 étape' }).click();
    const detail = page.getByRole('button', { name: 'Voir le détail' });
    await detail.click();
    const report = page.getByRole('dialog', { name: 'Rapport d’exécution' });
    await expect.poll(() => report.getByRole('list', { name: 'Documents de l’exécution' }).getByText('Verrerie du Rhône').count()).toBe(1);
    await expect.poll(() => report.getByText('1 document dans des espaces que vous ne voyez pas').count()).toBe(1);
    await suite.shot(page, 'report');

    await report.getByRole('searchbox', { name: 'Rechercher dans les documents' }).fill('annecy');
    const rows = report.getByRole('list', { name: 'Documents de l’exécution' }).getByRole('listitem');
    await expect.poll(() => rows.allTextContents()).toEqual([expect.stringContaining('Ébénisterie Dupont; Fils')]);
    await report.getByRole('searchbox', { name: 'Rechercher dans les documents' }).fill('');
    await report.getByRole('button', { name: 'Non écrites' }).click();
    await expect.poll(() => rows.count()).toBe(3);
    await expect.poll(() => report.getByText('… et 2 autres non écrites').count()).toBe(1);
    await suite.shot(page, 'report-failed-lines');

    await report.getByRole('button', { name: `Copier l’identifiant ${REPORTED_RUNS.import}` }).click();
    await expect.poll(() => page.getByText('Identifiant copié').count()).toBe(1);
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(REPORTED_RUNS.import);

    for (let n = 0; n < 25; n++) {
      await page.keyboard.press('Tab');
      expect(await report.evaluate((panel) => panel.contains(document.activeElement))).toBe(true);
    }
    await page.keyboard.press('Shift+Tab');
    expect(await report.evaluate((panel) => panel.contains(document.activeElement))).toBe(true);

    const download = page.waitForEvent('download');
    await report.getByRole('button', { name: 'Télécharger le bilan (.csv)' }).click();
    const file = await download;
    expect(file.suggestedFilename()).toBe(`bilan-${REPORTED_RUNS.import.slice(0, 8)}.csv`);
    const text = readFileSync((await file.path())!, 'utf8');
    expect(text.startsWith('\uFEFFDocument;Opération;Changements;Ligne;Champ;Raison\r\n')).toBe(true);
    expect(text).toContain(`'=HYPERLINK(""http://exemple.fr"")`);
    expect(text).toContain('"Ébénisterie Dupont; Fils";Modifié;');
    expect(text.endsWith('\r\n')).toBe(true);

    await page.keyboard.press('Escape');
    await expect.poll(() => report.count()).toBe(0);
    await page.close();
  });

  it('a capture ignores foreign answers, then opens its conversation and acknowledges', async () => {
    const page = await suite.signedIn(undefined, '');
    await page.addInitScript(() => {
      const payload = {
        prompt: 'Résume cette page',
        template: { createNote: true },
        capture: { capturedAt: '2026-12-17T09:00:00Z', page: { url: 'https://exemple.fr/lampes?access_token=x#haut', title: 'Lampes : laiton / verre' }, contentMarkdown: 'Texte.' },
      };
      const acks: unknown[] = [];
      (window as unknown as { acks: unknown[] }).acks = acks;
      window.addEventListener('message', (event) => {
        const data = event.data as { source?: string; type?: string; key?: string };
        if (data?.type === 'KELVO_CAPTURE_ACK') acks.push(data.key);
        if (data?.type !== 'KELVO_CAPTURE_REQUEST') return;
        window.postMessage({ source: 'kelvo-extension', type: 'KELVO_CAPTURE_RESPONSE', key: 'autre', ok: true, payload }, location.origin);
        window.postMessage({ source: 'autre-extension', type: 'KELVO_CAPTURE_RESPONSE', key: data.key, ok: true, payload }, location.origin);
        setTimeout(() => window.postMessage({ source: 'kelvo-extension', type: 'KELVO_CAPTURE_RESPONSE', key: data.key, ok: true, payload }, location.origin), 600);
      });
    });
    await page.evaluate(() => history.replaceState(null, '', '#capture:cle-1'));
    await page.reload();
    await expect.poll(() => page.evaluate(() => location.hash), { timeout: 15_000 }).toMatch(/^#conv:/);
    expect(await page.evaluate(() => (window as unknown as { acks: unknown[] }).acks)).toEqual(['cle-1']);
    await page.close();
  });

  it('without an extension the capture says so after 8 seconds, and offers a retry', async () => {
    const page = await suite.signedIn(undefined, '');
    await page.evaluate(() => history.replaceState(null, '', '#capture:cle-2'));
    await page.reload();
    await page.getByRole('heading', { name: 'Ajout de la capture…' }).waitFor();
    await suite.shot(page, 'capture-working');
    await page.waitForTimeout(6_000);
    expect(await page.getByRole('heading', { name: 'La capture n’a pas été ajoutée' }).count()).toBe(0);
    await expect.poll(() => page.getByRole('alert').textContent()).toBe('L’extension Kelvo n’a pas répondu. Vérifiez qu’elle est installée et réessayez.');
    expect(await page.getByRole('button', { name: 'Réessayer' }).count()).toBe(1);
    await suite.shot(page, 'capture-silent');
    await page.close();
  });
});

describe('the call page, in Chromium', () => {
  const suite = clientSuite(SCREENS);

  it('#call/voice starts dictation, #call stops it; a sent text empties the field', async () => {
    const page = await suite.signedIn(undefined, '');
    // A speech recognizer that records what the page asks of it.
    await page.addInitScript(() => {
      const calls: string[] = [];
      (window as unknown as { speech: string[] }).speech = calls;
      class Recognizer {
        lang = '';
        continuous = false;
        interimResults = false;
        onresult = null;
        onerror = null;
        onend = null;
        start() {
          calls.push('start');
        }
        stop() {
          calls.push('stop');
        }
        abort() {
          calls.push('abort');
        }
      }
      Object.assign(window, { SpeechRecognition: Recognizer, webkitSpeechRecognition: Recognizer });
    });
    await page.setViewportSize({ width: 560, height: 140 });
    await page.evaluate(() => history.replaceState(null, '', '#call/voice'));
    await page.reload();
    const field = page.locator('textarea[name="draft"]');
    await field.waitFor();
    // React's development mode mounts the page twice: what counts is the last call.
    const lastCall = () => page.evaluate(() => (window as unknown as { speech: string[] }).speech.at(-1));
    await expect.poll(lastCall).toBe('start');
    expect(await page.getByRole('button', { name: 'Arrêter la dictée' }).count()).toBe(1);
    await suite.shot(page, 'call-voice');
    await page.evaluate(() => {
      history.replaceState(null, '', '#call');
      window.dispatchEvent(new Event('kelvo-call-open'));
    });
    await expect.poll(lastCall).toBe('abort');
    await field.fill('Résume ma journée');
    await suite.shot(page, 'call');
    await field.press('Enter');
    await expect.poll(() => field.inputValue()).toBe('');
    await page.close();
  });
});
