import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { API } from '../core/api';
import type { ReferenceData } from '../core/data/records';
import { DocumentTitle, publicLinkAddress, screenTitle } from './SignedIn';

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

describe('publicLinkAddress', () => {
  it.each([
    ['a plain path', 'ventes/catalogue', 'abc', '/pub/ventes/catalogue?proof=abc'],
    ['escaped slashes that stay text', 'ventes/..%2F..%2Fadmin', 'p', '/pub/ventes/..%252F..%252Fadmin?proof=p'],
    ['a query and a fragment in a segment', 'a?b=c#d/e f', 'p', '/pub/a%3Fb%3Dc%23d/e%20f?proof=p'],
    ['a proof with reserved characters', 'doc', 'a+b/c=&d', '/pub/doc?proof=a%2Bb%2Fc%3D%26d'],
  ])('%s', (_case, path, proof, expected) => {
    expect(publicLinkAddress(path, proof)).toBe(`${API || window.location.origin}${expected}`);
  });
});
