// A document's related documents: the "Éléments liés" section, and its roomier form for folders and the like.
import { lazy, Suspense, useState, type ReactNode } from 'react';
import { useApp, useNavigation } from '../../core/app';
import { relativeTime } from '../../core/dates';
import type { Node, NodeType, ReferenceData, Relation } from '../../core/data/records';
import { documentRoute } from '../../core/router';
import { isPrivateSpaceCode, kindLabel, statusOf } from '../../core/rules';
import {
  Button,
  Heading,
  Icon,
  ListCard,
  NO_WRAP,
  Section,
  Sentence,
  SpacePill,
  StatusPill,
  Tag,
  Text,
  textSize,
  type SentenceSlot,
} from '../../frame/kit';
import { focusComposer } from '../discussion';
import { NodeRow, RowActionsButton } from '../rows/NodeRow';
import {
  edgeLabel,
  folderTypeOrder,
  groupRelationsByKind,
  groupRelationsByType,
  relationKey,
  sortRelationGroups,
  type RelationGroup,
} from './relationGroups';

const AddDocuments = lazy(() => import('../files/adding').then((chunk) => ({ default: chunk.AddDocuments })));

export interface LinkedProps {
  node: Node;
  relations: readonly Relation[];
  reference: ReferenceData;
  reload: () => void;
}

const ALL = 'all';

/** Groups by type, folders ordering their contents by rank. */
function typeGroups(node: Node, relations: readonly Relation[], types: readonly NodeType[]): RelationGroup[] {
  const groups = sortRelationGroups(groupRelationsByType(relations, types));
  return node.type === 'folder' ? folderTypeOrder(groups) : groups;
}

/** The "Afficher …" line: everything, or one type of related documents. */
function useRelationFilter(groups: readonly RelationGroup[], total: number) {
  const [chosen, setChosen] = useState<string>(ALL);
  const group = groups.find((candidate) => candidate.key === chosen);
  const value = group ? group.key : ALL;
  const slot: SentenceSlot = {
    key: 'type',
    title: 'Type',
    kind: 'one',
    value: group ? `les ${group.label.toLowerCase()}` : 'tout ce qui est lié',
    options: [
      { key: ALL, label: 'Tout', icon: 'library-big', count: total },
      ...groups.map((candidate) => ({ key: candidate.key, label: candidate.label, icon: candidate.icon, count: candidate.relations.length })),
    ],
    selected: value,
    onPick: setChosen,
  };
  return { value, slot };
}

function useLinkRequest(node: Node): () => void {
  const { set } = useApp();
  return () => focusComposer(set, `J’aimerais lier « ${node.title} » à : `);
}

function EmptyLinks({ children }: { children: ReactNode }) {
  return <Text as="p" tone="secondary">{children}</Text>;
}

/** The default links section: groups by type under a rule, each item a document row. */
export function LinkedSection({ node, relations, reference, reload }: LinkedProps) {
  const groups = typeGroups(node, relations, reference.types);
  const filter = useRelationFilter(groups, relations.length);
  const shown = groups.filter((group) => filter.value === ALL || group.key === filter.value);
  const requestLink = useLinkRequest(node);
  return (
    <Section
      label="Éléments liés"
      action={
        <span style={{ display: 'inline-flex', alignItems: 'center', gap: 4 }}>
          <Icon name="link" size={14} />
          Lier à…
        </span>
      }
      onAction={requestLink}
    >
      {relations.length === 0 ? (
        <EmptyLinks>Rien n’est lié.</EmptyLinks>
      ) : (
        <>
          <Sentence size="panel" lines={[['Afficher', filter.slot]]} />
          {shown.length === 0 && <EmptyLinks>Rien ne correspond à ces filtres.</EmptyLinks>}
          {shown.map((group) => (
            <div key={group.key} role="group" aria-label={group.label} style={{ borderTop: 'var(--hairline)', paddingTop: 8 }}>
              <div style={{ fontSize: textSize('2xs'), fontWeight: 600, color: 'var(--text-secondary)', marginBottom: 4 }}>{group.label}</div>
              {group.relations.map((relation) => (
                <LinkedItem key={relationKey(relation)} parent={node} relation={relation} reference={reference} reload={reload} />
              ))}
            </div>
          ))}
        </>
      )}
    </Section>
  );
}

