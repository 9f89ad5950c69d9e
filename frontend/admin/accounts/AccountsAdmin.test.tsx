import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { PublicError } from '../../core/api';
import { AppProvider } from '../../core/app';
import { createUser, inviteAccount, neverSignedIn, setUserRole } from '../../core/data/admin';
import type { ReferenceData, Role, User } from '../../core/data/records';
import { reference as baseReference } from '../../../tests/support/company';
import { TEST_APP_PARTS } from '../../../tests/support/app-parts';
import AccountsAdmin from './AccountsAdmin';

vi.mock('../../core/data/admin', async (original) => ({
  ...(await original<typeof import('../../core/data/admin')>()),
  accountEvents: vi.fn(async () => []),
  createUser: vi.fn(),
  creditQuotas: vi.fn(async () => [{ role: 'occasional', monthly_quota: 100 }]),
  inviteAccount: vi.fn(),
  neverSignedIn: vi.fn(async () => []),
  setAccountActive: vi.fn(),
  setUserRole: vi.fn(),
}));
vi.mock('../../core/signin', async (original) => ({
  ...(await original<typeof import('../../core/signin')>()),
  loadSsoOption: vi.fn(async () => null),
}));

const create = vi.mocked(createUser);
const invite = vi.mocked(inviteAccount);
const changeRole = vi.mocked(setUserRole);

const person = (id: string, name: string, role: Role, fields: Partial<User> = {}): User => ({
  id, email: `${id}@atelier-lumiere.fr`, name, role, active: true, created_at: '2025-01-06T09:00:00+01:00', ...fields,
});
const CAMILLE = person('camille', 'Camille Martin', 'admin');
const JULIEN = person('julien', 'Julien Bernard', 'member');
const CHLOE = person('chloe', 'Chloé Moreau', 'integrator');

function show(me: User, accounts: User[], refresh = () => {}) {
  const reference: ReferenceData = { ...baseReference, users: accounts, accounts, me };
  return render(
    <AppProvider reference={reference} me={me} refresh={refresh} parts={TEST_APP_PARTS}>
      <AccountsAdmin />
    </AppProvider>,
  );
}

beforeEach(() => {
  create.mockReset();
  invite.mockReset().mockResolvedValue(undefined);
  changeRole.mockReset().mockResolvedValue(undefined);
  vi.mocked(neverSignedIn).mockReset().mockResolvedValue([]);
});

