import { describe, expect, it } from 'vitest';
import type { Node, NodeType, ReferenceData, User } from './data/records';
import {
  archivedSpaces,
  assignableRoles,
  automationStatusOptions,
  canChangeRole,
  canEditNode,
  canToggleAccount,
  canWriteSpace,
  cardFields,
  deprecatedProperties,
  failureNotice,
  fieldLabel,
  hasCapability,
  invitableAccounts,
  joinableSpaces,
  kindLabel,
  memberSpaces,
  personalSpaceCode,
  propertyFormat,
  spaceLabel,
  spaceUsers,
  statusOf,
  statusPhase,
  typePresentation,
  typeStatuses,
  withMcpModules,
  writableSpaces,
  type Capability,
} from './rules';

const users: User[] = [
  { id: 'u-claire', email: 'claire@exemple.fr', name: 'Claire', role: 'admin', active: true },
  { id: 'u-bruno', email: 'bruno@exemple.fr', name: 'Bruno', role: 'member', active: true },
  { id: 'u-eloise', email: 'eloise@exemple.fr', name: 'Éloïse', role: 'member', active: true },
  { id: 'u-adam', email: 'adam@exemple.fr', name: 'Adam', role: 'member', active: false },
  { id: 'u-zoe', email: 'zoe@exemple.fr', name: 'Zoé', role: 'superadmin', active: true },
];

const ref: ReferenceData = {
  types: [],
  edgeKinds: [],
  workspaces: [
    { code: 'common', label: 'Entreprise', private_to: null, confidentiality: null, archived: false },
    { code: 'ventes', label: 'Ventes', private_to: null, confidentiality: null, archived: false },
    { code: 'perso-bruno', label: 'Bruno', private_to: 'u-bruno', confidentiality: null, archived: false },
    { code: 'achats', label: 'Achats', private_to: null, confidentiality: null, archived: false },
    { code: 'etudes', label: 'Études', private_to: null, confidentiality: null, archived: false },
    { code: 'zephyr', label: 'Zéphyr', private_to: null, confidentiality: null, archived: true },
    { code: 'ancien', label: 'Ancien', private_to: null, confidentiality: null, archived: true },
  ],
  users,
  accounts: users,
  me: users[1]!,
  memberships: [
    { user_id: 'u-bruno', workspace: 'common', read_only: false },
    { user_id: 'u-bruno', workspace: 'ventes', read_only: true },
    { user_id: 'u-bruno', workspace: 'perso-bruno', read_only: false },
    { user_id: 'u-bruno', workspace: 'zephyr', read_only: false },
    { user_id: 'u-claire', workspace: 'ventes', read_only: false },
    { user_id: 'u-adam', workspace: 'ventes', read_only: false },
  ],
  settings: {},
  userSettings: {},
  templates: {},
  preferredWorkspaces: {},
  mailScreen: false,
};

describe('workspaces', () => {
  it.each([
    ['perso-bruno', 'u-bruno', 'Personnel'],
    ['perso-bruno', 'u-claire', 'Bruno'],
    ['ventes', 'u-bruno', 'Ventes'],
    ['inconnu', 'u-bruno', 'inconnu'],
  ])('spaceLabel(%s) for %s is %s', (code, userId, expected) => {
    expect(spaceLabel(ref, code, userId)).toBe(expected);
  });

  it.each([
    ['u-bruno', 'common', true],
    ['u-bruno', 'ventes', false], // read-only membership
    ['u-bruno', 'achats', false], // no membership
    ['u-claire', 'ventes', true],
  ])('canWriteSpace(%s, %s) = %s', (userId, code, expected) => {
    expect(canWriteSpace(ref, userId, code)).toBe(expected);
  });

  it('lists the member’s spaces private first, without archived ones, and those they may write', () => {
    expect(memberSpaces(ref, 'u-bruno').map((w) => w.code)).toEqual(['perso-bruno', 'common', 'ventes']);
    expect(writableSpaces(ref, 'u-bruno').map((w) => w.code)).toEqual(['perso-bruno', 'common']);
    expect(personalSpaceCode(ref, 'u-bruno')).toBe('perso-bruno');
    expect(personalSpaceCode(ref, 'u-claire')).toBeUndefined();
  });

  it('offers to join open spaces by French label order and lists archived shared spaces', () => {
    expect(joinableSpaces(ref, 'u-bruno').map((w) => w.label)).toEqual(['Achats', 'Études']);
    expect(archivedSpaces(ref).map((w) => w.label)).toEqual(['Ancien', 'Zéphyr']);
  });

  it('lists members and the active accounts that may still be invited', () => {
    expect(spaceUsers(ref, 'ventes').map((u) => u.id)).toEqual(['u-claire', 'u-bruno', 'u-adam']);
    expect(invitableAccounts(ref, 'ventes').map((u) => u.name)).toEqual(['Éloïse', 'Zoé']);
  });
});

