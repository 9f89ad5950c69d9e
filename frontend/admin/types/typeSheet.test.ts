import { describe, expect, it } from 'vitest';
import type { EdgeKind, NodeType, PropertyDef, ReferenceData, Workspace } from '../../core/data/records';
import {
  cardPreviewData,
  fieldRows,
  firstSentence,
  linkLines,
  lowerPlural,
  matchingTypes,
  preferredSpaceExplanation,
  preferredSpaceOptions,
  settingRows,
  valueDescription,
} from './typeSheet';

function nodeType(type: string, plural: string, extra: Partial<NodeType> = {}): NodeType {
  return {
    type,
    label: plural.replace(/s$/, ''),
    label_plural: plural,
    icon: 'file-text',
    behaviors: {},
    properties_schema: {},
    content_schema: null,
    deprecated_properties: null,
    ...extra,
  };
}

const TYPES = [
  nodeType('project', 'Projets'),
  nodeType('task', 'Tâches'),
  nodeType('contact', 'Contacts'),
  nodeType('note', 'Notes'),
  nodeType('conversation', 'Conversations'),
];
const ALL_BUT_CONVERSATIONS = ['project', 'task', 'contact', 'note'];

describe('lowerPlural', () => {
  it.each([
    ['Projets', 'projets'],
    ['Équipes', 'équipes'],
    ['PDF', 'PDF'],
    ['CRM clients', 'CRM clients'],
    ['notes', 'notes'],
    ['X', 'X'],
    ['', ''],
  ])('%s → %s', (label, expected) => {
    expect(lowerPlural(label)).toBe(expected);
  });
});

describe('firstSentence', () => {
  it.each([
    ['Un projet du client. Il a un budget.', 'Un projet du client'],
    ['Une seule phrase.', 'Une seule phrase'],
    ['Sans point', 'Sans point'],
    ['Version 2.1 du devis. Suite.', 'Version 2.1 du devis'],
    ['Fin.\nDeuxième ligne.', 'Fin'],
    ['   ', null],
    [null, null],
  ])('%j → %j', (description, expected) => {
    expect(firstSentence(description)).toBe(expected);
  });
});

describe('matchingTypes', () => {
  it.each([
    ['', 'asc', ['Contacts', 'Conversations', 'Notes', 'Projets', 'Tâches']],
    ['', 'desc', ['Tâches', 'Projets', 'Notes', 'Conversations', 'Contacts']],
    ['tache', 'asc', ['Tâches']],
    ['con', 'asc', ['Contacts', 'Conversations']],
    ['zz', 'asc', []],
  ] as const)('%j, %s', (query, order, expected) => {
    expect(matchingTypes(TYPES, query, order).map((type) => type.label_plural)).toEqual(expected);
  });

  it('finds a type by its singular label too', () => {
    const people = nodeType('person', 'Annuaire', { label: 'Personne' });
    expect(matchingTypes([...TYPES, people], 'personne', 'asc')).toEqual([people]);
  });
});

describe('valueDescription', () => {
  it.each<[string, PropertyDef, string]>([
    ['an array of e-mails', { type: 'array', items: { format: 'email' } }, 'Plusieurs e-mails'],
    ['an array with choices', { type: 'array', items: { enum: ['rouge', 'vert'] } }, 'Plusieurs choix : rouge, vert'],
    ['one choice', { type: 'string', enum: ['S', 'M', 'L'] }, 'Un choix : S, M, L'],
    ['an array of dates has no plural word', { type: 'array', items: { format: 'date' } }, 'Plusieurs valeurs'],
    ['an array without format', { type: 'array' }, 'Plusieurs valeurs'],
    ['items alone make an array', { items: { format: 'phone' } }, 'Plusieurs téléphones'],
    ['a format', { type: 'string', format: 'date-time' }, 'Date et heure'],
    ['a format read from items', { type: 'string', items: { format: 'uri' } }, 'Lien'],
    ['a value type', { type: 'boolean' }, 'Oui ou non'],
    ['an integer', { type: 'integer' }, 'Nombre'],
    ['an unknown value type stays as stored', { type: 'money' }, 'money'],
    ['a format of its own only', { format: 'user' }, 'user'],
    ['a value type given as the format', { format: 'number' }, 'Nombre'],
    ['text as the format', { format: 'text' }, 'Texte'],
    ['nothing said', {}, '—'],
  ])('%s', (_case, definition, expected) => {
    expect(valueDescription(definition)).toBe(expected);
  });
});

