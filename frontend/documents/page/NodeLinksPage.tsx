// `fiche:<key>/links/<type>`: every document of one type related to a document, on a page of its own.
import { useSession, useNavigation } from '../../core/app';
import { documentRoute } from '../../core/router';
import { isPrivateSpaceCode } from '../../core/rules';
import { DocumentTitle } from '../../frame/DocumentTitle';
import { Alert, Button, Text, TypeGroup } from '../../frame/kit';
import { useNode } from './nodeData';
import { edgeLabel, groupRelationsByType, sortRelationGroups } from './relationGroups';

export default function NodeLinksPage() {
  const { reference, assistantName, companyName } = useSession();
  const { route, go } = useNavigation();
  const linkType = route.linkType ?? '';
  const loaded = useNode(route.key ?? '');
  if (loaded.failed) {
    return (
      <div style={{ padding: 32 }}>
        <Alert onRetry={loaded.failed.retry ? loaded.reload : undefined}>{loaded.failed.message}</Alert>
      </div>
    );
  }
  if (!loaded.data) return null;
  const { node, relations } = loaded.data;
  const group = sortRelationGroups(groupRelationsByType(relations.filter((relation) => relation.other.type === linkType), reference.types))[0];
  return (
    <div style={{ maxWidth: 760, margin: '0 auto', padding: '24px 16px', display: 'flex', flexDirection: 'column', gap: 16, width: '100%' }}>
      <DocumentTitle where={node.title} assistantName={assistantName} companyName={companyName} />
      <span>
        <Button variant="ghost" size="sm" onClick={() => go(documentRoute(node))}>
          {`← ${node.title}`}
        </Button>
      </span>
      {group ? (
        <TypeGroup
          icon={group.icon}
          type={group.label}
          count={group.relations.length}
          items={group.relations.map((relation) => {
            const label = edgeLabel(relation, reference.edgeKinds);
            return {
              name: label ? `${label} ${relation.other.title}` : relation.other.title,
              private: isPrivateSpaceCode(reference, relation.other.workspace),
              onClick: () => go(documentRoute(relation.other)),
            };
          })}
        />
      ) : (
        <Text as="p" tone="secondary">Rien n’est lié.</Text>
      )}
    </div>
  );
}
