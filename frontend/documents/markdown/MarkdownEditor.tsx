// The rich Markdown editor: Milkdown over ProseMirror, with the toolbar and the `[[` reference completion.
import { Editor, defaultValueCtx, editorViewCtx, editorViewOptionsCtx, rootCtx, serializerCtx } from '@milkdown/kit/core';
import { listItemBlockComponent, listItemBlockConfig } from '@milkdown/kit/component/list-item-block';
import { history } from '@milkdown/kit/plugin/history';
import { commonmark, htmlSchema, linkSchema, syncHeadingIdPlugin } from '@milkdown/kit/preset/commonmark';
import { gfm } from '@milkdown/kit/preset/gfm';
import type { Node as ProseNode } from '@milkdown/kit/prose/model';
import { Plugin, type Command } from '@milkdown/kit/prose/state';
import { Decoration, DecorationSet, type EditorView } from '@milkdown/kit/prose/view';
import { $prose, $remark } from '@milkdown/kit/utils';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { isNodeAddress, safeLinkUrl, wikiLinks } from '../../frame/markdown';
import { citationTrigger, LEAF_TEXT } from './citationTrigger';
import { EditorToolbar } from './EditorToolbar';
import { MarkdownWriter } from './markdownWriter';
import { cursorFormat, DEFAULT_FORMAT, sameFormat, insertReference, type CursorFormat } from './format';
import '../../frame/editor.css';
import './markdown-editor.css';

export interface CitationRenderProps {
  query: string;
  pick: (key: string, title: string) => void;
  close: () => void;
}

export type CitationRenderer = (props: CitationRenderProps) => ReactNode;

export interface MarkdownEditorProps {
  markdown: string;
  onChange?: (markdown: string) => void;
  onBlur?: (markdown: string) => void;
  editable?: boolean;
  placeholder?: string;
  renderCitation?: CitationRenderer;
}

export const POPUP_WIDTH = 380;
const POPUP_ROOM_BELOW = 290;
const POPUP_GAP = 6;
// Changes are reported after a pause in typing, once the blocks' Markdown is known.
const CHANGE_PAUSE_MS = 200;

const PAGE_MARKER = /^<!--\s*page\s+(\d+)\s*-->$/i;

interface Reference {
  from: number;
  query: string;
  left: number;
  top: number;
  below: boolean;
}

// Typing right after a link does not extend it; addresses go through message rendering's filter.
const linkMark = linkSchema.extendSchema((previous) => (ctx) => ({
  ...previous(ctx),
  inclusive: false,
  toDOM: (mark) => {
    const raw = String(mark.attrs.href ?? '');
    const href = safeLinkUrl(raw);
    const title = mark.attrs.title ? String(mark.attrs.title) : undefined;
    if (!href) return ['a', { title }];
    if (isNodeAddress(raw)) return ['a', { href, title, 'data-node': raw }];
    return ['a', { href, title, target: '_blank', rel: 'noopener noreferrer' }];
  },
}));

// Inline HTML stays text; a page comment of extracted text becomes a marker the style sheet draws.
const htmlNode = htmlSchema.extendSchema((previous) => (ctx) => ({
  ...previous(ctx),
  toDOM: (node) => {
    const value = String(node.attrs.value ?? '');
    const page = PAGE_MARKER.exec(value.trim())?.[1];
    if (page) return ['span', { class: 'page-marker', 'data-type': 'html', 'data-value': value, 'data-page': page }];
    return ['span', { 'data-type': 'html', 'data-value': value }, value];
  },
}));

const wikiLinkSyntax = $remark('wikiLinks', () => wikiLinks);

// Heading ids (anchors this editor never links to) would be recomputed over the whole document at every key.
const commonmarkWithoutHeadingIds = commonmark.filter((plugin) => plugin !== syncHeadingIdPlugin);

function isEmptyDocument(doc: ProseNode): boolean {
  return doc.childCount === 1 && doc.firstChild?.type.name === 'paragraph' && doc.firstChild.content.size === 0;
}

function placeholderPlugin(text: string) {
  return $prose(
    () =>
      new Plugin({
        props: {
          decorations: (state) => {
            if (!text || !isEmptyDocument(state.doc)) return null;
            return DecorationSet.create(state.doc, [
              Decoration.node(0, state.doc.firstChild!.nodeSize, { class: 'body-empty', 'data-placeholder': text }),
            ]);
          },
        },
      }),
  );
}

