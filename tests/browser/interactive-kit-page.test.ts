// The page kit, the engine worker and the frames together in Chromium: a person fills and saves a form, meets a
// conflict, sees a chart, and a page too tall for the frames stops.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { ViteDevServer } from 'vite';
import type { FrameLocator, Page } from 'playwright-core';
import type { InteractiveDocument } from '../../frontend/interactive/protocol';
import { launchChromium, type LaunchedChromium } from './chromium';
import { startFixtureServer } from './client';


function note(body: string, script: string): InteractiveDocument {
  return { policy: 'quickjs-dom-2', kit: 'ferlow-1-echarts-6.1.0', hash: 'publication-1', css: '', body, scripts: [script] };
}

// A visit form as pages write it with the kit: read on load, save from the form's button, reload on conflict.
const VISIT_FORM = note(
  `<form id="visite" class="panel">
     <div class="fields"><div class="field full"><label for="lieu">Lieu</label><input id="lieu" name="lieu" required></div></div>
     <div class="actions"><button class="button primary">Enregistrer</button><p id="etat" class="status"></p></div>
   </form>`,
  `const form = document.getElementById('visite');
   let version = 0;
   async function load() {
     const note = await kelvo.self.read();
     version = note.version;
     form.elements.lieu.value = note.content.lieu || '';
   }
   const saving = Ferlow.form(form, document.getElementById('etat'), { reload: load });
   saving.loading();
   load().then(() => saving.ready());
   form.addEventListener('submit', () => {
     saving.save(async () => {
       const saved = await kelvo.self.patch({ lieu: form.elements.lieu.value }, { ifVersion: version });
       version = saved.version;
     });
   });`,
);

// The engine's start-up turn has a fixed 1.5 s budget, which includes loading the document model; on a
// machine starved of CPU a start can overrun it and stop the page, so a case gets a second start.
describe('an interactive page in Chromium, engine and frames together', { retry: 2 }, () => {
  let vite: ViteDevServer;
  let chromium: LaunchedChromium;
  let page: Page;
  let inner: FrameLocator;

  beforeAll(async () => {
    ({ vite } = await startFixtureServer());
    chromium = await launchChromium();
  });
  afterAll(async () => {
    await chromium?.close();
    await vite?.close();
  });
  beforeEach(async () => {
    page = await chromium.context.newPage();
    await page.goto(`${vite.resolvedUrls!.local[0]}tests/browser/fixtures/interactive-kit-page.html`);
    await page.waitForFunction(() => typeof window.showInteractive === 'function');
    inner = page.frameLocator('#page').frameLocator('#content');
  });
  afterEach(async () => {
    await page.close();
  });

  const show = (document: InteractiveDocument, answers: object = {}) =>
    page.evaluate(([document, answers]) => {
      window.answers = answers as typeof window.answers;
      window.showInteractive(document as InteractiveDocument);
    }, [document, answers] as const);
  const stopped = () => page.evaluate(() => window.stopped);
  const patches = () => page.evaluate(() => window.requests.filter((request) => request.method === 'self.patch').map((request) => request.args));

  it('saves what a person types, once per press of the button', async () => {
    await show(VISIT_FORM, { 'self.read': { result: { version: 3, content: { lieu: '' } } }, 'self.patch': { result: { version: 4 } } });
    await inner.getByText('Prêt à être enregistré.').waitFor({ timeout: 20_000 });
    await inner.getByRole('textbox', { name: 'Lieu' }).pressSequentially('Visite à Lyon');
    await inner.getByText('Des modifications restent à enregistrer.').waitFor();
    await inner.getByRole('button', { name: 'Enregistrer' }).click();
    await inner.getByText('Enregistré.').waitFor();
    expect(await patches()).toEqual([{ changes: { lieu: 'Visite à Lyon' }, ifVersion: 3 }]);
    expect(await stopped()).toBeNull();
  });

  it('keeps a conflict and the typed text until the person reloads', async () => {
    await show(VISIT_FORM, {
      'self.read': { result: { version: 3, content: { lieu: 'Lille' } } },
      'self.patch': { error: { code: 'CONFLICT', message: 'Version périmée.' } },
    });
    const field = inner.getByRole('textbox', { name: 'Lieu' });
    await inner.getByText('Prêt à être enregistré.').waitFor({ timeout: 20_000 });
    expect(await field.inputValue()).toBe('Lille');
    await field.fill('Visite à Lyon');
    await inner.getByRole('button', { name: 'Enregistrer' }).click();
    await inner.getByText('Ce document a changé depuis votre lecture. Vos saisies sont conservées ; aucune donnée n’a été écrasée.').waitFor();
    await field.click();
    await field.press('End');
    await field.pressSequentially(' nord');
    expect(await field.inputValue()).toBe('Visite à Lyon nord');
    await inner.getByText(/Ce document a changé depuis votre lecture/).waitFor();

    await page.evaluate(() => {
      window.answers['self.read'] = { result: { version: 5, content: { lieu: 'Lyon' } } };
    });
    await inner.getByRole('button', { name: 'Recharger les données' }).click();
    await inner.getByText('Données rechargées.').waitFor();
    expect(await field.inputValue()).toBe('Lyon');
    expect(await stopped()).toBeNull();
  });

  it('draws a chart the page sets up with the kit', async () => {
    await show(
      note(
        '<div class="panel"><div id="ventes" class="chart"></div></div>',
        `Ferlow.chart(document.getElementById('ventes')).setOption({
           xAxis: { type: 'category', data: ['janv.', 'févr.'] }, yAxis: { type: 'value' },
           series: [{ type: 'bar', data: [1200, 3000] }],
         });`,
      ),
    );
    await expect
      .poll(async () => (await stopped()) ?? (await inner.locator('#ventes canvas').count()), { timeout: 30_000 })
      .toBe(1);
  });

  it('stops a page taller than the frames allow', async () => {
    await show(note('<div style="height: 40000px">Très long</div>', ''));
    await page.waitForFunction(() => window.stopped !== null, null, { timeout: 20_000 });
    expect((await stopped())!.message).toBe('Le contenu interactif dépasse la hauteur autorisée.');
  });
});
