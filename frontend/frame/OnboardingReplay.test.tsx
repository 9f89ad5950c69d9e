import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { TEST_APP_PARTS } from '../../tests/support/app-parts';
import { AppProvider } from '../core/app';
import { PublicError } from '../core/api';
import type { ReferenceData, User } from '../core/data/records';
import { saveUserSetting } from '../core/data/admin';
import OnboardingReplay, { SETTING_NOT_SAVED } from './OnboardingReplay';
import { UNTIL_SEEN } from '../../tests/support/waits';

vi.mock('../core/data/admin', () => ({ saveUserSetting: vi.fn() }));
vi.mock('../core/data/conversations', () => ({ listFavorites: vi.fn(async () => []) }));

const me: User = { id: 'u-bruno', email: 'bruno@exemple.fr', name: 'Bruno', role: 'member', active: true };
const reference: ReferenceData = {
  types: [], edgeKinds: [], workspaces: [], users: [me], accounts: [], me, memberships: [],
  settings: {}, userSettings: { 'u-bruno': { 'assistant.name': 'Nina' } }, templates: {}, preferredWorkspaces: {}, mailScreen: false,
};

afterEach(() => {
  cleanup();
  vi.mocked(saveUserSetting).mockReset();
});

const gridFaces = () =>
  within(screen.getByRole('group', { name: 'Autres visages' }))
    .getAllByRole('button')
    .map((button) => button.getAttribute('aria-label')!.slice(-1));
const bigFace = () => screen.getByRole('img', { name: 'Le visage de Nina' }).getAttribute('src');

async function openFaceStep() {
  const user = userEvent.setup();
  const refresh = vi.fn();
  render(
    <AppProvider reference={reference} me={me} refresh={refresh} parts={TEST_APP_PARTS}>
      <OnboardingReplay onDone={vi.fn()} />
    </AppProvider>,
  );
  await user.click(screen.getByRole('button', { name: 'Continuer' }));
  await user.click(screen.getByRole('button', { name: 'Continuer' }));
  return { user, refresh };
}

describe('onboarding replay', () => {
  it('a face that could not be saved is put back in the grid and the big face, and the failure is shown', async () => {
    vi.mocked(saveUserSetting).mockRejectedValue(new PublicError('unavailable', 'Le serveur ne répond pas.', true));
    const { user, refresh } = await openFaceStep();
    expect(bigFace()).toContain('avatar-07');
    await user.click(screen.getByRole('button', { name: 'Choisir le visage 3' }));

    expect(await screen.findByText(SETTING_NOT_SAVED)).toBeInTheDocument();
    expect(screen.getByText('Le serveur ne répond pas.')).toBeInTheDocument();
    expect(bigFace()).toContain('avatar-07');
    // The grid settles its order in an effect after the failure shows: on a busy machine that is later.
    await waitFor(() => expect(gridFaces()).toEqual(['1', '2', '3', '4', '5', '6']));
    expect(refresh).not.toHaveBeenCalled();
  });

  it('a saved face stays picked and the reference data is reloaded', async () => {
    vi.mocked(saveUserSetting).mockResolvedValue();
    const { user, refresh } = await openFaceStep();
    await user.click(screen.getByRole('button', { name: 'Choisir le visage 3' }));

    expect(vi.mocked(saveUserSetting)).toHaveBeenCalledWith('u-bruno', 'assistant.avatar', 'avatar-03');
    await vi.waitFor(() => expect(refresh).toHaveBeenCalledTimes(1), UNTIL_SEEN);
    expect(bigFace()).toContain('avatar-03');
    expect(gridFaces()).toEqual(['1', '2', '7', '4', '5', '6']);
    expect(screen.queryByText(SETTING_NOT_SAVED)).not.toBeInTheDocument();
  });

  it('a name that could not be saved is said so', async () => {
    vi.mocked(saveUserSetting).mockRejectedValue(new PublicError('unavailable', 'Le serveur ne répond pas.', true));
    const { user } = await openFaceStep();
    const name = screen.getByRole('textbox', { name: 'Son nom' });
    await user.clear(name);
    await user.type(name, 'Léon');
    await user.tab();
    expect(await screen.findByText(SETTING_NOT_SAVED)).toBeInTheDocument();
    expect(vi.mocked(saveUserSetting)).toHaveBeenCalledWith('u-bruno', 'assistant.name', 'Léon');
  });
});
