// The stand-in for an instance's server: JSON interface under /api, run streams, database interface under /db/.
import { createServer as createHttpServer, type IncomingMessage, type RequestListener } from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import type { AddressInfo, Socket } from 'node:net';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { openDatabase, type Database } from './db/database';
import { errorResponse, handleRest } from './db/rest';
import { RestError } from './db/grammar';
import { accountRoutes } from './account-routes';
import { signInRoutes } from './signin-routes';
import { publicationRoutes } from './publication-routes';
import { servePublication } from './public-pages';
import { fileRoutes, handleStorage, type StoredObject } from './file-routes';
import { recordRun, runRoutes } from './run-routes';
import { interactiveRoutes } from './interactive-routes';
import { libraryRoutes } from './library-routes';
import { mcpRoutes } from './mcp-routes';
import { personalToolRoutes } from './personal-tool-routes';
import { integrationRoutes } from './integration-routes';
import { boxesRoutes } from './boxes-routes';
import { companyRoutes } from './company-routes';
import { mailRoutes } from './mail-routes';
import type { Context, MagicLink, Settings } from './context';
import { ApiError, Exchange, notFound, readRequestBody, unauthorized } from './exchange';
import { Faults, type FaultSettings } from './faults';
import { RunRegistry } from './runs';
import { SessionStore, verifyJwt, type Claims } from './tokens';

/** A certificate and its key, PEM: the stand-in then speaks HTTPS. */
export interface TlsFiles {
  cert: string | Buffer;
  key: string | Buffer;
}

export type ServerOptions = Partial<Settings> & { tls?: TlsFiles };

export interface StandIn {
  url: string;
  close(): Promise<void>;
  faults: Faults;
  db: Database;
  runs: RunRegistry;
  /** the storage's objects, by key */
  storage: Map<string, StoredObject>;
  /** read live: a test may change them on a running server */
  settings: Settings;
}

export const DEFAULTS = {
  jwtSecret: process.env.KELVO_STANDIN_JWT_SECRET ?? 'stand-in-secret-for-tests-only',
  password: process.env.KELVO_STANDIN_PASSWORD ?? 'lumiere-2026',
  accessTtlSeconds: 900,
  pacingMs: 60,
  allowedOrigins: ['kelvo-app://localhost', 'http://localhost:5173', 'http://127.0.0.1:5173'],
};

// The sign-in routes come first: their single sign-on answer replaces the account routes' disabled one.
const ROUTES = [...signInRoutes, ...accountRoutes, ...publicationRoutes, ...runRoutes, ...fileRoutes, ...interactiveRoutes, ...personalToolRoutes, ...libraryRoutes, ...boxesRoutes, ...integrationRoutes, ...mcpRoutes, ...companyRoutes, ...mailRoutes];

const STATIC_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.json': 'application/json', '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png', '.woff2': 'font/woff2',
};

/** An allowed origin is written in full, or with `*` as its port (`http://127.0.0.1:*`). */
function originMatches(allowed: string, origin: string): boolean {
  if (!allowed.endsWith(':*')) return allowed === origin;
  const prefix = allowed.slice(0, -1);
  return origin.startsWith(prefix) && /^\d+$/.test(origin.slice(prefix.length));
}

/** A picture the browser can draw: one brass-coloured pixel. */
const SEEDED_PICTURE = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGPY2mUDAANzAXzilSBNAAAAAElFTkSuQmCC', 'base64');

/** The seeded chat and library files' bytes: a picture for an image, else a line of text of the file's size. */
async function seededStorage(db: Database): Promise<Map<string, StoredObject>> {
  const storage = new Map<string, StoredObject>();
  const files = await db.pg.query<{ storage_key: string; size: number; mime_type: string }>(
    `select storage_key, size::int as size, mime_type from chat_files
     union all
     select properties->>'storage_key', (properties->>'size')::int, properties->>'mime' from nodes where properties ? 'storage_key'`,
  );
  for (const file of files.rows) {
    const bytes = file.mime_type.startsWith('image/') ? SEEDED_PICTURE : Buffer.alloc(file.size, 'Atelier Lumière. ');
    storage.set(file.storage_key, { bytes, type: file.mime_type });
  }
  return storage;
}

type Caller = { claims: Claims } | { error: 'missing' | 'invalid' | 'expired' };

