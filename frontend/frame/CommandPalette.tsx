// The command palette, its own chunk: "Rechercher" finds a document by title, filtered by type; "Discuter"
// starts a conversation from a message or resumes a recent one. Closing unmounts it, which resets everything.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { useApp } from '../core/app';
import { SHELL_WINDOW } from '../core/shell';
import { ComposerInput, PaletteDialog, type PaletteMode } from './kit';
import type { ChatFile } from '../core/files';
import { shortcutLabel } from './palette';
import { PaletteSearch } from './PaletteSearch';
import { PaletteConversations } from './PaletteConversations';
import { nodeRoute } from '../documents/discussion';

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
  const app = useApp();
  const { mobile } = app;
  const [text, setText] = useState('');
  const [activeConversation, setActiveConversation] = useState(-1);
  const conversationKeys = useRef<string[]>([]);
  const rememberKeys = useCallback((keys: string[]) => {
    conversationKeys.current = keys;
  }, []);
  const messageField = () => document.querySelector<HTMLTextAreaElement>('textarea[name="command-palette-message"]');

  // Each opening and each change of mode puts the focus in the mode's field.
  useEffect(() => {
    setActiveConversation(-1);
    const frame = requestAnimationFrame(() => {
      if (mode === 'discuss') messageField()?.focus();
      else document.querySelector<HTMLInputElement>('#command-k-input')?.focus();
    });
    return () => cancelAnimationFrame(frame);
  }, [mode]);

  const openConversation = (key: string) => {
    onClose();
    app.go(nodeRoute({ key, type: 'conversation' }));
  };

  const send = () => {
    const message = text.trim();
    if (!message) return;
    onClose();
    onDiscuss(message, [], []);
  };

  const discuss = (
    <>
      <div style={{ padding: 14 }}>
        <ComposerInput
          name="command-palette-message"
          value={text}
          onChange={(event) => {
            setText(event.target.value);
            setActiveConversation(-1);
          }}
          onSend={send}
          placeholder={`Écrivez à ${app.assistantName}, ou dictez…`}
          face={mobile ? null : app.avatar}
          assistantName={app.assistantName}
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
