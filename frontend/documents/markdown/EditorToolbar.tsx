// The editor's formatting bar. Pressing on it never takes the focus from the text.
import { useEffect, useRef, useState } from 'react';
import type { Command } from '@milkdown/kit/prose/state';
import { Icon, Menu, textSize } from '../../frame/kit';
import {
  FORMAT_STYLES,
  insertLinkStub,
  LIST_KINDS,
  MARKS,
  setStyle,
  toggleList,
  toggleMarkNamed,
  toggleQuote,
  toggleTask,
  type CursorFormat,
  type ListKind,
} from './format';
import './editorIcons';

export interface EditorToolbarProps {
  format: CursorFormat;
  /** Runs a command on the editor, then gives the text its focus back. */
  run: (command: Command) => void;
}

function ToolButton({ label, icon, active, onPress }: { label: string; icon: string; active: boolean; onPress: () => void }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      aria-pressed={active}
      onClick={onPress}
      style={active ? { background: 'var(--surface-control)', color: 'var(--accent)' } : undefined}
    >
      <Icon name={icon} size={17} />
    </button>
  );
}

function Separator() {
  return <span aria-hidden="true" style={{ width: 1, height: 20, margin: '0 4px', background: 'var(--border-strong)' }} />;
}

function listActive(format: CursorFormat, kind: ListKind): boolean {
  if (kind === 'task') return format.task !== null;
  return format.task === null && format.list === kind;
}

function StyleSelect({ format, run }: EditorToolbarProps) {
  const [open, setOpen] = useState(false);
  const boxRef = useRef<HTMLDivElement>(null);
  const current = FORMAT_STYLES.find((style) => style.id === format.style) ?? FORMAT_STYLES[0]!;

  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: MouseEvent) => {
      if (!boxRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [open]);

  return (
    <div ref={boxRef} style={{ position: 'relative' }}>
      <button
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-label={`Style : ${current.label}`}
        onClick={() => setOpen((was) => !was)}
        style={{ display: 'inline-flex', gap: 6, padding: '0 8px', fontSize: textSize('sm'), fontWeight: 600 }}
      >
        {current.label}
        <Icon name="chevron-down" size={14} />
      </button>
      {open && (
        <Menu
          width={190}
          style={{ position: 'absolute', top: 36, left: 0, zIndex: 5 }}
          groups={[
            {
              items: FORMAT_STYLES.map((style) => ({
                label: style.label,
                icon: <Icon name="check" size={16} style={{ visibility: style.id === current.id ? 'visible' : 'hidden' }} />,
                onClick: () => {
                  setOpen(false);
                  run(setStyle(style.level));
                },
              })),
            },
          ]}
        />
      )}
    </div>
  );
}

export function EditorToolbar({ format, run }: EditorToolbarProps) {
  return (
    <div className="body-bar" role="toolbar" aria-label="Mise en forme" onMouseDown={(event) => event.preventDefault()}>
      <StyleSelect format={format} run={run} />
      <Separator />
      {MARKS.map((mark) => (
        <ToolButton key={mark.id} label={mark.label} icon={mark.icon} active={format.marks[mark.id]} onPress={() => run(toggleMarkNamed(mark.id))} />
      ))}
      <Separator />
      {LIST_KINDS.map((kind) => (
        <ToolButton
          key={kind.id}
          label={kind.label}
          icon={kind.icon}
          active={listActive(format, kind.id)}
          onPress={() => run(kind.id === 'task' ? toggleTask() : toggleList(kind.id))}
        />
      ))}
      <Separator />
      <ToolButton label="Citation" icon="quote" active={format.quote} onPress={() => run(toggleQuote())} />
      <ToolButton label="Lien" icon="link" active={false} onPress={() => run(insertLinkStub())} />
    </div>
  );
}
