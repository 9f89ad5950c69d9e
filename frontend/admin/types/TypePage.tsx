// One type's sheet: what its documents are, their statuses, natures, fields, links, filing and settings.
import type { ReactNode } from 'react';
import { useSession, useNavigation } from '../../core/app';
import { countByType } from '../../core/data/nodes';
import { capitalize } from '../../core/dates';
import type { NodeType } from '../../core/data/records';
import { deprecatedProperties, typeKinds, typeProperties, typeSchema, typeStatuses } from '../../core/rules';
import { useLoad } from '../../frame/errors';
import { BackLink, countLabel, Icon, Page, Paragraph, StatusPill, Table, Text } from '../../frame/kit';
import { cardTemplateOf } from '../../frame/markdown/template';
import { SheetSection } from './SheetSection';
import { TypeCardPreview } from './TypeCardPreview';
import { TypeLinks } from './TypeLinks';
import { TypeWorkspaceSetting } from './TypeWorkspaceSetting';
import {
  fieldRows,
  linkLines,
  lowerPlural,
  PHASE_WORDS,
  pluralLabel,
  settingRows,
  TYPES_WITHOUT_PREFERRED_SPACE,
} from './typeSheet';

export const LOCKED_STATUS = 'Utilisé par Kelvo : se renomme, ne se retire pas.';

function DefaultMark() {
  return (
    <span role="img" aria-label="par défaut" title="par défaut" style={{ display: 'inline-flex' }}>
      <Icon name="check" size={16} strokeWidth={2.4} color="var(--accent)" />
    </span>
  );
}

function LockMark({ label }: { label: string }) {
  return (
    <span role="img" aria-label={label} title={label} style={{ display: 'inline-flex', color: 'var(--icon-quiet)' }}>
      <Icon name="lock" size={13} strokeWidth={2.2} />
    </span>
  );
}

function StatusesTable({ type }: { type: NodeType }) {
  const statuses = typeStatuses(type);
  const initial = typeSchema(type).initial_status;
  const withDefault = statuses.some((status) => status.key === initial);
  return (
    <Table
      columns={withDefault ? ['Statut', 'Compte comme', 'Par défaut'] : ['Statut', 'Compte comme']}
      rows={statuses.map((status) => {
        const phase = status.phase ?? 'todo';
        const cells: ReactNode[] = [
          <span style={{ display: 'inline-flex', alignItems: 'center', gap: 6 }}>
            <StatusPill phase={phase} dot size="sm">
              {status.label}
            </StatusPill>
            {status.locked === true && <LockMark label={LOCKED_STATUS} />}
          </span>,
          PHASE_WORDS[phase] ?? PHASE_WORDS.todo,
        ];
        if (withDefault) cells.push(status.key === initial ? <DefaultMark /> : null);
        return cells;
      })}
    />
  );
}

function KindsAnswer({ type, assistantName }: { type: NodeType; assistantName: string }) {
  const kinds = typeKinds(type);
  if (kinds.length === 0) return <Paragraph>Ce type n’a pas de nature.</Paragraph>;
  const initial = typeSchema(type).initial_kind;
  const withDefault = kinds.some((kind) => kind.key === initial);
  return (
    <>
      <Table
        columns={withDefault ? ['Nature', 'Description', 'Par défaut'] : ['Nature', 'Description']}
        rows={kinds.map((kind) => {
          const cells: ReactNode[] = [kind.label, kind.description ?? ''];
          if (withDefault) cells.push(kind.key === initial ? <DefaultMark /> : null);
          return cells;
        })}
      />
      <Paragraph size="sm">{capitalize(assistantName)} peut en employer une autre ; elle s’affiche telle quelle.</Paragraph>
    </>
  );
}

