// What a row that names one note shows: the company's sign-in pages and the person's home page.
import { useState, type ReactNode } from 'react';
import { useLoad } from '../../frame/errors';
import { ActionMenu, Button, type MenuItem } from '../../frame/kit';
import { ProfileValue } from '../ProfileRow';
import { NotePicker, type NotePickerProps } from './NotePicker';

/** The value of a row naming a note: nothing while its title loads. */
export function noteValue(hasNote: boolean, title: string | undefined | null): string | null {
  if (!hasNote) return 'Aucune';
  if (title === null) return null;
  return title || 'Note indisponible';
}

/** The title of the named note: null while it loads, undefined when the note has none any more. */
export function useNoteTitle(id: string | undefined, title: (id: string) => Promise<string | undefined>) {
  return useLoad(() => (id ? title(id) : Promise.resolve(undefined)), [id]);
}

export function NoteValue({ hasNote, title }: { hasNote: boolean; title: string | undefined | null }) {
  const text = noteValue(hasNote, title);
  if (text === null) return null;
  return <ProfileValue style={{ fontWeight: hasNote && title ? 600 : undefined }}>{text}</ProfileValue>;
}

export interface NoteActionsProps {
  hasNote: boolean;
  mobile: boolean;
  /** entries before "Changer de note" and "Retirer la page" */
  extra?: readonly MenuItem[];
  before?: ReactNode;
  onPick: () => void;
  onRemove: () => void;
  menuLabel: string;
}

/** "Choisir une note" without a note, else a menu to change or remove it. */
export function NoteActions({ hasNote, mobile, extra = [], before, onPick, onRemove, menuLabel }: NoteActionsProps) {
  const size = mobile ? 'md' : 'sm';
  if (!hasNote) {
    return (
      <Button size={size} variant="plain" onClick={onPick}>
        Choisir une note
      </Button>
    );
  }
  return (
    <div style={{ display: 'flex', gap: 6, alignItems: 'center' }}>
      {before}
      <ActionMenu
        size={size}
        label={menuLabel}
        groups={[{ items: [...extra, { label: 'Changer de note', onClick: onPick }, { label: 'Retirer la page', onClick: onRemove }] }]}
      />
    </div>
  );
}

/** Holds whether the picker is open; `picker` renders it when it is. */
export function useNotePicker(props: Omit<NotePickerProps, 'onClose'>) {
  const [open, setOpen] = useState(false);
  return {
    open: () => setOpen(true),
    picker: open ? <NotePicker {...props} onClose={() => setOpen(false)} /> : null,
  };
}
