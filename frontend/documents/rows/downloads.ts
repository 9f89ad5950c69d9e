// Saving a document to the computer: a stored file as it was deposited, or a body as an HTML or Markdown file.
import { downloadBlob, fileUrl, readFromStorage } from '../../core/files';
import type { RowNode } from './rows';

const BODY_EXTENSIONS = { html: /\.html?$/i, markdown: /\.(md|markdown)$/i } as const;

/** The file name of a body: the title without the extension it may already end with, then its own. */
export function bodyFileName(title: string, html: boolean): string {
  const stem = title.trim().replace(BODY_EXTENSIONS[html ? 'html' : 'markdown'], '').trim() || 'document';
  return `${stem}.${html ? 'html' : 'md'}`;
}

export function downloadBody(node: Pick<RowNode, 'title' | 'content' | 'content_html'>, html: boolean): void {
  const text = (html ? node.content_html : node.content) ?? '';
  const type = html ? 'text/html;charset=utf-8' : 'text/markdown;charset=utf-8';
  downloadBlob(new Blob([text], { type }), bodyFileName(node.title, html));
}

/** Reads a stored file through its signed URL and saves it; failures come in French, ready to show. */
export async function downloadFile(documentId: string, name: string): Promise<void> {
  const url = await fileUrl(documentId);
  downloadBlob(await readFromStorage(url), name);
}
