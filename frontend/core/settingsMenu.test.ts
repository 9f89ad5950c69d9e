import { describe, expect, it } from 'vitest';
import type { Route } from './router';
import { companySection, isSettingsRoute, settingsItemOf, settingsMenu, settingsTitle } from './settingsMenu';

function ids(flags: Parameters<typeof settingsMenu>[0]) {
  return settingsMenu(flags).map((group) => [group.label, group.items.map((item) => item.id)]);
}

describe('settingsMenu', () => {
  it('gives an administrator on the desktop every item, in order', () => {
    expect(ids({ admin: true, mobile: false, mailScreen: true })).toEqual([
      ['Vous', ['profile', 'mail', 'mcp', 'my-credits']],
      ['Mon assistant', ['appearance', 'context', 'my-tools']],
      [
        'Entreprise',
        ['company', 'users', 'company-tools', 'company-credits', 'footprint', 'publications', 'workspaces', 'types'],
      ],
    ]);
  });

  it('has no Environnement and no Publications on mobile', () => {
    const labels = settingsMenu({ admin: true, mobile: true, mailScreen: false })
      .flatMap((group) => group.items)
      .map((item) => item.label);
    expect(labels).not.toContain('Environnement');
    expect(labels).not.toContain('Publications');
    expect(labels).toContain('Comptes');
  });

  it('shows a member only the items for everyone, and the mail only with the mail screen', () => {
    expect(ids({ admin: false, mobile: false, mailScreen: false })).toEqual([
      ['Vous', ['profile', 'mcp', 'my-credits']],
      ['Mon assistant', ['appearance', 'context', 'my-tools']],
      ['Entreprise', ['company', 'workspaces', 'types']],
    ]);
  });

  it('gives each item its route and French label', () => {
    const items = settingsMenu({ admin: true, mobile: false, mailScreen: true }).flatMap((group) => group.items);
    const context = items.find((item) => item.id === 'context');
    expect(context).toEqual({ id: 'context', icon: 'book-open', label: 'Ce qu’il sait de moi', route: { screen: 'settings', key: 'context' } });
    expect(items.find((item) => item.id === 'company-tools')?.route).toEqual({ screen: 'company', key: 'tools' });
  });

  it('each item’s route belongs to that item', () => {
    for (const item of settingsMenu({ admin: true, mobile: false, mailScreen: true }).flatMap((group) => group.items)) {
      expect(settingsItemOf(item.route)).toBe(item.id);
    }
  });
});

describe('settingsItemOf', () => {
  it.each<[Route, string | undefined]>([
    [{ screen: 'preferences' }, 'profile'],
    [{ screen: 'connexion' }, 'profile'],
    [{ screen: 'bottomNav' }, 'profile'],
    [{ screen: 'profile', key: 'mcp' }, 'mcp'],
    [{ screen: 'profile', key: 'credits' }, 'my-credits'],
    [{ screen: 'profile', key: 'autre' }, 'profile'],
    [{ screen: 'settings' }, 'appearance'],
    [{ screen: 'settings', key: 'context' }, 'context'],
    [{ screen: 'company' }, 'company'],
    [{ screen: 'company', key: 'gmail' }, 'company-tools'],
    [{ screen: 'company', key: 'credits' }, 'company-credits'],
    [{ screen: 'company', key: 'footprint' }, 'footprint'],
    [{ screen: 'company', key: 'publications' }, 'publications'],
    [{ screen: 'type', key: 'note' }, 'types'],
    [{ screen: 'home' }, undefined],
    [{ screen: 'fiche', key: 'x' }, undefined],
  ])('%j belongs to %s', (route, id) => {
    expect(settingsItemOf(route)).toBe(id);
    expect(isSettingsRoute(route)).toBe(id !== undefined);
  });

  it.each([
    [undefined, 'general'],
    ['', 'general'],
    ['credits', 'credits'],
    ['footprint', 'footprint'],
    ['publications', 'publications'],
    ['slack', 'tools'],
  ])('companySection(%j) is %s', (key, section) => {
    expect(companySection(key)).toBe(section);
  });
});

describe('settingsTitle', () => {
  const admin = { admin: true, mailScreen: false };
  const member = { admin: false, mailScreen: false };
  it.each<[Route, typeof admin, string]>([
    [{ screen: 'preferences' }, admin, 'Préférences'],
    [{ screen: 'bottomNav' }, admin, 'Barre du bas'],
    [{ screen: 'settings', key: 'context' }, admin, 'Ce qu’il sait de moi'],
    // Left out of the phone's menu, yet a link opens it there: its header still names it.
    [{ screen: 'company', key: 'footprint' }, admin, 'Environnement'],
    [{ screen: 'company', key: 'publications' }, admin, 'Publications'],
    [{ screen: 'company', key: 'footprint' }, member, 'Préférences'],
    [{ screen: 'mail' }, admin, 'Préférences'],
    [{ screen: 'mail' }, { admin: true, mailScreen: true }, 'Courrier'],
    [{ screen: 'home' }, admin, 'Préférences'],
  ])('%j', (route, flags, title) => {
    expect(settingsTitle(route, flags)).toBe(title);
  });
});