function LinkedItem({ parent, relation, reference, reload }: { parent: Node; relation: Relation; reference: ReferenceData; reload: () => void }) {
  const { mobile, go } = useNavigation();
  const { other } = relation;
  const type = reference.types.find((candidate) => candidate.type === other.type);
  const label = edgeLabel(relation, reference.edgeKinds);
  const status = other.status ? statusOf(type, other.status) : null;
  return (
    <NodeRow node={parent} relation={relation} parent={parent} reload={reload} open={() => go(documentRoute(other))}>
      <div style={{ display: 'grid', gridTemplateColumns: '30px minmax(0,1fr) auto', alignItems: 'center', gap: 10, padding: '6px 0' }}>
        <span aria-hidden="true" style={{ width: 30, height: 30, borderRadius: 8, display: 'grid', placeItems: 'center', background: 'var(--surface-sunken)' }}>
          <Icon name={type?.icon ?? 'file-text'} size={16} />
        </span>
        <span style={{ minWidth: 0, display: 'flex', flexDirection: 'column', gap: 2 }}>
          <span style={{ fontWeight: 600, fontSize: textSize(mobile ? 'md' : 'xs') }}>{other.title}</span>
          <span style={{ display: 'flex', alignItems: 'center', gap: 6, flexWrap: 'wrap', fontSize: textSize('2xs'), color: 'var(--text-secondary)' }}>
            {status && (
              <StatusPill size={mobile ? 'sm' : 'xs'} phase={status.phase}>
                {status.label}
              </StatusPill>
            )}
            {other.kind && <span>{kindLabel(type, other.kind)}</span>}
            {label && <span>{label}</span>}
            {isPrivateSpaceCode(reference, other.workspace) && <SpacePill private>Personnel</SpacePill>}
            <span style={{ ...NO_WRAP, marginLeft: 'auto' }}>{relativeTime(other.updated_at).text}</span>
          </span>
        </span>
        <RowActionsButton />
      </div>
    </NodeRow>
  );
}

/** One related document in a list card: icon, title, kind or edge words, status, date. */
export function RelationRow({ parent, relation, reference, reload }: { parent: Node; relation: Relation; reference: ReferenceData; reload: () => void }) {
  const { mobile, go } = useNavigation();
  const { other } = relation;
  const type = reference.types.find((candidate) => candidate.type === other.type);
  const tag = other.kind ? kindLabel(type, other.kind) : edgeLabel(relation, reference.edgeKinds);
  const status = other.status ? statusOf(type, other.status) : null;
  return (
    <NodeRow node={parent} relation={relation} parent={parent} reload={reload} open={() => go(documentRoute(other))}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '10px 16px' }}>
        <Icon name={type?.icon ?? 'file-text'} size={18} />
        <span style={{ flex: 1, minWidth: 0, fontWeight: 600 }}>{other.title}</span>
        {!mobile && tag && <Tag size="sm">{tag}</Tag>}
        {status && (
          <StatusPill size="sm" phase={status.phase}>
            {status.label}
          </StatusPill>
        )}
        <span style={{ ...NO_WRAP, fontSize: textSize('2xs'), color: 'var(--text-secondary)' }}>{relativeTime(other.updated_at, Date.now(), mobile).text}</span>
        <RowActionsButton />
      </div>
    </NodeRow>
  );
}

/** The links section of folders and similar containers: grouped lists, by kind once a type is chosen. */
/** "Ajouter…": the add sheet, its new documents linked to this one, in its workspace. */
function AddToLinked({ node }: { node: Node }) {
  const [adding, setAdding] = useState(false);
  return (
    <>
      <Button variant="ghost" size="sm" iconLeft={<Icon name="plus" size={16} />} onClick={() => setAdding(true)}>
        Ajouter…
      </Button>
      {adding && (
        <Suspense fallback={null}>
          <AddDocuments open close={() => setAdding(false)} anchor={{ links: [node.id], workspace: node.workspace }} />
        </Suspense>
      )}
    </>
  );
}

export function LinkedPanel({ node, relations, reference, reload }: LinkedProps) {
  const all = typeGroups(node, relations, reference.types);
  const filter = useRelationFilter(all, relations.length);
  const chosenType = reference.types.find((type) => type.type === filter.value);
  const requestLink = useLinkRequest(node);
  const groups =
    filter.value === ALL
      ? all
      : sortRelationGroups(groupRelationsByKind(all.find((group) => group.key === filter.value)?.relations ?? [], chosenType));
  return (
    <Section
      label="Éléments liés"
      size="lg"
      action={
        <span style={{ display: 'inline-flex', gap: 8 }}>
          <AddToLinked node={node} />
          <Button variant="ghost" size="sm" iconLeft={<Icon name="link" size={16} />} onClick={requestLink}>
            Lier à…
          </Button>
        </span>
      }
    >
      {relations.length === 0 ? (
        <EmptyLinks>Rien n’est lié.</EmptyLinks>
      ) : (
        <>
          <Sentence size="panel" lines={[['Afficher', filter.slot]]} />
          {groups.map((group) => (
            <div key={group.key} role="group" aria-label={group.label} className="ds-column ds-gap-6">
              <Heading level={3} size="sm">{group.label}</Heading>
              <ListCard>
                {group.relations.map((relation) => (
                  <RelationRow key={relationKey(relation)} parent={node} relation={relation} reference={reference} reload={reload} />
                ))}
              </ListCard>
            </div>
          ))}
        </>
      )}
    </Section>
  );
}
