// The command palette, its own chunk: "Rechercher" finds a document by title, filtered by type; "Discuter"
// starts a conversation from a message or resumes a recent one. Closing unmounts it, which resets everything.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { useSession, useNavigation } from '../../core/app';
import { SHELL_WINDOW } from '../../core/shell';
import { ComposerInput, PaletteDialog, type PaletteMode } from '../kit';
import type { ChatFile } from '../../core/files';
import { documentRoute } from '../../core/router';
import { AttachmentChip } from '../../conversations/Composer';
import { AttachmentPanels, pickedChips, useAttachments } from '../../conversations/attachments';
import { useDictatedText } from '../../conversations/dictation';
import { shortcutLabel } from './palette';
import { PaletteSearch } from './PaletteSearch';
import { PaletteConversations } from './PaletteConversations';

export interface CommandPaletteProps {
  open: boolean;
  mode: PaletteMode;
  onModeChange: (mode: PaletteMode) => void;
  onClose: () => void;
  onDiscuss: (text: string, files: ChatFile[], contextIds: string[]) => void;
}

export const SEARCH_FOOTER = ['↑ ↓ parcourir', '→ actions', '↵ ouvrir'];
export const DISCUSS_FOOTER = ['Tab rechercher', '↓ reprendre une conversation', '⇧↵ retour à la ligne', '↵ discuter'];

function Footer({ items }: { items: readonly string[] }): ReactNode {
  return items.map((item) => <span key={item}>{item}</span>);
}

export default function CommandPalette(props: CommandPaletteProps) {
  if (!props.open) return null;
  return <OpenPalette {...props} />;
}

function OpenPalette({ mode, onModeChange, onClose, onDiscuss }: CommandPaletteProps) {
  const { reference, assistantName, avatar } = useSession();
  const { mobile, go } = useNavigation();
  const [text, setText] = useState('');
  const [activeConversation, setActiveConversation] = useState(-1);
  const conversationKeys = useRef<string[]>([]);
  const rememberKeys = useCallback((keys: string[]) => {
    conversationKeys.current = keys;
  }, []);
  const attachments = useAttachments();
  const dictation = useDictatedText(text, setText);
  const messageField = () => document.querySelector<HTMLTextAreaElement>('textarea[name="command-palette-message"]');

  // Each opening and each change of mode puts the focus in the mode's field, the caret after its text: a
  // query carried over from the search goes on being typed, and ↓ reaches the conversations.
  useEffect(() => {
    setActiveConversation(-1);
    const frame = requestAnimationFrame(() => {
      const field = mode === 'discuss' ? messageField() : document.querySelector<HTMLInputElement>('#command-k-input');
      field?.focus();
      field?.setSelectionRange(field.value.length, field.value.length);
    });
    return () => cancelAnimationFrame(frame);
  }, [mode]);

  const openConversation = (key: string) => {
    onClose();
    go(documentRoute({ key, type: 'conversation' }));
  };

  const send = () => {
    const message = text.trim();
    if (!message || attachments.joining > 0) return;
    if (dictation.listening) dictation.abort();
    onClose();
    onDiscuss(message, attachments.files, attachments.picked.map((document) => document.id));
  };

  const discuss = (
    <>
      <div style={{ position: 'relative', display: 'flex', flexDirection: 'column', gap: 8, padding: 14 }}>
        {attachments.files.length > 0 && (
          <div style={{ display: 'flex', flexWrap: 'wrap', gap: 8 }}>
            {attachments.files.map((file, index) => (
              <AttachmentChip key={`${file.handle ?? file.id}-${index}`} file={file} onRemove={() => attachments.detach(file)} />
            ))}
          </div>
        )}
        <AttachmentPanels attachments={attachments} below />
        <ComposerInput
          name="command-palette-message"
          value={text}
          onChange={(event) => {
            dictation.typed(event.target.value);
            setActiveConversation(-1);
          }}
          onSend={send}
          placeholder={`Écrivez à ${assistantName}, ou dictez…`}
          face={mobile ? null : avatar}
          assistantName={assistantName}
          context={pickedChips(attachments, reference.types, go)}
          onAttach={() => attachments.setOpen(attachments.open === 'picker' ? null : 'picker')}
          onDictate={dictation.supported && !dictation.unavailable ? dictation.toggle : undefined}
          dictating={dictation.listening}
          onKeyDown={(event) => {
            if (event.nativeEvent.isComposing) return;
            const field = event.currentTarget;
            const count = conversationKeys.current.length;
            if (event.key === 'Tab') {
              event.preventDefault();
              onModeChange('search');
            } else if (event.key === 'ArrowDown') {
              const atEnd = field.selectionStart === field.value.length && field.selectionEnd === field.value.length;
              if ((atEnd || activeConversation >= 0) && count > 0) {
                event.preventDefault();
                setActiveConversation(Math.min(activeConversation + 1, count - 1));
              }
            } else if (event.key === 'ArrowUp' && activeConversation >= 0) {
              event.preventDefault();
              setActiveConversation(activeConversation - 1);
            } else if (event.key === 'Escape' && activeConversation >= 0) {
              event.preventDefault();
              event.stopPropagation();
              setActiveConversation(-1);
            } else if (event.key === 'Enter' && !event.shiftKey && activeConversation >= 0) {
              event.preventDefault();
              const key = conversationKeys.current[activeConversation];
              if (key) openConversation(key);
            }
          }}
        />
        {dictation.supported && !dictation.unavailable && dictation.error && (
          <div role="alert" style={{ fontSize: 12.5, color: 'var(--danger)' }}>
            {dictation.error}
          </div>
        )}
      </div>
      <PaletteConversations active={activeConversation} onOpen={openConversation} onKeys={rememberKeys} />
    </>
  );

  return (
    <PaletteDialog
      open
      onClose={onClose}
      mode={mode}
      onModeChange={onModeChange}
      mobile={mobile}
      searchShortcut={shortcutLabel('K')}
      discussShortcut={SHELL_WINDOW ? shortcutLabel('N') : null}
      footer={mobile ? undefined : <Footer items={mode === 'search' ? SEARCH_FOOTER : DISCUSS_FOOTER} />}
    >
      {mode === 'search' ? (
        <PaletteSearch text={text} onText={setText} onClose={onClose} onDiscussMode={() => onModeChange('discuss')} />
      ) : (
        discuss
      )}
    </PaletteDialog>
  );
}
