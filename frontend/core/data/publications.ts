// Public links to documents.
import { API, row, rows, write } from '../api';
import { enc, jsonCall } from './query';
import type { Publication, ReferenceData } from './records';

export type PublicationLine = Publication & { document: { key: string; title: string; type: string } | null };

export function publicationsEnabled(reference: ReferenceData): boolean {
  return reference.settings['publications.public'] !== false;
}

export function publicationUrl(path: string): string {
  return `${API || window.location.origin}/pub/${path}`;
}

export const PUBLIC_LINK_REFUSED = 'Ce lien public n’est pas valide.';

/** A publication path's segments; an empty, `.` or `..` one would take the address out of /pub/. */
function publicationSegments(path: string): string[] {
  const segments = path.split('/');
  if (segments.some((segment) => segment === '' || segment === '.' || segment === '..')) throw new Error(PUBLIC_LINK_REFUSED);
  return segments;
}

/**
 * The public address of a publication with its proof. Each segment of the path is encoded on its own, so a
 * segment can neither climb a level, nor add a query or a fragment.
 */
export function publicLinkAddress(path: string, proof: string): string {
  return `${publicationAddress(path)}?proof=${encodeURIComponent(proof)}`;
}

/** The public address of a publication, each segment of its path encoded on its own (see above). */
export function publicationAddress(path: string): string {
  return publicationUrl(publicationSegments(path).map(encodeURIComponent).join('/'));
}

function isLive(publication: Publication, now: number): boolean {
  return !publication.removing && (publication.ends_at === null || Date.parse(publication.ends_at) > now);
}

export async function activePublication(nodeId: string, now: number = Date.now()): Promise<Publication | null> {
  const found = await row<Publication>(`publications?select=*&node=eq.${enc(nodeId)}&removing=is.false`);
  return found && isLive(found, now) ? found : null;
}

export async function listPublications(now: number = Date.now()): Promise<{ lines: PublicationLine[]; hidden: string[] }> {
  const [lines, hidden] = await Promise.all([
    rows<PublicationLine>('publications?select=*,document:nodes!node(key,title,type)&removing=is.false&order=published_at.desc'),
    write<string>('rpc/hidden_publication_workspaces', 'POST', {}),
  ]);
  return { lines: lines.filter((line) => isLive(line, now)), hidden };
}

export async function publish(node: string, folder: string, days: number | null): Promise<void> {
  await jsonCall('/publications', 'POST', { node, folder, days });
}

export async function unpublish(path: string): Promise<void> {
  await jsonCall(`/publications/${encodeURIComponent(path)}`, 'DELETE');
}

export async function setPublicLinks(on: boolean): Promise<void> {
  await jsonCall('/publications/public-links', 'PUT', { on });
}

export async function publicationProof(path: string): Promise<string> {
  publicationSegments(path);
  return (await jsonCall<{ proof: string }>('/publications/proof', 'POST', { path }))?.proof ?? '';
}
