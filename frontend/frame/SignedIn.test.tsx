import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFetch, json } from '../../tests/support/fake-fetch';
import { setServer, setSession } from '../core/api';
import type { ReferenceData, User } from '../core/data/records';
import { PUBLIC_LINK_REFUSED } from '../core/data/publications';
import { ONBOARDING_AVATAR_KEY, ONBOARDING_NAME_KEY } from '../core/signin';
import bridge from '../../src/shell/scripts/bridge.json';
import { CALL_MESSAGE } from '../core/shell';
import SignedIn, { ONBOARDING_NOT_SAVED, screenTitle } from './SignedIn';
import { UNTIL_SEEN } from '../../tests/support/waits';

// The document screen's chunk never arrives here: what the frame shows while a screen is on its way.
vi.mock('../documents/page/DocumentScreen', () => new Promise(() => {}));

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  localStorage.clear();
  window.history.replaceState(null, '', '/');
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

describe('the first signed-in start', () => {
  const me: User = { id: 'u-bruno', email: 'bruno@exemple.fr', name: 'Bruno', role: 'member', active: true, welcomed_at: '2026-12-01T09:00:00Z' };
  const reference: ReferenceData = {
    types: [], edgeKinds: [], workspaces: [], users: [me], accounts: [], me, memberships: [],
    settings: {}, userSettings: {}, templates: {}, preferredWorkspaces: {}, mailScreen: false,
  };

  it('says when the choices made before sign-in could not be saved, and keeps them for the next start', async () => {
    setServer('https://acme.kelvo.cloud');
    setSession({ access_token: 'a.b.c', refresh_token: 'r' });
    localStorage.setItem(ONBOARDING_NAME_KEY, 'Maxime');
    localStorage.setItem(ONBOARDING_AVATAR_KEY, 'avatar-03');
    installFetch((request) =>
      request.path.startsWith('/db/settings') && request.method === 'POST'
        ? json({ detail: { code: 'unavailable', message: 'Service indisponible.', retry: true } }, 503)
        : json([]),
    );
    render(<SignedIn reference={reference} reload={async () => {}} signedIn={false} initialScreen="home" />);
    // The frame mounts its navigation and home first: more than a second on a busy machine.
    expect(await screen.findByText(ONBOARDING_NOT_SAVED)).toBeInTheDocument();
    expect(screen.getByText('Service indisponible. Nouvel essai au prochain démarrage.')).toBeInTheDocument();
    expect([localStorage.getItem(ONBOARDING_NAME_KEY), localStorage.getItem(ONBOARDING_AVATAR_KEY)]).toEqual(['Maxime', 'avatar-03']);
  });

  it('refuses a public link that climbs out of the publications, without asking for its proof', async () => {
    setServer('https://acme.kelvo.cloud');
    setSession({ access_token: 'a.b.c', refresh_token: 'r' });
    const requests = installFetch(() => json([]));
    window.history.replaceState(null, '', '/#pub:../../api/auth/me');
    render(<SignedIn reference={reference} reload={async () => {}} signedIn={false} initialScreen="pub" />);
    expect(await screen.findByRole('alert')).toHaveTextContent(PUBLIC_LINK_REFUSED);
    expect(requests.filter((request) => request.path.includes('/publications/proof'))).toEqual([]);
    expect(screen.getByRole('button', { name: 'Ouvrir Kelvo' })).toBeInTheDocument();
  });

  it('tells the shell it takes the call panel’s text only once it listens for it', async () => {
    setServer('https://acme.kelvo.cloud');
    setSession({ access_token: 'a.b.c', refresh_token: 'r' });
    installFetch(() => json([]));
    const listening: boolean[] = [];
    const addListener = vi.spyOn(window, 'addEventListener');
    (window as unknown as Record<string, unknown>)[bridge.global] = {
      invoke(command: string) {
        if (command === 'call_listener_ready') listening.push(addListener.mock.calls.some(([type]) => type === CALL_MESSAGE));
        return Promise.resolve(null);
      },
    };
    try {
      render(<SignedIn reference={reference} reload={async () => {}} signedIn={false} initialScreen="home" />);
      await vi.waitFor(() => expect(listening).toEqual([true]), UNTIL_SEEN);
    } finally {
      delete (window as unknown as Record<string, unknown>)[bridge.global];
      addListener.mockRestore();
    }
  });

  it('keeps the sidebar shown while the next screen is still on its way', async () => {
    setServer('https://acme.kelvo.cloud');
    setSession({ access_token: 'a.b.c', refresh_token: 'r' });
    installFetch(() => json([]));
    render(<SignedIn reference={reference} reload={async () => {}} signedIn={false} initialScreen="home" />);
    const sidebar = await screen.findByRole('complementary', { name: 'Navigation' });
    await screen.findByRole('heading', { name: 'Bonjour Bruno.' });
    act(() => {
      window.location.hash = '#conv:devis-bellecour';
      window.dispatchEvent(new HashChangeEvent('hashchange'));
    });
    await vi.waitFor(() => expect(screen.queryByRole('heading', { name: 'Bonjour Bruno.' })).not.toBeInTheDocument(), UNTIL_SEEN);
    expect(sidebar).toBeVisible();
    expect(screen.getByRole('navigation', { name: 'Destinations' })).toBeVisible();
  });
});

