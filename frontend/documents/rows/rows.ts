// What a document row knows of its document: the relation it stands for, how it downloads and prints, and
// the link that names it.
import type { Node, Relation, RelatedNode } from '../../core/data/records';
import { documentRoute, routeHash, type Route } from '../../core/router';
import { API, cloudName, isApp } from '../../core/session';

/** The row's side of a relation, with the columns a row may carry beyond the relation's own. */
export type RowNode = RelatedNode & Partial<Pick<Node, 'run_as' | 'cron' | 'archived' | 'content' | 'content_html' | 'interactive_config'>>;

export type RowInput = RowNode | Node;

/** A row listed on its own stands for a relation of no kind to itself. */
export function rowRelation(node: RowInput): Relation {
  return {
    kind: '',
    direct: true,
    created_at: node.updated_at,
    other: {
      ...node,
      status: node.status ?? '',
      properties: node.properties ?? {},
      content_json: node.content_json ?? {},
    },
  };
}

export type DownloadFormat = 'file' | 'html' | 'markdown';

export interface DownloadEntry {
  format: DownloadFormat;
  label: string;
  detail?: string;
}

type Bodies = Pick<RowNode, 'type' | 'title' | 'properties' | 'content' | 'content_html' | 'interactive_config'>;

/** The name a stored file was given, kept by the server in its properties; else the title. */
export function storedFileName(node: Pick<RowNode, 'title' | 'properties'>): string {
  const stored = node.properties?.filename;
  if (typeof stored === 'string' && stored.trim()) return stored;
  return node.title.trim() || 'fichier';
}

export function downloadEntries(node: Bodies): DownloadEntry[] {
  if (node.type === 'file') return [{ format: 'file', label: 'Fichier original', detail: storedFileName(node) }];
  const entries: DownloadEntry[] = [];
  if (node.content_html !== null && node.content_html !== undefined && !node.interactive_config) {
    entries.push({ format: 'html', label: 'HTML' });
  }
  if (node.content !== null && node.content !== undefined) entries.push({ format: 'markdown', label: 'Markdown' });
  return entries;
}

/** Printing goes through the browser's dialog, which the native shells do not offer. */
export function canPrint(node: Bodies, native: boolean = isApp()): boolean {
  if (native || node.type === 'file' || node.type === 'conversation' || node.interactive_config) return false;
  return Boolean(node.content_html || node.content);
}

export interface LinkPlace {
  /** Inside a native shell, which opens `kelvo://` links. */
  native: boolean;
  /** The server's base URL; empty for the page's own origin. */
  server: string;
  /** The page's origin, path and query. */
  page: string;
}

function currentPlace(): LinkPlace {
  return { native: isApp(), server: API, page: `${location.origin}${location.pathname}${location.search}` };
}

/** The link that opens the document: the shell's own scheme inside a shell, else this page's address. */
export function nodeLink(node: Pick<RowNode, 'type' | 'key'>, place: LinkPlace = currentPlace()): string {
  if (!place.native) {
    return `${place.page}#${routeHash(documentRoute(node))}`;
  }
  const link = `kelvo://node/${encodeURIComponent(node.type)}/${encodeURIComponent(node.key)}`;
  const cloud = place.server ? cloudName(place.server) : '';
  return cloud ? `${link}?cloud=${encodeURIComponent(cloud)}` : link;
}
