// The content section of a document's page: the body shown (Markdown or its own page), its actions, and
// the Markdown editor opened in place.
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { isApp } from '../../core/api';
import { useNavigation } from '../../core/app';
import { updateNode } from '../../core/data/nodes';
import type { Node } from '../../core/data/records';
import { copyText } from '../../core/copy';
import { readTextFile } from '../../core/files';
import { documentRoute } from '../../core/router';
import { sandboxHtml } from '../../core/sandboxHtml';
import { ActionMenu, Button, ConfirmDialog, Icon, Paragraph, type MenuItem } from '../../frame/kit';
import { DownloadFeedback, useDownloadFeedback } from '../rows/DownloadFeedback';
import { downloadBody } from '../rows/downloads';
import type { BodyFlags } from './flags';
import { useFrameHeight } from './htmlFrame';
import { CitationPicker, type CitationRenderer } from '../markdown';
import { useSaveOnLeave, useSavedText, type SavedText } from './savedText';

type ActionRunner = (action: () => Promise<unknown>) => void;

export const PREVIEW_CUT = 720;
const FRAME_INITIAL = 720;

/** The `[[` picker of a document's editor, which offers every document but this one. */
export function citationsExcept(key: string): CitationRenderer {
  return (props) => <CitationPicker {...props} editingKey={key} />;
}

export interface InlineEditor {
  writing: boolean;
  open: () => void;
  /** Saves, and stops writing once the server has the text. */
  close: () => Promise<boolean>;
  change: (text: string) => void;
  /** The editor's save on blur: the text is kept and sent. */
  save: (text: string) => void;
  text: SavedText;
}

export function useInlineEditor(node: Node, reload: () => void): InlineEditor {
  const [writing, setWriting] = useState(false);
  const text = useSavedText(node.content ?? '', (content) => updateNode(node.id, { content }));
  const persist = () =>
    text.save().then((stored) => {
      if (stored) reload();
      return stored;
    });
  const open = () => {
    text.reset(node.content ?? '');
    setWriting(true);
  };
  const close = () =>
    persist().then((stored) => {
      if (stored) setWriting(false);
      return stored;
    });
  const save = (content: string) => {
    text.change(content);
    void persist();
  };
  useSaveOnLeave(writing, text.save);
  return { writing, open, close, change: text.change, save, text };
}

/** A Markdown body, cut at 720 pixels with "Voir plus" unless shown whole. */
export function MarkdownPreview({ content, whole, onMore, children }: { content: string | null | undefined; whole: boolean; onMore: () => void; children: ReactNode }) {
  const box = useRef<HTMLDivElement>(null);
  const [tall, setTall] = useState(false);
  const blank = !content?.trim();
  useLayoutEffect(() => {
    const element = box.current;
    if (!element || whole) return;
    const measure = () => setTall(element.scrollHeight > PREVIEW_CUT + 1);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    if (element.firstElementChild) observer.observe(element.firstElementChild);
    return () => observer.disconnect();
  }, [whole, blank]);
  if (blank) return <Paragraph style={{ color: 'var(--text-secondary)' }}>Aucun contenu</Paragraph>;
  const cut = !whole && tall;
  return (
    <div>
      <div ref={box} style={{ maxHeight: cut ? PREVIEW_CUT : undefined, overflow: cut ? 'hidden' : undefined }}>
        {children}
      </div>
      {cut && (
        <Button variant="ghost" size="sm" onClick={onMore} style={{ marginTop: 8 }}>
          Voir plus
        </Button>
      )}
    </div>
  );
}

/** A document's own page, shown in a sandboxed frame as high as it reports when shown whole. */
export function HtmlPreview({ html, whole, onMore }: { html: string; whole: boolean; onMore: () => void }) {
  const frame = useRef<HTMLIFrameElement>(null);
  const height = useFrameHeight(frame, FRAME_INITIAL, html);
  return (
    <div>
      <iframe
        ref={frame}
        title="Aperçu de la page"
        sandbox="allow-scripts"
        scrolling="no"
        srcDoc={sandboxHtml(html, { scroll: whole, fit: whole })}
        style={{ display: 'block', width: '100%', height: whole ? height : PREVIEW_CUT, border: 0, background: '#fff', borderRadius: 10 }}
      />
      {!whole && (
        <Button variant="ghost" size="sm" onClick={onMore} style={{ marginTop: 8 }}>
          Voir plus
        </Button>
      )}
    </div>
  );
}

