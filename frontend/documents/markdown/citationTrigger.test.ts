import { describe, expect, it } from 'vitest';
import { citationTrigger, LEAF_TEXT } from './citationTrigger';

describe('the [[ reference trigger', () => {
  it.each([
    ['a blank, two brackets and a query', 'Voir [[pro', { offset: 5, query: 'pro' }],
    ['two brackets at the start of the block', '[[', { offset: 0, query: '' }],
    ['after punctuation', 'Voir ([[devis', { offset: 6, query: 'devis' }],
    ['spaces in the query', 'Voir [[plan du hall', { offset: 5, query: 'plan du hall' }],
    ['after a picture or inline HTML', `${LEAF_TEXT}[[x`, { offset: 1, query: 'x' }],
    ['the last of two references', 'Voir [[a]] puis [[b', { offset: 16, query: 'b' }],
  ])('opens on %s', (_case, text, expected) => {
    expect(citationTrigger(text)).toEqual(expected);
  });

  it.each([
    ['right after a letter', 'mot[[pro'],
    ['right after an accented letter', 'été[[pro'],
    ['right after a digit', '2027[[pro'],
    ['right after an underscore', 'a_[[pro'],
    ['a closed reference', 'Voir [[pro]]'],
    ['a closing bracket in the query', 'Voir [[pro]x'],
    ['an opening bracket in the query', 'Voir [[pro[x'],
    ['a single bracket', 'Voir [pro'],
    ['a line break after the brackets', 'Voir [[pro\nsuite'],
    ['nothing typed yet', ''],
  ])('stays closed for %s', (_case, text) => {
    expect(citationTrigger(text)).toBeNull();
  });
});
