import { describe, expect, it } from 'vitest';
import type { Role, User } from '../../core/data/records';
import type { NodeEvent } from '../../core/data/relations';
import { matchesSearch } from '../../frame/kit/fields';
import { placeOver } from '../../../tests/support/placement';
import { pointAt } from '../../frame/kit/overlays';
import { ACCOUNT_MENU_PLACEMENT, ACCOUNT_MENU_WIDTH, emailProblem, historyLine, menuRoles, moreWord, occasionalQuota, roleBlurb, roleNeedsConfirmation, searchAccounts, searchIndex, sortAccounts } from './accountWords';

const person = (id: string, name: string, role: Role, fields: Partial<User> = {}): User => ({ id, email: `${id}@atelier.fr`, name, role, active: true, ...fields });
const CAMILLE = person('00000000-0000-4000-8000-000000000001', 'Camille Martin', 'admin');

describe('history lines', () => {
  const event = (type: string, actor: string | null, payload: Record<string, unknown> = {}): NodeEvent => ({ id: 1, at: '2025-06-12T16:40:00+02:00', type, actor, payload });
  const GONE = '00000000-0000-4000-8000-0000000000de';

  it.each([
    ['a creation with its role', event('admin.user.created', CAMILLE.id, { role: 'occasional' }), 'Camille Martin a créé le compte (Occasionnel)'],
    ['a creation without role', event('admin.user.created', CAMILLE.id), 'Camille Martin a créé le compte'],
    ['a renaming by an external AI', event('admin.user.renamed', CAMILLE.id, { channel: 'mcp' }), 'Camille Martin a renommé le compte, par une IA externe (MCP)'],
    ['a role change with both roles', event('admin.user.role_changed', CAMILLE.id, { from: 'member', to: 'admin' }), 'Camille Martin a changé le rôle : Membre → Administrateur'],
    ['a role change missing one role', event('admin.user.role_changed', CAMILLE.id, { to: 'admin' }), 'Camille Martin a changé le rôle'],
    ['a deactivation by a deleted account', event('admin.user.deactivated', GONE), 'une personne désactivée a désactivé le compte'],
    ['a reactivation by the service, through an automation', event('admin.user.reactivated', 'system', { channel: 'automation' }), 'Kelvo a réactivé le compte, par une automatisation'],
    ['an event without actor, an unknown channel', event('admin.user.deactivated', null, { channel: 'fax' }), 'Kelvo a désactivé le compte'],
    ['a change by the assistant', event('admin.user.renamed', CAMILLE.id, { channel: 'assistant' }), 'Camille Martin a renommé le compte, par l’assistant'],
  ])('%s', (_case, given, words) => {
    expect(historyLine(given, [CAMILLE])).toBe(`12/06/2025 · 16:40 — ${words}`);
  });

  it('leaves out the types it does not tell', () => {
    expect(historyLine(event('admin.user.invited', CAMILLE.id), [CAMILLE])).toBeNull();
  });
});

describe('new account addresses', () => {
  it.each([
    ['a good address, spaces around', 'Camille Dupont', '  camille.dupont@atelier.fr ', null],
    ['name and address swapped', 'camille.dupont@atelier.fr', 'Camille Dupont', '« Camille Dupont » n’est pas une adresse e-mail : le nom et l’adresse semblent inversés.'],
    ['a bad address, a plain name', 'Camille Dupont', 'camille@atelier', '« camille@atelier » n’est pas une adresse e-mail.'],
    ['a dot right after the at sign', 'Camille Dupont', 'camille@.atelier.fr', '« camille@.atelier.fr » n’est pas une adresse e-mail.'],
    ['a space inside', 'Camille Dupont', 'camille dupont@atelier.fr', '« camille dupont@atelier.fr » n’est pas une adresse e-mail.'],
  ])('%s', (_case, name, email, problem) => {
    expect(emailProblem(name, email)).toBe(problem);
  });
});

