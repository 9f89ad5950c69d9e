import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { ReferenceData } from '../core/data/records';
import { DocumentTitle, screenTitle } from './SignedIn';

afterEach(cleanup);

describe('DocumentTitle', () => {
  it.each([
    ['a screen in a named company', { where: 'Tâches', assistantName: 'Lumi', companyName: 'Atelier Lumière' }, 'Tâches — Atelier Lumière · Lumi'],
    ['a screen without title in a company without name', { where: '', assistantName: 'Lumi', companyName: '' }, 'Lumi'],
    ['no screen title in a named company', { assistantName: 'Lumi', companyName: 'Atelier Lumière' }, 'Atelier Lumière · Lumi'],
    ['a screen in a company without name', { where: 'Favoris', assistantName: 'Lumi' }, 'Favoris — Lumi'],
  ])('%s', (_case, props, expected) => {
    render(<DocumentTitle {...props} />);
    expect(document.title).toBe(expected);
  });
});

describe('screenTitle', () => {
  const reference = { types: [{ type: 'devis', label: 'Devis', label_plural: 'Les devis' }, { type: 'note', label: 'Note', label_plural: null }] } as unknown as ReferenceData;
  it.each([
    [{ screen: 'tasks' }, 'Tâches'],
    [{ screen: 'homeEmpty' }, 'Chat'],
    [{ screen: 'type', key: 'devis' }, 'Les devis'],
    [{ screen: 'type', key: 'note' }, 'Type'],
    [{ screen: 'type', key: 'inconnu' }, 'Type'],
    [{ screen: 'welcome', key: 'news' }, 'Actualité'],
    [{ screen: 'welcome', key: 'welcome' }, 'Bienvenue'],
    [{ screen: 'fiche', key: 'x' }, ''],
  ] as const)('%o is titled %j', (route, expected) => {
    expect(screenTitle(route, reference)).toBe(expected);
  });
});