const PAGE_FILES = '.html,.htm,text/html';
const TEXT_FILES = '.md,.markdown,.txt,text/markdown,text/plain';

/** Replacing the body by a file: the file is read and checked before anything is asked or written. */
function useReplaceBody(node: Node, page: boolean, run: ActionRunner, reload: () => void) {
  const input = useRef<HTMLInputElement>(null);
  const [picked, setPicked] = useState<{ name: string; text: string } | null>(null);
  const choose = () => input.current?.click();
  const chooser = (
    <input
      ref={input}
      type="file"
      hidden
      accept={page ? PAGE_FILES : TEXT_FILES}
      data-testid="remplacer-fichier"
      onChange={(event) => {
        const file = event.target.files?.[0];
        event.target.value = '';
        if (!file) return;
        // A refused file (empty, too large, not UTF-8) is said at the top of the view, as other failures.
        run(() => readTextFile(file).then((text) => setPicked({ name: file.name, text })));
      }}
    />
  );
  const dialog = (
    <ConfirmDialog
      open={picked !== null}
      onClose={() => setPicked(null)}
      title={page ? 'Remplacer la page ?' : 'Remplacer le contenu ?'}
      confirmLabel="Remplacer"
      onConfirm={() => {
        const chosen = picked;
        setPicked(null);
        if (chosen) run(() => updateNode(node.id, page ? { content_html: chosen.text } : { content: chosen.text }).then(reload));
      }}
    >
      <Paragraph>« {picked?.name} » prend sa place. La version actuelle reste dans l’historique du document.</Paragraph>
    </ConfirmDialog>
  );
  return { choose, chooser, dialog };
}

export interface ContentActionsProps {
  node: Node;
  flags: BodyFlags;
  editor: InlineEditor;
  run: ActionRunner;
  reload: () => void;
}

export function ContentActions({ node, flags, editor, run, reload }: ContentActionsProps) {
  const { go, mobile } = useNavigation();
  const page = flags.pageLike;
  const bigView = page ? 'document' : 'content';
  const replace = useReplaceBody(node, page, run, reload);
  const [copied, setCopied] = useState<boolean | null>(null);
  const download = useDownloadFeedback();
  const format = page ? 'HTML' : 'Markdown';
  if (flags.interactive) {
    return (
      <Button variant="ghost" size="sm" iconLeft={<Icon name="scan-eye" size={16} />} onClick={() => go(documentRoute(node, 'document'))}>
        Agrandir
      </Button>
    );
  }
  const items: MenuItem[] = [];
  if (node.type !== 'file') {
    items.push({
      icon: <Icon name="download" size={16} />,
      label: `Télécharger en ${format}`,
      onClick: () => run(() => download.run(() => downloadBody(node, page))),
    });
  }
  if (flags.replaceableBody) items.push({ icon: <Icon name="file-up" size={16} />, label: page ? 'Remplacer la page…' : 'Remplacer le contenu…', onClick: replace.choose });
  if (!isApp()) items.push({ icon: <Icon name="printer" size={16} />, label: 'Imprimer', onClick: () => go({ ...documentRoute(node, bigView), print: true }) });
  if (!page) {
    items.push({
      icon: <Icon name={copied === false ? 'circle-alert' : copied ? 'check' : 'copy'} size={16} />,
      label: copied === null ? 'Copier le Markdown' : copied ? 'Copié' : 'La copie a échoué',
      onClick: () => void copyText(node.content ?? '').then(() => setCopied(true), () => setCopied(false)),
    });
  }
  return (
    <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'flex-end', gap: 4, flexWrap: 'wrap' }}>
      {flags.editableBody && (
        <Button variant="ghost" size="sm" iconLeft={<Icon name="pencil" size={16} />} onClick={editor.open}>
          Modifier
        </Button>
      )}
      {/* Where the buttons must wrap, the "…" goes with the button before it, never to a line of its own. */}
      <span style={{ display: 'inline-flex', alignItems: 'center', gap: 4 }}>
        <Button variant="ghost" size="sm" iconLeft={<Icon name="scan-eye" size={16} />} onClick={() => go(documentRoute(node, bigView))}>
          Agrandir
        </Button>
        {items.length > 0 && <ActionMenu groups={[{ items }]} width={mobile ? 240 : 250} />}
      </span>
      <DownloadFeedback phase={download.phase} label={mobile ? 'Téléchargement lancé' : `${format} · téléchargement lancé`} />
      {replace.chooser}
      {replace.dialog}
    </div>
  );
}
