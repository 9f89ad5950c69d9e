// One request and its answer, with the helpers every route uses.
import type { IncomingMessage, ServerResponse } from 'node:http';

export type Json = Record<string, unknown>;

/** An application error, sent as `{ detail: { code, message, retry, tone } }`. */
export class ApiError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly retry = false,
  ) {
    super(message);
  }
}

export const notFound = () => new ApiError(404, 'not_found', 'Cette adresse n’existe pas.');
export const unauthorized = () => new ApiError(401, 'unauthorized', 'Votre session a expiré. Reconnectez-vous.');
const malformed = () => new ApiError(400, 'invalid_request', 'La requête est mal formée.');

export async function readRequestBody(request: IncomingMessage): Promise<Buffer> {
  const chunks: Buffer[] = [];
  for await (const chunk of request) chunks.push(chunk as Buffer);
  return Buffer.concat(chunks);
}

export class Exchange {
  readonly method: string;
  readonly url: URL;
  body: Buffer = Buffer.alloc(0);

  constructor(
    readonly request: IncomingMessage,
    readonly response: ServerResponse,
    /** CORS headers for this request's origin (none when it is not allowed) */
    readonly cors: Record<string, string>,
  ) {
    this.method = request.method ?? 'GET';
    this.url = new URL(request.url ?? '/', 'http://stand-in');
  }

  /** This server's origin as the caller reached it: addresses it hands out must work from where it stands. */
  get origin(): string {
    const secure = (this.request.socket as { encrypted?: boolean }).encrypted === true;
    return `${secure ? 'https' : 'http'}://${this.request.headers.host ?? '127.0.0.1'}`;
  }

  send(status: number, body: string | Buffer = '', headers: Record<string, string> = {}) {
    this.response.writeHead(status, { ...this.cors, ...headers });
    this.response.end(this.method === 'HEAD' ? undefined : body);
  }

  json(status: number, value: unknown, headers: Record<string, string> = {}) {
    this.send(status, JSON.stringify(value), { 'content-type': 'application/json; charset=utf-8', ...headers });
  }

  fail(error: ApiError) {
    this.json(error.status, { detail: { code: error.code, message: error.message, retry: error.retry, tone: 'error' } });
  }

  jsonBody(): Json {
    let parsed: unknown;
    try {
      parsed = JSON.parse(this.body.toString('utf8') || '{}');
    } catch {
      throw malformed();
    }
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) return parsed as Json;
    throw malformed();
  }

  /** Text fields of a multipart, URL-encoded or JSON body. */
  async formFields(): Promise<Record<string, string>> {
    const type = this.request.headers['content-type'] ?? '';
    if (type.includes('application/json')) {
      return Object.fromEntries(Object.entries(this.jsonBody()).map(([key, value]) => [key, typeof value === 'string' ? value : JSON.stringify(value)]));
    }
    if (!type.includes('multipart/form-data') && !type.includes('application/x-www-form-urlencoded')) return {};
    let form: FormData;
    try {
      form = await new Request('http://stand-in/', { method: 'POST', headers: { 'content-type': type }, body: new Uint8Array(this.body) }).formData();
    } catch {
      throw malformed();
    }
    const fields: Record<string, string> = {};
    form.forEach((value, key) => {
      if (typeof value === 'string') fields[key] = value;
    });
    return fields;
  }
}
