// The documents a conversation linked or produced, as at most two chips and a count of the rest.
import type { NodeRef } from '../core/data/conversations';
import { useSession } from '../core/app';
import { Icon, textSize, TRUNCATE } from '../frame/kit';

const SHOWN = 2;

export function LinkedDocChips({ documents }: { documents: readonly NodeRef[] }) {
  const { reference } = useSession();
  if (documents.length === 0) return null;
  const rest = documents.length - SHOWN;
  return (
    <span style={{ display: 'inline-flex', alignItems: 'center', gap: 6, minWidth: 0 }}>
      {documents.slice(0, SHOWN).map((document) => (
        <span
          key={document.id}
          title={document.title}
          style={{
            display: 'inline-flex',
            alignItems: 'center',
            gap: 5,
            maxWidth: 220,
            minWidth: 0,
            padding: '2px 9px',
            borderRadius: 'var(--radius-pill)',
            background: 'var(--surface-control)',
            fontSize: textSize('2xs'),
            color: 'var(--text-secondary)',
          }}
        >
          <Icon name={reference.types.find((type) => type.type === document.type)?.icon || 'file-text'} size={13} />
          <span style={TRUNCATE}>{document.title}</span>
        </span>
      ))}
      {rest > 0 && (
        <span title={`${documents.length} documents liés au total`} style={{ fontSize: textSize('2xs'), color: 'var(--text-tertiary)' }}>
          +{rest}
        </span>
      )}
    </span>
  );
}