export async function startServer(options: ServerOptions = {}): Promise<StandIn> {
  const settings: Settings = {
    port: options.port ?? 0,
    jwtSecret: options.jwtSecret ?? DEFAULTS.jwtSecret,
    password: options.password ?? DEFAULTS.password,
    accessTtlSeconds: options.accessTtlSeconds ?? DEFAULTS.accessTtlSeconds,
    pacingMs: options.pacingMs ?? DEFAULTS.pacingMs,
    allowedOrigins: options.allowedOrigins ?? DEFAULTS.allowedOrigins,
    staticDir: options.staticDir,
    testEndpoints: options.testEndpoints ?? true,
  };
  const db = await openDatabase();
  const runs = new RunRegistry(() => settings.pacingMs, {
    createNote: async (userId, title) => {
      const key = `note-${Date.now().toString(36)}-${Math.floor(Math.random() * 1e6).toString(36)}`;
      await db.asUser(userId, (tx) => tx.query(`insert into nodes (type, workspace, key, title, content) values ('note', 'common', $1, $2, '')`, [key, title]));
      return key;
    },
    finished: (run) => recordRun(db, run),
  });
  const context: Context = {
    db,
    runs,
    settings,
    faults: new Faults(),
    devices: new SessionStore(() => settings.jwtSecret, () => settings.accessTtlSeconds),
    magicLinks: new Map<string, MagicLink>(),
    storage: await seededStorage(db),
  };
  let url = '';
  const sockets = new Set<Socket>();

  const corsHeaders = (request: IncomingMessage): Record<string, string> => {
    const origin = request.headers.origin;
    if (!origin || !(origin === url || settings.allowedOrigins.some((allowed) => originMatches(allowed, origin)))) return {};
    return {
      'access-control-allow-origin': origin,
      'access-control-allow-credentials': 'true',
      'access-control-expose-headers': 'content-range, retry-after, preference-applied',
      vary: 'Origin',
    };
  };

  /** The caller of a request: a valid bearer token of a device still signed in. */
  const callerOf = (exchange: Exchange): Caller => {
    const match = /^Bearer (.+)$/i.exec(exchange.request.headers.authorization ?? '');
    if (!match) return { error: 'missing' };
    const verified = verifyJwt(match[1]!, settings.jwtSecret);
    if ('error' in verified) return verified;
    if (!context.devices.get(verified.claims.sid)) return { error: 'expired' };
    return verified;
  };

  const api = async (exchange: Exchange, path: string) => {
    for (const route of ROUTES) {
      const match = route.method === exchange.method ? route.path.exec(path) : null;
      if (!match) continue;
      let claims: Claims | undefined;
      if (route.signedIn) {
        const caller = callerOf(exchange);
        if (!('claims' in caller)) throw unauthorized();
        claims = caller.claims;
      }
      return route.handle(context, exchange, [...match], claims);
    }
    throw notFound();
  };

  const database = async (exchange: Exchange, path: string) => {
    const caller = callerOf(exchange);
    if (!('claims' in caller)) {
      const failure = caller.error === 'missing'
        ? new RestError(401, 'PGRST302', 'Anonymous access is disabled')
        : caller.error === 'expired'
          ? new RestError(401, 'PGRST303', 'JWT expired')
          : new RestError(401, 'PGRST301', 'JWSError JWSInvalidSignature');
      const answer = errorResponse(failure);
      return exchange.send(answer.status, answer.body, { ...answer.headers, 'www-authenticate': 'Bearer' });
    }
    const answer = await handleRest(db, {
      method: exchange.method,
      path,
      search: exchange.url.search,
      headers: {
        accept: exchange.request.headers.accept,
        prefer: String(exchange.request.headers.prefer ?? ''),
        'content-type': exchange.request.headers['content-type'],
      },
      body: exchange.body.toString('utf8'),
      userId: caller.claims.sub,
    });
    exchange.send(answer.status, answer.body, answer.headers);
  };

  const serveStatic = async (exchange: Exchange, path: string) => {
    if (!settings.staticDir) throw notFound();
    if (path === '/config.json') return exchange.json(200, { apiUrl: url });
    const relative = normalize(path).replace(/^([/\\])+/, '');
    if (relative.startsWith('..')) throw notFound();
    for (const candidate of [relative || 'index.html', 'index.html']) {
      try {
        const content = await readFile(join(settings.staticDir, candidate));
        return exchange.send(200, content, { 'content-type': STATIC_TYPES[extname(candidate)] ?? 'application/octet-stream' });
      } catch {
        // next candidate
      }
    }
    throw notFound();
  };

  const testEndpoint = async (exchange: Exchange, path: string) => {
    if (path === '/__test__/faults') {
      if (exchange.method === 'POST') context.faults.apply(exchange.jsonBody() as FaultSettings);
      return exchange.json(200, context.faults.snapshot());
    }
    if (path === '/__test__/magic-link') {
      // what the e-mail would have carried: the newest link sent to that address
      const email = exchange.url.searchParams.get('email')?.toLowerCase();
      const found = [...context.magicLinks.entries()].reverse().find(([, link]) => link.email.toLowerCase() === email);
      if (!found) throw new ApiError(404, 'not_found', 'Aucun lien envoyé à cette adresse.');
      return exchange.json(200, { secret: found[0], intent: found[1].intent, destination: found[1].destination });
    }
    throw notFound();
  };

  /** Answers forced by the fault switches; true when the call was taken over. */
  const applyFaults = async (exchange: Exchange, path: string): Promise<boolean> => {
    const pause = context.faults.takeDelay(path);
    if (pause > 0) await new Promise((resolve) => setTimeout(resolve, pause));
    const fault = context.faults.take(path);
    if (!fault) return false;
    if (fault.kind === 'silence') return true; // the socket stays open until the client gives up or the server closes
    if (fault.status === 401 && fault.body === undefined) {
      const body = path.startsWith('/db/')
        ? { code: 'PGRST303', details: null, hint: null, message: 'JWT expired' }
        : { detail: { code: 'unauthorized', message: 'Votre session a expiré. Reconnectez-vous.', retry: false, tone: 'error' } };
      exchange.json(401, body, fault.headers);
    } else if (fault.body === undefined) exchange.send(fault.status, '', fault.headers);
    else exchange.json(fault.status, fault.body, fault.headers);
    return true;
  };

  const listener: RequestListener = async (request, response) => {
    const exchange = new Exchange(request, response, corsHeaders(request));
    const path = exchange.url.pathname;
    try {
      if (exchange.method === 'OPTIONS') {
        const headers: Record<string, string> = exchange.cors['access-control-allow-origin']
          ? {
              'access-control-allow-methods': 'GET, HEAD, POST, PATCH, PUT, DELETE, OPTIONS',
              'access-control-allow-headers': request.headers['access-control-request-headers'] ?? 'authorization, content-type, accept, prefer, range',
              'access-control-max-age': '600',
            }
          : {};
        return exchange.send(204, '', headers);
      }
      exchange.body = await readRequestBody(request);
      if (path.startsWith('/__test__/') && settings.testEndpoints) return await testEndpoint(exchange, path);
      if (await applyFaults(exchange, path)) return;
      if (path.startsWith('/api/')) return await api(exchange, path.slice(4));
      if (path.startsWith('/db/')) return await database(exchange, path.slice(4));
      if (path.startsWith('/storage/')) return handleStorage(context, exchange, path.slice('/storage/'.length));
      if (path.startsWith('/pub/') && (exchange.method === 'GET' || exchange.method === 'HEAD')) return await servePublication(context, exchange, path.slice('/pub/'.length));
      return await serveStatic(exchange, path);
    } catch (error) {
      if (response.headersSent) return void response.destroy();
      if (error instanceof ApiError) return exchange.fail(error);
      return exchange.fail(new ApiError(500, 'internal', 'Le serveur a rencontré une erreur.', true));
    }
  };
  const server = options.tls ? createHttpsServer(options.tls, listener) : createHttpServer(listener);
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise<void>((resolve) => server.listen(settings.port, '127.0.0.1', resolve));
  url = `${options.tls ? 'https' : 'http'}://127.0.0.1:${(server.address() as AddressInfo).port}`;

  return {
    url,
    faults: context.faults,
    db,
    runs,
    settings,
    storage: context.storage,
    close: async () => {
      runs.stopAll();
      for (const socket of sockets) socket.destroy();
      await new Promise<void>((resolve) => server.close(() => resolve()));
      await db.close();
    },
  };
}
