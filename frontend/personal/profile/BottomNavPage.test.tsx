import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppProvider } from '../../core/app';
import { PublicError } from '../../core/api';
import { camille, reference } from '../../../tests/support/company';
import { TEST_APP_PARTS } from '../../../tests/support/app-parts';
import BottomNavPage from './BottomNavPage';

vi.mock('../../core/data/conversations', async (original) => ({
  ...(await original<typeof import('../../core/data/conversations')>()),
  listFavorites: vi.fn(async () => []),
}));

const BAR = ['home', 'tasks', 'docs', 'favorites'];

function show(setBar = vi.fn(async () => {})) {
  window.location.hash = '#bottomNav';
  render(
    <AppProvider reference={reference} me={camille} refresh={() => {}} parts={{ ...TEST_APP_PARTS, bottomNav: { bar: BAR, setBar } }}>
      <BottomNavPage />
    </AppProvider>,
  );
  return setBar;
}

afterEach(() => {
  window.location.hash = '';
});

describe('the bottom bar editor', () => {
  it('keeps the chat first, and marks the slot’s item and those shown elsewhere', async () => {
    show();
    const slots = within(screen.getByRole('list', { name: 'Barre du bas' })).getAllByRole('listitem');
    expect(slots[0]).toHaveTextContent('ChatToujours en premier');
    expect(within(slots[0]!).queryByRole('button')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Emplacement 3 : Bibliothèque' }));
    const items = within(screen.getByRole('menu')).getAllByRole('menuitem');
    expect(items.map((item) => item.textContent)).toEqual(['Projets', 'Bibliothèque', 'FavorisDéjà affiché', 'TâchesDéjà affiché', 'Automatisations', 'Profil']);
  });

  it.each([
    ['an item shown in slot 2 swaps the two', 'Tâches', ['home', 'docs', 'tasks', 'favorites']],
    ['an item not shown replaces the slot’s', 'Projets', ['home', 'tasks', 'projects', 'favorites']],
  ])('choosing in slot 3 %s', async (_case, chosen, saved) => {
    const setBar = show();
    await userEvent.click(screen.getByRole('button', { name: 'Emplacement 3 : Bibliothèque' }));
    await userEvent.click(within(screen.getByRole('menu')).getByRole('menuitem', { name: new RegExp(`^${chosen}`) }));
    expect(setBar).toHaveBeenCalledExactlyOnceWith(saved);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('choosing the slot’s own item, Escape or a click elsewhere close the menu without saving', async () => {
    const setBar = show();
    const slot = screen.getByRole('button', { name: 'Emplacement 2 : Tâches' });
    await userEvent.click(slot);
    await userEvent.click(within(screen.getByRole('menu')).getByRole('menuitem', { name: /^Tâches/ }));
    expect(screen.queryByRole('menu')).toBeNull();
    await userEvent.click(slot);
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    await userEvent.click(slot);
    await userEvent.click(screen.getByText('Ce que vous retirez reste dans le menu.'));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(setBar).not.toHaveBeenCalled();
  });

  it('puts the original bar back, and shows a refused save', async () => {
    const setBar = show(vi.fn(async () => Promise.reject(new PublicError('forbidden', 'Vous n’avez pas accès à cet élément.'))));
    await userEvent.click(screen.getByRole('button', { name: 'Rétablir la barre d’origine' }));
    expect(setBar).toHaveBeenCalledExactlyOnceWith(['home', 'tasks', 'docs', 'favorites']);
    expect(await screen.findByText('Vous n’avez pas accès à cet élément.')).toBeInTheDocument();
  });
});
