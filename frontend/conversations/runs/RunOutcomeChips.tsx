// What a run did, as small chips with the counts in bold.
import type { Run } from '../../core/data/records';
import type { CSSProperties } from 'react';
import { Tag } from '../../frame/kit';
import { outcomeItems } from './text';

export const WARNING_CHIP: CSSProperties = { background: 'var(--warning-bg)', color: 'var(--warning)' };

export function RunOutcomeChips({ run }: { run: Pick<Run, 'outcome' | 'status'> }) {
  const items = outcomeItems(run);
  if (items.length === 0) return null;
  return (
    <div className="ds-wrap ds-gap-6">
      {items.map((item) => (
        <Tag key={item.label} size="sm" style={item.warn ? WARNING_CHIP : undefined}>
          {item.n !== null && <strong>{item.n.toLocaleString('fr-FR')} </strong>}
          {item.label}
        </Tag>
      ))}
    </div>
  );
}