/**
 * Plain typed characters go straight into the document instead of through the browser's own editing, whose
 * work grows with the length of the document (a long note lagged at every key). Input rules still run;
 * composition, replacements and anything but a collapsed cursor in text keep the browser's way.
 */
const directTyping = $prose(
  () =>
    new Plugin({
      props: {
        handleDOMEvents: {
          beforeinput: (view, event) => {
            const input = event as InputEvent;
            const text = input.data;
            const { selection } = view.state;
            if (input.inputType !== 'insertText' || input.isComposing || view.composing || !text || /[\r\n]/.test(text)) return false;
            if (!selection.empty || !selection.$from.parent.isTextblock) return false;
            const { from, to } = selection;
            const typed = () => view.state.tr.insertText(text, from, to);
            if (!view.someProp('handleTextInput', (handle) => handle(view, from, to, text, typed))) view.dispatch(typed());
            input.preventDefault();
            return true;
          },
        },
      },
    }),
);

/** Reports each view update (text or cursor) and each blur to the component. */
function watchPlugin(onUpdate: (view: EditorView, docChanged: boolean) => void, onBlur: (view: EditorView) => void) {
  return $prose(
    () =>
      new Plugin({
        view: () => ({
          update: (view, previous) => onUpdate(view, !view.state.doc.eq(previous.doc)),
        }),
        props: {
          handleDOMEvents: {
            focus: (view) => {
              onUpdate(view, false);
              return false;
            },
            blur: (view) => {
              onBlur(view);
              return false;
            },
          },
        },
      }),
  );
}

function inCode(view: EditorView): boolean {
  const { $from } = view.state.selection;
  if ($from.parent.type.spec.code) return true;
  const code = view.state.schema.marks.inlineCode;
  return Boolean(code && (code.isInSet(view.state.storedMarks ?? $from.marks()) || code.isInSet($from.marksAcross($from) ?? [])));
}

/** The open reference at the cursor, placed within `frame`, the positioned box around the editor. */
function referenceAt(view: EditorView, frame: HTMLElement): Reference | null {
  const { selection } = view.state;
  if (!view.editable || !view.hasFocus() || !selection.empty || inCode(view)) return null;
  const { $from } = selection;
  const blockStart = $from.start();
  const before = view.state.doc.textBetween(blockStart, $from.pos, undefined, LEAF_TEXT);
  const trigger = citationTrigger(before);
  if (!trigger) return null;
  const from = blockStart + trigger.offset;
  const cursor = view.coordsAtPos($from.pos);
  const box = frame.getBoundingClientRect();
  const below = cursor.bottom + POPUP_ROOM_BELOW <= window.innerHeight;
  const left = Math.max(0, Math.min(cursor.left - box.left, box.width - POPUP_WIDTH));
  const top = below ? cursor.bottom - box.top + POPUP_GAP : cursor.top - box.top - POPUP_GAP;
  return { from, query: trigger.query, left, top, below };
}

/**
 * The rich editor. Created once per editability; the text given later is ignored (owners remount to show
 * another version). The text a person sees decides what counts as a change: the Markdown written back out of
 * an untouched document equals the text given, whatever its original spelling (`*` bullets, table padding).
 */
