import { describe, expect, it } from 'vitest';
import type { NodeType } from '../../core/data/records';
import type { ToolStep } from '../../core/stream';
import { stepDetail, stepLabel, touchedDocuments, TOOL_LABELS } from './labels';

const TYPES = [
  {
    type: 'project',
    label: 'Projet',
    label_plural: 'Projets',
    icon: 'folder',
    behaviors: null,
    properties_schema: { statuses: { active: { label: 'En cours', phase: 'doing' } }, kinds: { client: { label: 'Client' } } },
    content_schema: null,
    deprecated_properties: null,
  },
] as NodeType[];

function step(tool: string, args: Record<string, unknown> = {}, more: Partial<ToolStep> = {}): ToolStep {
  return { id: `call-${tool}`, tool, args, done: true, view: null, ...more };
}

describe('the sentence of a step', () => {
  it.each([
    ['read_node with a key', step('read_node', { key: 'rapport-annuel' }), ['Lit le document ', 'Rapport annuel', '']],
    ['an unknown tool', step('foo'), ['Utilise ', 'foo', '']],
    ['describe_type without a type', step('describe_type'), ['Passe en revue vos types de documents', '', '']],
    ['describe_type of a known type', step('describe_type', { type: 'project' }), ['Se renseigne sur vos ', 'projets', '']],
    ['a type missing from the reference data', step('list_nodes', { type: 'Contrat' }), ['Passe en revue vos ', 'contrat', '']],
    ['create_node refused', step('create_node', { title: 'Note' }, { error: 'refusé' }), ['Création refusée : ', 'Note', '']],
    ['create_node done', step('create_node', { title: 'Note' }, { createdKey: 'note' }), ['A créé ', 'Note', '']],
    ['create_node running', step('create_node', { title: 'Note' }, { done: false }), ['Tente de créer ', 'Note', '']],
    ['a missing argument', step('search_nodes'), ['Cherche dans vos documents', '', '']],
    ['a sentence without argument', step('whoami'), ['Regarde qui vous êtes', '', '']],
    ['a calculator before its title', step(`calc_${'a'.repeat(32)}`), ['Lance un calculateur', '', '']],
  ])('%s', (_name, given, expected) => {
    expect(stepLabel(given, TYPES)).toEqual(expected);
  });

  it('names a calculator by its title once known', () => {
    expect(stepLabel(step(`calc_${'b'.repeat(32)}`), TYPES, 'TVA')).toEqual(['Lance le calculateur ', 'TVA', '']);
  });

  it('holds one row per tool, each with at most one placeholder filled by its argument', () => {
    expect(Object.keys(TOOL_LABELS)).toHaveLength(61);
    for (const row of Object.values(TOOL_LABELS)) {
      expect(row.says.split('{}').length - 1).toBe(row.on ? 1 : 0);
    }
  });
});

describe('the detail line of a step', () => {
  it.each([
    ['read_node script:2/function:init', step('read_node', { key: 'x', part: 'script:2/function:init' }), 'Script 2 · fonction init'],
    ['read_node without a part', step('read_node', { key: 'x' }), 'Plan du document'],
    ['read_node of an element', step('read_node', { part: '#intro' }), 'Élément #intro'],
    ['read_node of another part', step('read_node', { part: 'p3' }), 'Bloc p3'],
    ['find_in_node', step('find_in_node', { key: 'mon-doc', text: 'x' }), 'Dans Mon doc'],
    ['link_nodes', step('link_nodes', { source_key: 'a', target_key: 'plan-b', relation: 'cite' }), 'Avec Plan b · cite'],
    ['update_node_fields in the table’s order', step('update_node_fields', { key: 'x', status: 'a', title: 'b' }), 'Titre · Statut'],
    ['edit_node_content', step('edit_node_content', { edits: [{ scope: 'head' }, { block: 'p2' }], parts: [{ part: 'head' }] }), '2 passages · 1 partie · En-tête · Bloc p2'],
    [
      'search_nodes',
      step('search_nodes', { type: 'project', status: 'active', kind: 'client', created_between: ['2026-01-01', '2026-02-01'], linked_to: 'plan-b', workspace: 'ventes' }),
      'projets · Statut : En cours · Nature : Client · Création : 2026-01-01 → 2026-02-01 · Lié à : Plan b · Espace : ventes',
    ],
    ['list_nodes leaves its type to the sentence', step('list_nodes', { type: 'project' }), ''],
    ['another tool', step('whoami'), ''],
  ])('%s', (_name, given, expected) => {
    expect(stepDetail(given, TYPES)).toBe(expected);
  });
});

describe('the documents a turn touched', () => {
  it('keeps a created document created, merges changes without repeats, and skips failed steps', () => {
    const steps = [
      step('create_node', { title: 'A' }, { createdKey: 'a' }),
      step('update_node_fields', { key: 'a', title: 'A2' }),
      step('update_node_fields', { key: 'b', title: 'B' }),
      step('edit_node_content', { key: 'b' }),
      step('update_node_fields', { key: 'b', title: 'B', summary: 'x' }),
      step('update_table', { key: 'c', sort: [] }, { error: 'non' }),
      step('read_node', { key: 'd' }),
    ];
    expect(touchedDocuments(steps)).toEqual([
      { key: 'a', created: true, changes: [] },
      { key: 'b', created: false, changes: ['Titre', 'Texte', 'Résumé'] },
    ]);
  });
});
