// The document screens' chunk: the node page, its reader and page views, and the start page.
import './icons';
import { useApp } from '../core/app';
import { NodeDocumentPage, type MarkdownBodySlot } from './DocumentPage';
import { NodePage, StartPage } from './NodePage';

/** Document screens of the route: `fiche:<key>` (and its views), `conv:<key>`, `start`. */
export function isDocumentPageView(view: string | undefined): boolean {
  return view === 'content' || view === 'edit' || view === 'document';
}

function markdownBody(_slot: MarkdownBodySlot) {
  return null;
}

export default function DocumentScreen() {
  const { route } = useApp();
  if (route.screen === 'start') return <StartPage />;
  if (route.screen === 'fiche' && isDocumentPageView(route.view)) return <NodeDocumentPage key={route.key ?? ''} renderBody={markdownBody} />;
  return <NodePage key={`${route.screen}:${route.key ?? ''}`} />;
}
