// Datasets and file transformations: the JSON calls that only the file and data sections make.
import { PublicError, call, responseError } from './api';
import { pathSegment, postJson, uploadChatFile, type ChatFile, type Progress } from './files';

/** The document the server created (a dataset, a note…). */
export interface CreatedDocument {
  id: string;
  key: string;
  title: string;
  type?: string;
}

export type TransformTarget = 'note' | 'template' | 'skill' | 'dataset';

/** Turns an uploaded file (its handle or document key) into a dataset in the workspace, linked to `links`. */
export function createDataset(key: string, workspace: string, links: readonly string[] = []): Promise<CreatedDocument> {
  return postJson<CreatedDocument>('/datasets', { key, workspace, links });
}

/** Replaces a dataset's rows with an uploaded file's; the server refuses a file that lacks a column. */
export async function replaceDatasetFile(datasetKey: string, key: string): Promise<void> {
  await postJson(`/datasets/${pathSegment(datasetKey)}/file`, { key });
}

/** A signed address of the dataset as CSV. */
export async function datasetCsvUrl(datasetKey: string): Promise<string> {
  const response = await call(`/datasets/${pathSegment(datasetKey)}/csv`);
  if (!response.ok) throw await responseError(response);
  const { url } = (await response.json()) as { url?: unknown };
  if (typeof url !== 'string' || !url) throw new PublicError('no_file', 'Le serveur n’a pas donné d’adresse pour ce CSV.');
  return url;
}

export function transformFile(fileKey: string, to: TransformTarget, summary?: string): Promise<CreatedDocument> {
  return postJson<CreatedDocument>(`/files/${pathSegment(fileKey)}/transform`, to === 'skill' ? { to, summary } : { to });
}

/** What an upload leaves for the dataset calls: the temporary handle, else the existing document's key. */
export function uploadedKey(file: ChatFile): string {
  const key = file.handle ?? file.document;
  if (!key) throw new PublicError('upload_refused', 'Le serveur n’a pas accordé l’envoi.');
  return key;
}

/** A CSV file becomes a dataset: uploaded as a conversation file, then turned into a dataset. */
export async function uploadCsvDataset(file: File, workspace: string, links: readonly string[] = [], onProgress?: Progress): Promise<CreatedDocument> {
  const uploaded = await uploadChatFile(file, onProgress);
  return createDataset(uploadedKey(uploaded), workspace, links);
}
