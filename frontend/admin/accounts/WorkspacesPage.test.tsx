import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { PublicError } from '../../core/api';
import { AppProvider } from '../../core/app';
import { addMembership, removeMembership, setMembershipReadOnly, unarchiveWorkspace } from '../../core/data/admin';
import type { ReferenceData, User } from '../../core/data/records';
import { focusComposer } from '../../documents/discussion';
import { camille, reference as baseReference, sophie } from '../../../tests/support/company';
import { TEST_APP_PARTS } from '../../../tests/support/app-parts';
import WorkspacesPage from './WorkspacesPage';

vi.mock('../../core/data/admin', async (original) => ({
  ...(await original<typeof import('../../core/data/admin')>()),
  addMembership: vi.fn(),
  removeMembership: vi.fn(),
  setMembershipReadOnly: vi.fn(),
  unarchiveWorkspace: vi.fn(),
}));
vi.mock('../../documents/discussion', async (original) => ({
  ...(await original<typeof import('../../documents/discussion')>()),
  focusComposer: vi.fn(),
}));

const julien: User = { id: 'u-julien', email: 'julien@exemple.fr', name: 'Julien Bernard', role: 'member', active: true };
const antoine: User = { id: 'u-antoine', email: 'antoine@exemple.fr', name: 'Antoine Lefèvre', role: 'member', active: false };

const reference: ReferenceData = {
  ...baseReference,
  users: [camille, sophie, julien, antoine],
  accounts: [camille, sophie, julien, antoine],
  workspaces: [
    ...baseReference.workspaces.map((workspace) => (workspace.code === 'ventes' ? { ...workspace, confidentiality: 'internal' } : workspace)),
    { code: 'direction', label: 'Direction', private_to: null, confidentiality: 'restricted', archived: false },
    { code: 'salon', label: 'Salon 2024', private_to: null, confidentiality: 'internal', archived: true },
  ],
};

const refresh = vi.fn();
function show(me: User) {
  return render(
    <AppProvider reference={{ ...reference, me }} me={me} refresh={refresh} parts={TEST_APP_PARTS}>
      <WorkspacesPage />
    </AppProvider>,
  );
}

beforeEach(() => {
  refresh.mockReset();
  for (const mock of [addMembership, removeMembership, setMembershipReadOnly, unarchiveWorkspace]) vi.mocked(mock).mockReset().mockResolvedValue(undefined);
});

describe('WorkspacesPage', () => {
  it('puts the personal workspace first, then the shared ones, the others and the archived apart', () => {
    show(camille);
    const cards = screen.getAllByRole('region').map((region) => region.getAttribute('aria-label'));
    expect(cards).toEqual(['Camille Martin', 'Commun', 'Ventes', 'Les autres espaces', 'Direction', 'Les espaces rangés']);
    const ventes = screen.getByRole('region', { name: 'Ventes' });
    expect(within(ventes).getByText('2 personnes')).toBeInTheDocument();
    expect(within(ventes).getByText('Toute l’entreprise peut y être invitée')).toBeInTheDocument();
    expect(within(screen.getByRole('region', { name: 'Direction' })).getByText('Sur invitation')).toBeInTheDocument();
    expect(within(screen.getByRole('region', { name: 'Camille Martin' })).getByText('Vous seul')).toBeInTheDocument();
    expect(within(screen.getByRole('region', { name: 'Commun' })).getByText('Toute l’entreprise')).toBeInTheDocument();
  });

  it('lets an administrator change a level, remove someone and add an active account by keyboard', async () => {
    show(camille);
    const ventes = screen.getByRole('region', { name: 'Ventes' });
    await userEvent.click(within(ventes).getByRole('button', { name: /Qui y accède/ }));
    const members = within(ventes).getByRole('list', { name: 'Qui accède à Ventes' });
    expect(within(members).getAllByRole('listitem').map((item) => item.querySelector('span span')?.textContent)).toEqual(['Camille Martin — vous', 'Sophie Petit']);
    expect(within(members).getByText('Lecture seule', { selector: 'span span' })).toBeInTheDocument();

    await userEvent.click(within(members).getByRole('button', { name: 'Passer Sophie Petit en modification' }));
    expect(setMembershipReadOnly).toHaveBeenCalledWith('ventes', sophie.id, false);
    await userEvent.click(within(members).getByRole('button', { name: 'Me retirer' }));
    expect(removeMembership).toHaveBeenCalledWith('ventes', camille.id);

    await userEvent.click(within(ventes).getByRole('button', { name: 'Ajouter quelqu’un à « Ventes »' }));
    // Only active accounts that are not in yet: Antoine is deactivated.
    expect(within(ventes).getAllByRole('option').map((option) => option.textContent)).toEqual([expect.stringContaining('Julien Bernard')]);
    await userEvent.keyboard('jul{Enter}');
    expect(addMembership).toHaveBeenCalledWith('ventes', julien.id);
    expect(refresh).toHaveBeenCalled();
  });

  it.each([
    ['a level', setMembershipReadOnly, 'Passer Sophie Petit en modification', new PublicError('level_unchanged', 'Le niveau n’a pas été changé.', false)],
    ['a removal', removeMembership, 'Retirer Sophie Petit', new PublicError('membership_kept', 'La personne n’a pas été retirée de cet espace.', false)],
  ] as const)('shows %s the server did not make, the person still listed', async (_case, change, button, refusal) => {
    vi.mocked(change).mockRejectedValue(refusal);
    show(camille);
    const ventes = screen.getByRole('region', { name: 'Ventes' });
    await userEvent.click(within(ventes).getByRole('button', { name: /Qui y accède/ }));
    await userEvent.click(within(ventes).getByRole('button', { name: button }));
    expect(await screen.findByRole('alert')).toHaveTextContent(refusal.message);
    expect(within(ventes).getByText('Sophie Petit')).toBeInTheDocument();
  });

  it('asks the assistant for a new workspace and reopens an archived one', async () => {
    show(camille);
    await userEvent.click(screen.getByRole('button', { name: 'Un nouvel espace de travail' }));
    expect(focusComposer).toHaveBeenCalledWith(expect.any(Function), 'J’aimerais un nouvel espace de travail : ');
    await userEvent.click(screen.getByRole('button', { name: 'Rouvrir Salon 2024' }));
    expect(unarchiveWorkspace).toHaveBeenCalledWith('salon');
  });

  it('gives a member the list of who is in, with nothing to change', async () => {
    show(sophie);
    expect(screen.queryByRole('button', { name: 'Un nouvel espace de travail' })).toBeNull();
    const ventes = screen.getByRole('region', { name: 'Ventes' });
    await userEvent.click(within(ventes).getByRole('button', { name: /Qui y accède/ }));
    expect(within(ventes).getByText('Sophie Petit — vous')).toBeInTheDocument();
    expect(within(ventes).queryByRole('button', { name: /Passer|Retirer/ })).toBeNull();
    expect(within(ventes).queryByRole('button', { name: /Ajouter quelqu’un/ })).toBeNull();
  });
});
