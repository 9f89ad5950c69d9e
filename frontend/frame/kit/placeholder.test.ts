import { describe, expect, it } from 'vitest';
import { fittedPlaceholder } from './composer';

/** Ten pixels a character: widths are easy to read in the cases. */
const measure = (text: string) => text.length * 10;

describe('fittedPlaceholder', () => {
  it.each([
    ['fits whole', 'Écrivez à Lumi, ou dictez…', 260, 'Écrivez à Lumi, ou dictez…'],
    ['keeps the words that fit, without the comma before "…"', 'Écrivez à Lumi, ou dictez…', 150, 'Écrivez à Lumi…'],
    ['drops an opening guillemet left alone', 'Discuter « Tâches de l’atelier » avec Lumi', 120, 'Discuter…'],
    ['the first word whole when even it does not fit', 'Discuter « Tâches » avec Lumi', 20, 'Discuter…'],
    ['a single word too long stays whole', 'Rechercher', 30, 'Rechercher'],
  ])('%s', (_, text, room, expected) => {
    expect(fittedPlaceholder(text, room, measure)).toBe(expected);
  });

  it('never shows a word cut in two', () => {
    const text = 'Demander une modification à Lumi…';
    for (let room = 0; room <= 400; room += 7) {
      const shown = fittedPlaceholder(text, room, measure);
      const words = shown.replace(/…$/, '').split(' ');
      expect(text.replace(/…$/, '').split(' ').slice(0, words.length)).toEqual(words);
    }
  });
});