export function MarkdownEditor({ markdown, onChange, onBlur, editable = true, placeholder = '', renderCitation }: MarkdownEditorProps) {
  const rootRef = useRef<HTMLDivElement>(null);
  const viewRef = useRef<EditorView | null>(null);
  const [format, setShownFormat] = useState<CursorFormat>(DEFAULT_FORMAT);
  // Every render of the page while the text has the focus makes React measure the selection across the whole
  // document, so the toolbar is drawn again only when what it shows changes.
  const setFormat = useCallback((next: CursorFormat) => setShownFormat((shown) => (sameFormat(shown, next) ? shown : next)), []);
  const [reference, setReference] = useState<Reference | null>(null);
  const dismissedAt = useRef<number | null>(null);
  const latest = useRef({ onChange, onBlur, markdown, placeholder });
  latest.current.onChange = onChange;
  latest.current.onBlur = onBlur;

  useEffect(() => {
    const container = rootRef.current;
    if (!container) return;
    // Each editor draws into its own element: the one before may finish tearing down after this one is drawn.
    const root = container.appendChild(document.createElement('div'));
    const text = latest.current.markdown;
    let baselineDoc: ProseNode | null = null;
    let baselineMarkdown: string | null = null;
    let reported = text;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let writer: MarkdownWriter | null = null;
    let prepared: Promise<void> = Promise.resolve();
    let destroyed = false;

    // The untouched document stands for the text given, so a person who changed nothing changed nothing.
    const markdownOf = (doc: ProseNode): string => {
      if (!writer || !baselineDoc || doc.eq(baselineDoc)) return text;
      const written = writer.write(doc);
      baselineMarkdown ??= writer.write(baselineDoc);
      return written === baselineMarkdown ? text : written;
    };

    const report = (view: EditorView) => {
      clearTimeout(timer);
      timer = undefined;
      const next = markdownOf(view.state.doc);
      latest.current.markdown = next;
      if (next === reported) return;
      reported = next;
      latest.current.onChange?.(next);
    };

    const reportAfterPause = (view: EditorView) => {
      clearTimeout(timer);
      timer = setTimeout(() => void prepared.then(() => !destroyed && report(view)), CHANGE_PAUSE_MS);
    };

    const showCursor = (view: EditorView) => {
      setFormat(cursorFormat(view.state));
      const found = referenceAt(view, container.parentElement ?? container);
      if (!found) dismissedAt.current = null;
      setReference(found && found.from !== dismissedAt.current ? found : null);
    };

    const editor = Editor.make()
      .config((ctx) => {
        ctx.set(rootCtx, root);
        ctx.set(defaultValueCtx, text);
        ctx.update(editorViewOptionsCtx, (options) => ({ ...options, editable: () => editable }));
        ctx.update(listItemBlockConfig.key, (config) => ({
          ...config,
          renderLabel: ({ label, listType, checked }) =>
            checked == null ? (listType === 'bullet' ? '•' : label) : checked ? '☑' : '☐',
        }));
      })
      .use(commonmarkWithoutHeadingIds)
      .use(gfm)
      .use(linkMark)
      .use(htmlNode)
      .use(wikiLinkSyntax)
      .use(history)
      .use(directTyping)
      .use(listItemBlockComponent)
      .use(placeholderPlugin(latest.current.placeholder))
      .use(
        watchPlugin(
          (view, docChanged) => {
            if (docChanged) reportAfterPause(view);
            showCursor(view);
          },
          (view) => {
            report(view);
            dismissedAt.current = null;
            setReference(null);
            latest.current.onBlur?.(latest.current.markdown);
          },
        ),
      );

    const created = editor.create().then(
      () => onCreated(),
      (error: unknown) => console.warn('[Éditeur] création en échec', error),
    );
    function onCreated() {
      if (destroyed) return;
      editor.action((ctx) => {
        const view = ctx.get(editorViewCtx);
        baselineDoc = view.state.doc;
        writer = new MarkdownWriter(view.state.schema, ctx.get(serializerCtx));
        // Only an editable body changes, and so has its blocks written ahead.
        if (editable) prepared = writer.prepare(baselineDoc, () => destroyed);
        viewRef.current = view;
        setFormat(cursorFormat(view.state));
        if (editable) view.focus();
      });
    }

    return () => {
      destroyed = true;
      const view = viewRef.current;
      // Whatever was typed survives a change of editability.
      if (view && timer !== undefined) report(view);
      clearTimeout(timer);
      viewRef.current = null;
      setReference(null);
      void created.then(() => editor.destroy()).finally(() => root.remove());
    };
    // The setters are stable.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editable]);

  const run = useCallback((command: Command) => {
    const view = viewRef.current;
    if (!view) return;
    command(view.state, view.dispatch);
    view.focus();
    setFormat(cursorFormat(view.state));
  }, []);

  const close = useCallback(() => {
    setReference((open) => {
      if (open) dismissedAt.current = open.from;
      return null;
    });
  }, []);

  const pick = useCallback(
    (key: string, title: string) => {
      const open = reference;
      if (!open) return;
      run(insertReference(open.from, key, title));
    },
    [reference, run],
  );

  return (
    <div className="body-editor" style={{ position: 'relative' }}>
      {editable && <EditorToolbar format={format} run={run} />}
      <div ref={rootRef} className="body" data-editable={editable} />
      {reference && renderCitation && (
        <div
          className="body-cite"
          onMouseDown={(event) => event.preventDefault()}
          style={{
            position: 'absolute',
            left: reference.left,
            top: reference.top,
            width: POPUP_WIDTH,
            zIndex: 20,
            // Above the cursor, the popup's own height higher.
            transform: reference.below ? undefined : 'translateY(-100%)',
          }}
        >
          {renderCitation({ query: reference.query, pick, close })}
        </div>
      )}
    </div>
  );
}
