// The reader: a document as an article to read, with printing and editing at hand.
import { useRef, type ReactNode } from 'react';
import { isApp } from '../../core/api';
import { DocumentChat } from '../../conversations/DocumentChat';
import { useSession, useNavigation } from '../../core/app';
import type { Node } from '../../core/data/records';
import { documentRoute } from '../../core/router';
import { sandboxHtml } from '../../core/sandboxHtml';
import { Button, Icon, IconButton } from '../../frame/kit';
import { bodyFlags } from './flags';
import { useFrameHeight } from './htmlFrame';
import { MarkdownView } from '../markdown';
import { useDocumentRun, type NodeData } from './nodeData';
import { InteractiveBody } from './InteractiveBody';

const FRAME_INITIAL = 600;

function ArticleFrame({ node }: { node: Node }) {
  const frame = useRef<HTMLIFrameElement>(null);
  const html = node.content_html ?? '';
  const height = useFrameHeight(frame, FRAME_INITIAL, node.id);
  return (
    <iframe
      ref={frame}
      title={node.title}
      sandbox="allow-scripts"
      scrolling="no"
      srcDoc={sandboxHtml(html, { fit: true })}
      style={{ display: 'block', width: '100%', height, border: 0, background: '#fff', borderRadius: 12 }}
    />
  );
}

export interface ReaderArticleProps {
  node: Node;
  onClose?: () => void;
  titlePrefix?: ReactNode;
  actions?: ReactNode;
  /** the body; by default the document's own page, or its Markdown */
  body?: ReactNode;
}

export function ReaderArticle({ node, onClose, titlePrefix, actions, body }: ReaderArticleProps) {
  const { mobile } = useNavigation();
  return (
    <div className="ds-scroll print-scroll" style={{ flex: 1, minHeight: 0, overflowY: 'auto' }}>
      <article className="doc-column" style={{ position: 'relative', padding: mobile ? '64px 22px 48px' : '72px 40px 64px' }}>
        {onClose && (
          <IconButton label="Fermer" variant="filled" onClick={onClose} style={{ position: 'absolute', top: 16, right: 16 }}>
            <Icon name="x" size={20} />
          </IconButton>
        )}
        <div style={{ display: 'flex', alignItems: 'center', gap: 12 }}>
          {titlePrefix}
          <h1 style={{ margin: 0, fontSize: mobile ? 31 : 40, fontWeight: 700, lineHeight: 1.15 }}>{node.title}</h1>
        </div>
        <div className="no-print" style={{ display: 'flex', flexWrap: 'wrap', gap: 8, margin: '16px 0 28px' }}>
          {actions}
        </div>
        {body ?? (node.content_html ? <ArticleFrame key={node.id} node={node} /> : <MarkdownView key={node.version} content={node.content ?? ''} />)}
      </article>
    </div>
  );
}

export function NodeReader({ data, reload, onClose }: { data: NodeData; reload: () => void; onClose?: () => void }) {
  const { reference, me } = useSession();
  const { mobile, go } = useNavigation();
  const { node, type } = data;
  const flags = bodyFlags(reference, me.id, node, type);
  const running = useDocumentRun(node.key, reload);
  const actions = (
    <>
      {!flags.interactive && !isApp() && (
        <Button
          variant="plain"
          size="sm"
          label="Imprimer"
          iconLeft={<Icon name="printer" size={16} />}
          onClick={() => go(documentRoute(node, 'print'))}
        >
          {mobile ? undefined : 'Imprimer'}
        </Button>
      )}
      {flags.editableBody && (
        <Button variant="plain" size="sm" disabled={running} iconLeft={<Icon name="pencil" size={16} />} onClick={() => go(documentRoute(node, 'edit'))}>
          Modifier
        </Button>
      )}
    </>
  );
  const chat = flags.editable && (flags.editableBody || Boolean(node.content_html) || flags.interactive);
  return (
    <>
      <ReaderArticle node={node} onClose={onClose} actions={actions} body={flags.interactive ? <InteractiveBody node={node} editable={flags.editable} reload={reload} /> : undefined} />
      {chat && <DocumentChat node={node} raised />}
    </>
  );
}