function FieldsAnswer({ type, plural }: { type: NodeType; plural: string }) {
  const rows = fieldRows(type, typeProperties(type));
  const retired = deprecatedProperties(type);
  const noted = rows.some((row) => row.note !== undefined);
  return (
    <>
      <Paragraph>En plus des champs que tous les types partagent : titre, résumé, statut, nature et espace.</Paragraph>
      {rows.length === 0 ? (
        <Paragraph>Aucun : les {plural} n’ont que les champs communs.</Paragraph>
      ) : (
        <Table
          columns={noted ? ['Champ', 'Ce qu’on y met', ''] : ['Champ', 'Ce qu’on y met']}
          rows={rows.map((row) => {
            const cells: ReactNode[] = [row.label, row.description];
            if (noted) {
              cells.push(
                row.note === 'immutable' ? (
                  <span style={{ display: 'inline-flex', alignItems: 'center', gap: 5 }}>
                    <Icon name="lock" size={13} strokeWidth={2.2} />
                    Immuable
                  </span>
                ) : row.note === 'hidden' ? (
                  'Hors de la fiche'
                ) : null,
              );
            }
            return cells;
          })}
        />
      )}
      {retired.length > 0 && (
        <Paragraph size="sm">
          Retirés, ils restent sur les anciens documents : {retired.map((property) => property.label || property.key).join(' · ')}
        </Paragraph>
      )}
    </>
  );
}

export default function TypePage() {
  const { reference, assistantName } = useSession();
  const { route, mobile, go } = useNavigation();
  const type = reference.types.find((entry) => entry.type === route.key);
  const counts = useLoad(countByType, []);
  if (!type) return null;
  const plural = lowerPlural(pluralLabel(type));
  const template = cardTemplateOf(reference.templates, type.type);
  const count = counts.data?.[type.type] ?? 0;

  return (
    <Page gap={16} composer={!mobile} padding={mobile ? '6px 16px 16px' : '12px 32px'} style={{ maxWidth: 780 }}>
      {!mobile && <BackLink onClick={() => go({ screen: 'types' })} style={{ alignSelf: 'flex-start' }}>Types de documents</BackLink>}
      <header style={{ display: 'flex', alignItems: 'center', gap: 14 }}>
        <Icon name={type.icon ?? 'file-text'} size={mobile ? 20 : 24} tile tileSize={mobile ? 38 : 46} />
        <div style={{ display: 'flex', flexDirection: 'column', gap: 2, minWidth: 0 }}>
          <h1 style={{ margin: 0, fontSize: mobile ? 26 : 'var(--d-page-title)', fontWeight: 700, letterSpacing: 'var(--tracking-title)', lineHeight: 'var(--leading-title)' }}>
            {pluralLabel(type)}
          </h1>
          {/* Unknown until the counts arrive: a failed read must not pass for an empty type. */}
          {counts.data && <Text size="sm" tone="secondary">{countLabel(count, count, 'document', 'documents')}</Text>}
        </div>
      </header>
      {type.description && (
        <SheetSection title="Quand l’employer ?">
          <Paragraph>{type.description}</Paragraph>
        </SheetSection>
      )}
      <SheetSection title={`Quels sont les différents statuts des ${plural} ?`}>
        <StatusesTable type={type} />
      </SheetSection>
      <SheetSection title={`Quelles sont les différentes sortes de ${plural} (natures) ?`}>
        <KindsAnswer type={type} assistantName={assistantName} />
      </SheetSection>
      <SheetSection title={`Quels sont les champs propres aux ${plural} (propriétés) ?`}>
        <FieldsAnswer type={type} plural={plural} />
      </SheetSection>
      <SheetSection title={`À quoi se lient les ${plural} ?`}>
        <TypeLinks lines={linkLines(type.type, reference.edgeKinds, reference.types)} />
      </SheetSection>
      {!TYPES_WITHOUT_PREFERRED_SPACE.has(type.type) && <TypeWorkspaceSetting typeKey={type.type} />}
      <SheetSection title={`Quels sont les réglages des ${plural} ?`}>
        <Table columns={['Réglage', 'Valeur']} rows={settingRows(type)} />
      </SheetSection>
      {template && (
        <SheetSection title={`Comment ${assistantName} cite les ${plural} ?`}>
          <Paragraph>Le fil montre cette carte quand {assistantName} cite un document dans sa réponse, jusqu’à trois par message.</Paragraph>
          <TypeCardPreview type={type} template={template} />
        </SheetSection>
      )}
    </Page>
  );
}
