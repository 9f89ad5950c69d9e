// A value to copy as a whole (an address, a key, a request): a monospace box and its copy button.
import type { ReactNode } from 'react';
import { useCopy } from '../../documents/publishing/publication';
import { Button, Icon, textSize } from '../../frame/kit';

export function CopyBox({ text, copyLabel, display }: { text: string; copyLabel: string; display?: ReactNode }) {
  const { result, copy } = useCopy();
  const shown = result === 'copied' ? 'Copié' : result === 'failed' ? 'La copie a échoué' : 'Copier';
  const icon = result === 'copied' ? 'check' : result === 'failed' ? 'circle-alert' : 'copy';
  return (
    <div style={{ display: 'flex', alignItems: 'flex-start', gap: 8, minWidth: 0 }}>
      <code
        style={{
          flex: 1, minWidth: 0, userSelect: 'all', fontFamily: 'var(--font-mono)', fontSize: textSize('xs'), lineHeight: 1.5,
          padding: '8px 12px', borderRadius: 'var(--radius-sm)', background: 'var(--surface-control)', color: 'var(--text-primary)',
          overflowWrap: 'anywhere', whiteSpace: 'pre-wrap',
        }}
      >
        {display ?? text}
      </code>
      <Button variant="plain" size="sm" label={copyLabel} iconLeft={<Icon name={icon} size={15} />} onClick={() => void copy(text)}>
        {shown}
      </Button>
      <span role="status" style={{ position: 'absolute', width: 1, height: 1, overflow: 'hidden', clip: 'rect(0 0 0 0)' }}>
        {result === 'copied' ? 'Copié' : result === 'failed' ? 'La copie a échoué' : ''}
      </span>
    </div>
  );
}
