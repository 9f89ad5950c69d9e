import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppProvider } from '../../core/app';
import { commonNoteTitle } from '../../core/data/nodes';
import { camille, reference } from '../../../tests/support/company';
import { TEST_APP_PARTS } from '../../../tests/support/app-parts';
import { BUILD_SHA, PRODUCT_VERSION } from '../../frame/errors';
import AboutPage from './AboutPage';
import { CHANGELOG_ENTRIES } from './changelog';
import type { UpdaterBridge, UpdaterStatus } from './updater';

vi.mock('../../core/data/nodes', async (original) => ({ ...(await original<typeof import('../../core/data/nodes')>()), commonNoteTitle: vi.fn() }));
vi.mock('../../core/data/conversations', async (original) => ({
  ...(await original<typeof import('../../core/data/conversations')>()),
  listFavorites: vi.fn(async () => []),
}));

const title = vi.mocked(commonNoteTitle);

function show(settings: Record<string, unknown> = {}) {
  window.location.hash = '#about';
  render(
    <AppProvider reference={{ ...reference, settings }} me={camille} refresh={() => {}} parts={TEST_APP_PARTS}>
      <AboutPage />
    </AppProvider>,
  );
}

function fakeBridge(status: UpdaterStatus, force: UpdaterBridge['force'] = async () => ({ applied: false, error: 'canal fermé' })) {
  const bridge = { status: vi.fn(async () => status), force: vi.fn(force) };
  vi.stubGlobal('kelvoUpdater', bridge);
  return bridge;
}

const row = (label: string) => screen.getByText(label).parentElement!;

beforeEach(() => {
  title.mockReset().mockImplementation(async (id) => (id === 'n-welcome' ? 'Bienvenue chez Lumière' : 'Actualité de décembre'));
});
afterEach(() => {
  vi.unstubAllGlobals();
  window.location.hash = '';
});

describe('About', () => {
  it('on the desktop shows who publishes Kelvo, the version, the changelog, and no update section', async () => {
    show();
    expect(screen.getByRole('heading', { name: 'À propos' })).toBeInTheDocument();
    expect(within(row('Version')).getByText(`${PRODUCT_VERSION} (${BUILD_SHA})`)).toBeInTheDocument();
    expect(within(row('Éditeur')).getByText('Tessaran')).toBeInTheDocument();
    const link = screen.getByRole('link', { name: 'En savoir plus sur Kelvo' });
    expect(link).toHaveAttribute('target', '_blank');
    expect(link.getAttribute('rel')).toContain('noreferrer');
    const history = screen.getByRole('region', { name: 'Historique des versions' });
    // The newest entries come with the screen, the older ones a few at a time after it, in the changelog's order.
    const headingOf = (entry: string) => entry.split('\n')[0]!.slice('## '.length);
    expect(within(history).getAllByRole('heading', { level: 2 })[0]).toHaveTextContent(headingOf(CHANGELOG_ENTRIES[0]!));
    await waitFor(() => expect(history.querySelectorAll('h2').length).toBeGreaterThan(8));
    expect(history.querySelectorAll('h2')[8]).toHaveTextContent(headingOf(CHANGELOG_ENTRIES[8]!));
    expect(screen.queryByRole('heading', { name: 'Version' })).toBeNull();
    expect(screen.queryByText('Page de bienvenue')).toBeNull();
  });

  it('lists the company’s welcome and news pages, and opens them', async () => {
    show({ 'company.welcome_page': { node: 'n-welcome' }, 'company.news_page': { node: 'n-news', shown_at: '2026-12-15T09:00:00+01:00' } });
    expect(await screen.findByText('Bienvenue chez Lumière')).toBeInTheDocument();
    expect(screen.getByText('Page de bienvenue')).toBeInTheDocument();
    expect(screen.getByText(/^Dernière actualité · 15/)).toBeInTheDocument();
    await userEvent.click(screen.getByText('Actualité de décembre'));
    expect(window.location.hash).toBe('#welcome:news');
  });
});

describe('the changelog', () => {
  it('is headed by the running version, then older ones, each headed "<version> — <date> — <title>"', () => {
    const headings = CHANGELOG_ENTRIES.map((entry) => {
      const heading = /^## (\d+)\.(\d+)\.(\d+) — (\d{4}-\d{2}-\d{2}) — \S.*$/m.exec(entry);
      expect(heading, entry.slice(0, 80)).not.toBeNull();
      return heading!;
    });
    expect(headings[0]!.slice(1, 4).join('.')).toBe(PRODUCT_VERSION);
    const versions = headings.map((heading) => Number(heading[1]) * 1000 + Number(heading[2]));
    expect(versions.every((version, index) => index === 0 || version < versions[index - 1]!)).toBe(true);
  });
});

