import { describe, expect, it } from 'vitest';
import type { NodeType, Outcome, Run } from '../../core/data/records';
import { actorLine, counted, dayGroup, durationText, lineErrorText, outcomeItems, runChip, runReason, runTitle } from './text';

const TASK: NodeType = {
  type: 'task',
  label: 'Tâche',
  label_plural: 'Tâches',
  icon: 'check-square',
  behaviors: null,
  properties_schema: {
    statuses: { todo: { label: 'À faire', phase: 'todo' }, done: { label: 'Fait', phase: 'done' } },
    kinds: { call: { label: 'Appel' } },
    planned_label: 'Échéance',
    properties: { priority: { label: 'Priorité', enum: ['basse', 'haute'] }, amount: { label: 'Montant' } },
  },
  content_schema: null,
  deprecated_properties: null,
};

function run(outcome: Outcome, extra: Partial<Run> = {}): Run {
  return {
    id: '30000000-0000-4000-8000-000000000001',
    started_at: '2026-12-17T09:00:00Z',
    finished_at: '2026-12-17T09:00:12Z',
    actor: null,
    status: 'ok',
    via: 'form',
    outcome,
    ...extra,
  };
}

describe('counted nouns', () => {
  it.each([
    [0, '0 création'],
    [1, '1 création'],
    [2, '2 créations'],
    [1500, '1\u202f500 créations'],
  ])('%d → %s', (n, text) => {
    expect(counted(n, 'création', 'créations')).toBe(text);
  });
});

describe('run titles', () => {
  it.each<[string, Run, string]>([
    ['one type, creations and a link', run({ applied: true, created: 3, linked: 1, types: ['task'] }), 'Tâches : 3 créations, 1 lien ajouté'],
    ['nothing written, lines failed', run({ applied: true, failed: 2 }), 'Aucun document écrit'],
    ['nothing to change', run({ applied: true, unchanged: 4 }), 'Rien à changer'],
    ['singular for one', run({ applied: true, updated: 1, unlinked: 1, types: ['task'] }), 'Tâches : 1 mise à jour, 1 lien retiré'],
    ['several types', run({ applied: true, updated: 2, types: ['task', 'note'] }), 'Documents : 2 mises à jour'],
    ['unknown single type', run({ applied: true, created: 1, types: ['ghost'] }), 'Documents : 1 création'],
    ['files produced', run({ applied: false, files: ['a', 'b'] }), '2 fichiers produits'],
    ['one file produced', run({ applied: false, files: ['a'] }), '1 fichier produit'],
    ['a computation', run({ applied: false }), 'Calcul effectué'],
    ['no applied flag', run({}), 'Exécution terminée'],
    ['still running', run({ applied: true, created: 1 }, { finished_at: null, status: null }), 'En cours'],
    ['failed', run({ error_code: 'BUSY' }, { status: 'error' }), 'Échec'],
    ['no mail', run({ error_code: 'no_mail' }, { status: 'error' }), 'Aucun mail à traiter'],
  ])('%s', (_, given, title) => {
    expect(runTitle(given, [TASK])).toBe(title);
  });
});

describe('chips', () => {
  it.each<[string, Run, ReturnType<typeof runChip>]>([
    ['failed run: its reason', run({ error_code: 'MEMORY_EXCEEDED' }, { status: 'error' }), { label: 'mémoire dépassée', warn: true }],
    ['failed lines', run({ applied: true, failed: 2 }), { label: '2 erreurs', warn: true }],
    ['one failed line', run({ applied: true, failed: 1, created: 3 }), { label: '1 erreur', warn: true }],
    ['up to date', run({ applied: true, unchanged: 4 }), { label: '4 déjà à jour', warn: false }],
    ['files', run({ applied: true, created: 1, files: ['f'] }), { label: '1 fichier', warn: false }],
    ['wrote, no files', run({ applied: true, created: 1 }), null],
    ['not applied', run({ applied: false, files: ['f'] }), null],
  ])('%s', (_, given, chip) => {
    expect(runChip(given)).toEqual(chip);
  });

  it('outcome chips follow a fixed order, with the failed lines as a warning', () => {
    const items = outcomeItems(run({ applied: true, files: ['a', 'b'], failed: 1, unlinked: 2, linked: 1, unchanged: 3, updated: 1, created: 2 }));
    expect(items.map(({ n, label, warn }) => `${n} ${label}${warn ? '!' : ''}`)).toEqual([
      '2 créés',
      '1 modifié',
      '3 déjà à jour',
      '1 lien ajouté',
      '2 liens retirés',
      '1 non écrite!',
      '2 fichiers',
    ]);
    expect(outcomeItems(run({ error_code: 'BUSY', created: 3 }, { status: 'error' }))).toEqual([{ n: null, label: 'calcul occupé, à relancer', warn: true }]);
  });
});

describe('reasons', () => {
  it.each<[string, Outcome, string]>([
    ['run code first', { error_code: 'BUDGET_EXCEEDED', errors: [{ code: 'BAD_VALUE' }] }, 'temps de calcul dépassé'],
    ['else the first line’s code', { errors: [{ code: 'SAME_TARGET' }, { code: 'BAD_VALUE' }] }, 'même document visé deux fois'],
    ['second table', { error_code: 'automation_access_denied' }, 'accès à l’automatisation retiré'],
    ['unknown code raw', { error_code: 'QUOTA_PLANETAIRE' }, 'QUOTA_PLANETAIRE'],
    ['inherited name is not a code', { error_code: 'constructor' }, 'constructor'],
    ['no code', {}, 'raison inconnue'],
  ])('%s', (_, outcome, reason) => {
    expect(runReason(run(outcome, { status: 'error' }))).toBe(reason);
  });
});

