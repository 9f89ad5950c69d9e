import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppProvider } from '../../core/app';
import type { User } from '../../core/data/records';
import { camille, reference, sophie } from '../../../tests/support/company';
import { TEST_APP_PARTS } from '../../../tests/support/app-parts';
import PreferencesPage from './PreferencesPage';

vi.mock('../../core/data/conversations', async (original) => ({
  ...(await original<typeof import('../../core/data/conversations')>()),
  listFavorites: vi.fn(async () => []),
}));

function show(me: User) {
  window.location.hash = '#preferences';
  render(
    <AppProvider reference={{ ...reference, me }} me={me} refresh={() => {}} parts={TEST_APP_PARTS}>
      <PreferencesPage />
    </AppProvider>,
  );
}

afterEach(() => {
  window.location.hash = '';
});

describe('the phone’s settings menu', () => {
  it.each([
    ['an administrator', camille, ['Général', 'Comptes', 'Outils', 'Consommation', 'Espaces de travail', 'Types de documents']],
    ['a member', sophie, ['Général', 'Espaces de travail', 'Types de documents']],
  ])('shows %s the company items of the phone', (_case, me, items) => {
    show(me);
    const company = screen.getByRole('region', { name: 'Entreprise' });
    expect(within(company).getAllByRole('button').map((button) => button.textContent)).toEqual(items);
  });

  it('opens the route of a row', async () => {
    show(sophie);
    await userEvent.click(screen.getByRole('button', { name: 'MCP' }));
    expect(window.location.hash).toBe('#profile:mcp');
  });
});
