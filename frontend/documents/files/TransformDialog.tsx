// Confirming that a file becomes another kind of document, and for a skill when the assistant uses it.
import { useState } from 'react';
import type { TransformTarget } from '../../core/datasets';
import { Button, Modal, TextField } from '../../frame/kit';
import { TARGET_LABELS, transformExplanation } from './rules';

export interface TransformDialogProps {
  target: TransformTarget;
  fileName: string;
  unreadPages: number;
  confirm: (summary?: string) => void;
  close: () => void;
}

export function TransformDialog({ target, fileName, unreadPages, confirm, close }: TransformDialogProps) {
  const [summary, setSummary] = useState('');
  const blank = target === 'skill' && !summary.trim();
  return (
    <Modal
      open
      onClose={close}
      title={`Transformer en ${TARGET_LABELS[target]} ?`}
      actions={
        <>
          <Button variant="plain" onClick={close}>
            Annuler
          </Button>
          <Button variant="primary" disabled={blank} onClick={() => confirm(target === 'skill' ? summary.trim() : undefined)}>
            Transformer
          </Button>
        </>
      }
    >
      {transformExplanation(target, fileName, unreadPages).map((line) => (
        <p key={line} style={{ margin: '0 0 8px' }}>
          {line}
        </p>
      ))}
      {target === 'skill' && (
        <TextField label="Quand l’assistante doit-elle s’en servir ?" name="kelvo-skill-summary" placeholder="Quand on te demande de…" value={summary} onChange={(event) => setSummary(event.target.value)} />
      )}
    </Modal>
  );
}