describe('actor lines', () => {
  const ME = 'u-me';
  const users = [
    { id: ME, name: 'Camille Martin', email: 'camille@example.fr' },
    { id: 'u-2', name: 'Hugo Bernard', email: 'hugo@example.fr' },
  ];
  it.each<[string, Partial<Run>, string]>([
    ['me from the screen', { actor: ME, via: 'form' }, 'Vous, depuis l’écran'],
    ['a colleague through the assistant', { actor: 'u-2', via: 'agent' }, 'Hugo Bernard, par l’assistant'],
    ['unknown person through MCP', { actor: 'u-9', via: 'mcp' }, 'Quelqu’un, par MCP'],
    ['automation with its title', { actor: 'u-2', via: 'automation', outcome: { automation: { title: 'Relance' } } }, 'Hugo Bernard, Relance, automation'],
    ['automation without title', { actor: 'automation', via: 'automation' }, 'Quelqu’un, automation'],
    ['automation started by a tool client', { actor: ME, via: 'automation', outcome: { trigger: 'mcp', automation: { title: 'Relance' } } }, 'Vous, par MCP'],
    ['no channel', { actor: ME, via: null }, 'Vous'],
  ])('%s', (_, extra, line) => {
    expect(actorLine(run({}, extra), ME, users)).toBe(line);
  });
});

describe('day groups (Paris time)', () => {
  // Thursday 17 December 2026, 10:00 in Paris; Monday is the 14th.
  const thursday = Date.parse('2026-12-17T10:00:00+01:00');
  const monday = Date.parse('2026-12-14T10:00:00+01:00');
  it.each<[string, string, number, string]>([
    ['midnight today', '2026-12-17T00:00:00+01:00', thursday, 'Aujourd’hui'],
    ['23:59 yesterday', '2026-12-16T23:59:00+01:00', thursday, 'Cette semaine'],
    ['Monday midnight', '2026-12-14T00:00:00+01:00', thursday, 'Cette semaine'],
    ['Sunday before', '2026-12-13T23:59:00+01:00', thursday, 'Plus tôt'],
    ['23:59 yesterday, on a Monday', '2026-12-13T23:59:00+01:00', monday, 'Plus tôt'],
    ['this Monday morning', '2026-12-14T08:00:00+01:00', monday, 'Aujourd’hui'],
  ])('%s', (_, started, now, group) => {
    expect(dayGroup(started, now)).toBe(group);
  });
});

describe('durations', () => {
  const after = (seconds: number) => ({ started_at: '2026-12-17T09:00:00.000Z', finished_at: new Date(Date.parse('2026-12-17T09:00:00.000Z') + seconds * 1000).toISOString() });
  it.each<[number, string]>([
    [12, '12 s'],
    [1.25, '1,3 s'],
    [59.94, '59,9 s'],
    [59.96, '1 min 0 s'],
    [61.4, '1 min 1 s'],
    [119.6, '2 min 0 s'],
    [3725, '62 min 5 s'],
  ])('%d s → %s', (seconds, text) => {
    expect(durationText(after(seconds))).toBe(text);
  });

  it('has none before the run ends', () => {
    expect(durationText({ started_at: '2026-12-17T09:00:00Z', finished_at: null })).toBeNull();
  });
});

describe('line errors', () => {
  it.each<[string, Parameters<typeof lineErrorText>[0], string]>([
    ['same target', { code: 'SAME_TARGET', line: 4, other_line: 2 }, 'Ligne 4 · vise le même document que la ligne 2'],
    ['other duplicate', { code: 'DUPLICATE_IN_FILE', line: 5, other_line: 3 }, 'Ligne 5 · en double avec la ligne 3'],
    ['no field', { code: 'NOT_FOUND', line: 7 }, 'Ligne 7 · document introuvable'],
    ['field and code', { code: 'BAD_FIELDS', line: 2, field: 'amount' }, 'Ligne 2 · champs invalides · Montant'],
    ['bad status lists the status labels', { code: 'BAD_VALUE', line: 3, field: 'status' }, 'Ligne 3 · Statut : valeur refusée · valeurs possibles : À faire, Fait'],
    ['bad kind', { code: 'BAD_VALUE', field: 'kind' }, 'Nature : valeur refusée · valeurs possibles : Appel'],
    ['bad enum property', { code: 'BAD_VALUE', line: 1, field: 'priority' }, 'Ligne 1 · Priorité : valeur refusée · valeurs possibles : basse, haute'],
    ['bad value without known values', { code: 'BAD_VALUE', line: 1, field: 'amount' }, 'Ligne 1 · Montant : valeur refusée'],
    ['planned date label', { code: 'BAD_VALUE', field: 'planned_at' }, 'Échéance : valeur refusée'],
    ['unknown property raw', { code: 'BAD_FIELDS', field: 'couleur' }, 'champs invalides · couleur'],
    ['unknown code', { code: 'ZORGLUB', line: 9 }, 'Ligne 9 · ZORGLUB'],
    ['no code', { line: 9 }, 'Ligne 9 · raison inconnue'],
  ])('%s', (_, error, text) => {
    expect(lineErrorText(error, TASK)).toBe(text);
  });
});
