// Opening a document from a row: a stored file in its own window, any other document on its page.
import { fileUrl } from '../../core/files';
import { documentRoute, type Route } from '../../core/router';
import { openExternal } from '../../core/shell';
import { type RowNode } from './rows';

/**
 * Opens a stored file. The blank window is opened before waiting for the signed URL, while the click still
 * counts as the user's, so that the browser does not block it; it loses its opener before it goes anywhere.
 */
export async function openStoredFile(documentId: string): Promise<void> {
  const opened = window.open('', '_blank');
  let url: string;
  try {
    url = await fileUrl(documentId);
  } catch (error) {
    opened?.close();
    throw error;
  }
  if (openExternal(url)) {
    opened?.close();
    return;
  }
  if (!opened) {
    window.location.assign(url);
    return;
  }
  opened.opener = null;
  opened.location.href = url;
}

export function openDocument(node: Pick<RowNode, 'id' | 'type' | 'key' | 'content' | 'content_html'>, go: (route: Route) => void): Promise<void> {
  if (node.type === 'file') return openStoredFile(node.id);
  go(documentRoute(node, 'body'));
  return Promise.resolve();
}
