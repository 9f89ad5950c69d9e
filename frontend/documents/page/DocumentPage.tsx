// The page views of a document (`content`, `edit`, `document`): a sheet to read, edit or print.
import { useEffect, useRef, useState, type CSSProperties, type ReactNode, type RefObject } from 'react';
import { isApp } from '../../core/api';
import { DocumentChat } from '../../conversations/DocumentChat';
import { useNavigation, useSession } from '../../core/app';
import { updateNode } from '../../core/data/nodes';
import type { Node } from '../../core/data/records';
import { sandboxHtml } from '../../core/sandboxHtml';
import { Alert, Button, Icon } from '../../frame/kit';
import { bodyFlags } from './flags';
import { useFrameMessages } from './htmlFrame';
import { InteractiveBody } from './InteractiveBody';
import { LoadFailure } from './LoadFailure';
import { useDocumentRun, useNode, type NodeData } from './nodeData';
import { useSaveOnLeave, useSavedText } from './savedText';

export const PRINT_WAIT_FRAMES = 90;

/**
 * Prints once the sheet shows text (the Markdown body renders after the page), or after 90 frames when it
 * stays empty. Leaving the page cancels the wait.
 */
export function usePrintOnArrival(active: boolean, sheet: RefObject<HTMLElement | null>): void {
  const done = useRef(false);
  useEffect(() => {
    if (!active || done.current) return;
    let frames = 0;
    let request = 0;
    const check = () => {
      frames += 1;
      const text = sheet.current?.textContent?.trim() ?? '';
      if (text || frames >= PRINT_WAIT_FRAMES) {
        done.current = true;
        window.print();
        return;
      }
      request = requestAnimationFrame(check);
    };
    request = requestAnimationFrame(check);
    return () => cancelAnimationFrame(request);
  }, [active, sheet]);
}

export function OrientationToggle({ portrait, onToggle }: { portrait: boolean; onToggle: () => void }) {
  const { mobile } = useNavigation();
  const label = portrait ? 'Paysage' : 'Portrait';
  return (
    <Button variant="plain" size="sm" label={label} iconLeft={<Icon name={portrait ? 'monitor' : 'file-text'} size={16} />} onClick={onToggle}>
      {mobile ? undefined : label}
    </Button>
  );
}

export function DocumentToolbar({ node, onBack, wide, children }: { node: Node; onBack: () => void; wide: boolean; children?: ReactNode }) {
  return (
    <div
      className="doc-toolbar no-print"
      style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 8, padding: '12px 0', width: wide ? '100%' : 'calc(100% - 40px)', maxWidth: wide ? undefined : 'var(--column-work)', boxSizing: 'border-box', paddingInline: wide ? 20 : 0 }}
    >
      <button
        type="button"
        onClick={onBack}
        title={node.title}
        style={{ flex: '0 1 auto', minWidth: 0, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap', background: 'none', border: 0, font: 'inherit', fontWeight: 600, color: 'var(--text-link)', cursor: 'pointer', padding: '6px 0' }}
      >
        ← {node.title}
      </button>
      <span style={{ marginLeft: 'auto', display: 'inline-flex', gap: 8, flexWrap: 'wrap' }}>{children}</span>
    </div>
  );
}

function sheetStyle(portrait: boolean, radius: string): CSSProperties {
  return portrait
    ? { width: 'calc(100% - 40px)', maxWidth: 'var(--column-work)', margin: '0 auto', background: 'var(--surface-card)', borderRadius: radius, boxShadow: 'var(--shadow-card)' }
    : { width: '100%' };
}

function PrintButton({ onPrint }: { onPrint: () => void }) {
  const { mobile } = useNavigation();
  if (isApp()) return null;
  return (
    <Button variant="plain" size="sm" label="Imprimer" iconLeft={<Icon name="printer" size={16} />} onClick={onPrint}>
      {mobile ? undefined : 'Imprimer'}
    </Button>
  );
}

export interface ScrollPosition {
  top: number;
  ratio: number;
  anchor?: { id: string; offset: number };
}

/** An HTML document as a page; a reloaded frame (new content) returns to where the reader was. */
export function HtmlPage({ node, onBack, print, editable }: { node: Node; onBack: () => void; print: boolean; editable: boolean }) {
  const [portrait, setPortrait] = useState(true);
  const frame = useRef<HTMLIFrameElement>(null);
  const position = useRef<ScrollPosition | null>(null);
  const printed = useRef(false);
  const post = (message: unknown) => frame.current?.contentWindow?.postMessage(message, '*');
  useFrameMessages(frame, (data) => {
    const message = data as { type?: unknown; position?: unknown } | null;
    if (message?.type === 'kelvo:html-scroll' && typeof message.position === 'object' && message.position !== null) {
      position.current = message.position as ScrollPosition;
    } else if (message?.type === 'kelvo:html-scroll-ready' && position.current) {
      post({ type: 'kelvo:html-scroll-restore', position: position.current });
    }
  });
  return (
    <div className="doc-page" style={{ flex: 1, minHeight: 0 }}>
      <DocumentToolbar node={node} onBack={onBack} wide={!portrait}>
        <PrintButton onPrint={() => post('kelvo:print')} />
        <OrientationToggle portrait={portrait} onToggle={() => setPortrait(!portrait)} />
      </DocumentToolbar>
      <div className="doc-sheet" style={{ ...sheetStyle(portrait, '16px 16px 0 0'), padding: 0, flex: 1, minHeight: '70vh', display: 'flex', overflow: 'hidden' }}>
        <iframe
          ref={frame}
          title={node.title}
          sandbox="allow-scripts allow-modals"
          srcDoc={sandboxHtml(node.content_html ?? '', { print: true, preserveScroll: true })}
          onLoad={() => {
            if (!print || printed.current) return;
            printed.current = true;
            post('kelvo:print');
          }}
          style={{ flex: 1, width: '100%', border: 0, background: '#fff' }}
        />
      </div>
      {editable && <DocumentChat node={node} />}
    </div>
  );
}

