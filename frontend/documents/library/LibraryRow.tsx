// One document of the library or the favorites: its type's tile, title, type and kind, status, workspace and
// when it last changed, with the row's action menu.
import { memo } from 'react';
import { useSession } from '../../core/app';
import { relativeTime } from '../../core/dates';
import type { Node, NodeType } from '../../core/data/records';
import { isPrivateSpaceCode, kindLabel, spaceDotColor, spaceLabel, statusOf } from '../../core/rules';
import { Icon, NO_WRAP, SpacePill, StatusPill, Tag, textSize, TRUNCATE } from '../../frame/kit';
import './libraryIcons';
import { NodeRow, RowActionsButton } from '../rows/NodeRow';

/** The last column holds the time on one line ("la semaine dernière" takes 116 pixels) and the actions button. */
export const LIBRARY_COLUMNS = 'minmax(0,2fr) 210px 300px 156px';

/** "Type · Nature", the kind alone inside a group of its kind, the raw type when the reference lacks it. */
export function libraryTag(node: Pick<Node, 'type' | 'kind'>, type: NodeType | undefined, grouped: boolean): string {
  const kind = node.kind ? kindLabel(type, node.kind) : '';
  if (grouped && kind) return kind;
  const label = type?.label ?? node.type;
  return kind ? `${label} · ${kind}` : label;
}

export interface LibraryRowProps {
  node: Node;
  type: NodeType | undefined;
  grouped?: boolean;
  mobile: boolean;
  last?: boolean;
  reload: () => void;
  open?: () => void;
}

function LibraryRowView({ node, type, grouped = false, mobile, last = false, reload, open }: LibraryRowProps) {
  const { reference, me } = useSession();
  const status = node.status ? statusOf(type, node.status) : null;
  const when = relativeTime(node.updated_at).text;

  const tile = (
    <span style={{ display: 'grid', placeItems: 'center', width: 34, height: 34, flex: 'none', borderRadius: 'var(--radius-sm)', background: 'var(--accent-tonal)', color: 'var(--accent)' }}>
      <Icon name={type?.icon ?? 'file-text'} size={18} />
    </span>
  );
  const title = (
    <span style={{ display: 'flex', alignItems: 'center', gap: 6, minWidth: 0, opacity: node.archived ? 0.55 : 1 }}>
      {node.archived && <Icon name="archive" size={15} />}
      <span style={{ ...TRUNCATE, fontWeight: 600 }}>{node.title}</span>
    </span>
  );
  const tag = <Tag tone="type">{libraryTag(node, type, grouped)}</Tag>;
  const pill = status && <StatusPill phase={status.phase} size="sm">{status.label}</StatusPill>;
  const space = (
    <SpacePill bare private={isPrivateSpaceCode(reference, node.workspace)} dot={spaceDotColor(node.workspace)}>
      {spaceLabel(reference, node.workspace, me.id)}
    </SpacePill>
  );
  const time = <span style={{ ...NO_WRAP, color: 'var(--text-secondary)', fontSize: textSize('xs') }}>{when}</span>;
  const border = last ? undefined : 'var(--hairline)';

  return (
    <NodeRow node={node} reload={reload} open={open}>
      {mobile ? (
        <div style={{ display: 'flex', gap: 12, padding: '12px 16px', borderBottom: border }}>
          {tile}
          <div style={{ display: 'flex', flexDirection: 'column', gap: 6, flex: 1, minWidth: 0 }}>
            {title}
            <span style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap' }}>
              {tag}
              {time}
            </span>
            {(pill || space) && (
              <span style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap' }}>
                {pill}
                {space}
              </span>
            )}
          </div>
          <RowActionsButton />
        </div>
      ) : (
        <div style={{ display: 'grid', gridTemplateColumns: LIBRARY_COLUMNS, alignItems: 'center', gap: 16, padding: '10px 20px', borderBottom: border }}>
          <span style={{ display: 'flex', alignItems: 'center', gap: 12, minWidth: 0 }}>
            {tile}
            {title}
          </span>
          <span style={{ minWidth: 0, overflow: 'hidden' }}>{tag}</span>
          <span style={{ display: 'flex', alignItems: 'center', gap: 10, minWidth: 0 }}>
            {pill}
            {space}
          </span>
          <span style={{ display: 'flex', alignItems: 'center', justifyContent: 'flex-end', gap: 6 }}>
            {time}
            <RowActionsButton />
          </span>
        </div>
      )}
    </NodeRow>
  );
}

const SHOWN_FIELDS = ['id', 'title', 'type', 'kind', 'status', 'workspace', 'archived', 'updated_at'] as const;

/** Every reload brings new row objects: a row draws again only when what it shows changed. */
function sameRow(before: LibraryRowProps, after: LibraryRowProps): boolean {
  return (
    SHOWN_FIELDS.every((field) => before.node[field] === after.node[field]) &&
    before.type === after.type && before.grouped === after.grouped && before.mobile === after.mobile &&
    before.last === after.last && before.reload === after.reload && before.open === after.open
  );
}

export const LibraryRow = memo(LibraryRowView, sameRow);
