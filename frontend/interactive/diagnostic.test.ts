import { describe, expect, it } from 'vitest';
import type { InteractiveDocument } from '../core/interactive';
import { interactiveDiagnostic } from './diagnostic';

const NODE = { id: 'n-1', title: 'Compte rendu de visite', version: 7, interactive_config: { code_hash: 'abc123' } };
const numbered = (count: number, prefix: string) => Array.from({ length: count }, (_, at) => `${prefix} ${at + 1}`).join('\n');
const PAGE: InteractiveDocument = {
  policy: 'quickjs-dom-2',
  kit: 'ferlow-1',
  body: '<form></form>',
  scripts: [numbered(3, 'un'), numbered(3, 'deux'), numbered(14, 'ligne')],
  css: '',
  hash: 'pub-9',
};

describe('the diagnostic of a stopped page', () => {
  it('names the document, the step and the error, then the publication and the action', () => {
    const text = interactiveDiagnostic(NODE, 'Le script ne peut pas s’exécuter.', { phase: 'event', event: 'submit', code: 'ERROR', optionPath: 'series[0].label' }, PAGE);
    expect(text.split('\n')).toEqual([
      'Diagnostic de bug — contenu interactif',
      'Document : Compte rendu de visite',
      'Identifiant : n-1',
      'Version : 7',
      'Empreinte du code : abc123',
      'Étape : Interaction',
      'Erreur : Le script ne peut pas s’exécuter.',
      'Publication : pub-9',
      'Moteur : quickjs-dom-2 / ferlow-1',
      'Action : submit',
      'Code : ERROR',
      'Option graphique : series[0].label',
      '',
      'L’état du formulaire et l’historique ne sont pas ajoutés au diagnostic.',
    ]);
  });

  it('quotes lines 8 to 12 when the third script fails on line 10, before the trace', () => {
    const stack = 'TypeError: x is undefined\n    at save (page-script-3.js:10)';
    const text = interactiveDiagnostic(NODE, 'Erreur', { phase: 'initialization', stack }, PAGE);
    expect(text).toContain(
      ['', 'Extrait de page-script-3.js:10 :', '8: ligne 8', '9: ligne 9', '10: ligne 10', '11: ligne 11', '12: ligne 12', '', 'Trace technique :', stack].join('\n'),
    );
  });

  it.each([
    ['the first line', 'page-script-1.js:1', ['1: un 1', '2: un 2', '3: un 3']],
    ['the last line', 'page-script-2.js:3', ['1: deux 1', '2: deux 2', '3: deux 3']],
  ])('keeps the excerpt within the script at %s', (_, stack, lines) => {
    const text = interactiveDiagnostic(NODE, 'Erreur', { phase: 'event', stack }, PAGE);
    expect(text).toContain(lines.join('\n'));
  });

  it.each([
    ['a script that does not exist', 'page-script-4.js:2'],
    ['a line past the script’s end', 'page-script-1.js:9'],
    ['a trace naming no page script', 'at eval (engine.js:3)'],
  ])('quotes nothing for %s, and still gives the trace', (_, stack) => {
    const text = interactiveDiagnostic(NODE, 'Erreur', { phase: 'event', stack }, PAGE);
    expect(text).not.toContain('Extrait de');
    expect(text).toContain(`Trace technique :\n${stack}`);
  });

  it('cuts a quoted line at 300 characters', () => {
    const long = { ...PAGE, scripts: ['x'.repeat(1000)] };
    const text = interactiveDiagnostic(NODE, 'Erreur', { phase: 'event', stack: 'page-script-1.js:1' }, long);
    expect(text).toContain(`1: ${'x'.repeat(300)}\n`);
    expect(text).not.toContain('x'.repeat(301));
  });

  it('says the code hash is unknown, and leaves out the publication, before the page loaded', () => {
    const text = interactiveDiagnostic({ ...NODE, interactive_config: null }, 'Panne.', { phase: 'loading' }, null);
    expect(text).toContain('Empreinte du code : inconnue\nÉtape : Chargement\nErreur : Panne.');
    expect(text).not.toContain('Publication');
  });
});
