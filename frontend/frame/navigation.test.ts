import { afterEach, describe, expect, it, vi } from 'vitest';
import type { NodeType } from '../core/data/records';
import { documentRoute } from '../core/router';
import { greeting, isNewAccount } from '../conversations/HomePage';
import {
  MOBILE_NAV_ITEMS,
  NAV_ITEMS,
  TAGLINES,
  activeNavKey,
  creditIndicator,
  defaultCrumb,
  favoriteRoute,
  runStateLabel,
  runStatePhase,
  notificationPermission,
  setAppBadge,
  taglineOfDay,
} from './navigation';
import { shortcutLabel, shortcutMode } from './palette/palette';
import { CHIP_GAP, fittingChips, typeChips } from './palette/paletteChips';

afterEach(() => {
  process.env.TZ = 'Europe/Paris';
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('taglineOfDay', () => {
  // Far apart on purpose: Auckland's midnight is Los Angeles's morning of the day before.
  it.each(['Pacific/Auckland', 'America/Los_Angeles', 'Europe/Paris'])('changes at local midnight in %s, to the next tagline', (zone) => {
    process.env.TZ = zone;
    const beforeMidnight = new Date(2026, 11, 16, 23, 59).getTime();
    const afterMidnight = new Date(2026, 11, 17, 0, 1).getTime();
    const morning = new Date(2026, 11, 16, 8, 0).getTime();
    const before = TAGLINES.indexOf(taglineOfDay(beforeMidnight) as (typeof TAGLINES)[number]);
    expect(taglineOfDay(morning)).toBe(taglineOfDay(beforeMidnight));
    expect(taglineOfDay(afterMidnight)).toBe(TAGLINES[(before + 1) % TAGLINES.length]);
  });

  it('wraps to the first tagline after the thirteenth', () => {
    const seen = Array.from({ length: 14 }, (_, day) => taglineOfDay(new Date(2026, 0, 1 + day, 12).getTime()));
    expect(new Set(seen.slice(0, 13)).size).toBe(13);
    expect(seen[13]).toBe(seen[0]);
  });
});

describe('creditIndicator', () => {
  it.each([
    ['a warning past 80 %', { monthly: 1000, used: 850 }, { text: '150 crédits restants', tone: 'warning' }],
    ['used up, singular', { monthly: 1000, used: 1000 }, { text: '0 crédit restant', tone: 'danger' }],
    ['over the envelope', { monthly: 1000, used: 1200 }, { text: 'Enveloppe dépassée', tone: 'danger' }],
    ['digits grouped the French way', { monthly: 5000, used: 1 }, { text: '4\u202f999 crédits restants', tone: 'neutral' }],
    ['one left, singular', { monthly: 1000, used: 999 }, { text: '1 crédit restant', tone: 'warning' }],
    ['numbers sent as texts', { monthly: '1000', used: '100' }, { text: '900 crédits restants', tone: 'neutral' }],
    ['a quota of 0 is used up', { monthly: 0, used: 0 }, { text: '0 crédit restant', tone: 'danger' }],
    ['a quota of 0 with use is over', { monthly: 0, used: 3 }, { text: 'Enveloppe dépassée', tone: 'danger' }],
    ['a negative quota is used up', { monthly: -10, used: -20 }, { text: '10 crédits restants', tone: 'danger' }],
  ])('%s', (_case, envelope, expected) => {
    expect(creditIndicator(envelope)).toEqual(expected);
  });

  it.each([
    ['no envelope', undefined],
    ['a quota that is not a number', { monthly: 'beaucoup', used: 10 }],
    ['a use that is missing', { monthly: 1000 }],
    ['an empty quota', { monthly: '', used: 0 }],
    ['an endless quota', { monthly: Infinity, used: 0 }],
  ])('gives no indicator for %s', (_case, envelope) => {
    expect(creditIndicator(envelope)).toBeNull();
  });
});

describe('destinations', () => {
  it('adds the favorites after the tasks on the phone', () => {
    expect(NAV_ITEMS.map((item) => item.key)).toEqual(['home', 'docs', 'projects', 'tasks', 'automations', 'notifs']);
    expect(MOBILE_NAV_ITEMS.map((item) => item.key)).toEqual(['home', 'docs', 'projects', 'tasks', 'favorites', 'automations', 'notifs']);
  });

  it.each([
    [{ screen: 'conv', key: 'x' }, false, 'home'],
    [{ screen: 'conv', key: 'x' }, true, undefined],
    [{ screen: 'fiche', key: 'x' }, false, 'docs'],
    [{ screen: 'bottomNav' }, false, 'profile'],
    [{ screen: 'welcome', key: 'news' }, false, 'news'],
    [{ screen: 'welcome', key: 'welcome' }, false, 'welcome'],
    [{ screen: 'company' }, false, undefined],
  ] as const)('%o with a recent conversation open: %s highlights %s', (route, recentOpen, expected) => {
    expect(activeNavKey(route, recentOpen)).toBe(expected);
  });

  it.each([
    ['graph', 'Graphe'],
    ['homeEmpty', 'Chat'],
    ['company', 'Chat'],
  ])('the default crumb of %s is %s', (screen, crumb) => {
    expect(defaultCrumb(screen)).toBe(crumb);
  });

  it.each([
    ['ready', 'Réponse prête', 'done'],
    ['error', 'Interrompue', 'rejected'],
    ['cancelling', 'Arrêt en cours', 'todo'],
    ['pending', 'En file', 'doing'],
    ['completed', undefined, undefined],
    ['cancelled', undefined, undefined],
    ['toString', undefined, undefined],
    [null, undefined, undefined],
  ])('the run state %s reads %s', (state, label, phase) => {
    expect(runStateLabel(state)).toBe(label);
    expect(runStatePhase(state)).toBe(phase);
  });
});

describe('where documents open', () => {
  it.each([
    [{ key: 'fil', type: 'conversation' }, { screen: 'conv', key: 'fil' }],
    [{ key: 'devis', type: 'note' }, { screen: 'fiche', key: 'devis' }],
  ])('%o opens on %o', (node, route) => {
    expect(documentRoute(node)).toEqual(route);
  });

  it.each([
    [{ key: 'cat', type: 'note', content_only: true }, { screen: 'fiche', key: 'cat', view: 'reader' }],
    [{ key: 'cat', type: 'note', content_only: false }, { screen: 'fiche', key: 'cat' }],
    [{ key: 'fil', type: 'conversation', content_only: false }, { screen: 'conv', key: 'fil' }],
  ])('the favorite %o opens on %o', (favorite, route) => {
    expect(favoriteRoute(favorite)).toEqual(route);
  });
});

describe('setAppBadge', () => {
  it('sets the count, clears it at 0, and only logs a failure', async () => {
    const bridge = { setBadge: vi.fn(), clearBadge: vi.fn().mockRejectedValue(new Error('refusé')) };
    vi.stubGlobal('kelvoNotifications', bridge);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await setAppBadge(7);
    expect(bridge.setBadge).toHaveBeenCalledWith(7);
    await setAppBadge(0);
    expect(bridge.clearBadge).toHaveBeenCalled();
    expect(warn).toHaveBeenCalledWith('[Kelvo notifications] badge non synchronisé', expect.any(Error));
  });
});

describe('notificationPermission', () => {
  it.each([
    ['no mobile app', null, undefined],
    ['an app without the question', null, {}],
    ['a refusal', 'denied', { permission: () => 'denied' }],
    ['a grant, answered later', 'granted', { permission: () => Promise.resolve('granted') }],
    ['an answer that is no word', null, { permission: () => ({ state: 'granted' }) }],
    ['no answer', null, { permission: () => undefined }],
  ])('with %s, the permission is %s', async (_case, expected, bridge) => {
    if (bridge) vi.stubGlobal('kelvoNotifications', bridge);
    expect(await notificationPermission()).toBe(expected);
  });

  it('tells a failing question as unknown and logs it', async () => {
    vi.stubGlobal('kelvoNotifications', { permission: () => Promise.reject(new Error('pont fermé')) });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await notificationPermission()).toBeNull();
    expect(warn).toHaveBeenCalledWith('[Kelvo notifications] autorisation illisible', expect.any(Error));
  });
});

describe('palette shortcuts', () => {
  it.each([
    [{ key: 'k', ctrlKey: true, metaKey: false }, 'search'],
    [{ key: 'K', ctrlKey: false, metaKey: true }, 'search'],
    [{ key: 'n', ctrlKey: true, metaKey: false }, 'discuss'],
    [{ key: 'k', ctrlKey: true, metaKey: true }, undefined],
    [{ key: 'k', ctrlKey: false, metaKey: false }, undefined],
    [{ key: 'j', ctrlKey: true, metaKey: false }, undefined],
  ])('%o toggles %s', (event, mode) => {
    expect(shortcutMode(event)).toBe(mode);
  });

  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', '⌘K'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', '⌘K'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'Ctrl+K'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'Ctrl+K'],
  ])('%s labels the search shortcut %s', (agent, label) => {
    expect(shortcutLabel('K', agent)).toBe(label);
  });
});

