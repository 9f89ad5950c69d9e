// Picks one note among those a search function offers: the company's sign-in pages and the person's home page.
import { useEffect, useState, type ReactNode } from 'react';
import type { Node } from '../../core/data/records';
import { useAction, useLoad } from '../../frame/errors';
import { Alert, Button, Modal, SearchInput, textSize } from '../../frame/kit';

/** The list reloads this long after the last keystroke. */
export const NOTE_SEARCH_PAUSE_MS = 250;

export interface NotePickerProps {
  title: string;
  search: (text: string) => Promise<Node[]>;
  isCurrent: (note: Node) => boolean;
  onChoose: (note: Node) => Promise<unknown>;
  onClose: () => void;
  children?: ReactNode;
}

export function NotePicker({ title, search, isCurrent, onChoose, onClose, children }: NotePickerProps) {
  const [text, setText] = useState('');
  const [query, setQuery] = useState('');
  const [picked, setPicked] = useState<Node | null>(null);
  const choice = useAction();
  useEffect(() => {
    const timer = setTimeout(() => setQuery(text), NOTE_SEARCH_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [text]);
  // useLoad drops an answer once a newer search has started: a slow early search never replaces a later one.
  const notes = useLoad(() => search(query), [query]);

  const choose = () => {
    if (!picked) return;
    choice.run(async () => {
      await onChoose(picked);
      onClose();
    });
  };
  const on = (note: Node) => (picked ? picked.id === note.id : isCurrent(note));
  const canChoose = picked !== null && !isCurrent(picked) && !choice.busy;

  return (
    <Modal
      open
      onClose={onClose}
      title={title}
      maxWidth={540}
      actions={
        <>
          <Button variant="plain" onClick={onClose}>
            Annuler
          </Button>
          <Button disabled={!canChoose} onClick={choose}>
            Choisir
          </Button>
        </>
      }
    >
      <div className="ds-column ds-gap-12">
        <SearchInput value={text} onChange={setText} placeholder="Rechercher une note" label="Rechercher une note" name="kelvo-note-search" autoFocus />
        {notes.failed && <Alert onRetry={notes.failed.retry ? notes.reload : undefined}>{notes.failed.message}</Alert>}
        <ul aria-label="Notes" style={{ listStyle: 'none', margin: 0, padding: 0, maxHeight: 280, overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 2 }}>
          {(notes.data ?? []).map((note) => (
            <li key={note.id}>
              <button
                type="button"
                aria-pressed={on(note)}
                onClick={() => setPicked(note)}
                style={{
                  width: '100%',
                  textAlign: 'left',
                  font: 'inherit',
                  fontSize: textSize('md'),
                  padding: '10px 12px',
                  borderRadius: 'var(--radius-sm)',
                  border: '1px solid',
                  borderColor: on(note) ? 'var(--accent)' : 'transparent',
                  background: on(note) ? 'var(--accent-soft)' : 'transparent',
                  color: 'var(--text-primary)',
                  cursor: 'pointer',
                  display: '-webkit-box',
                  WebkitLineClamp: 2,
                  WebkitBoxOrient: 'vertical',
                  overflow: 'hidden',
                }}
              >
                {note.title}
              </button>
            </li>
          ))}
        </ul>
        {children}
        {choice.failed && <Alert>{choice.failed.message}</Alert>}
      </div>
    </Modal>
  );
}
