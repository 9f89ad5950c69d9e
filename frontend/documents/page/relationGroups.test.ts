import { describe, expect, it } from 'vitest';
import type { EdgeKind, NodeType } from '../../core/data/records';
import { testRelation } from '../../../tests/support/company';
import { edgeLabel, folderTypeOrder, groupRelationsByKind, groupRelationsByType, relationKey, sortRelationGroups } from './relationGroups';

const edgeKinds: EdgeKind[] = [
  { kind: 'related_to', label: 'Lié à', inverse_label: 'Lié à' },
  { kind: 'part_of', label: 'Fait partie de', inverse_label: 'Comprend' },
  { kind: 'mentions', label: 'Mentionne', inverse_label: null },
];

const relation = (id: string, type: string, updated_at: string, otherKind: string | null = null, edgeKind = 'related_to') =>
  testRelation(id, id, type, updated_at, { otherKind, kind: edgeKind });

describe('edgeLabel', () => {
  it.each([
    ['the plain relation says nothing', { kind: 'related_to', direct: true }, ''],
    ['a direct edge reads its label', { kind: 'part_of', direct: true }, 'Fait partie de'],
    ['an inverse edge reads its inverse label', { kind: 'part_of', direct: false }, 'Comprend'],
    ['an inverse edge without inverse label reads its label', { kind: 'mentions', direct: false }, 'Mentionne'],
    ['an unknown kind reads as itself', { kind: 'cites', direct: false }, 'cites'],
  ])('%s', (_, edge, label) => {
    expect(edgeLabel(edge, edgeKinds)).toBe(label);
  });
});

const bare = { behaviors: null, properties_schema: null, content_schema: null, deprecated_properties: null };
const types: NodeType[] = [
  { ...bare, type: 'folder', label: 'Dossier', label_plural: 'Dossiers', icon: 'folder' },
  { ...bare, type: 'task', label: 'Tâche', label_plural: 'Tâches', icon: 'check-square', properties_schema: { kinds: { call: { label: 'Appel' } } } },
];

describe('groups', () => {
  it('groups by the other document’s type, with fallbacks for an unknown type', () => {
    const groups = groupRelationsByType([relation('a', 'task', '2026-01-01'), relation('b', 'mystery', '2026-01-02'), relation('c', 'task', '2026-01-03')], types);
    expect(groups.map((group) => [group.key, group.label, group.icon, group.relations.map((item) => item.other.id)])).toEqual([
      ['task', 'Tâches', 'check-square', ['a', 'c']],
      ['mystery', 'mystery', 'file-text', ['b']],
    ]);
  });

  it('sorts newest first inside groups and between them', () => {
    const groups = sortRelationGroups(
      groupRelationsByType([relation('a', 'task', '2026-01-01'), relation('b', 'folder', '2026-01-02'), relation('c', 'task', '2026-01-03')], types),
    );
    expect(groups.map((group) => group.relations.map((item) => item.other.id))).toEqual([['c', 'a'], ['b']]);
  });

  it('lists sub-folders, then tables, then documents and conversations last, whatever their dates', () => {
    const groups = groupRelationsByType(
      [
        relation('chat', 'conversation', '2026-03-01'),
        relation('note', 'note', '2026-02-01'),
        relation('table', 'table', '2026-01-15'),
        relation('sub', 'folder', '2025-01-01'),
        relation('task', 'task', '2026-02-02'),
      ],
      types,
    );
    expect(folderTypeOrder(groups).map((group) => group.key)).toEqual(['folder', 'table', 'note', 'task', 'conversation']);
  });

  it('groups one type by kind, “Sans nature” for documents without one', () => {
    const groups = groupRelationsByKind([relation('a', 'task', '2026-01-01', 'call'), relation('b', 'task', '2026-01-02')], types[1]);
    expect(groups.map((group) => [group.key, group.label, group.icon])).toEqual([
      ['call', 'Appel', 'check-square'],
      ['without-kind', 'Sans nature', 'check-square'],
    ]);
  });

  it('keeps the same document linked by two kinds as two entries', () => {
    const twice = [relation('a', 'task', '2026-01-01'), relation('a', 'task', '2026-01-01', null, 'part_of')];
    expect(new Set(twice.map(relationKey)).size).toBe(2);
  });
});
