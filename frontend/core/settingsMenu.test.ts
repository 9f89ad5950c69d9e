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
  const desktop = settingsMenu({ admin: true, mobile: false, mailScreen: false });
  const mobile = settingsMenu({ admin: true, mobile: true, mailScreen: false });
  it.each<[Route, typeof desktop, string]>([
    [{ screen: 'preferences' }, desktop, 'Préférences'],
    [{ screen: 'bottomNav' }, desktop, 'Barre du bas'],
    [{ screen: 'settings', key: 'context' }, desktop, 'Ce qu’il sait de moi'],
    [{ screen: 'company', key: 'footprint' }, desktop, 'Environnement'],
    [{ screen: 'company', key: 'footprint' }, mobile, 'Préférences'],
    [{ screen: 'mail' }, desktop, 'Préférences'],
    [{ screen: 'home' }, desktop, 'Préférences'],
  ])('%j', (route, menu, title) => {
    expect(settingsTitle(route, menu)).toBe(title);
  });
});
