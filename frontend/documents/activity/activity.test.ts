import { describe, expect, it } from 'vitest';
import type { NodeType, Revision, User } from '../../core/data/records';
import {
  actorName,
  changeList,
  personVerb,
  publicationEventWords,
  revisionChanges,
  revisionObject,
  revisionSentence,
  typeNoun,
} from './activity';
import { lineDelta, lineDiff } from './lineDiff';

const me: User = { id: 'u-camille', email: 'camille@exemple.fr', name: 'Camille Martin' };
const julien: User = { id: 'u-julien', email: 'julien@exemple.fr', name: 'Julien Bernard' };
const reference = { users: [me, julien] };
const GONE = 'a0000000-0000-4000-8000-00000000dead';
const PEOPLE_IDS = { camille: '00000000-0000-4000-8000-000000000001', julien: '00000000-0000-4000-8000-000000000002' };

const TASK: NodeType = {
  type: 'task',
  label: 'Tâche',
  label_plural: 'Tâches',
  icon: 'check-square',
  behaviors: null,
  properties_schema: {
    statuses: {
      todo: { label: 'À faire', phase: 'todo' },
      done: { label: 'Terminée', phase: 'done' },
      dropped: { label: 'Abandonnée', phase: 'rejected' },
    },
    kinds: { call: { label: 'Appel' } },
    properties: {
      owner: { label: 'Responsable', format: 'text' },
      estimate: { label: 'Estimation (h)', format: 'number' },
      due: { label: 'Pour le', format: 'date' },
      site: { label: 'Site', format: 'uri' },
      lead: { label: 'Pilote', format: 'user' },
      tags: { label: 'Étiquettes', items: { format: 'text' } },
    },
    planned_label: 'Échéance',
  },
  content_schema: null,
  deprecated_properties: { old: { label: 'Ancien champ' } },
};
const NOTE: NodeType = { ...TASK, type: 'note', label: 'Note', properties_schema: {}, deprecated_properties: null };

const revision = (fields: Partial<Revision>): Revision => ({
  id: 'r-1', at: '2026-12-01T10:00:00Z', node_id: 'n-1', version: 2, operation: 'updated', actor_kind: 'human', actor: julien.id,
  previous: {}, changes: {}, run_id: null, run_via: null, run: null, ...fields,
});

const sentence = (fields: Partial<Revision>, type: NodeType | undefined, assistantName = 'Kelvo') =>
  revisionSentence({ revision: revision(fields), reference, user: me, type, assistantName });

describe('the noun and its article', () => {
  it.each<[string | undefined, string]>([
    ['Note', 'la note'],
    ['Projet', 'le projet'],
    ['Tâche', 'la tâche'],
    ['Évènement', 'l’évènement'],
    ['Automatisation', 'l’automatisation'],
    ['Fiche produit', 'la fiche produit'],
    ['Bon de commande', 'le bon de commande'],
    [undefined, 'le document'],
  ])('%s → %s', (label, expected) => {
    expect(typeNoun(label === undefined ? undefined : { label })).toBe(expected);
  });
});

describe('who did it', () => {
  it.each<[string, Partial<Revision>, string | undefined, string]>([
    ['the user', { actor: me.id }, 'Kelvo', 'Vous'],
    ['a colleague', { actor: julien.id }, 'Kelvo', 'Julien Bernard'],
    ['an account no longer listed', { actor: GONE }, 'Kelvo', 'Un compte désactivé'],
    ['the user through MCP', { actor: me.id, run_via: 'mcp' }, 'Kelvo', 'Vous (via MCP)'],
    ['a colleague through MCP, told by the run', { actor: julien.id, actor_kind: 'agent', run: { id: 'x', via: 'mcp', status: null, finished_at: null } }, 'Kelvo', 'Julien Bernard (via MCP)'],
    ['an unknown account through MCP', { actor: GONE, run_via: 'mcp' }, 'Kelvo', 'Un compte désactivé (via MCP)'],
    ['the assistant', { actor_kind: 'agent', actor: julien.id }, 'Kelvo', 'Kelvo'],
    ['the assistant without a name, for a user', { actor_kind: 'agent', actor: julien.id }, undefined, 'Julien Bernard'],
    ['the assistant without a name or user', { actor_kind: 'agent', actor: 'robot' }, undefined, 'l’assistant'],
    ['the system', { actor_kind: 'system', actor: 'import nocturne' }, 'Kelvo', 'import nocturne'],
  ])('%s', (_, fields, assistant, expected) => {
    expect(actorName(reference, revision(fields), me, assistant)).toBe(expected);
  });
});

