// The links a type may have, one line per edge kind and direction, each type a chip that opens its sheet.
import { useState } from 'react';
import { useNavigation } from '../../core/app';
import { Tag, Text } from '../../frame/kit';
import { pluralLabel, type LinkLine } from './typeSheet';

const FOLD_AFTER = 3;

function LinkLineView({ line }: { line: LinkLine }) {
  const { go } = useNavigation();
  const [unfolded, setUnfolded] = useState(false);
  const except = line.mode === 'except';
  const folded = line.types.length > FOLD_AFTER && !unfolded;
  const words = (text: string) => <Text tone="secondary">{text}</Text>;
  return (
    <li style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 8, minHeight: 28 }}>
      <Text weight="semibold">{line.text}</Text>
      {line.mode === 'any' && words('n’importe quel document')}
      {line.mode === 'none' && words('Aucun type disponible')}
      {except && words('tous les types de documents, sauf')}
      {folded ? (
        <button
          type="button"
          className="ds-link-button"
          onClick={() => setUnfolded(true)}
          style={{ border: 0, padding: 0, background: 'transparent', font: 'inherit', fontWeight: 600, color: 'var(--text-link)', cursor: 'pointer' }}
        >
          {except ? `${line.types.length} types exclus` : `${line.types.length} types de documents`}
        </button>
      ) : (
        line.types.map((type) => (
          <Tag
            key={type.type}
            icon={type.icon ?? 'file-text'}
            tone={except ? 'quiet' : 'type'}
            onClick={() => go({ screen: 'type', key: type.type })}
            style={{ height: 28 }}
          >
            {pluralLabel(type)}
          </Tag>
        ))
      )}
      {line.single && words('uniquement')}
    </li>
  );
}

export function TypeLinks({ lines }: { lines: readonly LinkLine[] }) {
  if (lines.length === 0) return <Text as="p" tone="secondary">Aucun lien autorisé pour ce type de document.</Text>;
  return (
    <ul style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 8 }}>
      {lines.map((line, index) => (
        <LinkLineView key={`${line.text}-${index}`} line={line} />
      ))}
    </ul>
  );
}
