import { downloadBlob } from '../../core/files';

/** Turns a stored image reference into a (temporary) address; given by the screen that knows the storage. */
export type ImageResolver = (reference: string) => Promise<string>;

const WEB_ADDRESS = /^https?:\/\//i;

/** Addresses of the web are shown as they are; anything else is a reference into the storage. */
export function isWebAddress(source: string): boolean {
  return WEB_ADDRESS.test(source);
}

/** The file name of a downloaded image: the last path segment, without the storage's "prefix__". */
export function downloadFileName(address: string): string {
  let path: string;
  try {
    path = new URL(address, 'http://local.invalid/').pathname;
  } catch {
    path = address.split(/[?#]/)[0] ?? '';
  }
  const segment = path.slice(path.lastIndexOf('/') + 1);
  let name: string;
  try {
    name = decodeURIComponent(segment);
  } catch {
    name = segment;
  }
  const prefixEnd = name.lastIndexOf('__');
  if (prefixEnd >= 0) name = name.slice(prefixEnd + 2);
  return name || 'image';
}

export const DOWNLOAD_FAILED = 'Le téléchargement a échoué.';
const STORAGE_SILENT = 'Le téléchargement a échoué : le stockage n’a pas répondu. Réessayez.';

/** Fetches the image (resolving a stored reference again) and saves it under its own file name. */
export async function downloadImage(source: string, resolveImage?: ImageResolver): Promise<void> {
  let address = source;
  if (!isWebAddress(source)) {
    if (!resolveImage) throw new Error(DOWNLOAD_FAILED);
    address = await resolveImage(source);
  }
  let response: Response;
  try {
    response = await fetch(address);
  } catch {
    console.warn('Image download: the storage did not answer; check its cross-origin (CORS) settings.');
    throw new Error(STORAGE_SILENT);
  }
  if (!response.ok) throw new Error(`Le stockage a refusé la lecture (HTTP ${response.status}).`);
  downloadBlob(await response.blob(), downloadFileName(address));
}