describe('revision sentences', () => {
  it.each<[string, Partial<Revision>, string, (NodeType | null)?]>([
    ['a task the user created', { operation: 'created', actor: me.id, previous: null, changes: { title: 'T' } }, 'Vous avez créé la tâche'],
    ['a task the assistant wrote', { operation: 'created', actor_kind: 'agent', previous: null, changes: { title: 'T' } }, 'Kelvo a écrit la tâche'],
    [
      'a task set to its done status, which also dates it',
      { previous: { status: 'todo', properties: { owner: 'Julien' } }, changes: { status: 'done', properties: { owner: 'Julien', done_on: '2026-12-01' } } },
      'Julien Bernard a mis la tâche à « Terminée »',
    ],
    [
      'a status change that reset the failure count',
      { previous: { status: 'todo', failure_count: 2 }, changes: { status: 'done', failure_count: 0 } },
      'Julien Bernard a mis la tâche à « Terminée »',
    ],
    [
      'a rejection, which archives by itself',
      { previous: { status: 'todo', archived: false }, changes: { status: 'dropped', archived: true } },
      'Julien Bernard a mis la tâche à « Abandonnée »',
    ],
    [
      'an archiving beside a status that is no rejection',
      { previous: { status: 'todo', archived: false }, changes: { status: 'done', archived: true } },
      'Julien Bernard a modifié le statut et l’archivage',
    ],
    [
      'three properties',
      { previous: { properties: { owner: 'A', estimate: 1, due: null } }, changes: { properties: { owner: 'B', estimate: 2, due: '2026-12-24' } } },
      'Julien Bernard a modifié 3 champs',
    ],
    ['two fields', { previous: { title: 'A', summary: 'x' }, changes: { title: 'B', summary: 'y' } }, 'Julien Bernard a modifié le titre et le résumé'],
    ['a renaming', { previous: { title: 'A' }, changes: { title: 'B' } }, 'Julien Bernard a renommé la tâche'],
    ['the planned date, by its label', { previous: { planned_at: null }, changes: { planned_at: '2026-12-24' } }, 'Julien Bernard a modifié « Échéance »'],
    ['a property, by its label', { previous: { properties: {} }, changes: { properties: { estimate: 3 } } }, 'Julien Bernard a modifié « Estimation (h) »'],
    ['a retired property', { previous: { properties: { old: 1 } }, changes: { properties: {} } }, 'Julien Bernard a modifié « Ancien champ »'],
    ['an archiving', { operation: 'archived', previous: { archived: false }, changes: { archived: true } }, 'Julien Bernard a archivé la note', NOTE],
    ['a restoring', { previous: { archived: true }, changes: { archived: false } }, 'Julien Bernard a sorti la note de l’archive', NOTE],
    ['only hidden fields', { previous: { content_html: '<p>a', version: 2 }, changes: { content_html: '<p>b', version: 3 } }, 'Julien Bernard a modifié la note', NOTE],
    ['values written again unchanged', { previous: { title: 'A', properties: { owner: 'x' } }, changes: { title: 'A', properties: { owner: 'x' } } }, 'Julien Bernard a modifié la tâche'],
    [
      'a form filled in',
      { previous: { content_json: { a: 1 }, interactive_config: { f: 1 } }, changes: { content_json: { a: 2 }, interactive_config: { f: 1 } } },
      'Julien Bernard a enregistré le formulaire',
      NOTE,
    ],
    [
      'a form changed',
      { previous: { content_json: { a: 1 }, interactive_config: { f: 1 } }, changes: { content_json: { a: 2 }, interactive_config: { f: 2 } } },
      'Julien Bernard a modifié le formulaire',
      NOTE,
    ],
    ['the user through MCP', { actor: me.id, run_via: 'mcp', previous: { content: 'a' }, changes: { content: 'b' } }, 'Vous (via MCP) avez modifié le corps'],
    ['an unknown account', { actor: GONE, previous: { kind: null }, changes: { kind: 'call' } }, 'Un compte désactivé a modifié la nature'],
    ['a document without type', { operation: 'created', previous: null, changes: {} }, 'Julien Bernard a créé le document', null],
  ])('%s', (_, fields, expected, type = TASK) => {
    expect(sentence(fields, type ?? undefined)).toBe(expected);
  });
});

