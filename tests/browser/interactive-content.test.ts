// Interactive content on a document's page in the whole client, in Chromium against the stand-in, as a person
// uses it: a form note saved into PGlite, and the margin calculator saved, run and applied. Screens are kept.
import { describe, expect, it } from 'vitest';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { INTERACTIVE, NODES } from '../server/fixtures';
import { clientSuite } from './client';

export const SCREENS = join(tmpdir(), 'kelvo-interactive-content-screens');

describe('interactive content on document pages, in Chromium', () => {
  const suite = clientSuite(SCREENS, { startTimeout: 120_000 });

  const shot = (page: Page, name: string) => suite.shot(page, name, true);
  const query = async <T>(sql: string, params: unknown[]) => (await suite.standIn.db.pg.query<T>(sql, params)).rows;

  it('a person saves the form note from its page, and the data lands in PGlite', async () => {
    const page = await suite.signedIn(undefined, `#fiche:${INTERACTIVE.formNote.key}`);
    const note = page.frameLocator('iframe[title="Compte rendu de visite"]').frameLocator('#content');
    // The first page compiles the runtime and the engine, which takes a while on a cold server.
    await note.getByText('Prêt à être enregistré.').waitFor({ timeout: 120_000 });
    expect(await page.getByText('Chargement du contenu interactif…').count()).toBe(0);
    const [before] = await query<{ version: number }>('select version from nodes where id = $1', [INTERACTIVE.formNote.id]);
    await note.getByLabel('Titre de la visite').fill('Visite à Lyon');
    await note.getByRole('button', { name: 'Enregistrer' }).click();
    await note.getByText('Enregistré.').waitFor();
    await shot(page, 'form-note-saved');
    const [after] = await query<{ version: number; content_json: { visite: { titre: string } } }>('select version, content_json from nodes where id = $1', [INTERACTIVE.formNote.id]);
    expect(after!.content_json.visite.titre).toBe('Visite à Lyon');
    expect(after!.version).toBe(before!.version + 1);
  }, 180_000);

  it('a note whose input handler never ends stops with its message, and what the person typed stays in view', async () => {
    await query(
      `insert into nodes (type, workspace, key, title, interactive_config) values ('note', 'atelier', 'recherche-sans-fin', 'Recherche sans fin',
         jsonb_build_object('policy', 'quickjs-dom-2', 'kit', 'ferlow-1-echarts-6.1.0', 'css', '', 'code_hash', 'h',
           'body', '<input id="q" aria-label="Recherche">', 'scripts', jsonb_build_array($1::text)))`,
      ['document.getElementById("q").addEventListener("input", () => { for (;;) {} });'],
    );
    const page = await suite.signedIn(undefined, '#fiche:recherche-sans-fin');
    const field = page.frameLocator('iframe[title="Recherche sans fin"]').frameLocator('#content').getByLabel('Recherche');
    await field.waitFor({ timeout: 60_000 });
    await field.pressSequentially('Lyon');
    await page.getByRole('alert').filter({ hasText: 'Le calcul de la page a été interrompu.' }).waitFor();
    expect(await field.inputValue()).toBe('Lyon');
    await shot(page, 'runaway-input-kept');
  }, 120_000);

  const params = async () =>
    (await query<{ params: Record<string, unknown>; version: number }>(`select interactive_config->'params' as params, version from nodes where id = $1`, [NODES.calculator.id]))[0]!;

  it('the margin calculator: “12,5” is saved as 12.5, “abc” is refused, a stale save shows the latest version', async () => {
    const page = await suite.signedIn(undefined, `#fiche:${NODES.calculator.key}`);
    const parameters = page.getByRole('region', { name: 'Paramètres' });
    const cost = parameters.getByRole('textbox', { name: /^Coût de revient/ });
    await cost.waitFor({ timeout: 60_000 });
    await cost.fill('12,5');
    await parameters.getByRole('button', { name: 'Enregistrer' }).click();
    await page.getByText('Paramètres enregistrés et validés.').waitFor();
    expect((await params()).params.cout).toBe(12.5);

    await parameters.getByRole('textbox', { name: /^Taux/ }).fill('abc');
    await parameters.getByRole('button', { name: 'Enregistrer' }).click();
    await page.getByText('Le champ « Taux » doit contenir un nombre valide.').waitFor();
    await shot(page, 'calculator-invalid');

    // Someone else saves in between.
    await suite.standIn.db.pg.query(`update nodes set version = version + 1, interactive_config = jsonb_set(interactive_config, '{params,cout}', '600') where id = $1`, [NODES.calculator.id]);
    const calcul = page.getByRole('region', { name: 'Calcul' });
    await calcul.getByRole('textbox', { name: /^Client/ }).fill('Hôtel Bellecour');
    await parameters.getByRole('textbox', { name: /^Taux/ }).fill('40');
    await parameters.getByRole('button', { name: 'Enregistrer' }).click();
    await page.getByText('Le calculateur a changé entre-temps. La page affiche sa dernière version : vérifiez, puis recommencez.').waitFor();
    expect(await cost.inputValue()).toBe('600');
    expect(await calcul.getByRole('textbox', { name: /^Client/ }).inputValue()).toBe('Hôtel Bellecour');
    expect((await params()).params.cout).toBe(600);
    await shot(page, 'calculator-stale');
  }, 120_000);

  it('the margin calculator computes, and applying twice writes the note once', async () => {
    const page = await suite.signedIn(undefined, `#fiche:${NODES.calculator.key}`);
    const calcul = page.getByRole('region', { name: 'Calcul' });
    await calcul.getByRole('textbox', { name: /^Quantité/ }).waitFor({ timeout: 60_000 });
    await calcul.getByRole('textbox', { name: /^Quantité/ }).fill('12');
    await calcul.getByRole('textbox', { name: /^Client/ }).fill('Maison Vernet');
    await calcul.getByRole('button', { name: 'Calculer' }).click();
    await calcul.getByText(/^Prix unitaire .*\s; 12 pièces/).waitFor();
    await expect.poll(() => calcul.getByLabel('Résultat').getByText('Prix total', { exact: true }).count()).toBe(1);
    await shot(page, 'calculator-result');
    const notes = () => query<{ n: number }>(`select count(*)::int as n from nodes where key = 'prix-maison-vernet-12'`, []);
    expect((await notes())[0]!.n).toBe(0);
    for (let n = 0; n < 2; n += 1) {
      await calcul.getByRole('button', { name: 'Appliquer aux documents' }).click();
      await expect.poll(() => calcul.getByRole('button', { name: 'Calculer' }).isEnabled()).toBe(true);
    }
    expect((await notes())[0]!.n).toBe(1);

    // The calculator's own page shows the same forms.
    await page.getByRole('button', { name: 'Agrandir' }).click();
    await page.waitForURL(/#fiche:calcul-marge\/document$/);
    await page.getByRole('region', { name: 'Paramètres' }).getByRole('textbox', { name: /^Coût de revient/ }).waitFor();
    await shot(page, 'calculator-page');
  }, 120_000);
});
