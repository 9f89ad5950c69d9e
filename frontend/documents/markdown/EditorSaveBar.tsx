// Below an edited Markdown body: the switch between formatted text and its Markdown source, and saving.
import { Button, Icon } from '../../frame/kit';
import { useApp } from '../../core/app';
import './editorIcons';

export function EditorSaveBar({ onSave }: { onSave: () => void }) {
  const app = useApp();
  const toSource = !app.source;
  const toggleLabel = toSource ? 'Markdown' : 'Texte mis en forme';
  // On mobile only the icons show; the names stay for assistive technology.
  const shown = (label: string) => (app.mobile ? undefined : label);
  return (
    <div style={{ display: 'flex', justifyContent: 'flex-end', alignItems: 'center', gap: 8 }}>
      <Button variant="plain" size="sm" label={toggleLabel} iconLeft={<Icon name={toSource ? 'code' : 'pilcrow'} size={16} />} onClick={() => app.set({ source: toSource })}>
        {shown(toggleLabel)}
      </Button>
      <Button variant="primary" size="sm" label="Enregistrer" iconLeft={<Icon name="save" size={16} />} onClick={onSave}>
        {shown('Enregistrer')}
      </Button>
    </div>
  );
}
