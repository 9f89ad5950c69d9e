// A document's related documents: their edge's words and their groups by type or kind.
import type { EdgeKind, NodeType, Relation } from '../../core/data/records';
import { kindLabel } from '../../core/rules';

/** What the edge says, read from this document's end; nothing for the plain relation. */
export function edgeLabel(relation: Pick<Relation, 'kind' | 'direct'>, edgeKinds: readonly EdgeKind[]): string {
  if (relation.kind === 'related_to') return '';
  const kind = edgeKinds.find((candidate) => candidate.kind === relation.kind);
  if (!kind) return relation.kind;
  return relation.direct ? kind.label : kind.inverse_label || kind.label;
}

export interface RelationGroup {
  key: string;
  label: string;
  icon: string;
  relations: Relation[];
}

export function groupRelationsByType(relations: readonly Relation[], types: readonly NodeType[]): RelationGroup[] {
  const groups = new Map<string, RelationGroup>();
  for (const relation of relations) {
    const typeKey = relation.other.type;
    let group = groups.get(typeKey);
    if (!group) {
      const type = types.find((candidate) => candidate.type === typeKey);
      group = { key: typeKey, label: type?.label_plural || typeKey, icon: type?.icon || 'file-text', relations: [] };
      groups.set(typeKey, group);
    }
    group.relations.push(relation);
  }
  return [...groups.values()];
}

export const WITHOUT_KIND = 'without-kind';

export function groupRelationsByKind(relations: readonly Relation[], type: NodeType | undefined): RelationGroup[] {
  const groups = new Map<string, RelationGroup>();
  for (const relation of relations) {
    const kind = relation.other.kind || WITHOUT_KIND;
    let group = groups.get(kind);
    if (!group) {
      group = { key: kind, label: kind === WITHOUT_KIND ? 'Sans nature' : kindLabel(type, kind), icon: type?.icon || 'file-text', relations: [] };
      groups.set(kind, group);
    }
    group.relations.push(relation);
  }
  return [...groups.values()];
}

const newestOther = (a: Relation, b: Relation) => b.other.updated_at.localeCompare(a.other.updated_at);

/** Newest related document first in each group, then the group whose newest is newest. */
export function sortRelationGroups(groups: readonly RelationGroup[]): RelationGroup[] {
  const sorted = groups.map((group) => ({ ...group, relations: [...group.relations].sort(newestOther) }));
  return sorted.sort((a, b) => (b.relations[0]?.other.updated_at ?? '').localeCompare(a.relations[0]?.other.updated_at ?? ''));
}

function folderRank(type: string): number {
  if (type === 'folder') return 0;
  if (type === 'table') return 1;
  if (type === 'conversation') return 3;
  return 2;
}

/** In a folder: sub-folders, then tables, then the rest, conversations last; the order within a rank is kept. */
export function folderTypeOrder(groups: readonly RelationGroup[]): RelationGroup[] {
  return [...groups].sort((a, b) => folderRank(a.key) - folderRank(b.key));
}

/** The relation's identity in a list: the same document linked twice by two kinds is two rows. */
export function relationKey(relation: Relation): string {
  return `${relation.kind}:${relation.direct ? 'out' : 'in'}:${relation.other.id}`;
}
