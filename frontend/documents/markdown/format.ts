// What the toolbar shows at the cursor, and the commands it runs, over the editor's document schema.
import { lift, setBlockType, toggleMark, wrapIn } from '@milkdown/kit/prose/commands';
import type { Mark, MarkType, NodeType, ResolvedPos } from '@milkdown/kit/prose/model';
import { liftListItem, wrapInList } from '@milkdown/kit/prose/schema-list';
import type { Command, EditorState } from '@milkdown/kit/prose/state';

export type FormatStyle = 'text' | 'h1' | 'h2';
export type ListKind = 'bullet' | 'ordered' | 'task';
export type MarkName = 'bold' | 'italic' | 'strike' | 'code';

export const FORMAT_STYLES: readonly { id: FormatStyle; label: string; level: 0 | 1 | 2 }[] = [
  { id: 'text', label: 'Texte', level: 0 },
  { id: 'h1', label: 'Titre', level: 1 },
  { id: 'h2', label: 'Sous-titre', level: 2 },
];

export const LIST_KINDS: readonly { id: ListKind; label: string; icon: string }[] = [
  { id: 'bullet', label: 'Puces', icon: 'list' },
  { id: 'ordered', label: 'Numéros', icon: 'list-ordered' },
  { id: 'task', label: 'Cases à cocher', icon: 'list-checks' },
];

export const MARKS: readonly { id: MarkName; label: string; icon: string; mark: string }[] = [
  { id: 'bold', label: 'Gras', icon: 'bold', mark: 'strong' },
  { id: 'italic', label: 'Italique', icon: 'italic', mark: 'emphasis' },
  { id: 'strike', label: 'Barré', icon: 'strikethrough', mark: 'strike_through' },
  { id: 'code', label: 'Code', icon: 'code', mark: 'inlineCode' },
];

export interface CursorFormat {
  style: FormatStyle;
  list: 'bullet' | 'ordered' | null;
  /** The enclosing list item's check state; null outside a task. */
  task: boolean | null;
  quote: boolean;
  marks: Record<MarkName, boolean>;
}

export const DEFAULT_FORMAT: CursorFormat = {
  style: 'text',
  list: null,
  task: null,
  quote: false,
  marks: { bold: false, italic: false, strike: false, code: false },
};

const LIST_NODE: Record<'bullet' | 'ordered', string> = { bullet: 'bullet_list', ordered: 'ordered_list' };

function nodeType(state: EditorState, name: string): NodeType {
  const type = state.schema.nodes[name];
  if (!type) throw new Error(`No ${name} in the editor's schema`);
  return type;
}

function markType(state: EditorState, name: string): MarkType {
  const type = state.schema.marks[name];
  if (!type) throw new Error(`No ${name} in the editor's schema`);
  return type;
}

/** Depth of the innermost ancestor of the given type, or -1. */
function ancestorDepth($pos: ResolvedPos, name: string): number {
  for (let depth = $pos.depth; depth > 0; depth -= 1) {
    if ($pos.node(depth).type.name === name) return depth;
  }
  return -1;
}

function innermostList($pos: ResolvedPos): 'bullet' | 'ordered' | null {
  for (let depth = $pos.depth; depth > 0; depth -= 1) {
    const name = $pos.node(depth).type.name;
    if (name === 'bullet_list') return 'bullet';
    if (name === 'ordered_list') return 'ordered';
  }
  return null;
}

function hasMark(state: EditorState, type: MarkType): boolean {
  const { from, to, empty, $from } = state.selection;
  if (empty) return Boolean(type.isInSet(state.storedMarks ?? $from.marks()));
  return state.doc.rangeHasMark(from, to, type);
}

export function cursorFormat(state: EditorState): CursorFormat {
  const { $from } = state.selection;
  const block = $from.parent;
  const level = block.type.name === 'heading' ? Number(block.attrs.level) : 0;
  const itemDepth = ancestorDepth($from, 'list_item');
  const checked = itemDepth < 0 ? null : ($from.node(itemDepth).attrs.checked as boolean | null | undefined);
  const marks = Object.fromEntries(
    MARKS.map((entry) => [entry.id, state.schema.marks[entry.mark] ? hasMark(state, markType(state, entry.mark)) : false]),
  ) as Record<MarkName, boolean>;
  return {
    style: level === 1 ? 'h1' : level === 2 ? 'h2' : 'text',
    list: innermostList($from),
    task: typeof checked === 'boolean' ? checked : null,
    quote: ancestorDepth($from, 'blockquote') >= 0,
    marks,
  };
}

