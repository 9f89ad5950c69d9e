// The document screens' chunk: the node page, its reader and page views, and the start page.
import '../icons';
import { useApp, useNavigation } from '../../core/app';
import { citationsExcept } from './content';
import { NodeDocumentPage, type MarkdownBodySlot } from './DocumentPage';
import { EditorSaveBar, MarkdownBody, MarkdownView } from '../markdown';
import { NodePage, StartPage } from './NodePage';

/** Document screens of the route: `fiche:<key>` (and its views), `conv:<key>`, `start`. */
export function isDocumentPageView(view: string | undefined): boolean {
  return view === 'content' || view === 'edit' || view === 'document';
}

/** The sheet's Markdown: the editor and its save bar while editing, else the text as the editor draws it. */
function MarkdownSheet({ slot }: { slot: MarkdownBodySlot }) {
  const { source } = useApp();
  const { node } = slot;
  if (!slot.editing) return <MarkdownView key={node.version} content={slot.content} />;
  return (
    <>
      <MarkdownBody markdown={slot.content} source={source} renderCitation={citationsExcept(node.key)} onChange={slot.onChange} onSave={slot.onSave} />
      <div className="no-print" style={{ marginTop: 16 }}>
        <EditorSaveBar onSave={slot.onDone} />
      </div>
    </>
  );
}

const markdownBody = (slot: MarkdownBodySlot) => <MarkdownSheet slot={slot} />;

export default function DocumentScreen() {
  const { route } = useNavigation();
  if (route.screen === 'start') return <StartPage />;
  if (route.screen === 'fiche' && isDocumentPageView(route.view)) return <NodeDocumentPage key={route.key ?? ''} renderBody={markdownBody} />;
  return <NodePage key={`${route.screen}:${route.key ?? ''}`} />;
}