describe('AccountsAdmin', () => {
  it('shows 14 active accounts six at a time: "· 8 autres", then "· 2 autres", then all', async () => {
    const many = Array.from({ length: 13 }, (_, index) => person(`p${index}`, `Personne ${String(index).padStart(2, '0')}`, 'member'));
    show(CAMILLE, [CAMILLE, ...many, person('gone', 'Ancien', 'member', { active: false })]);
    const list = screen.getByRole('list', { name: 'Comptes' });
    expect(within(list).getAllByRole('listitem')).toHaveLength(6);
    await userEvent.click(screen.getByRole('button', { name: 'Afficher plus · 8 autres' }));
    expect(within(list).getAllByRole('listitem')).toHaveLength(12);
    await userEvent.click(screen.getByRole('button', { name: 'Afficher plus · 2 autres' }));
    expect(within(list).getAllByRole('listitem')).toHaveLength(14);
    expect(screen.queryByRole('button', { name: /Afficher plus/ })).toBeNull();
    expect(screen.getByText('14 comptes')).toBeInTheDocument();
    expect(within(screen.getByRole('list', { name: 'Comptes désactivés' })).getByText('Ancien')).toBeInTheDocument();
  });

  it('copies an account’s e-mail from its row', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    try {
      show(CAMILLE, [CAMILLE, JULIEN]);
      const row = screen.getByRole('listitem', { name: 'Julien Bernard' });
      await userEvent.click(within(row).getByRole('button', { name: JULIEN.email }));
      expect(writeText).toHaveBeenCalledWith(JULIEN.email);
      expect(within(row).getByText('Copié')).toBeInTheDocument();
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('says when no account matches, and clearing the search shows six again with the field focused', async () => {
    show(CAMILLE, [CAMILLE, JULIEN]);
    const field = screen.getByRole('searchbox', { name: 'Rechercher un compte' });
    await userEvent.type(field, 'zzz');
    const empty = screen.getByText('Aucun compte ne correspond à « zzz ».').parentElement!;
    await userEvent.click(within(empty).getByRole('button', { name: 'Effacer la recherche' }));
    expect(field).toHaveValue('');
    expect(field).toHaveFocus();
    expect(within(screen.getByRole('list', { name: 'Comptes' })).getAllByRole('listitem')).toHaveLength(2);
  });

  it('asks before giving an administering role, and applies it once confirmed', async () => {
    show(CAMILLE, [CAMILLE, JULIEN]);
    await userEvent.click(screen.getByRole('button', { name: 'Actions pour Julien Bernard' }));
    const roles = screen.getByRole('group', { name: 'Rôle' });
    expect(within(roles).getAllByRole('menuitem').map((item) => item.textContent)).toEqual(['Membre', 'Administrateur']);
    await userEvent.click(within(roles).getByRole('menuitem', { name: 'Administrateur' }));
    expect(screen.getByText('Donner le rôle Administrateur à Julien Bernard ?')).toBeInTheDocument();
    expect(changeRole).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole('button', { name: 'Confirmer' }));
    expect(changeRole).toHaveBeenCalledWith('julien', 'admin');
  });

  it('shows the server’s refusal of demoting the last admin in French above the list, and keeps the role shown', async () => {
    changeRole.mockRejectedValue(new PublicError('refused', 'the last active admin cannot be removed', false));
    show(CHLOE, [CAMILLE, CHLOE]);
    await userEvent.click(screen.getByRole('button', { name: 'Actions pour Camille Martin' }));
    await userEvent.click(within(screen.getByRole('group', { name: 'Rôle' })).getByRole('menuitem', { name: 'Membre' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('L’entreprise doit garder au moins un administrateur actif : nommez d’abord quelqu’un d’autre administrateur.');
    const row = screen.getByRole('listitem', { name: 'Camille Martin' });
    expect(within(row).getByText('Administrateur')).toBeInTheDocument();
  });

  it('sends the invitation again to an account that never signed in, once, and says it went', async () => {
    // Every read: the list reads it again after the invitation, and Julien still has not signed in.
    vi.mocked(neverSignedIn).mockResolvedValue(['julien', 'camille']);
    show(CAMILLE, [CAMILLE, JULIEN]);
    const julien = screen.getByRole('listitem', { name: 'Julien Bernard' });
    await userEvent.click(await within(julien).findByRole('button', { name: 'Renvoyer l’invitation' }));
    expect(invite).toHaveBeenCalledWith('julien@atelier-lumiere.fr', undefined, undefined);
    expect(await within(julien).findByRole('button', { name: 'Invitation envoyée' })).toBeDisabled();
    // Never to oneself.
    expect(within(screen.getByRole('listitem', { name: 'Camille Martin' })).queryByRole('button', { name: 'Renvoyer l’invitation' })).toBeNull();
  });

  it('opens an empty history with its sentence from the menu', async () => {
    show(CAMILLE, [CAMILLE, JULIEN]);
    await userEvent.click(screen.getByRole('button', { name: 'Actions pour Julien Bernard' }));
    await userEvent.click(screen.getByRole('menuitem', { name: 'Historique' }));
    const history = screen.getByRole('region', { name: 'Historique de Julien Bernard' });
    expect(await within(history).findByText('Aucun changement enregistré : ce compte existe depuis l’installation.')).toBeInTheDocument();
  });

  it('closes the menu on Escape and gives the focus back to its button', async () => {
    show(CAMILLE, [CAMILLE, JULIEN]);
    const button = screen.getByRole('button', { name: 'Actions pour Julien Bernard' });
    await userEvent.click(button);
    expect(screen.getByRole('menu')).toBeInTheDocument();
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(button).toHaveFocus();
  });
});

describe('AddAccount', () => {
  async function openForm(refresh = () => {}) {
    show(CAMILLE, [CAMILLE, JULIEN], refresh);
    await userEvent.click(screen.getByRole('button', { name: 'Ajouter quelqu’un' }));
    return screen.getByRole('region', { name: 'Ajouter quelqu’un' });
  }

  it('with the name and the address swapped, says so and sends nothing', async () => {
    const form = await openForm();
    await userEvent.type(within(form).getByRole('textbox', { name: 'Prénom et nom' }), 'camille.dupont@atelier-lumiere.fr');
    await userEvent.type(within(form).getByRole('textbox', { name: 'E-mail' }), 'Camille Dupont');
    await userEvent.click(within(form).getByRole('button', { name: 'Créer et inviter' }));
    expect(within(form).getByText('« Camille Dupont » n’est pas une adresse e-mail : le nom et l’adresse semblent inversés.')).toBeInTheDocument();
    expect(create).not.toHaveBeenCalled();
    expect(invite).not.toHaveBeenCalled();
    await userEvent.type(within(form).getByRole('textbox', { name: 'E-mail' }), 'x');
    expect(within(form).queryByText(/semblent inversés/)).toBeNull();
  });

  it('creates the account trimmed, once; a failed invitation is sent again from the same form', async () => {
    const refresh = vi.fn();
    create.mockResolvedValue(person('marion', 'Marion Roux', 'occasional', { email: 'marion.roux@atelier-lumiere.fr' }));
    invite.mockRejectedValueOnce(new PublicError('unavailable', 'Le serveur ne répond pas. Réessayez.', true));
    const form = await openForm(refresh);
    await userEvent.type(within(form).getByRole('textbox', { name: 'Prénom et nom' }), ' Marion Roux ');
    await userEvent.type(within(form).getByRole('textbox', { name: 'E-mail' }), ' marion.roux@atelier-lumiere.fr ');
    await userEvent.click(within(form).getByRole('radio', { name: /Occasionnel/ }));
    expect(within(form).getByText('Jusqu’à 100 crédits, passage automatique en membre au-delà.')).toBeInTheDocument();
    await userEvent.click(within(form).getByRole('button', { name: 'Créer et inviter' }));
    expect(await within(form).findByRole('alert')).toHaveTextContent('Le serveur ne répond pas. Réessayez.');
    expect(create).toHaveBeenCalledWith('marion.roux@atelier-lumiere.fr', 'Marion Roux', 'occasional');
    expect(refresh).toHaveBeenCalled();
    expect(within(form).getByRole('textbox', { name: 'E-mail' })).toBeDisabled();

    await userEvent.click(within(form).getByRole('button', { name: 'Renvoyer l’invitation' }));
    expect(create).toHaveBeenCalledOnce();
    expect(invite).toHaveBeenCalledTimes(2);
    expect(invite).toHaveBeenLastCalledWith('marion.roux@atelier-lumiere.fr', undefined, undefined);
    expect(await screen.findByRole('status')).toHaveTextContent('Invitation envoyée à marion.roux@atelier-lumiere.fr : un lien de connexion valable sept jours.');
    expect(screen.queryByRole('region', { name: 'Ajouter quelqu’un' })).toBeNull();
    expect(screen.getByRole('button', { name: 'par date de création' })).toBeInTheDocument();
  });

  it('offers the roles the person may give, the occasional one included, member chosen', async () => {
    const form = await openForm();
    const radios = within(form).getAllByRole('radio');
    expect(radios.map((radio) => (radio as HTMLInputElement).value)).toEqual(['occasional', 'member', 'admin']);
    expect(within(form).getByRole('radio', { name: /Membre/ })).toBeChecked();
  });
});