describe('the monthly review after sign-in', () => {
  const me: User = { id: 'u-bruno', email: 'bruno@exemple.fr', name: 'Bruno', role: 'member', active: true, welcomed_at: '2026-12-01T09:00:00Z', created_at: '2025-02-03T08:30:00+01:00' };
  const reference: ReferenceData = {
    types: [], edgeKinds: [], workspaces: [], users: [me], accounts: [], me, memberships: [],
    settings: {}, userSettings: {}, templates: {}, preferredWorkspaces: {}, mailScreen: false,
  };

  afterEach(() => vi.useRealTimers());

  it.each([
    ['opens when last month has no review', [{ month: '2026-10-01' }], true],
    ['stays closed once last month is reviewed', [{ month: '2026-11-01' }], false],
  ])('%s', async (_case, reviews, opens) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-12-17T10:00:00+01:00'));
    setServer('https://acme.kelvo.cloud');
    setSession({ access_token: 'a.b.c', refresh_token: 'r' });
    const requests = installFetch((request) => json(request.path.startsWith('/db/assistant_reviews') ? reviews : []));
    render(<SignedIn reference={reference} reload={async () => {}} signedIn={false} initialScreen="home" />);
    await vi.waitFor(() => expect(requests.some((request) => request.path.startsWith(`/db/assistant_reviews?user_id=eq.${me.id}`))).toBe(true), UNTIL_SEEN);
    if (opens) expect(await screen.findByRole('dialog', { name: 'Bilan · nov.' })).toBeInTheDocument();
    else {
      await act(async () => {});
      expect(screen.queryByRole('dialog')).toBeNull();
    }
  });
});

describe('the signed-in frame', () => {
  const me: User = { id: 'u-bruno', email: 'bruno@exemple.fr', name: 'Bruno', role: 'member', active: true, welcomed_at: '2026-12-01T09:00:00Z' };
  const reference: ReferenceData = {
    types: [], edgeKinds: [], workspaces: [], users: [me], accounts: [], me, memberships: [],
    settings: {}, userSettings: {}, templates: {}, preferredWorkspaces: {}, mailScreen: false,
  };

  function signIn() {
    setServer('https://acme.kelvo.cloud');
    setSession({ access_token: 'a.b.c', refresh_token: 'r' });
  }

  /** A window of the given width as the narrow-layout media query sees it. */
  function windowOf(narrow: boolean) {
    vi.stubGlobal('matchMedia', (query: string) => ({
      matches: narrow,
      media: query,
      addEventListener: () => {},
      removeEventListener: () => {},
    }));
  }

  it('adds the contacts shared into the mobile app', async () => {
    signIn();
    const waiting = [{ name: 'camille.vcf', content: 'BEGIN:VCARD\nFN:Camille Martin\nEND:VCARD' }];
    vi.stubGlobal('kelvoSharedContacts', { take: async () => waiting.splice(0), clear: async () => false });
    const requests = installFetch((request) =>
      request.path.endsWith('/share/contact') ? json({ message: 'Camille Martin ajoutée à vos contacts.' }) : json([]),
    );
    render(<SignedIn reference={reference} reload={async () => {}} signedIn={false} initialScreen="home" />);
    expect(await screen.findByText('Camille Martin ajoutée à vos contacts.')).toBeInTheDocument();
    const sent = requests.filter((request) => request.path.endsWith('/share/contact'));
    expect(sent.map((request) => [request.method, request.headers.get('content-type'), request.body])).toEqual([
      ['POST', 'text/vcard', 'BEGIN:VCARD\nFN:Camille Martin\nEND:VCARD'],
    ]);
  });

  it.each([
    ['a wide window shows the profile', false, 'Mon profil'],
    ['a phone shows the settings menu', true, 'Vous'],
  ])('on #preferences, %s', async (_case, narrow, heading) => {
    signIn();
    windowOf(narrow);
    installFetch(() => json([]));
    window.history.replaceState(null, '', '/#preferences');
    render(<SignedIn reference={reference} reload={async () => {}} signedIn={false} initialScreen="preferences" />);
    expect(await screen.findByRole('heading', { name: heading })).toBeInTheDocument();
    expect(screen.queryByRole('heading', { name: narrow ? 'Mon profil' : 'Vous' })).toBeNull();
    // The title follows the screen in an effect, which may land after the heading.
    await expect.poll(() => document.title).toMatch(/^Préférences — /);
  });
});
