import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppProvider } from '../../core/app';
import { InApp, camille, reference, sophie } from '../../../tests/support/company';
import { TEST_APP_PARTS } from '../../../tests/support/app-parts';
import ProfilePage from './ProfilePage';
import { PUSH_SETTING } from './profileRules';

// Only the rows of this screen are looked at: the calls of its other sections answer nothing.
vi.mock('../../core/signin', async (original) => ({
  ...(await original<typeof import('../../core/signin')>()),
  loadSessions: vi.fn(async () => []),
  loadSsoOption: vi.fn(async () => null),
}));
vi.mock('../../core/data/nodes', async (original) => ({
  ...(await original<typeof import('../../core/data/nodes')>()),
  nodeTitleByKey: vi.fn(async () => undefined),
}));

vi.mock('../../admin/tools/McpAccess', () => ({ McpAccess: () => <h2>Comment brancher une IA</h2> }));

afterEach(() => {
  window.location.hash = '';
  vi.unstubAllGlobals();
});

describe('ProfilePage', () => {
  it('copies the person’s e-mail from its row, and shows the home page row', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    render(
      <InApp>
        <ProfilePage />
      </InApp>,
    );
    const row = screen.getByRole('heading', { name: 'Adresse e-mail' }).closest('.profile-row') as HTMLElement;
    await userEvent.click(within(row).getByRole('button', { name: camille.email }));
    expect(writeText).toHaveBeenCalledWith(camille.email);
    expect(within(row).getByText('Copié')).toBeInTheDocument();
    // The home page row is its own chunk, slow to transform on a busy machine.
    expect(await screen.findByRole('heading', { name: 'Note' })).toBeInTheDocument();
  }, 30_000);
});

describe('the phone notifications row', () => {
  it.each([
    ['refused on the phone', 'denied', 'Activées dans Kelvo, mais refusées dans les réglages de cet iPhone.'],
    ['allowed on the phone', 'granted', 'Envoi immédiat sur vos appareils autorisés.'],
    ['without the mobile app', undefined, 'Envoi immédiat sur vos appareils autorisés.'],
  ])('tells notifications %s', async (_case, permission, text) => {
    if (permission) vi.stubGlobal('kelvoNotifications', { permission: async () => permission });
    window.location.hash = '#profile';
    const settings = { ...reference.userSettings, [camille.id]: { ...reference.userSettings[camille.id], [PUSH_SETTING]: true } };
    render(
      <AppProvider reference={{ ...reference, me: camille, userSettings: settings }} me={camille} refresh={() => {}} parts={TEST_APP_PARTS}>
        <ProfilePage />
      </AppProvider>,
    );
    await screen.findByText(text);
  });
});

describe('the MCP tab', () => {
  const CLOSED = 'Le MCP n’est pas ouvert aux comptes occasionnels. Pour brancher ChatGPT, Claude ou une autre IA à Kelvo, demandez à votre administrateur de passer votre compte en membre.';

  it('tells an occasional account that MCP is not open to it, in place of the tab', () => {
    window.location.hash = '#profile:mcp';
    render(
      <InApp me={{ ...sophie, role: 'occasional' }}>
        <ProfilePage />
      </InApp>,
    );
    expect(screen.getByRole('heading', { name: 'MCP' })).toBeInTheDocument();
    expect(screen.getByText(CLOSED)).toBeInTheDocument();
    expect(screen.queryByRole('heading', { name: 'Comment brancher une IA' })).toBeNull();
  });

  it('shows a member the tab', async () => {
    window.location.hash = '#profile:mcp';
    render(
      <InApp me={sophie}>
        <ProfilePage />
      </InApp>,
    );
    expect(await screen.findByRole('heading', { name: 'Comment brancher une IA' })).toBeInTheDocument();
    expect(screen.queryByText(CLOSED)).toBeNull();
  });
});
