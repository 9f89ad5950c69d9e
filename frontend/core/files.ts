// Files client: the upload rules (size cap, checksum, text formats, duplicates), the file calls, file URLs
// and the browser download of a blob. The bytes of ordinary files go straight to the storage, never
// through the JSON interface.
import { DELAI_LONG_MS, PublicError, call, responseError } from './api';

export const MAX_FILE_BYTES = 52_428_800;
const MIB = 1_048_576;
const DEFAULT_MIME = 'application/octet-stream';

export const SECURE_CONTEXT_NEEDED = 'Le dépôt demande une connexion sécurisée : https, ou localhost.';
export const STORAGE_SILENT = 'L’envoi a échoué : le stockage n’a pas répondu. Réessayez.';
export const NO_FILE = 'Ce document ne porte pas de fichier.';
export const DOWNLOAD_SILENT = 'Le téléchargement a échoué : le stockage n’a pas répondu. Réessayez.';
const CORS_WARNING = 'Upload failed: storage did not answer, check that the bucket allows this origin (CORS)';
const DOWNLOAD_CORS_WARNING = 'Download failed: storage did not answer, check that the bucket allows this origin (CORS)';

/** A temporary chat file's id: `tmp_` and 16 lower-case hexadecimal digits. */
export const TEMPORARY_ID = /^tmp_[0-9a-f]{16}$/;

export type TextFormat = 'html' | 'markdown';
export type Progress = (fraction: number) => void;

/** A file the composer holds, and what a run's metadata lists. */
export interface ChatFile {
  filename: string;
  size: number;
  mime_type: string;
  /** a temporary upload, awaiting confirmation */
  handle?: string;
  /** an existing document: its key and id */
  document?: string;
  id?: string;
  /** after confirmation: when the temporary file ends */
  expires_at?: string;
}

/** One of a conversation's temporary files as the server lists them. */
export interface ChatFileState {
  /** the temporary id, also the handle of the upload */
  id: string;
  filename: string;
  size: number;
  mime_type: string;
  expires_at: string | null;
  /** the library document it was kept as */
  kept: { id: string; key: string; title: string } | null;
}

export interface UploadedDocument {
  key: string;
  id: string;
  title: string;
  existed: boolean;
}

export interface KeptFile {
  id: string;
  key: string;
  title: string;
  workspace: string;
}

interface UploadAnswer {
  existing_key?: string;
  existing_id?: string;
  existing_title?: string;
  upload_url?: string;
  headers?: Record<string, string>;
  storage_key?: string;
  handle?: string;
}

/**
 * One piece of a path, percent-encoded. Dot pieces are refused: a URL resolves `..` (even written `%2E%2E`)
 * to the parent path, so no encoding keeps them in place.
 */
export function pathSegment(text: string): string {
  if (text === '' || text === '.' || text === '..') throw new PublicError('invalid_path', 'Cet identifiant est invalide.');
  return encodeURIComponent(text);
}


// ---- Rules

/** `html` or `markdown` when the file is sent as text, by its name first and then its type. */
export function textFormat(name: string, mime: string): TextFormat | null {
  const lower = name.toLowerCase();
  if (lower.endsWith('.htm') || lower.endsWith('.html')) return 'html';
  if (lower.endsWith('.md') || lower.endsWith('.markdown')) return 'markdown';
  const type = (mime.split(';')[0] ?? '').trim().toLowerCase();
  if (type === 'text/html') return 'html';
  if (type === 'text/markdown' || type === 'text/x-markdown') return 'markdown';
  return null;
}

/** The refusal an upload meets before any request, or null. */
export function uploadRefusal(file: File): string | null {
  if (file.size === 0) return `« ${file.name} » est vide.`;
  if (file.size > MAX_FILE_BYTES) {
    return `« ${file.name} » pèse ${fileSize(file.size, 0)} — le plafond est de ${fileSize(MAX_FILE_BYTES, 0)}.`;
  }
  return null;
}

function checkSize(file: File): void {
  const refusal = uploadRefusal(file);
  if (refusal) throw new PublicError('file_refused', refusal);
}

function mimeOf(file: File): string {
  return file.type || DEFAULT_MIME;
}

async function utf8Text(file: File): Promise<string> {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(await file.arrayBuffer());
  } catch {
    throw new PublicError(
      'not_utf8',
      `« ${file.name} » n’est pas en UTF-8 : réenregistrez-le dans cet encodage avant de le déposer.`,
    );
  }
}