describe('revision objects', () => {
  it.each<[string, Partial<Revision>, string]>([
    ['a creation names the title it was given', { operation: 'created', previous: null, changes: { title: 'Commander le laiton' } }, 'Commander le laiton'],
    ['an archiving names the document', { previous: { archived: false }, changes: { archived: true } }, 'Titre du document'],
    ['one status change', { previous: { status: 'todo' }, changes: { status: 'done' } }, 'À faire → Terminée'],
    ['a value set from nothing', { previous: { kind: null }, changes: { kind: 'call' } }, 'Appel'],
    ['a value emptied', { previous: { summary: 'Un résumé' }, changes: { summary: '' } }, 'Un résumé → —'],
    [
      'long values cut at 40 characters',
      { previous: { summary: 'a'.repeat(45) }, changes: { summary: 'é'.repeat(40) } },
      `${'a'.repeat(40)}… → ${'é'.repeat(40)}`,
    ],
    ['a date property in French', { previous: { properties: {} }, changes: { properties: { due: '2026-12-24' } } }, '24/12/2026'],
    [
      'three properties: two shown, and one more',
      { previous: { properties: { owner: 'A', estimate: 1, due: null } }, changes: { properties: { owner: 'B', estimate: 2, due: '2026-12-24' } } },
      'Responsable : A → B · Estimation (h) : 1 → 2 · et 1 autre',
    ],
    [
      'four changes: two shown, and two more',
      { previous: { title: 'A', summary: 'x', kind: null, properties: { owner: 'A' } }, changes: { title: 'B', summary: 'y', kind: 'call', properties: { owner: 'B' } } },
      'le titre : A → B · le résumé : x → y · et 2 autres',
    ],
    ['a body that gained and lost lines', { previous: { content: 'a\nb\nc' }, changes: { content: 'a\nc\nd\ne' } }, '+2 lignes · −1 ligne'],
    ['a body only re-spaced', { previous: { content: 'a\nb' }, changes: { content: 'a\n\n\nb\n' } }, 'la mise en forme'],
  ])('%s', (_, fields, expected) => {
    expect(revisionObject(revision(fields), TASK, 'Titre du document')).toBe(expected);
  });

  it('lists the detail rows with their labels, formats and the body’s paragraphs', () => {
    const rows = revisionChanges(
      revision({
        previous: { status: 'todo', content: 'Intro\nAncien', properties: { site: null, tags: ['a'] } },
        changes: { status: 'done', content: 'Intro\nNouveau', properties: { site: 'https://exemple.fr', tags: ['a', 'b'] } },
      }),
      TASK,
    );
    expect(rows).toEqual([
      { key: 'status', label: 'le statut', before: 'À faire', after: 'Terminée' },
      { key: 'content', label: 'le corps', before: '', after: '', diff: [{ kind: 'added', text: 'Nouveau' }, { kind: 'removed', text: 'Ancien' }] },
      { key: 'properties.site', label: 'Site', before: '', after: 'https://exemple.fr', format: 'uri' },
      { key: 'properties.tags', label: 'Étiquettes', before: 'a', after: 'a, b' },
    ]);
  });

  it.each<[string, unknown, unknown, string]>([
    ['known people by name', PEOPLE_IDS.julien, PEOPLE_IDS.camille, 'Julien Bernard → Camille Martin'],
    ['an account no longer listed as deactivated', GONE, PEOPLE_IDS.julien, 'Un compte désactivé → Julien Bernard'],
    ['a text that is no account as it is', 'l’équipe du soir', PEOPLE_IDS.julien, 'l’équipe du soir → Julien Bernard'],
  ])('a person property names %s', (_, before, after, expected) => {
    const changed = revision({ previous: { properties: { lead: before } }, changes: { properties: { lead: after } } });
    const people = [{ ...me, id: PEOPLE_IDS.camille }, { ...julien, id: PEOPLE_IDS.julien }];
    expect(revisionObject(changed, TASK, 'T', people)).toBe(expected);
    expect(revisionChanges(changed, TASK, people)[0]).toMatchObject({ label: 'Pilote', format: 'user' });
  });

  it('lists property changes in the order of the old properties, then the new ones', () => {
    const list = changeList(revision({ previous: { properties: { b: 1, a: 1 } }, changes: { properties: { c: 1, a: 2, b: 2 } } }), TASK);
    expect(list.map((change) => change.key)).toEqual(['properties.b', 'properties.a', 'properties.c']);
  });
});