describe('type chips', () => {
  const type = (key: string, label: string): NodeType =>
    ({ type: key, label, label_plural: null, icon: null, behaviors: null, properties_schema: null, content_schema: null, deprecated_properties: null }) as NodeType;

  it('orders project, folder and note first, then by count, then by label, and leaves out conversations and empty types', () => {
    const types = [type('task', 'Tâche'), type('note', 'Note'), type('contact', 'Contact'), type('event', 'Événement'), type('project', 'Projet'), type('conversation', 'Conversation'), type('file', 'Fichier')];
    const counts = { task: 4, note: 1, contact: 4, event: 4, project: 2, conversation: 40, file: 0 };
    expect(typeChips(types, counts).map((chip) => chip.type)).toEqual(['project', 'note', 'contact', 'event', 'task']);
  });

  it.each([
    ['everything fits', 400, [60, 60, 60], 3],
    ['everything fits exactly', 50 + 3 * (60 + CHIP_GAP), [60, 60, 60], 3],
    ['three fit beside "Tout" and the overflow chip', 50 + CHIP_GAP + 100 + 3 * (60 + CHIP_GAP), [60, 60, 60, 60, 60], 3],
    ['none fits', 120, [60, 60], 0],
  ])('%s', (_case, row, widths, shown) => {
    expect(fittingChips(row, 50, widths, 100)).toBe(shown);
  });
});

describe('home', () => {
  it.each([
    ['Camille Martin', 'Bonjour Camille.'],
    ['  Sophie  ', 'Bonjour Sophie.'],
    ['', 'Bonjour.'],
    ['   ', 'Bonjour.'],
    [null, 'Bonjour.'],
  ])('greets %j with %s', (name, text) => {
    expect(greeting(name)).toBe(text);
  });

  it.each([
    ['3 weeks old', 21, true],
    ['5 weeks old', 35, false],
  ])('an account %s sees the discovery card: %s', (_case, days, shown) => {
    const now = new Date(2026, 11, 17, 12).getTime();
    expect(isNewAccount(new Date(now - days * 86_400_000).toISOString(), now)).toBe(shown);
  });
});