/** A text file's content after the checks every deposit meets (empty, size, strict UTF-8), in their words. */
export async function readTextFile(file: File): Promise<string> {
  checkSize(file);
  return utf8Text(file);
}

/** From this size a file is hashed in a worker: below it, starting one costs more than the hashing. */
const WORKER_HASH_BYTES = 4 * 1024 * 1024;

/** The SHA-256 digest computed in a worker, or null where none can run (the page then hashes it itself). */
function digestInWorker(file: Blob): Promise<ArrayBuffer | null> {
  if (typeof Worker === 'undefined') return Promise.resolve(null);
  return new Promise((resolve) => {
    let worker: Worker;
    try {
      worker = new Worker(new URL('./checksum.worker.ts', import.meta.url), { type: 'module' });
    } catch {
      resolve(null);
      return;
    }
    const finish = (digest: ArrayBuffer | null) => {
      worker.terminate();
      resolve(digest);
    };
    worker.onmessage = (event: MessageEvent<{ digest: ArrayBuffer | null }>) => finish(event.data.digest);
    worker.onerror = () => finish(null);
    worker.postMessage(file);
  });
}

/** SHA-256 of the bytes, 64 lower-case hexadecimal digits. */
export async function checksum(file: Blob): Promise<string> {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) throw new PublicError('insecure_context', SECURE_CONTEXT_NEEDED);
  const digest = (file.size >= WORKER_HASH_BYTES ? await digestInWorker(file) : null) ?? (await subtle.digest('SHA-256', await file.arrayBuffer()));
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/** The name's extension in capitals (1 to 5 letters or digits), else "FICHIER". */
export function fileExtension(name: string): string {
  const found = /\.([A-Za-z0-9]{1,5})$/.exec(name);
  return found ? found[1]!.toUpperCase() : 'FICHIER';
}

/**
 * A file's size as every screen writes it: whole kilobytes under a mebibyte (at least 1, "12 Ko"), else
 * mebibytes with at most `megabyteDecimals` decimals ("3,4 Mo", "2 Mo"; whole ones with 0).
 */
export function fileSize(bytes: number, megabyteDecimals: 0 | 1 = 1): string {
  if (bytes < MIB) return `${Math.max(1, Math.round(bytes / 1024))} Ko`;
  return `${(bytes / MIB).toLocaleString('fr-FR', { maximumFractionDigits: megabyteDecimals })} Mo`;
}

/** "PDF · 12 Ko". */
export function fileMeta(name: string, bytes: number): string {
  return `${fileExtension(name)} · ${fileSize(bytes)}`;
}

export function existingFilesNotice(names: readonly string[]): string | null {
  if (names.length === 0) return null;
  if (names.length === 1) return `« ${names[0]} » était déjà là : c’est le document existant qui est repris.`;
  return `${names.length} fichiers étaient déjà là : ce sont les documents existants qui sont repris.`;
}

// ---- Calls

async function answerOf<T>(response: Response): Promise<T> {
  if (!response.ok) throw await responseError(response);
  const text = await response.text();
  return (text ? JSON.parse(text) : {}) as T;
}

export async function postJson<T = Record<string, unknown>>(path: string, body: unknown): Promise<T> {
  const response = await call(path, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
  return answerOf<T>(response);
}

async function getJson<T>(path: string): Promise<T> {
  return answerOf<T>(await call(path));
}

function withQuery(path: string, query: Record<string, string | undefined>): string {
  const params = new URLSearchParams();
  for (const [name, value] of Object.entries(query)) if (value !== undefined) params.set(name, value);
  const text = params.toString();
  return text ? `${path}?${text}` : path;
}

/** PUT of the raw bytes to the storage: no bearer, no time-out; progress as a fraction when known. */
export function putToStorage(url: string, file: Blob, headers: Record<string, string> = {}, onProgress?: Progress): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('PUT', url);
    for (const [name, value] of Object.entries(headers)) request.setRequestHeader(name, value);
    if (onProgress) {
      request.upload.onprogress = (event) => {
        if (event.lengthComputable && event.total > 0) onProgress(event.loaded / event.total);
      };
    }
    request.onload = () => {
      if (request.status >= 200 && request.status < 300) resolve();
      else reject(new PublicError('storage_refused', `Le stockage a refusé l’envoi (HTTP ${request.status}).`, true));
    };
    request.onerror = () => {
      console.warn(CORS_WARNING);
      reject(new PublicError('storage_silent', STORAGE_SILENT, true));
    };
    request.send(file);
  });
}