describe('roles', () => {
  it.each<[string, Capability, boolean]>([
    ['occasional', 'work', true],
    ['occasional', 'use_mcp', false],
    ['member', 'use_mcp', true],
    ['member', 'administer', false],
    ['admin', 'administer', true],
    ['admin', 'read_integrator_docs', false],
    ['integrator', 'test_assistant', true],
    ['integrator', 'name_superadmin', false],
    ['superadmin', 'name_superadmin', true],
    ['unknown', 'work', false],
  ])('%s has %s: %s', (role, capability, expected) => {
    expect(hasCapability(role, capability)).toBe(expected);
  });

  it.each([
    ['admin', true, ['occasional', 'member', 'admin']],
    ['admin', false, ['member', 'admin']],
    ['member', false, ['member']],
    ['superadmin', false, ['member', 'admin', 'integrator', 'superadmin']],
  ])('%s assigns (occasional allowed: %s) %j', (role, occasional, expected) => {
    expect(assignableRoles(role, occasional)).toEqual(expected);
  });

  const claire = users[0]!;
  const bruno = users[1]!;
  const zoe = users[4]!;
  it.each([
    ['an admin changes a member', claire, bruno, true, true],
    ['nobody changes themself', claire, claire, false, false],
    ['a member and an active superadmin', bruno, zoe, false, true],
    ['a member and an inactive superadmin', bruno, { ...zoe, active: false }, false, false],
    ['a superadmin and an admin', zoe, claire, true, true],
  ])('%s: role %s, toggle %s', (_case, actor, target, role, toggle) => {
    expect(canChangeRole(actor, target)).toBe(role);
    expect(canToggleAccount(actor, target)).toBe(toggle);
  });
});

const task: NodeType = {
  type: 'task',
  label: 'Tâche',
  label_plural: 'Tâches',
  icon: 'square-check',
  behaviors: { presentation: 'grid' },
  properties_schema: {
    statuses: {
      done: { label: 'Fait', phase: 'done', order: 3 },
      todo: { label: 'À faire', phase: 'todo', order: 1 },
      doing: { label: 'En cours', phase: 'doing', order: 2 },
      dropped: { label: 'Abandonné', phase: 'rejected' },
    },
    kinds: { bug: { label: 'Anomalie' } },
    properties: {
      due: { label: 'Échéance', format: 'date', order: 1 },
      tags: { label: 'Étiquettes', items: { format: 'text' }, order: 2 },
      urgent: { label: 'Urgent', format: 'boolean' },
    },
    card: { fields: ['planned_at', 'due', 'tags', 'urgent', 'updated_at', 'cron', 'client', 'missing'] },
  },
  content_schema: { client: { label: 'Client' } },
  deprecated_properties: { old: { label: 'Ancien' }, older: { label: 'Plus ancien' } },
};

