import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ME, renderInApp, testReference } from '../../tests/support/app';
import type { User } from '../core/data/records';
import { PersonPicker } from './PersonPicker';

const person = (id: string, name: string, email: string): User => ({ id, name, email, role: 'member', active: true });
const PEOPLE = [
  person('u-helene', 'Hélène Durand', 'helene@exemple.fr'),
  person('u-hugo', 'Hugo Bernard', 'hugo@exemple.fr'),
  person('u-zoe', 'Zoé Lefèvre', 'zl@atelier.fr'),
  ME,
];

function openPicker(people: readonly User[] = PEOPLE) {
  const onPick = vi.fn();
  const onClose = vi.fn();
  renderInApp(<PersonPicker people={people} label="Ventes" onPick={onPick} onClose={onClose} />, testReference());
  const search = screen.getByRole('combobox', { name: 'Ajouter quelqu’un à « Ventes »' });
  return { onPick, onClose, search, user: userEvent.setup() };
}

const optionNames = () => screen.queryAllByRole('option').map((option) => within(option).getAllByText(/./, { ignore: '[aria-hidden="true"] *' })[0]?.textContent);
const highlighted = () => screen.queryAllByRole('option').filter((option) => option.getAttribute('aria-selected') === 'true');

afterEach(cleanup);

describe('PersonPicker', () => {
  it('opens focused on its search field, listing everyone with their e-mail, oneself marked', () => {
    const { search } = openPicker();
    expect(search).toHaveFocus();
    expect(search).toHaveAttribute('name', 'kelvo-workspace-member-search');
    expect(search).toHaveAttribute('placeholder', 'Rechercher quelqu’un…');
    expect(optionNames()).toEqual(['Hélène Durand', 'Hugo Bernard', 'Zoé Lefèvre', 'Camille — vous']);
    expect(screen.getByRole('option', { name: /Zoé Lefèvre/ })).toHaveTextContent('zl@atelier.fr');
    expect(highlighted()).toEqual([]);
  });

  it.each([
    ['by name without accents', 'helene', ['Hélène Durand']],
    ['by part of an e-mail', 'atelier', ['Zoé Lefèvre']],
    ['by several words in any order', 'bernard hu', ['Hugo Bernard']],
    ['by a shared e-mail domain', 'EXEMPLE.fr', ['Hélène Durand', 'Hugo Bernard', 'Camille — vous']],
  ])('filters %s', async (_case, query, expected) => {
    const { search, user } = openPicker();
    await user.type(search, query);
    expect(optionNames()).toEqual(expected);
  });

  it('highlights the first match while the query is not blank, nothing once it is blank again', async () => {
    const { search, user } = openPicker();
    await user.type(search, 'hu');
    expect(highlighted().map((option) => option.id)).toEqual([search.getAttribute('aria-activedescendant')]);
    expect(highlighted()[0]).toHaveTextContent('Hugo Bernard');
    await user.clear(search);
    await user.type(search, '   ');
    expect(highlighted()).toEqual([]);
    expect(search).not.toHaveAttribute('aria-activedescendant');
  });

  it('moves the highlight with the arrows, held within the list, and Enter picks it', async () => {
    const { search, user, onPick } = openPicker();
    await user.type(search, 'e');
    await user.keyboard('{ArrowUp}');
    expect(highlighted()[0]).toHaveTextContent('Hélène Durand');
    await user.keyboard('{ArrowDown}{ArrowDown}{ArrowDown}{ArrowDown}{ArrowDown}');
    expect(highlighted()[0]).toHaveTextContent('Camille — vous');
    await user.keyboard('{ArrowUp}{Enter}');
    expect(onPick).toHaveBeenCalledOnce();
    expect(onPick).toHaveBeenCalledWith(PEOPLE[2]);
  });

  it('Enter picks nobody while nothing is highlighted', async () => {
    const { search, user, onPick } = openPicker();
    await user.click(search);
    await user.keyboard('{Enter}');
    expect(onPick).not.toHaveBeenCalled();
  });

  it('the pointer highlights the option it moves over, and a click picks it', async () => {
    const { user, onPick } = openPicker();
    const hugo = screen.getByRole('option', { name: /Hugo Bernard/ });
    await user.pointer({ target: hugo });
    expect(hugo).toHaveAttribute('aria-selected', 'true');
    await user.click(screen.getByRole('option', { name: /Zoé Lefèvre/ }));
    expect(onPick).toHaveBeenCalledWith(PEOPLE[2]);
  });

  it('says nobody matches, with the query as typed', async () => {
    const { search, user, onPick } = openPicker();
    await user.type(search, 'xavier{Enter}');
    expect(screen.queryAllByRole('option')).toEqual([]);
    expect(screen.getByText('Personne ne correspond à « xavier ».')).toBeInTheDocument();
    expect(onPick).not.toHaveBeenCalled();
  });

  it.each([
    ['its close button', async (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole('button', { name: 'Fermer la recherche' }))],
    ['Escape', async (user: ReturnType<typeof userEvent.setup>) => user.keyboard('{Escape}')],
  ])('closes with %s', async (_case, close) => {
    const { user, onClose, onPick } = openPicker();
    await close(user);
    expect(onClose).toHaveBeenCalledOnce();
    expect(onPick).not.toHaveBeenCalled();
  });
});