describe('the mobile update section', () => {
  it.each([
    ['2.0.1 over 1.9.9', 'Mise à jour nécessaire', { native: '1.9.0', version: '1.9.9', update: { state: 'available', version: '2.0.1', registered: true } }],
    ['1.10.0 over 1.9.9', 'Mise à jour nécessaire', { native: '1.9.0', version: '1.9.9', update: { state: 'available', version: '1.10.0', registered: true } }],
    ['1.9.10 over 1.9.9', 'Mise à jour disponible', { native: '1.9.0', version: '1.9.9', update: { state: 'available', version: '1.9.10', registered: true } }],
    ['v2.0 over the app’s 1.9 when the bundle is builtin', 'Mise à jour nécessaire', { native: '1.9.0', version: 'builtin', update: { state: 'available', version: 'v2.0', registered: true } }],
    ['up to date', 'Aucune mise à jour disponible', { native: '1.9.0', version: '1.9.9', update: { state: 'up_to_date', registered: true } }],
    ['blocked', 'Mise à jour bloquée', { native: '1.9.0', version: '1.9.9', update: { state: 'blocked', registered: true } }],
    ['an unknown state', 'Vérification impossible', { native: '1.9.0', version: '1.9.9', update: { state: 'error' } }],
  ] as const)('%s reads "%s"', async (_case, pill, status) => {
    fakeBridge(status as UpdaterStatus);
    show();
    expect(await within(row('État')).findByText(pill)).toBeInTheDocument();
  });

  it('a builtin bundle shows the app’s version as current, and up to date offers the current version', async () => {
    fakeBridge({ native: '1.9.0', version: 'builtin', update: { state: 'up_to_date', registered: true } });
    show();
    expect(await within(row('Version actuelle')).findByText('1.9.0')).toBeInTheDocument();
    expect(within(row('Version disponible')).getByText('1.9.0')).toBeInTheDocument();
    expect(within(row('Version de l’application')).getByText('1.9.0')).toBeInTheDocument();
  });

  it.each([
    ['not registered', { state: 'available', version: '2.0.0', registered: false }, 'L’appareil n’a pas joint Capgo — vérifiez le réseau.'],
    [
      'blocked under the native build',
      { state: 'blocked', version: '1.8.0', registered: true, reason: 'disable_auto_update_under_native' },
      'Le canal sert le bundle 1.8.0, sous le build installé (1.9.0). Capgo ne redescend jamais sous la version native : le prochain bundle doit porter un numéro au-dessus de 1.9.0.',
    ],
    ['blocked for another reason', { state: 'blocked', registered: true, reason: 'channel_closed' }, 'Cet appareil joint Capgo, mais le canal refuse la mise à jour (channel_closed).'],
  ])('explains a device %s', async (_case, update, note) => {
    fakeBridge({ native: '1.9.0', version: '1.9.9', update });
    show();
    expect(await screen.findByText(note)).toBeInTheDocument();
  });

  it('a forced update that is not applied shows the error and reads the status again', async () => {
    const bridge = fakeBridge({ native: '1.9.0', version: '1.9.9', update: { state: 'blocked', registered: true } });
    show();
    await screen.findByText('Mise à jour bloquée');
    await userEvent.click(screen.getByRole('button', { name: 'Forcer la mise à jour' }));
    expect(await screen.findByText('Échec : canal fermé')).toBeInTheDocument();
    expect(bridge.force).toHaveBeenCalledOnce();
    expect(bridge.status).toHaveBeenCalledTimes(2);
  });

  it('a status that cannot be read offers to try again', async () => {
    const bridge = { status: vi.fn().mockRejectedValueOnce(new Error('pont indisponible')).mockResolvedValue({ native: '1.9.0', version: 'builtin', update: { state: 'up_to_date', registered: true } }), force: vi.fn() };
    vi.stubGlobal('kelvoUpdater', bridge);
    show();
    expect(await screen.findByText('pont indisponible')).toBeInTheDocument();
    expect(within(row('État')).getByText('…')).toBeInTheDocument();
    await act(() => userEvent.click(screen.getByRole('button', { name: /Réessayer/ })));
    expect(await screen.findByText('Aucune mise à jour disponible')).toBeInTheDocument();
  });
});