/**
 * GET of a signed storage URL: no bearer (the signature is the grant), the bytes as a blob. A storage that
 * has not begun to answer after `answerMs` counts as silent, rather than leaving the download pending.
 */
export async function readFromStorage(url: string, answerMs: number = DELAI_LONG_MS): Promise<Blob> {
  const waiting = new AbortController();
  const timer = setTimeout(() => waiting.abort(), answerMs);
  let response: Response;
  try {
    response = await fetch(url, { signal: waiting.signal });
  } catch {
    console.warn(DOWNLOAD_CORS_WARNING);
    throw new PublicError('storage_silent', DOWNLOAD_SILENT, true);
  } finally {
    clearTimeout(timer);
  }
  if (!response.ok) throw new PublicError('storage_refused', `Le stockage a refusé la lecture (statut ${response.status}).`);
  return response.blob();
}

/** Checks the size, hashes the bytes and asks for an upload; the answer may name an existing document instead. */
async function askUpload(path: string, file: File, fields: Record<string, unknown>): Promise<{ answer: UploadAnswer; sum: string; mime: string }> {
  checkSize(file);
  const sum = await checksum(file);
  const mime = mimeOf(file);
  const answer = await postJson<UploadAnswer>(path, { filename: file.name, mime_type: mime, size: file.size, checksum: sum, ...fields });
  return { answer, sum, mime };
}

function grant(answer: UploadAnswer): { url: string; headers: Record<string, string> } {
  if (typeof answer.upload_url !== 'string') throw new PublicError('upload_refused', 'Le serveur n’a pas accordé l’envoi.');
  return { url: answer.upload_url, headers: answer.headers ?? {} };
}

export async function uploadDocument(
  file: File,
  workspace: string,
  links: readonly string[] = [],
  onProgress?: Progress,
  sourceUrl?: string,
): Promise<UploadedDocument> {
  checkSize(file);
  const format = textFormat(file.name, file.type);
  if (format) {
    const content = await utf8Text(file);
    const created = await postJson<{ key: string; id: string; title: string }>('/files/content', {
      filename: file.name,
      format,
      content,
      workspace,
      links,
      source_url: sourceUrl,
    });
    return { key: created.key, id: created.id, title: created.title, existed: false };
  }
  const { answer, sum, mime } = await askUpload('/files/upload-url', file, { workspace, links });
  if (answer.existing_id && answer.existing_key) {
    return { key: answer.existing_key, id: answer.existing_id, title: answer.existing_title ?? file.name, existed: true };
  }
  const { url, headers } = grant(answer);
  await putToStorage(url, file, headers, onProgress);
  const created = await postJson<{ key: string; id: string; title: string }>('/files', {
    storage_key: answer.storage_key,
    filename: file.name,
    mime_type: mime,
    checksum: sum,
    workspace,
    links,
  });
  return { key: created.key, id: created.id, title: created.title, existed: false };
}

export async function uploadChatFile(file: File, onProgress?: Progress, conversationId?: string | null): Promise<ChatFile> {
  const { answer, mime } = await askUpload('/files/chat/upload-url', file, { conversation: conversationId ?? null });
  const record: ChatFile = { filename: file.name, size: file.size, mime_type: mime };
  if (answer.existing_id && answer.existing_key) return { ...record, document: answer.existing_key, id: answer.existing_id };
  const { url, headers } = grant(answer);
  if (typeof answer.handle !== 'string') throw new PublicError('upload_refused', 'Le serveur n’a pas accordé l’envoi.');
  await putToStorage(url, file, headers, onProgress);
  return { ...record, handle: answer.handle };
}

/** Ties the temporary uploads to the conversation; returns the records without `id`, with their expiry. */
export async function confirmChatFiles(conversationId: string, files: readonly ChatFile[] = []): Promise<ChatFile[]> {
  const handles = files.flatMap((file) => (file.handle ? [file.handle] : []));
  let expiries: Record<string, string> = {};
  if (handles.length > 0) {
    const answer = await postJson<{ files?: { handle: string; expires_at: string }[] }>(`/files/chat/${pathSegment(conversationId)}`, { handles });
    expiries = Object.fromEntries((answer.files ?? []).map((entry) => [entry.handle, entry.expires_at]));
  }
  return files.map(({ id: _id, ...file }) => {
    const expires = file.handle ? expiries[file.handle] : undefined;
    return expires ? { ...file, expires_at: expires } : file;
  });
}