const automation: NodeType = {
  type: 'automation',
  label: 'Automatisation',
  label_plural: 'Automatisations',
  icon: 'refresh-cw',
  behaviors: { schedulable: true },
  properties_schema: {
    statuses: {
      draft: { label: 'Brouillon', phase: 'todo', order: 1 },
      live: { label: 'En service', phase: 'doing', order: 2 },
      paused: { label: 'En pause', phase: 'todo', order: 3 },
      error: { label: 'En erreur', phase: 'rejected', order: 4 },
    },
  },
  content_schema: null,
  deprecated_properties: null,
};

function node(fields: Partial<Node>): Node {
  return {
    id: 'n1', type: 'task', workspace: 'common', key: 'k', title: 'T', status: null, kind: null, origin: 'human',
    planned_at: null, cron: null, last_run_at: null, failure_count: 0, run_as: null, summary: null, properties: {},
    version: 1, created_at: '2026-06-01T10:00:00Z', updated_at: '2026-06-17T12:00:00Z', archived: false, ...fields,
  };
}

describe('type schemas', () => {
  it('sorts statuses by order, a missing order last', () => {
    expect(typeStatuses(task).map((s) => s.key)).toEqual(['todo', 'doing', 'done', 'dropped']);
    expect(deprecatedProperties(task).map((p) => p.key)).toEqual(['old', 'older']);
  });

  it.each([
    [task, 'doing', 'En cours', 'doing'],
    [task, 'archive-me', 'archive-me', 'todo'],
    [undefined, 'x', 'x', 'todo'],
  ])('statusOf(%#) gives label and phase', (type, key, label, phase) => {
    expect(statusOf(type, key)).toMatchObject({ key, label, phase });
    expect(statusPhase(type, key)).toBe(phase);
  });

  it.each([
    [task, 'grid'],
    [{ ...task, behaviors: { presentation: 'gallery' } }, 'content'],
    [{ ...task, behaviors: null }, 'content'],
    [undefined, 'content'],
  ])('typePresentation(%#) = %s', (type, expected) => {
    expect(typePresentation(type as NodeType | undefined)).toBe(expected);
  });

  it.each([
    ['planned_at', 'Date planifiée'],
    ['created_at', 'Créé'],
    ['last_run_at', 'Dernier passage'],
    ['due', 'Échéance'],
    ['client', 'Client'],
    ['nowhere', 'nowhere'],
  ])('fieldLabel(%s) = %s', (field, expected) => {
    expect(fieldLabel(task, field)).toBe(expected);
  });

  it('names kinds and formats', () => {
    expect(kindLabel(task, 'bug')).toBe('Anomalie');
    expect(kindLabel(task, 'feature')).toBe('feature');
    expect(kindLabel(task, null)).toBe('');
    expect(propertyFormat(task.properties_schema!.properties!.tags)).toBe('text');
    expect(fieldLabel({ ...task, properties_schema: { planned_label: 'Livraison' } }, 'planned_at')).toBe('Livraison');
  });

  it('builds card fields in schema order, skipping empty values and unknown fields', () => {
    const now = new Date('2026-06-17T15:00:00Z').getTime();
    const card = cardFields(
      task,
      node({
        planned_at: '2026-07-01',
        properties: { due: '2026-06-30', tags: [], urgent: false },
        content_json: { client: 'Bouvier SA' },
      }),
      now,
    );
    expect(card.map(({ label, value }) => [label, value])).toEqual([
      ['Date planifiée', '01/07/2026'],
      ['Échéance', '30/06/2026'],
      ['Urgent', 'Non'],
      ['Dernière activité', 'il y a 3 heures'],
      ['Client', 'Bouvier SA'],
    ]);
  });

  it('shows a date property holding free text as that text', () => {
    const card = cardFields(task, node({ planned_at: null, properties: { due: 'fin mars' }, updated_at: 'hier' }));
    expect(card.map(({ label, value }) => [label, value])).toEqual([
      ['Échéance', 'fin mars'],
      ['Dernière activité', 'hier'],
    ]);
  });
});

