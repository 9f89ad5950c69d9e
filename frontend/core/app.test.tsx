import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TEST_APP_PARTS } from '../../tests/support/app-parts';
import { AppProvider, AppScope, useApp, type AppContext, type AppParts } from './app';
import { useDraft, type DraftState } from './draft';
import { useScreenFilters, type ScreenFilters } from './screenFilters';
import type { ReferenceData, User } from './data/records';
import { routeHash, type Route } from './router';

vi.mock('./data/conversations', () => ({ listFavorites: vi.fn(async () => []) }));

const member: User = { id: 'u-bruno', email: 'bruno@exemple.fr', name: 'Bruno', role: 'member', active: true };
const admin: User = { ...member, id: 'u-claire', role: 'admin' };

const reference = (settings: Record<string, unknown> = {}, userSettings: ReferenceData['userSettings'] = {}) =>
  ({
    types: [], edgeKinds: [], workspaces: [], users: [member, admin], accounts: [], me: member, memberships: [],
    settings, userSettings, templates: {}, preferredWorkspaces: {}, mailScreen: false,
  }) satisfies ReferenceData;

const parts: AppParts = { ...TEST_APP_PARTS, isSettingsRoute: (route) => ['settings', 'profile', 'preferences'].includes(route.screen) };

let app: AppContext;
let drafted: DraftState;
let filtered: ScreenFilters;
let probeRenders = 0;
function Probe() {
  app = useApp();
  probeRenders += 1;
  return (
    <>
      <output aria-label="route">{routeHash(app.route)}</output>
      <StoresProbe />
    </>
  );
}

/** Apart from the route's probe: only it renders when the draft or the filters change. */
function StoresProbe() {
  drafted = useDraft();
  filtered = useScreenFilters();
  return null;
}

function mount(me: User = member, ref: ReferenceData = reference(), children: ReactNode = <Probe />) {
  return render(
    <AppProvider reference={ref} me={me} refresh={() => {}} parts={parts}>
      {children}
    </AppProvider>,
  );
}

/** Waits for the history traversal that history.go schedules. */
async function traversal() {
  await act(async () => {
    await new Promise<void>((resolve) => window.addEventListener('popstate', () => setTimeout(resolve, 0), { once: true }));
  });
}

const shown = () => screen.getByLabelText('route').textContent;

beforeEach(() => {
  // An entry outside the application, then the one it is opened on.
  window.history.replaceState(null, '', '/#outside');
  window.history.pushState(null, '', '/#home');
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  window.sessionStorage.clear();
});

describe('start-up', () => {
  it.each([
    ['#fiche:rapport/reader', member, 'fiche:rapport/reader'],
    ['#conv:rapport/reader', member, 'conv:rapport'],
    ['#users', member, 'home'],
    ['#users', admin, 'users'],
    ['#fiche:%E0%A4%A', member, 'home'],
    ['#nowhere', member, 'home'],
  ])('%s opened by a %s shows %s, and the address says so', (fragment, me, expected) => {
    window.history.replaceState(null, '', `/${fragment}`);
    mount(me);
    expect(shown()).toBe(expected);
    expect(window.location.hash).toBe(`#${expected}`);
    expect(window.history.state).toEqual({ kelvo: true, depth: 0 });
  });

  it('falls back to the kept public link, then forgets it', () => {
    window.history.replaceState(null, '', '/#nowhere');
    window.sessionStorage.setItem('kelvo.publication', 'equipe/rapport');
    mount();
    expect(shown()).toBe('pub:equipe/rapport');
    expect(window.sessionStorage.getItem('kelvo.publication')).toBeNull();
  });

  it('starts on the start page when the user chose one', () => {
    window.history.replaceState(null, '', '/');
    mount(member, reference({}, { 'u-bruno': { 'ui.startPage': { key: 'accueil' } } }));
    expect(shown()).toBe('start');
  });

  it('refuses use outside the provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => renderHook(() => useApp())).toThrow('useApp hors du fournisseur');
  });
});