export function sameFormat(a: CursorFormat, b: CursorFormat): boolean {
  return a.style === b.style && a.list === b.list && a.task === b.task && a.quote === b.quote && MARKS.every((mark) => a.marks[mark.id] === b.marks[mark.id]);
}

/** Level 0, or the level the heading already has, makes a paragraph; any other level a heading. */
export function setStyle(level: 0 | 1 | 2): Command {
  return (state, dispatch) => {
    const current = cursorFormat(state).style;
    const currentLevel = FORMAT_STYLES.find((style) => style.id === current)?.level ?? 0;
    if (level === 0 || level === currentLevel) return setBlockType(nodeType(state, 'paragraph'))(state, dispatch);
    return setBlockType(nodeType(state, 'heading'), { level })(state, dispatch);
  };
}

function setTask(checked: boolean | null): Command {
  return (state, dispatch) => {
    const depth = ancestorDepth(state.selection.$from, 'list_item');
    if (depth < 0) return false;
    if (dispatch) dispatch(state.tr.setNodeAttribute(state.selection.$from.before(depth), 'checked', checked));
    return true;
  };
}

/** Runs the steps one after the other on the state each leaves, as one transaction. */
function chain(...steps: Command[]): Command {
  return (state, dispatch) => {
    let tr = state.tr;
    let ran = false;
    for (const step of steps) {
      const current = state.apply(tr);
      step(current, (next) => {
        for (const nextStep of next.steps) tr.step(nextStep);
        if (next.selectionSet) tr.setSelection(next.selection.map(tr.doc, tr.mapping));
        ran = true;
      });
    }
    if (ran && dispatch) dispatch(tr.scrollIntoView());
    return ran;
  };
}

function liftItem(): Command {
  return (state, dispatch) => liftListItem(nodeType(state, 'list_item'))(state, dispatch);
}

export function toggleList(kind: 'bullet' | 'ordered'): Command {
  return (state, dispatch) => {
    const format = cursorFormat(state);
    if (format.list === kind && format.task === null) return liftItem()(state, dispatch);
    const other = kind === 'bullet' ? 'ordered' : 'bullet';
    const steps: Command[] = [];
    if (format.list === other) steps.push(liftItem());
    steps.push((current, step) => {
      if (cursorFormat(current).list !== null) return true;
      return wrapInList(nodeType(current, LIST_NODE[kind]))(current, step);
    });
    steps.push(setTask(null));
    return chain(...steps)(state, dispatch);
  };
}

export function toggleTask(): Command {
  return (state, dispatch) => {
    const format = cursorFormat(state);
    if (format.task !== null) return setTask(null)(state, dispatch);
    const steps: Command[] = [];
    if (format.list === null) steps.push(wrapInList(nodeType(state, 'bullet_list')));
    steps.push(setTask(false));
    return chain(...steps)(state, dispatch);
  };
}

export function toggleQuote(): Command {
  return (state, dispatch) => {
    if (cursorFormat(state).quote) return lift(state, dispatch);
    return wrapIn(nodeType(state, 'blockquote'))(state, dispatch);
  };
}

export function toggleMarkNamed(name: MarkName): Command {
  return (state, dispatch) => {
    const entry = MARKS.find((mark) => mark.id === name);
    return entry ? toggleMark(markType(state, entry.mark))(state, dispatch) : false;
  };
}

/** A link to complete, "texte" pointing at a bare `https://`, at the cursor. */
export function insertLinkStub(): Command {
  return (state, dispatch) => {
    const link = markType(state, 'link').create({ href: 'https://', title: null });
    const marks: readonly Mark[] = link.addToSet(state.storedMarks ?? state.selection.$from.marks());
    if (dispatch) dispatch(state.tr.replaceSelectionWith(state.schema.text('texte', marks), false).scrollIntoView());
    return true;
  };
}

/** Replaces `from`..cursor with the document's title linked to it, keeping the marks at the cursor. */
export function insertReference(from: number, key: string, title: string): Command {
  return (state, dispatch) => {
    const to = state.selection.from;
    if (from > to) return false;
    const link = markType(state, 'link').create({ href: `node:${key}`, title: null });
    const marks = link.addToSet(state.selection.$from.marks());
    if (dispatch) {
      const tr = state.tr.replaceWith(from, to, state.schema.text(title, marks));
      dispatch(tr.removeStoredMark(link.type).scrollIntoView());
    }
    return true;
  };
}