describe('linkLines', () => {
  const summary = (typeKey: string, kinds: EdgeKind[]) =>
    linkLines(typeKey, kinds, TYPES).map((line) => [line.text, line.mode, line.types.map((type) => type.type), line.single]);

  it('an edge kind with the same label both ways and the same types on both sides yields one line', () => {
    const similar: EdgeKind = { kind: 'similar', label: 'ressemble à', inverse_label: 'ressemble à', source_types: ['project', 'task'], target_types: ['task', 'project'] };
    expect(summary('project', [similar])).toEqual([['Ressemble à', 'only', ['project', 'task'], false]]);
  });

  it('the same labels with other types on each side stay two lines', () => {
    const kind: EdgeKind = { kind: 'k', label: 'Lié à', inverse_label: 'Lié à', source_types: ['project', 'task'], target_types: ['project'] };
    expect(summary('project', [kind])).toEqual([
      ['Lié à', 'only', ['project'], true],
      ['Lié à', 'only', ['project', 'task'], false],
    ]);
  });

  it('a kind restricted to all types but one yields "sauf" and that type', () => {
    const cites: EdgeKind = { kind: 'cites', label: 'Cite', inverse_label: 'Cité par', source_types: ALL_BUT_CONVERSATIONS, target_types: [] };
    expect(summary('note', [cites])).toEqual([
      ['Cite', 'any', [], false],
      ['Cité par', 'except', ['conversation'], false],
    ]);
    expect(summary('conversation', [cites])).toEqual([['Cité par', 'except', ['conversation'], false]]);
  });

  it.each<[string, Partial<EdgeKind>, string, unknown[]]>([
    ['no types listed: any document, both ways', { label: 'lié à', inverse_label: 'lié à' }, 'task', [['Lié à', 'any', [], false]]],
    ['a missing inverse label reads like the label', { label: 'lié à', inverse_label: null }, 'task', [['Lié à', 'any', [], false]]],
    ['the type as a source only', { label: 'dépend de', inverse_label: 'bloque', source_types: ['task'], target_types: ['project'] }, 'task', [['Dépend de', 'only', ['project'], true]]],
    ['the type as a target only', { label: 'dépend de', inverse_label: 'bloque', source_types: ['task'], target_types: ['project'] }, 'project', [['Bloque', 'only', ['task'], true]]],
    ['a type on neither side', { label: 'dépend de', inverse_label: 'bloque', source_types: ['task'], target_types: ['project'] }, 'note', []],
    ['every listed type unknown', { label: 'facture', inverse_label: 'facturé par', source_types: ['task'], target_types: ['invoice'] }, 'task', [['Facture', 'none', [], false]]],
    ['every type listed: any document', { label: 'suit', inverse_label: 'précède', source_types: ['task'], target_types: TYPES.map((type) => type.type) }, 'task', [['Suit', 'any', [], false], ['Précède', 'only', ['task'], true]]],
    ['unknown types aside, one present one', { label: 'vise', inverse_label: 'visé par', source_types: ['task'], target_types: ['invoice', 'project'] }, 'task', [['Vise', 'only', ['project'], true]]],
  ])('%s', (_case, kind, typeKey, expected) => {
    expect(summary(typeKey, [{ kind: 'k', label: '', ...kind }])).toEqual(expected);
  });
});

describe('settingRows', () => {
  it.each<[string, Partial<NodeType>, Record<string, string>]>([
    ['defaults', {}, { Corps: 'Un texte rédigé, modifiable', Présentation: 'Une fiche de contenu', Résumé: 'Génération automatique activée', Historique: 'Chaque version gardée', Bibliothèque: 'Visible', Publication: 'Non autorisée' }],
    ['a calculator', { type: 'calculator', behaviors: { body: 'markdown' } }, { Corps: 'Le contenu du calculateur, géré par Kelvo' }],
    ['no body', { behaviors: { body: 'none' } }, { Corps: 'Aucun' }],
    ['a markdown body that cannot change', { behaviors: { body: 'markdown', content_immutable: true } }, { Corps: 'Un texte rédigé, non modifiable' }],
    ['an extracted text', { behaviors: { body: 'source' } }, { Corps: 'Le texte extrait du fichier, non modifiable' }],
    ['an unknown body keeps its stored text', { behaviors: { body: 'audio' } }, { Corps: 'audio, non modifiable' }],
    ['the other settings turned', { behaviors: { presentation: 'file_tree', automatic_summary: false, versioning: 'none', library: false, publishable: true } }, { Présentation: 'La liste des fichiers', Résumé: 'Génération automatique désactivée', Historique: 'Les changements d’état', Bibliothèque: 'Masqué par défaut', Publication: 'Autorisée' }],
  ])('%s', (_case, extra, expected) => {
    const rows = Object.fromEntries(settingRows(nodeType(extra.type ?? 'note', 'Notes', extra)));
    expect(Object.keys(rows)).toEqual(['Corps', 'Présentation', 'Résumé', 'Historique', 'Bibliothèque', 'Publication']);
    expect(rows).toMatchObject(expected);
  });
});

