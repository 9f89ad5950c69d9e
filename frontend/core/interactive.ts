// The server's side of interactive content: pages and calculators, a page's requests, calculator runs and the
// application of a run's proposed changes. Failures are InteractiveError values the content host shows.
import { PublicError, call, isAbortError } from './api';
import { pathSegment } from './files';
import type { Json, JsonObject } from './data/records';

/** An interactive page as the server hands it out. */
export interface InteractiveDocument {
  kind?: 'page';
  policy: string;
  kit: string;
  body: string;
  scripts: string[];
  css: string;
  /** publication hash, sent back with every request */
  hash: string;
}

export interface CalculatorSchema {
  type?: string;
  properties?: Record<string, JsonObject>;
  required?: string[];
  [key: string]: Json | undefined;
}

export interface CalculatorDocument {
  kind: 'calculator';
  version: number;
  revision: number;
  published: boolean;
  status: 'active' | 'inactive';
  archived: boolean;
  source_version: number | null;
  draft_changed: boolean;
  writes: boolean;
  params_schema: CalculatorSchema;
  params: JsonObject;
  choices_schema: CalculatorSchema;
  result_schema: CalculatorSchema;
  code: string | null;
}

export type InteractiveContent = InteractiveDocument | CalculatorDocument;

export interface CalculatorRun {
  result: Json;
  documents: { document: string; filename: string }[];
  summary: string;
  run_id?: string;
}

export const NO_ANSWER = 'Pas de réponse. Relisez avant de réessayer.';
export const NOT_REACHABLE = 'Le contenu interactif n’est plus accessible.';
/** Calculator runs and the application of changes may take a minute and a half. */
export const INTERACTIVE_LONG_MS = 90_000;
/** The most a page's request brings back: a page's engine reads a larger answer neither in its turn nor in its memory. */
export const PAGE_ANSWER_BYTES = 1_000_000;
export const ANSWER_TOO_LARGE = 'La réponse du serveur dépasse la taille qu’une page peut recevoir.';

/** A refused or failed interactive request; `bug` when the fault is the server's or the publication's. */
export class InteractiveError extends PublicError {
  constructor(code: string, message: string, readonly bug: boolean, status?: number) {
    super(code, message, code === 'NETWORK', 'error', status);
  }
}

function objectOf(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function refusal(status: number, body: unknown): InteractiveError {
  const top = objectOf(body) ?? {};
  const detail = objectOf(top.detail);
  const message =
    (typeof detail?.message === 'string' && detail.message) ||
    (typeof top.detail === 'string' && top.detail) ||
    (typeof top.message === 'string' && top.message) ||
    NOT_REACHABLE;
  const given = detail?.code ?? top.code;
  const code = typeof given === 'string' && given ? given : 'ERROR';
  return new InteractiveError(code, message, status >= 500 || code === 'INVALID_PUBLICATION', status);
}

/** The answer's JSON, refused unread past `maxBytes`. */
async function boundedJson(response: Response, maxBytes: number): Promise<unknown> {
  const tooLarge = () => new InteractiveError('ANSWER_TOO_LARGE', ANSWER_TOO_LARGE, false, response.status);
  if (!response.body) return response.json();
  if (Number(response.headers.get('content-length')) > maxBytes) {
    void response.body.cancel();
    throw tooLarge();
  }
  const reader = response.body.getReader();
  const chunks: BlobPart[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > maxBytes) {
      void reader.cancel();
      throw tooLarge();
    }
    chunks.push(value);
  }
  return JSON.parse(await new Blob(chunks).text());
}

async function interactiveRequest<T>(path: string, method: string, body: unknown, timeoutMs?: number, maxBytes?: number): Promise<T> {
  let response: Response;
  try {
    response = await call(
      path,
      {
        method,
        headers: body === undefined ? undefined : { 'content-type': 'application/json' },
        body: body === undefined ? null : JSON.stringify(body),
      },
      true,
      timeoutMs,
    );
  } catch (error) {
    if (isAbortError(error)) throw error;
    throw new InteractiveError('NETWORK', NO_ANSWER, false);
  }
  let parsed: unknown;
  try {
    parsed = maxBytes === undefined ? await response.json() : await boundedJson(response, maxBytes);
  } catch (error) {
    if (isAbortError(error) || error instanceof InteractiveError) throw error;
    if (!response.ok) throw refusal(response.status, null);
    throw new InteractiveError('NETWORK', NO_ANSWER, false);
  }
  if (!response.ok) throw refusal(response.status, parsed);
  return parsed as T;
}

export function loadInteractive(nodeId: string): Promise<InteractiveContent> {
  return interactiveRequest(`/interactive/${pathSegment(nodeId)}`, 'GET', undefined);
}

/** One request of a page: `self.read`, `self.patch`, `self.linked_node`, `nodes.read` or `nodes.query`. */
export function interactiveCall(nodeId: string, hash: string, method: string, args: Record<string, unknown>): Promise<unknown> {
  return interactiveRequest(`/interactive/${pathSegment(nodeId)}/call`, 'POST', { hash, method, args }, undefined, PAGE_ANSWER_BYTES);
}

export function saveCalculatorParameters(
  nodeId: string,
  change: { if_version: number; revision: number; params: JsonObject },
): Promise<{ params: JsonObject; version: number }> {
  return interactiveRequest(`/interactive/${pathSegment(nodeId)}/calculator/parameters`, 'PUT', change);
}

export function runCalculator(nodeId: string, run: { revision: number; choices: JsonObject; apply: boolean }): Promise<CalculatorRun> {
  return interactiveRequest(`/interactive/${pathSegment(nodeId)}/calculator/run`, 'POST', run, INTERACTIVE_LONG_MS);
}

export function applyRunChanges(runId: string): Promise<{ summary: string }> {
  return interactiveRequest(`/interactive/runs/${pathSegment(runId)}/apply`, 'POST', undefined, INTERACTIVE_LONG_MS);
}