export async function loadChatFiles(conversationId: string): Promise<ChatFileState[]> {
  const answer = await getJson<{ files?: ChatFileState[] }>(`/files/chat/${pathSegment(conversationId)}`);
  return answer.files ?? [];
}

function checkTemporaryId(temporaryId: string): void {
  if (!TEMPORARY_ID.test(temporaryId)) throw new PublicError('invalid_file', 'Ce fichier de conversation est introuvable.');
}

export async function chatFileUrl(conversationId: string, temporaryId: string, download = false): Promise<string> {
  checkTemporaryId(temporaryId);
  const path = withQuery(`/files/chat/${pathSegment(conversationId)}/${pathSegment(temporaryId)}`, { download: download ? 'true' : undefined });
  const answer = await getJson<{ url?: string }>(path);
  if (typeof answer.url !== 'string') throw new PublicError('no_file', NO_FILE);
  return answer.url;
}

export function keepChatFile(conversationId: string, temporaryId: string, workspace: string, link: string | null): Promise<KeptFile> {
  checkTemporaryId(temporaryId);
  return postJson<KeptFile>(`/files/chat/${pathSegment(conversationId)}/${pathSegment(temporaryId)}/keep`, { workspace, link });
}

export function fileIds(files: readonly ChatFile[] = []): string[] {
  return files.flatMap((file) => (file.id ? [file.id] : []));
}

export async function fileUrl(documentId: string): Promise<string> {
  const answer = await getJson<{ url?: string }>(`/files/${pathSegment(documentId)}`);
  if (typeof answer.url !== 'string' || answer.url === '') throw new PublicError('no_file', NO_FILE);
  return answer.url;
}

/** Temporary ids resolve through the conversation's chat files, others as documents. */
export function fileUrlResolver(conversationId?: string | null): (id: string) => Promise<string> {
  return (id) => (id.startsWith('tmp_') && conversationId ? chatFileUrl(conversationId, id) : fileUrl(id));
}

export async function replaceFile(documentId: string, file: File, onProgress?: Progress): Promise<void> {
  if (file.size > 0 && textFormat(file.name, file.type)) {
    throw new PublicError(
      'text_file',
      `« ${file.name} » devient une note, pas une pièce jointe : pour réécrire le texte de ce document, passez par « Remplacer le contenu… ».`,
    );
  }
  const { answer, sum, mime } = await askUpload('/files/upload-url', file, { replace: documentId });
  const { url, headers } = grant(answer);
  await putToStorage(url, file, headers, onProgress);
  await postJson(`/files/${pathSegment(documentId)}/replace`, { storage_key: answer.storage_key, filename: file.name, mime_type: mime, checksum: sum });
}

export function loadErasure<T = Record<string, unknown>>(documentId: string): Promise<T> {
  return getJson<T>(`/files/${pathSegment(documentId)}/erasure`);
}

export async function eraseFile(documentId: string, title: string): Promise<void> {
  await postJson(`/files/${pathSegment(documentId)}/erase`, { title });
}

// Connected drives: their listings and answers are the service's own.

export function browseExternal<T = Record<string, unknown>>(provider: string, parameters: Record<string, string> = {}): Promise<T> {
  return getJson<T>(withQuery(`/files/external/${pathSegment(provider)}`, parameters));
}

/** A connected drive's folder to import into the library (the service's field names). */
export interface ExternalFolder {
  provider: string;
  drive_id: string;
  folder_id: string;
  workspace: string;
  links: readonly string[];
  account?: string | null;
}

export function importExternalFolder<T = Record<string, unknown>>(folder: ExternalFolder): Promise<T> {
  return postJson<T>('/files/external', folder);
}

/** A connected drive's item to attach to a conversation (the service's field names). */
export interface ExternalChatFile {
  provider: string;
  drive_id: string;
  item_id: string;
  kind: string;
  conversation?: string | null;
  account?: string | null;
}

export function attachExternalFile<T = Record<string, unknown>>(item: ExternalChatFile): Promise<T> {
  return postJson<T>('/files/external/chat', item);
}

/** How long a saved blob's address stays valid: some web views read the blob only once the download has started. */
export const DOWNLOAD_BLOB_KEPT_MS = 60_000;

/** Saves a blob under a name through a temporary download link. */
export function downloadBlob(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.append(link);
  try {
    link.click();
  } finally {
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_BLOB_KEPT_MS);
  }
}