describe('the role menu', () => {
  const JULIEN = person('julien', 'Julien Bernard', 'member');
  const CHLOE = person('chloe', 'Chloé Moreau', 'integrator');
  const LUCAS = person('lucas', 'Lucas Durand', 'occasional');
  const SUPER = person('super', 'Support', 'superadmin');
  const ANTOINE = person('antoine', 'Antoine Lefèvre', 'member', { active: false });

  it.each([
    ['an admin on a member', CAMILLE, JULIEN, ['member', 'admin']],
    ['an admin on an occasional: its own role not offered back', CAMILLE, LUCAS, ['member', 'admin']],
    ['an admin on an integrator, above her rank', CAMILLE, CHLOE, []],
    ['an admin on herself', CAMILLE, CAMILLE, []],
    ['an admin on a deactivated account', CAMILLE, ANTOINE, []],
    ['an integrator on the admin', CHLOE, CAMILLE, ['member', 'admin', 'integrator']],
    ['an integrator on a super-admin', CHLOE, SUPER, []],
    ['a super-admin on an integrator', SUPER, CHLOE, ['member', 'admin', 'integrator', 'superadmin']],
    ['a member on an occasional', JULIEN, LUCAS, ['member']],
  ] as const)('%s', (_case, actor, target, roles) => {
    expect(menuRoles(actor, target)).toEqual(roles);
  });

  it.each([
    ['member', 'admin', true],
    ['member', 'integrator', true],
    ['admin', 'integrator', true],
    ['occasional', 'member', false],
    ['admin', 'member', false],
    ['integrator', 'admin', false],
  ] as const)('from %s to %s asks to confirm: %s', (from, to, asks) => {
    expect(roleNeedsConfirmation(from, to)).toBe(asks);
  });

  it.each([
    ['room enough', { x: 100, y: 100 }, { x: 100, y: 100 }],
    ['near the right edge', { x: 990, y: 100 }, { x: 1024 - 280 - 8, y: 100 }],
    ['near the bottom', { x: 100, y: 700 }, { x: 100, y: 768 - 205 - 8 }],
    ['beyond the top left', { x: -40, y: -10 }, { x: 8, y: 8 }],
  ])('is placed at the pointer, kept inside the window: %s', async (_case, anchor, placed) => {
    const menu = { width: ACCOUNT_MENU_WIDTH, height: 205 };
    expect(await placeOver(ACCOUNT_MENU_PLACEMENT, pointAt(anchor), menu, { width: 1024, height: 768 })).toMatchObject(placed);
  });
});

describe('ordering and words', () => {
  it('sorts by name in French order, or newest first then by name', () => {
    const accounts = [
      person('e', 'Émile', 'member', { created_at: '2025-01-01T00:00:00Z' }),
      person('z', 'Zoé', 'member', { created_at: '2025-03-01T00:00:00Z' }),
      person('a', 'Alice', 'member', { created_at: '2025-01-01T00:00:00Z' }),
    ];
    expect(sortAccounts(accounts, 'name').map((a) => a.name)).toEqual(['Alice', 'Émile', 'Zoé']);
    expect(sortAccounts(accounts, 'created').map((a) => a.name)).toEqual(['Zoé', 'Alice', 'Émile']);
  });

  it('says the occasional quota in French digit grouping, or nothing before the quotas are in', () => {
    expect(roleBlurb('occasional', occasionalQuota([{ role: 'member', monthly_quota: 500 }, { role: 'occasional', monthly_quota: 1200 }]))).toBe(
      'Jusqu’à 1\u202f200 crédits, passage automatique en membre au-delà.',
    );
    expect(roleBlurb('occasional', occasionalQuota(null))).toBe('');
    expect([moreWord(1), moreWord(2)]).toEqual([' autre', ' autres']);
  });
});

describe('searching accounts', () => {
  const accounts = [
    person('a', 'Chloé Moreau', 'integrator', { email: 'chloe.moreau@atelier.fr' }),
    person('b', 'Julien Bernard', 'member', { email: 'julien@atelier.fr' }),
    person('c', '', 'member', { name: null, email: 'sans.nom@atelier.fr' }),
  ];

  it.each([
    ['', ['a', 'b', 'c']],
    ['  ', ['a', 'b', 'c']],
    ['chloe', ['a']],
    ['MOREAU chloé', ['a']],
    ['atelier', ['a', 'b', 'c']],
    ['julien moreau', []],
    ['sans.nom', ['c']],
    ['null', []],
  ])('"%s" finds what the kit’s search finds', (query, ids) => {
    const found = searchAccounts(searchIndex(accounts), query).map((account) => account.id);
    expect(found).toEqual(ids);
    expect(found).toEqual(accounts.filter((account) => matchesSearch(query, account.name, account.email)).map((account) => account.id));
  });
});