describe('paragraph differences', () => {
  it.each<[string, string, string, string[]]>([
    ['nothing changed', 'a\nb', 'a\nb', []],
    ['a paragraph added at the end', 'a\nb', 'a\nb\nc', ['+c']],
    ['a rewritten paragraph: the new one, then the old one before the next kept one', 'a\nb\nc', 'a\nB\nc', ['+B', '−b']],
    ['removed paragraphs before the next kept one', 'a\nx\ny\nb', 'a\nb', ['−x', '−y']],
    ['removed paragraphs at the end come last', 'a\nb\nz', 'n\na\nb', ['+n', '−z']],
    ['blank lines ignored', 'a\n\n\nb', 'a\nb\n\n', []],
    ['from nothing', '', 'a\nb', ['+a', '+b']],
    ['to nothing', 'a\nb', '', ['−a', '−b']],
    ['Windows line ends', 'a\r\nb', 'a\nb', []],
  ])('%s', (_, before, after, expected) => {
    expect(lineDiff(before, after).map((line) => `${line.kind === 'added' ? '+' : '−'}${line.text}`)).toEqual(expected);
  });

  it.each<[string, string, string]>([
    ['a\nb', 'a\nb\nc', '+1 ligne'],
    ['a\nb\nc', 'a', '−2 lignes'],
    ['a\nb', 'b\na', 'la mise en forme'],
  ])('%j → %j counts %s', (before, after, expected) => {
    expect(lineDelta(before, after)).toBe(expected);
  });
});

describe('followers and publications', () => {
  it.each<[string, { operation: string; actor: string | null; actor_kind: string | null; run_via?: string | null }, string]>([
    ['the user added someone', { operation: 'insert', actor: me.id, actor_kind: 'human' }, 'avez ajouté'],
    ['the user removed someone through MCP', { operation: 'delete', actor: me.id, actor_kind: 'agent', run_via: 'mcp' }, 'avez retiré'],
    ['the assistant, running for the user, added someone', { operation: 'insert', actor: me.id, actor_kind: 'agent' }, 'a ajouté'],
    ['a colleague removed someone', { operation: 'delete', actor: julien.id, actor_kind: 'human' }, 'a retiré'],
  ])('%s', (_, fields, expected) => {
    expect(personVerb({ run_via: null, run: null, ...fields }, me)).toBe(expected);
  });

  it.each<[string, { type: string; actor: string | null; payload: Record<string, unknown> }, { who: string; verb: string; object: string }]>([
    [
      'the user published for 30 days',
      { type: 'publication.created', actor: me.id, payload: { folder: 'workspace', days: 30 } },
      { who: 'Vous', verb: 'avez publié', object: 'Espace «\u00a0Ventes\u00a0», 30 jours' },
    ],
    [
      'a colleague published without end',
      { type: 'publication.created', actor: julien.id, payload: { folder: 'public', days: null } },
      { who: 'Julien Bernard', verb: 'a publié', object: 'Public, sans fin' },
    ],
    [
      'a deleted account withdrew it',
      { type: 'publication.removed', actor: GONE, payload: { folder: 'company' } },
      { who: 'Un compte désactivé', verb: 'a retiré la publication', object: 'Tous les collaborateurs' },
    ],
    [
      'it ended by itself',
      { type: 'publication.removed', actor: 'system', payload: { folder: 'public' } },
      { who: 'La publication', verb: 'a été retirée', object: 'Public' },
    ],
  ])('%s', (_, event, expected) => {
    expect(publicationEventWords(event, reference, me, 'Ventes')).toEqual(expected);
  });
});