export interface MarkdownPageProps {
  data: NodeData;
  reload: () => void;
  running: boolean;
  /** the Markdown body: the editor while editing, else the rendered text */
  renderBody: (body: MarkdownBodySlot) => ReactNode;
}

export interface MarkdownBodySlot {
  node: Node;
  editing: boolean;
  content: string;
  onChange: (text: string) => void;
  /** the editor's blur: the text is kept, saved, and the page reloads after it */
  onSave: (text: string) => void;
  /** "Enregistrer" of the save bar: leaves editing once the text is stored */
  onDone: () => void;
}

/** A Markdown document as a sheet; `edit` edits it in place. Leaving editing waits for the text to be stored. */
export function MarkdownPage({ data, reload, running, renderBody }: MarkdownPageProps) {
  const { reference, me } = useSession();
  const { route, go, back, mobile } = useNavigation();
  const { node } = data;
  const flags = bodyFlags(reference, me.id, node, data.type);
  const editing = route.view === 'edit' && flags.editableBody;
  const text = useSavedText(node.content ?? '', (content) => updateNode(node.id, { content }));
  const sheet = useRef<HTMLDivElement>(null);
  usePrintOnArrival(route.print === true && !node.content_html, sheet);

  useSaveOnLeave(editing, text.save);

  // One leave at a time: a second press while the text is being stored must not go back a second step.
  const leaving = useRef(false);
  useEffect(() => {
    if (!editing) leaving.current = false;
  }, [editing]);
  const leave = () => {
    if (!editing) {
      back();
      return;
    }
    if (leaving.current) return;
    leaving.current = true;
    void text.save().then((stored) => {
      if (stored) back();
      else leaving.current = false;
    });
  };
  const save = (content: string) => {
    text.change(content);
    void text.save().then((stored) => {
      if (stored) reload();
    });
  };
  return (
    <div className="doc-page" style={{ flex: 1 }}>
      <DocumentToolbar node={node} onBack={leave} wide={false}>
        {!editing && <PrintButton onPrint={() => window.print()} />}
        {!editing && flags.editableBody && (
          <Button variant="plain" size="sm" disabled={running} iconLeft={<Icon name="pencil" size={16} />} onClick={() => go({ ...route, view: 'edit', print: undefined })}>
            Modifier
          </Button>
        )}
      </DocumentToolbar>
      {text.failed && (
        <div className="no-print" style={{ width: 'calc(100% - 40px)', maxWidth: 'var(--column-work)', marginBottom: 12 }}>
          <Alert onRetry={() => void text.save()}>Le texte n’a pas été enregistré : {text.failed.message}</Alert>
        </div>
      )}
      <div ref={sheet} className="doc-column doc-sheet" style={{ borderRadius: '16px 16px 0 0', padding: mobile ? '24px 20px 84px' : '40px 44px 84px' }}>
        {renderBody({ node, editing, content: node.content ?? '', onChange: text.change, onSave: save, onDone: leave })}
      </div>
      {!editing && flags.editableBody && <DocumentChat node={node} />}
    </div>
  );
}

export function NodeDocumentPage({ renderBody }: { renderBody: MarkdownPageProps['renderBody'] }) {
  const { route } = useNavigation();
  const loaded = useNode(route.key ?? '');
  const running = useDocumentRun(route.key ?? '', loaded.reload);
  if (!loaded.data) return loaded.failed ? <LoadFailure failed={loaded.failed} reload={loaded.reload} shown={false} /> : null;
  return (
    <>
      {loaded.failed && <LoadFailure failed={loaded.failed} reload={loaded.reload} shown />}
      <DocumentPageView data={loaded.data} reload={loaded.reload} running={running} renderBody={renderBody} />
    </>
  );
}

function DocumentPageView({ data, reload, running, renderBody }: MarkdownPageProps) {
  const { reference, me } = useSession();
  const { route, back, mobile } = useNavigation();
  const { node } = data;
  const flags = bodyFlags(reference, me.id, node, data.type);
  if (flags.interactive) {
    return (
      <div className="doc-page" style={{ flex: 1 }}>
        <DocumentToolbar node={node} onBack={back} wide={false} />
        <div className="doc-column doc-sheet" style={{ borderRadius: '16px 16px 0 0', padding: mobile ? '24px 20px 84px' : '40px 44px 84px' }}>
          <InteractiveBody node={node} editable={flags.editable} reload={reload} />
        </div>
        {flags.editable && <DocumentChat node={node} />}
      </div>
    );
  }
  if (node.content_html) return <HtmlPage key={node.id} node={node} onBack={back} print={route.print === true} editable={flags.editable} />;
  return <MarkdownPage key={node.id} data={data} reload={reload} running={running} renderBody={renderBody} />;
}
