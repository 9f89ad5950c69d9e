import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { DocumentTitle } from './DocumentTitle';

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
