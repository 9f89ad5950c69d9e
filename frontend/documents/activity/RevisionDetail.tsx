// What one revision changed, field by field; a body shows its added and removed paragraphs.
import type { CSSProperties } from 'react';
import type { NodeType, Revision, User } from '../../core/data/records';
import { revisionChanges } from './activity';
import { Text } from '../../frame/kit';

/** Paragraphs of a body shown before the count of the others. */
export const DIFF_LINES_SHOWN = 12;

const STRUCK: CSSProperties = { textDecoration: 'line-through', color: 'var(--text-tertiary)' };

export interface RevisionDetailProps {
  revision: Pick<Revision, 'operation' | 'previous' | 'changes'>;
  type: NodeType | undefined;
  /** To name the people a property points to. */
  people?: readonly User[];
}

export function RevisionDetail({ revision, type, people = [] }: RevisionDetailProps) {
  const rows = revisionChanges(revision, type, people);
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 10, fontSize: 13.5, lineHeight: 1.45 }}>
      {rows.map((row) => (
        <div key={row.key} style={{ display: 'flex', flexDirection: 'column', gap: 3 }}>
          <span style={{ fontSize: 11.5, color: 'var(--text-tertiary)' }}>{row.label}</span>
          {row.diff ? (
            <>
              {row.diff.slice(0, DIFF_LINES_SHOWN).map((line, index) =>
                line.kind === 'added' ? (
                  <span key={index} style={{ color: 'var(--success)', whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>
                    {`+ ${line.text}`}
                  </span>
                ) : (
                  <del key={index} style={{ color: 'var(--danger)', whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>
                    {`\u2212 ${line.text}`}
                  </del>
                ),
              )}
              {row.diff.length > DIFF_LINES_SHOWN && (
                <Text tone="secondary">
                  {`et ${row.diff.length - DIFF_LINES_SHOWN} ${row.diff.length - DIFF_LINES_SHOWN > 1 ? 'paragraphes' : 'paragraphe'} de plus`}
                </Text>
              )}
            </>
          ) : (
            <span style={{ overflowWrap: 'anywhere' }}>
              {row.before && (
                <>
                  <del style={STRUCK}>{row.before}</del>
                  {' → '}
                </>
              )}
              {row.after || '—'}
            </span>
          )}
        </div>
      ))}
    </div>
  );
}