describe('fieldRows', () => {
  it('puts the planned date and the schedule before the properties, with their notes', () => {
    const type = nodeType('task', 'Tâches', {
      behaviors: { schedulable: true },
      properties_schema: { planned_label: 'Échéance' },
    });
    const rows = fieldRows(type, [
      { key: 'ref', label: 'Référence', type: 'string', immutable: true },
      { key: 'secret', type: 'string', hidden: true },
      { key: 'mails', label: 'Adresses', type: 'array', items: { format: 'email' } },
    ]);
    expect(rows).toEqual([
      { label: 'Échéance', description: 'Date' },
      { label: 'Cadence', description: 'Fréquence d’exécution' },
      { label: 'Référence', description: 'Texte', note: 'immutable' },
      { label: 'secret', description: 'Texte', note: 'hidden' },
      { label: 'Adresses', description: 'Plusieurs e-mails' },
    ]);
  });
});

describe('cardPreviewData', () => {
  const statuses = { open: { label: 'Ouverte', phase: 'doing' as const, order: 2 }, draft: { label: 'Brouillon', phase: 'todo' as const, order: 1 } };
  it.each<[string, NodeType['properties_schema'], Record<string, unknown>]>([
    ['the initial status and its phase', { statuses, initial_status: 'open' }, { status: 'Ouverte', phase: 'doing', action: 'Ouvrir' }],
    ['the first status without an initial one', { statuses }, { status: 'Brouillon', phase: 'todo' }],
    ['no status at all', {}, { status: '', phase: 'todo' }],
    ['the action of the phase', { statuses, initial_status: 'open', card: { action: { doing: 'Suivre', done: 'Relire' } } }, { action: 'Suivre' }],
    ['a map without the phase', { statuses, initial_status: 'draft', card: { action: { doing: 'Suivre' } } }, { action: 'Ouvrir' }],
    ['one action text', { card: { action: 'Lire' } }, { action: 'Lire' }],
    ['one field per card field', { planned_label: 'Échéance', card: { fields: ['planned_at', 'updated_at'] } }, { fields: [{ label: 'Échéance', value: '…' }, { label: 'Dernière activité', value: '…' }], links: [] }],
  ])('%s', (_case, schema, expected) => {
    const data = cardPreviewData(nodeType('note', 'Notes', { properties_schema: schema }));
    expect(data).toMatchObject({ title: 'Titre du document', summary: 'Le résumé du document.', kind: 'Note', ...expected });
  });
});

describe('preferred workspace', () => {
  const space = (code: string, extra: Partial<Workspace> = {}): Workspace => ({ code, label: code, private_to: null, confidentiality: 'internal', archived: false, ...extra });
  const reference = {
    workspaces: [space('common', { label: 'Commun' }), space('ventes', { label: 'Ventes' }), space('salon', { label: 'Salon', archived: true }), space('perso-a', { private_to: 'a' })],
    memberships: [
      { user_id: 'a', workspace: 'ventes', read_only: false },
      { user_id: 'b', workspace: 'ventes', read_only: true },
      { user_id: 'a', workspace: 'common', read_only: false },
    ],
  } as unknown as ReferenceData;

  it.each<[string, string | undefined, [string, string][]]>([
    ['archived and private spaces are not offered', undefined, [['', 'Le personnel de qui crée'], ['common', 'Tous les comptes'], ['ventes', '2 personnes']]],
    ['an archived current choice stays listed', 'salon', [['', 'Le personnel de qui crée'], ['common', 'Tous les comptes'], ['ventes', '2 personnes'], ['salon', 'Archivé']]],
  ])('%s', (_case, current, expected) => {
    expect(preferredSpaceOptions(reference, current).map((option) => [option.code, option.meta])).toEqual(expected);
  });

  it.each([
    [undefined, 'Sans autre demande, les nouveaux documents vont dans l’espace personnel de qui les crée.'],
    ['ventes', 'Sans autre demande, les nouveaux documents vont dans cet espace, pour qui peut y écrire. Sinon, ils vont dans son espace personnel.'],
    ['salon', 'Cet espace est archivé : sans autre demande, les nouveaux documents vont dans l’espace personnel de qui les crée.'],
  ])('%s → its explanation', (current, expected) => {
    expect(preferredSpaceExplanation(reference, current)).toBe(expected);
  });
});