describe('navigation', () => {
  it('pushes one entry per new route and none for the current one, closing menus in both cases', () => {
    mount();
    const length = window.history.length;
    act(() => app.go({ screen: 'tasks', view: 'all' }));
    expect(shown()).toBe('tasks/all');
    expect(window.location.hash).toBe('#tasks/all');
    expect(window.history.length).toBe(length + 1);
    expect(app.depth).toBe(1);

    act(() => app.set({ menu: 'actions', draft: 'Bonjour', typeFilter: 'note' }));
    act(() => app.go({ screen: 'tasks', view: 'all' }));
    expect(window.history.length).toBe(length + 1);
    expect(app.menu).toBeNull();
    expect(drafted.draft).toBe('Bonjour');
    expect(filtered.typeFilter).toBe('note');
  });

  it('guards routes given to go', () => {
    mount();
    act(() => app.go({ screen: 'users' }));
    expect(shown()).toBe('home');
  });

  it('goes back to the root entry after three steps, and the back button then leaves the application', async () => {
    mount();
    act(() => app.go({ screen: 'tasks' }));
    act(() => app.go({ screen: 'docs' }));
    act(() => app.go({ screen: 'fiche', key: 'a/b' }));
    expect(app.depth).toBe(3);

    act(() => app.goRoot({ screen: 'projects' }));
    await traversal();
    expect(shown()).toBe('projects');
    expect(app.depth).toBe(0);
    expect(window.location.hash).toBe('#projects');
    expect(window.history.state).toEqual({ kelvo: true, depth: 0 });

    window.history.back();
    await traversal();
    expect(window.location.hash).toBe('#outside');
  });

  it('follows the back and forward buttons with their depth', async () => {
    mount();
    act(() => app.go({ screen: 'tasks' }));
    act(() => app.go({ screen: 'fiche', key: 'x:y' }));
    act(() => app.set({ sheet: true }));

    window.history.back();
    await traversal();
    expect(shown()).toBe('tasks');
    expect(app.depth).toBe(1);
    expect(app.sheet).toBe(false);

    window.history.forward();
    await traversal();
    expect(shown()).toBe('fiche:x%3Ay');
    expect(app.route).toEqual({ screen: 'fiche', key: 'x:y' });
    expect(app.depth).toBe(2);
  });

  it('back at the root goes to the start route', () => {
    window.history.replaceState(null, '', '/#tasks');
    mount();
    act(() => app.back());
    expect(shown()).toBe('home');
    expect(app.depth).toBe(0);
  });

  it('takes fragments set from outside as a forward step, and ignores those that are not routes', async () => {
    mount();
    await act(async () => {
      window.location.hash = 'fiche:rapport';
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(shown()).toBe('fiche:rapport');
    expect(app.depth).toBe(1);

    await act(async () => {
      window.location.hash = 'fiche:%E0%A4%A';
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(app.route).toEqual({ screen: 'fiche', key: 'rapport' });

    await act(async () => {
      window.location.hash = 'users';
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(shown()).toBe('home');
    expect(window.location.hash).toBe('#home');
  });

  it('writes the guarded form back when a member on home types the fragment of a screen they may not see', async () => {
    mount();
    await act(async () => {
      window.location.hash = 'users';
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(shown()).toBe('home');
    expect(window.location.hash).toBe('#home');
    expect(app.depth).toBe(0);
  });

  it('leaves the settings for the screen they were opened from', async () => {
    mount();
    act(() => app.go({ screen: 'tasks' }));
    act(() => app.go({ screen: 'settings' }));
    act(() => app.go({ screen: 'settings', key: 'context' }));
    act(() => app.leavePreferences());
    await traversal();
    expect(shown()).toBe('tasks');
    expect(app.depth).toBe(1);
  });

  it('leaves settings opened directly for the start route', () => {
    window.history.replaceState(null, '', '/#profile');
    mount();
    act(() => app.leavePreferences());
    expect(shown()).toBe('home');
  });
});

describe('compose mode', () => {
  it('opens home in voice mode and clearing it leaves the fragment home', () => {
    window.history.replaceState(null, '', '/#home/voice');
    mount();
    expect(shown()).toBe('home');
    expect(app.composeMode).toBe('voice');
    act(() => app.clearComposeMode());
    expect(app.composeMode).toBeUndefined();
    expect(window.location.hash).toBe('#home');
  });
});

describe('links in content', () => {
  function Content() {
    return (
      <div>
        <Probe />
        <a href="node:rapport-q3">rapport</a>
        <a href="node:tmp_0123456789abcdef">fichier</a>
        <a href="#" data-node="kelvo://node/conversation/suivi">suivi</a>
        <div contentEditable="true" suppressContentEditableWarning>
          <a href="node:brouillon">brouillon</a>
        </div>
      </div>
    );
  }

  it.each([
    ['rapport', {}, 'fiche:rapport-q3', true],
    ['suivi', {}, 'conv:suivi', true],
    ['fichier', {}, 'home', false],
    ['brouillon', {}, 'home', false],
    ['rapport', { ctrlKey: true }, 'home', false],
    ['rapport', { button: 1 }, 'home', false],
  ])('a click on %s (%j) shows %s', (name, options, expected, prevented) => {
    mount(member, reference(), <Content />);
    const link = screen.getByText(name);
    let defaultPrevented = false;
    link.addEventListener('click', (event) => {
      defaultPrevented = event.defaultPrevented;
      event.preventDefault(); // jsdom would otherwise navigate
    });
    fireEvent.click(link, options);
    expect(shown()).toBe(expected);
    expect(defaultPrevented).toBe(prevented);
  });

  it('closes open menus on any click', () => {
    mount();
    act(() => app.set({ menu: 'row', spaceMenu: 'ventes' }));
    fireEvent.click(document.body);
    expect(app.menu).toBeNull();
    expect(app.spaceMenu).toBe('');
  });
});

describe('assistant identity', () => {
  it('tells the shell the name and face, with their defaults', () => {
    const events: unknown[] = [];
    const listener = (event: Event) => events.push((event as CustomEvent).detail);
    window.addEventListener('assistant-avatar', listener);
    mount(member, reference({ 'assistant.name': ' Camille ', 'company.name': ' Bouvier SA ' }, { 'u-bruno': { 'assistant.avatar': 'avatar-03' } }));
    window.removeEventListener('assistant-avatar', listener);
    expect(events).toEqual([{ avatar: 'avatar-03', name: 'Camille' }]);
    expect(app.companyName).toBe('Bouvier SA');
  });

  it('calls the assistant l’assistant without a name', () => {
    mount(member, reference({ 'assistant.name': '  ' }));
    expect(app.assistantName).toBe('l’assistant');
    expect(app.avatar).toBe('avatar-07');
  });
});

describe('scopes', () => {
  it('keeps its own menus and draft, passes the rest to the page', () => {
    let inner!: AppContext;
    let innerDraft!: DraftState;
    function Inner() {
      inner = useApp();
      innerDraft = useDraft();
      return null;
    }
    mount(
      member,
      reference(),
      <>
        <Probe />
        <AppScope route={{ screen: 'conv', key: 'k' } satisfies Route}>
          <Inner />
        </AppScope>
      </>,
    );
    expect(inner.route).toEqual({ screen: 'conv', key: 'k' });
    expect(inner.mobile).toBe(true);
    act(() => inner.set({ draft: 'dans le volet', actionMenu: 'row', typeFilter: 'task' }));
    expect(innerDraft.draft).toBe('dans le volet');
    expect(drafted.draft).toBe('');
    expect(app.actionMenu).toBe('');
    expect(filtered.typeFilter).toBe('task');

    const outside = vi.fn();
    document.addEventListener('keydown', outside);
    fireEvent.keyDown(document.body, { key: 'Escape' });
    document.removeEventListener('keydown', outside);
    expect(inner.actionMenu).toBe('');
    expect(outside).not.toHaveBeenCalled();
  });
});

describe('the draft and the filters', () => {
  it('change without rendering what reads the rest of the context', () => {
    mount();
    const before = probeRenders;
    act(() => app.set({ draft: 'Où en est le devis ?' }));
    act(() => app.set({ typeQuery: 'dev', typeFilter: 'note' }));
    expect(drafted.draft).toBe('Où en est le devis ?');
    expect([filtered.typeQuery, filtered.typeFilter]).toEqual(['dev', 'note']);
    expect(probeRenders).toBe(before);
    act(() => app.set({ draft: 'Où en est le devis ?', menu: 'actions' }));
    expect(probeRenders).toBe(before + 1);
  });

  it('loses its send failure, not its text, on a navigation', () => {
    mount();
    const failed = { message: 'La connexion au serveur a échoué.', retry: true };
    act(() => app.restoreDraft('Prépare le devis.', failed));
    act(() => app.go({ screen: 'docs' }));
    expect(drafted).toEqual({ draft: 'Prépare le devis.', sendFailed: null });
  });
});

describe('a message that could not be sent', () => {
  const failed = { message: 'La connexion au serveur a échoué.', retry: true };

  it.each([
    ['into an empty field', '', 'Prépare le devis.'],
    ['before what was typed meanwhile', 'Et ajoute la pose.', 'Prépare le devis.\n\nEt ajoute la pose.'],
    ['alone when only blanks were typed', '  ', 'Prépare le devis.'],
  ])('goes back %s, with its failure', (_case, typed, draft) => {
    mount();
    act(() => app.set({ draft: typed }));
    act(() => app.restoreDraft('Prépare le devis.', failed));
    expect([drafted.draft, drafted.sendFailed]).toEqual([draft, failed]);
  });

  it('goes back into the draft of the scope it was sent from', () => {
    let inner!: AppContext;
    let innerDraft!: DraftState;
    function Inner() {
      inner = useApp();
      innerDraft = useDraft();
      return null;
    }
    mount(member, reference(), (
      <>
        <Probe />
        <AppScope route={{ screen: 'conv', key: 'k' }}>
          <Inner />
        </AppScope>
      </>
    ));
    act(() => inner.set({ draft: 'Autre chose' }));
    act(() => inner.restoreDraft('Relance le client.', failed));
    expect([innerDraft.draft, innerDraft.sendFailed]).toEqual(['Relance le client.\n\nAutre chose', failed]);
    expect([drafted.draft, drafted.sendFailed]).toEqual(['', null]);
  });
});