describe('automations', () => {
  it.each([
    ['no runner, writable space', node({ workspace: 'common' }), 'u-bruno', true],
    ['runs as the user', node({ run_as: 'u-bruno' }), 'u-bruno', true],
    ['runs as someone else', node({ run_as: 'u-claire' }), 'u-bruno', false],
    ['read-only space', node({ workspace: 'ventes' }), 'u-bruno', false],
  ])('canEditNode: %s', (_case, n, userId, expected) => {
    expect(canEditNode(ref, n, userId)).toBe(expected);
  });

  const options = (status: string, runAs: string | null, userId: string) =>
    Object.fromEntries(
      automationStatusOptions(ref, automation, { status, run_as: runAs }, userId).map((o) => [o.key, o.hint ?? 'ok']),
    );

  it.each([
    ['live, run by Claire, seen by Bruno', 'live', 'u-claire', 'u-bruno',
      { draft: 'Réservé à Claire, au nom de qui elle s’exécute', live: 'ok', paused: 'ok', error: 'Posé par Kelvo après trois échecs de suite' }],
    ['paused, run by Claire, seen by Bruno', 'paused', 'u-claire', 'u-bruno',
      { draft: 'Réservé à Claire, au nom de qui elle s’exécute', live: 'ok', paused: 'ok', error: 'Posé par Kelvo après trois échecs de suite' }],
    ['error, run by Claire, seen by Bruno', 'error', 'u-claire', 'u-bruno',
      { draft: 'Réservé à Claire, au nom de qui elle s’exécute', live: 'ok', paused: 'Réservé à Claire, au nom de qui elle s’exécute', error: 'ok' }],
    ['live, run by Claire, seen by Claire', 'live', 'u-claire', 'u-claire',
      { draft: 'ok', live: 'ok', paused: 'ok', error: 'Posé par Kelvo après trois échecs de suite' }],
    ['draft, runner unknown to the reference', 'draft', 'u-gone', 'u-bruno',
      { draft: 'ok', live: 'Réservé à son exécutant, au nom de qui elle s’exécute', paused: 'Réservé à son exécutant, au nom de qui elle s’exécute', error: 'Posé par Kelvo après trois échecs de suite' }],
    ['draft without a runner', 'draft', null, 'u-bruno',
      { draft: 'ok', live: 'ok', paused: 'Elle n’est pas encore en service', error: 'Posé par Kelvo après trois échecs de suite' }],
  ])('%s', (_case, status, runAs, userId, expected) => {
    expect(options(status, runAs, userId)).toEqual(expected);
  });

  it('leaves every status enabled on a type that is not schedulable', () => {
    expect(automationStatusOptions(ref, task, { status: 'todo', run_as: 'u-claire' }, 'u-bruno').every((o) => !o.disabled)).toBe(true);
  });

  it.each([
    [automation, 'live', 0, undefined],
    [automation, 'live', 1, '1 échec consécutif. Nouvelle tentative à la prochaine échéance.'],
    [automation, 'error', 2, '2 échecs consécutifs. Nouvelle tentative à la prochaine échéance.'],
    [automation, 'error', 3, '3 échecs consécutifs. Exécutions suspendues : remettez-la en service pour réessayer.'],
    [automation, 'paused', 3, undefined],
    [task, 'live', 3, undefined],
  ])('failureNotice(%#)', (type, status, count, expected) => {
    expect(failureNotice(type, { status, failure_count: count })).toBe(expected);
  });
});

describe('modules open to outside AIs', () => {
  it.each([
    [['files'], ['library'], false, ['files', 'library']],
    [['files', 'library'], ['library'], true, ['files']],
    [['files'], ['files', 'files'], false, ['files']],
  ])('closing or opening in %j the keys %j (open %s) gives %j', (current, keys, open, result) => {
    expect(withMcpModules(current, keys, open)).toEqual(result);
  });
});
