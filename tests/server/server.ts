// The stand-in for an instance's server: JSON interface under /api, run streams, database interface under /db/.
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo, Socket } from 'node:net';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { createHmac, randomBytes, timingSafeEqual } from 'node:crypto';
import { openDatabase, type Database } from './db/database';
import { errorResponse, handleRest } from './db/rest';
import { RestError } from './db/grammar';
import { Faults, type FaultSettings } from './faults';
import { RunRegistry, type Run, type RunEvent } from './runs';
import { SessionStore, verifyJwt, type Claims } from './tokens';

export interface ServerOptions {
  /** Loopback port; 0 picks a free one. */
  port?: number;
  /** Secret of the HS256 access tokens. */
  jwtSecret?: string;
  /** Password of every seeded account. */
  password?: string;
  accessTtlSeconds?: number;
  /** Pause between two events of a scripted run. */
  pacingMs?: number;
  /** Origins allowed to call from a page (besides the stand-in's own). */
  allowedOrigins?: string[];
  /** Folder of a built web client to serve at `/`, with `/config.json` pointing at this server. */
  staticDir?: string;
  /** Whether `/__test__/faults` is served. */
  testEndpoints?: boolean;
}

export interface StandIn {
  url: string;
  close(): Promise<void>;
  faults: Faults;
  db: Database;
  runs: RunRegistry;
  settings: Required<Omit<ServerOptions, 'staticDir'>> & { staticDir?: string };
}

export const DEFAULTS = {
  jwtSecret: process.env.KELVO_STANDIN_JWT_SECRET ?? 'stand-in-secret-for-tests-only',
  password: process.env.KELVO_STANDIN_PASSWORD ?? 'lumiere-2026',
  accessTtlSeconds: 900,
  pacingMs: 60,
  allowedOrigins: ['kelvo-app://localhost', 'http://localhost:5173', 'http://127.0.0.1:5173'],
};

const AGENT_ID = 'kelvo';
const LEVELS = ['everyday', 'analysis', 'in_depth'];

type Json = Record<string, unknown>;

class ApiError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly retry = false,
  ) {
    super(message);
  }
}

const notFound = () => new ApiError(404, 'not_found', 'Cette adresse n’existe pas.');
const unauthorized = () => new ApiError(401, 'unauthorized', 'Votre session a expiré. Reconnectez-vous.');

function safeEqual(a: string, b: string): boolean {
  const left = Buffer.from(a);
  const right = Buffer.from(b);
  return left.length === right.length && timingSafeEqual(left, right);
}

async function readRequestBody(request: IncomingMessage): Promise<Buffer> {
  const chunks: Buffer[] = [];
  for await (const chunk of request) chunks.push(chunk as Buffer);
  return Buffer.concat(chunks);
}

const STATIC_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.json': 'application/json', '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png', '.woff2': 'font/woff2',
};

export async function startServer(options: ServerOptions = {}): Promise<StandIn> {
  const settings = {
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
  const faults = new Faults();
  const devices = new SessionStore(() => settings.jwtSecret, () => settings.accessTtlSeconds);
  const runs = new RunRegistry(() => settings.pacingMs, {
    createNote: async (userId, title) => {
      const key = `note-${Date.now().toString(36)}-${Math.floor(Math.random() * 1e6).toString(36)}`;
      await db.asUser(userId, (tx) => tx.query(`insert into nodes (type, workspace, key, title, content) values ('note', 'common', $1, $2, '')`, [key, title]));
      return key;
    },
    finished: (run) => recordRun(db, run),
  });
  const magicLinks = new Map<string, { userId: string; email: string; intent: string; destination: string; expiresAt: number }>();
  let url = '';
  const sockets = new Set<Socket>();

  const corsHeaders = (request: IncomingMessage): Record<string, string> => {
    const origin = request.headers.origin;
    if (!origin || !(origin === url || settings.allowedOrigins.includes(origin))) return {};
    return {
      'access-control-allow-origin': origin,
      'access-control-allow-credentials': 'true',
      'access-control-expose-headers': 'content-range, retry-after, preference-applied',
      vary: 'Origin',
    };
  };

  const send = (request: IncomingMessage, response: ServerResponse, status: number, body: string, headers: Record<string, string> = {}) => {
    response.writeHead(status, { ...corsHeaders(request), ...headers });
    response.end(request.method === 'HEAD' ? undefined : body);
  };
  const sendJson = (request: IncomingMessage, response: ServerResponse, status: number, body: unknown, headers: Record<string, string> = {}) =>
    send(request, response, status, JSON.stringify(body), { 'content-type': 'application/json; charset=utf-8', ...headers });
  const sendApiError = (request: IncomingMessage, response: ServerResponse, error: ApiError) =>
    sendJson(request, response, error.status, { detail: { code: error.code, message: error.message, retry: error.retry, tone: 'error' } });

  /** The caller of a request: a valid bearer token of a device still signed in. */
  const caller = (request: IncomingMessage): { claims?: Claims; error?: 'missing' | 'invalid' | 'expired' } => {
    const header = request.headers.authorization ?? '';
    const match = /^Bearer (.+)$/i.exec(header);
    if (!match) return { error: 'missing' };
    const verified = verifyJwt(match[1]!, settings.jwtSecret);
    if ('error' in verified) return { error: verified.error };
    if (!devices.get(verified.claims.sid)) return { error: 'expired' };
    return { claims: verified.claims };
  };

  const requireCaller = (request: IncomingMessage): Claims => {
    const found = caller(request);
    if (!found.claims) throw unauthorized();
    return found.claims;
  };

  const userRow = async (id: string) =>
    (await db.pg.query<Json>(`select id, email, name, role, active, created_at from users where id = $1`, [id])).rows[0];

  const formFields = async (request: IncomingMessage, body: Buffer): Promise<Record<string, string>> => {
    const type = request.headers['content-type'] ?? '';
    if (type.includes('application/json')) {
      const parsed = JSON.parse(body.toString('utf8') || '{}') as Json;
      return Object.fromEntries(Object.entries(parsed).map(([key, value]) => [key, typeof value === 'string' ? value : JSON.stringify(value)]));
    }
    if (!type.includes('multipart/form-data') && !type.includes('application/x-www-form-urlencoded')) return {};
    const form = await new Request('http://stand-in/', { method: 'POST', headers: { 'content-type': type }, body: new Uint8Array(body) }).formData();
    const fields: Record<string, string> = {};
    form.forEach((value, key) => {
      if (typeof value === 'string') fields[key] = value;
    });
    return fields;
  };

  const jsonBody = (body: Buffer): Json => {
    try {
      const parsed = JSON.parse(body.toString('utf8') || '{}') as unknown;
      if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) return parsed as Json;
    } catch {
      // answered below
    }
    throw new ApiError(400, 'invalid_request', 'La requête est mal formée.');
  };

  /** Streams a run's events from `fromIndex` on, then live ones until it ends; `replay` first when resuming. */
  const streamRun = (request: IncomingMessage, response: ServerResponse, run: Run, fromIndex: number, resuming: boolean) => {
    response.writeHead(200, {
      ...corsHeaders(request),
      'content-type': 'text/event-stream; charset=utf-8',
      'cache-control': 'no-cache',
      connection: 'keep-alive',
      'x-accel-buffering': 'no',
    });
    const cutAfter = faults.takeCut();
    let written = 0;
    let open = true;
    const write = (event: RunEvent | Json) => {
      if (!open) return;
      const text = `event: ${String(event.event)}\r\ndata: ${JSON.stringify(event)}\r\n\r\n`;
      const control = event.event === 'replay' || event.event === 'subscribed';
      if (!control) written++;
      if (!control && cutAfter !== undefined && written >= cutAfter) {
        open = false;
        response.write(text, () => response.destroy()); // cut abruptly, once this event has left
      } else response.write(text);
    };
    response.write(': stand-in run stream\n\n');
    const backlog = run.events.filter((event) => event.event_index >= fromIndex);
    if (resuming && (backlog.length > 0 || run.status !== 'RUNNING')) {
      write({ event: 'replay', session_id: run.sessionId, run_id: run.id, total_events: backlog.length });
    }
    for (const event of backlog) write(event);
    if (run.status !== 'RUNNING') {
      if (open) response.end();
      return;
    }
    if (resuming) write({ event: 'subscribed', session_id: run.sessionId, run_id: run.id });
    const heartbeat = setInterval(() => open && response.write(': keep-alive\n\n'), 15_000);
    const unsubscribe = runs.subscribe(run, (event) => {
      if (event) write(event);
      else {
        clearInterval(heartbeat);
        if (open) response.end();
        open = false;
      }
    });
    response.on('close', () => {
      open = false;
      clearInterval(heartbeat);
      unsubscribe();
    });
  };

  const findRun = (runId: string, sessionId: string | undefined) => {
    const run = runs.runs.get(runId);
    if (!run || (sessionId !== undefined && run.sessionId !== sessionId)) {
      throw new ApiError(404, 'run_not_found', 'Cette réponse est introuvable.');
    }
    return run;
  };

  const api = async (request: IncomingMessage, response: ServerResponse, path: string, query: URLSearchParams, body: Buffer) => {
    const method = request.method ?? 'GET';
    const route = `${method} ${path}`;
    let match: RegExpExecArray | null;

    if (route === 'POST /auth/login') {
      const { email, password } = jsonBody(body);
      const found = await db.pg.query<{ id: string; email: string; active: boolean }>(
        `select id, email, active from users where lower(email) = lower($1)`, [String(email ?? '')],
      );
      const user = found.rows[0];
      if (!user || !user.active || !safeEqual(String(password ?? ''), settings.password)) {
        throw new ApiError(401, 'login_refused', 'Adresse ou mot de passe incorrect.');
      }
      await db.pg.query(`update users set last_sign_in_at = now() where id = $1`, [user.id]);
      return sendJson(request, response, 200, { ...devices.open(user.id, user.email, request.headers['user-agent'] ?? ''), intent: 'login' });
    }
    if (route === 'POST /auth/refresh') {
      const token = jsonBody(body).refresh_token;
      const session = typeof token === 'string' ? devices.refresh(token) : undefined;
      if (!session) {
        return sendJson(request, response, 401, { code: 'session_expired', message: 'Votre session a expiré. Reconnectez-vous.', retry: false, tone: 'error' });
      }
      return sendJson(request, response, 200, session);
    }
    if (route === 'POST /auth/logout') {
      const token = jsonBody(body).refresh_token;
      if (typeof token === 'string') devices.revokeByRefresh(token);
      return send(request, response, 204, '');
    }
    if (route === 'POST /auth/magic-link') {
      const { email, intent, destination } = jsonBody(body);
      const found = await db.pg.query<{ id: string; email: string }>(
        'select id, email from users where lower(email) = lower($1) and active', [String(email ?? '')],
      );
      const user = found.rows[0];
      // the answer is the same for unknown addresses, so that it tells nothing about accounts
      if (user) {
        const secret = randomBytes(24).toString('base64url');
        magicLinks.set(secret, {
          userId: user.id, email: user.email, intent: intent === 'reset' ? 'reset' : 'login',
          destination: String(destination ?? 'web'), expiresAt: Date.now() + 15 * 60_000,
        });
      }
      return sendJson(request, response, 200, { sent: true });
    }
    if (route === 'POST /auth/magic-link/validate') {
      const { secret } = jsonBody(body);
      const link = typeof secret === 'string' ? magicLinks.get(secret) : undefined;
      if (typeof secret === 'string') magicLinks.delete(secret);
      if (!link || link.expiresAt < Date.now()) throw new ApiError(401, 'expired', 'Ce lien de connexion a expiré. Demandez-en un nouveau.');
      await db.pg.query('update users set last_sign_in_at = now() where id = $1', [link.userId]);
      return sendJson(request, response, 200, { ...devices.open(link.userId, link.email, request.headers['user-agent'] ?? ''), intent: link.intent });
    }
    if (route === 'GET /auth/sso') {
      return sendJson(request, response, 200, {
        enabled: false,
        provider: 'oidc',
        label: '',
        notices: {
          login_refused: { message: 'Adresse ou mot de passe incorrect.' },
          expired: { message: 'Ce lien de connexion a expiré. Demandez-en un nouveau.' },
          sso_reauth: { message: 'Reconnectez-vous avec le compte de votre entreprise.' },
        },
        password_rules: { min_length: 10, max_length: 128 },
      });
    }
    if (route === 'POST /errors/describe') return sendJson(request, response, 200, describeError(jsonBody(body)));

    const claims = requireCaller(request);
    if (route === 'GET /auth/me') {
      const user = await userRow(claims.sub);
      if (!user) throw unauthorized();
      return sendJson(request, response, 200, { ...user, sign_in: { sso: false, password: true } });
    }
    if (route === 'GET /auth/sessions') {
      return sendJson(request, response, 200, devices.listFor(claims.sub).map((device) => ({
        id: device.sid, device: device.device, created_at: device.createdAt, last_used_at: device.lastUsedAt, current: device.sid === claims.sid,
      })));
    }
    if (method === 'DELETE' && (match = /^\/auth\/sessions\/([^/]+)$/.exec(path))) {
      const device = devices.get(decodeURIComponent(match[1]!));
      if (!device || device.userId !== claims.sub) throw notFound();
      devices.revoke(device.sid);
      return send(request, response, 204, '');
    }
    if (route === `GET /agents/${AGENT_ID}`) {
      return sendJson(request, response, 200, {
        id: AGENT_ID,
        name: 'Kelvo',
        factory_input_schema: { type: 'object', properties: { level: { type: 'string', enum: LEVELS, default: 'everyday' } } },
      });
    }
    if (route === `POST /agents/${AGENT_ID}/runs`) {
      const fields = await formFields(request, body);
      const message = fields.message ?? '';
      const sessionId = fields.session_id ?? '';
      const runId = fields.run_id ?? '';
      let level = 'everyday';
      try {
        const input = JSON.parse(fields.factory_input ?? '{}') as { level?: unknown };
        if (input.level !== undefined) level = String(input.level);
      } catch {
        throw new ApiError(422, 'invalid_request', 'Les paramètres de la demande sont illisibles.');
      }
      if (!message.trim() || !sessionId || !/^[A-Za-z0-9-]{8,64}$/.test(runId) || !LEVELS.includes(level)) {
        throw new ApiError(422, 'invalid_request', 'La demande est incomplète.');
      }
      if (runs.runs.has(runId)) throw new ApiError(409, 'run_exists', 'Cette réponse a déjà été demandée.');
      const user = await userRow(claims.sub);
      const run = runs.start({ runId, sessionId, userId: claims.sub, userName: String(user?.name ?? 'Une autre personne'), message, level });
      return streamRun(request, response, run, 0, false);
    }
    if (method === 'POST' && (match = new RegExp(`^/agents/${AGENT_ID}/runs/([^/]+)/resume$`).exec(path))) {
      const fields = await formFields(request, body);
      const run = findRun(decodeURIComponent(match[1]!), fields.session_id);
      const last = Number(fields.last_event_index ?? '-1');
      if (!Number.isInteger(last) || last < -1) throw new ApiError(422, 'invalid_request', 'Index d’événement invalide.');
      return streamRun(request, response, run, last + 1, true);
    }
    if (method === 'POST' && (match = new RegExp(`^/agents/${AGENT_ID}/runs/([^/]+)/cancel$`).exec(path))) {
      const run = findRun(decodeURIComponent(match[1]!), query.get('session_id') ?? undefined);
      runs.cancel(run);
      return sendJson(request, response, 200, { run_id: run.id, status: run.status });
    }
    if (method === 'GET' && (match = /^\/sessions\/([^/]+)\/runs\/([^/]+)$/.exec(path))) {
      const run = findRun(decodeURIComponent(match[2]!), decodeURIComponent(match[1]!));
      return sendJson(request, response, 200, runs.statusOf(run));
    }
    if (method === 'GET' && (match = /^\/conversations\/([^/]+)\/turn$/.exec(path))) {
      const id = decodeURIComponent(match[1]!);
      const found = await db.asUser(claims.sub, (tx) =>
        tx.query<{ session: string | null }>(
          `select properties->>'session_id' as session from nodes where id::text = $1 and type = 'conversation'`, [id],
        ),
      );
      const row = found.rows[0];
      if (!row) throw new ApiError(404, 'not_found', 'Cette conversation est introuvable.');
      const busy = row.session ? Boolean(runs.runningIn(row.session)) : false;
      return sendJson(request, response, 200, query.get('session') === '1' ? { busy, session: row.session } : { busy });
    }
    if (route === 'POST /auth/invitations') {
      const { email, via } = jsonBody(body);
      const address = String(email ?? '').trim().toLowerCase();
      if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(address)) throw new ApiError(422, 'invalid_email', 'Cette adresse n’est pas valide.');
      await db.asUser(claims.sub, async (tx) => {
        const admin = await tx.query<{ ok: boolean }>('select is_admin() as ok');
        if (!admin.rows[0]!.ok) throw new ApiError(403, 'forbidden', 'Seul un administrateur peut inviter.');
        const taken = await tx.query('select 1 from users where lower(email) = $1', [address]);
        if (taken.rows.length) throw new ApiError(409, 'email_already_used', 'Cette adresse est déjà utilisée.');
        const created = await tx.query<{ id: string }>(`insert into users (email, role) values ($1, 'member') returning id`, [address]);
        await tx.query(`insert into events (type, actor, subject, payload) values ('admin.user.invited', $1, $2, $3)`, [
          claims.sub, created.rows[0]!.id, JSON.stringify({ via: typeof via === 'string' ? via : null }),
        ]);
      });
      return send(request, response, 204, '');
    }
    if (route === 'POST /publications') {
      const { node, folder, days } = jsonBody(body);
      const lifetime = days === null || days === undefined ? null : Number(days);
      if (typeof node !== 'string' || (lifetime !== null && !(Number.isInteger(lifetime) && lifetime > 0))) {
        throw new ApiError(422, 'invalid_request', 'La publication demandée est incomplète.');
      }
      const path = await db.asUser(claims.sub, async (tx) => {
        const found = await tx.query<{ key: string; workspace: string }>('select key, workspace from nodes where id::text = $1', [node]);
        const target = found.rows[0];
        if (!target) throw new ApiError(404, 'not_found', 'Ce document est introuvable.');
        const clean = (text: string) =>
          text.normalize('NFKD').replace(/[^\x00-\x7f]/g, '').toLowerCase().replace(/[^a-z0-9-]+/g, '-').replace(/^-+|-+$/g, '');
        const published = [clean(String(folder ?? '')), target.key].filter(Boolean).join('/');
        await tx.query(
          `insert into publications (path, node, folder, published_at, ends_at, removing)
           values ($1, $2, $3, now(), case when $4::int is null then null else now() + make_interval(days => $4::int) end, false)
           on conflict (path) do update set published_at = now(), ends_at = excluded.ends_at, removing = false`,
          [published, node, String(folder ?? ''), lifetime],
        );
        await tx.query(`insert into events (type, actor, workspace, payload) values ('publication.created', $1, $2, $3)`, [
          claims.sub, target.workspace, JSON.stringify({ node, path: published }),
        ]);
        return published;
      });
      return sendJson(request, response, 201, { path });
    }
    if (route === 'PUT /publications/public-links') {
      const { on } = jsonBody(body);
      await db.asUser(claims.sub, (tx) =>
        tx.query(
          `insert into settings (key, value) values ('publications.public', $1::jsonb)
           on conflict (key, workspace, user_id) do update set value = excluded.value`,
          [JSON.stringify(on === true)],
        ),
      ).catch((error: { code?: string }) => {
        if (error.code === '42501') throw new ApiError(403, 'forbidden', 'Seul un administrateur peut changer ce réglage.');
        throw error;
      });
      return send(request, response, 204, '');
    }
    if (route === 'POST /publications/proof') {
      const { path: published } = jsonBody(body);
      if (typeof published !== 'string' || !published) throw new ApiError(422, 'invalid_request', 'Publication inconnue.');
      const proof = createHmac('sha256', settings.jwtSecret).update(`publication:${published}`).digest('base64url');
      return sendJson(request, response, 200, { proof });
    }
    if (method === 'DELETE' && (match = /^\/publications\/(.+)$/.exec(path))) {
      const published = decodeURIComponent(match[1]!);
      const removed = await db.asUser(claims.sub, async (tx) => {
        const changed = await tx.query<{ node: string }>(
          'update publications set removing = true where path = $1 and not removing returning node', [published],
        );
        const row = changed.rows[0];
        if (row) {
          await tx.query(`insert into events (type, actor, payload) values ('publication.removed', $1, $2)`, [
            claims.sub, JSON.stringify({ node: row.node, path: published }),
          ]);
        }
        return Boolean(row);
      });
      if (!removed) throw new ApiError(404, 'not_found', 'Cette publication est introuvable.');
      return send(request, response, 204, '');
    }
    throw notFound();
  };

  const database = async (request: IncomingMessage, response: ServerResponse, path: string, search: string, body: Buffer) => {
    const found = caller(request);
    if (!found.claims) {
      const failure = found.error === 'missing'
        ? new RestError(401, 'PGRST302', 'Anonymous access is disabled')
        : found.error === 'expired'
          ? new RestError(401, 'PGRST303', 'JWT expired')
          : new RestError(401, 'PGRST301', 'JWSError (CompactDecodeError Invalid number of parts: Expected 3 parts; got 1)');
      const answer = errorResponse(failure);
      return send(request, response, answer.status, answer.body, { ...answer.headers, 'www-authenticate': 'Bearer' });
    }
    const answer = await handleRest(db, {
      method: request.method ?? 'GET',
      path,
      search,
      headers: { accept: request.headers.accept, prefer: String(request.headers.prefer ?? '') },
      body: body.toString('utf8'),
      userId: found.claims.sub,
    });
    return send(request, response, answer.status, answer.body, answer.headers);
  };

  const serveStatic = async (request: IncomingMessage, response: ServerResponse, path: string) => {
    if (!settings.staticDir) throw notFound();
    if (path === '/config.json') return sendJson(request, response, 200, { apiUrl: url });
    const relative = normalize(path).replace(/^([/\\])+/, '');
    if (relative.startsWith('..')) throw notFound();
    for (const candidate of [relative || 'index.html', 'index.html']) {
      try {
        const content = await readFile(join(settings.staticDir, candidate));
        response.writeHead(200, { 'content-type': STATIC_TYPES[extname(candidate)] ?? 'application/octet-stream' });
        response.end(content);
        return;
      } catch {
        // next candidate
      }
    }
    throw notFound();
  };

  const server = createServer(async (request, response) => {
    try {
      const parsed = new URL(request.url ?? '/', 'http://stand-in');
      const path = parsed.pathname;
      if (request.method === 'OPTIONS') {
        const headers = corsHeaders(request);
        if (headers['access-control-allow-origin']) {
          Object.assign(headers, {
            'access-control-allow-methods': 'GET, HEAD, POST, PATCH, PUT, DELETE, OPTIONS',
            'access-control-allow-headers': request.headers['access-control-request-headers'] ?? 'authorization, content-type, accept, prefer, range',
            'access-control-max-age': '600',
          });
        }
        response.writeHead(204, headers);
        return response.end();
      }
      if (path === '/__test__/magic-link' && settings.testEndpoints) {
        // what the e-mail would have carried: the newest link sent to that address
        const email = parsed.searchParams.get('email')?.toLowerCase();
        const found = [...magicLinks.entries()].reverse().find(([, link]) => link.email.toLowerCase() === email);
        if (!found) return sendJson(request, response, 404, { detail: { code: 'not_found', message: 'Aucun lien envoyé.', retry: false, tone: 'error' } });
        return sendJson(request, response, 200, { secret: found[0], intent: found[1].intent, destination: found[1].destination });
      }
      if (path === '/__test__/faults' && settings.testEndpoints) {
        if (request.method === 'POST') faults.apply(jsonBody(await readRequestBody(request)) as FaultSettings);
        return sendJson(request, response, 200, faults.snapshot());
      }
      const pause = faults.takeDelay(path);
      if (pause > 0) await new Promise((resolve) => setTimeout(resolve, pause));
      const fault = faults.take(path);
      if (fault?.kind === 'silence') return; // the socket stays open until the client gives up or the server closes
      if (fault?.kind === 'respond') {
        if (fault.status === 401 && fault.body === undefined) {
          const body = path.startsWith('/db/')
            ? { code: 'PGRST303', details: null, hint: null, message: 'JWT expired' }
            : { detail: { code: 'unauthorized', message: 'Votre session a expiré. Reconnectez-vous.', retry: false, tone: 'error' } };
          return sendJson(request, response, 401, body, fault.headers);
        }
        if (fault.body === undefined) return send(request, response, fault.status, '', fault.headers);
        return sendJson(request, response, fault.status, fault.body, fault.headers);
      }
      const body = await readRequestBody(request);
      if (path.startsWith('/api/')) return await api(request, response, path.slice(4), parsed.searchParams, body);
      if (path.startsWith('/db/')) return await database(request, response, path.slice(4), parsed.search, body);
      return await serveStatic(request, response, path);
    } catch (error) {
      if (response.headersSent) return void response.destroy();
      if (error instanceof ApiError) return sendApiError(request, response, error);
      if (error instanceof SyntaxError) return sendApiError(request, response, new ApiError(400, 'invalid_request', 'La requête est mal formée.'));
      return sendApiError(request, response, new ApiError(500, 'internal', 'Le serveur a rencontré une erreur.', true));
    }
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise<void>((resolve) => server.listen(settings.port, '127.0.0.1', resolve));
  url = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;

  return {
    url,
    faults,
    db,
    runs,
    settings,
    close: async () => {
      for (const socket of sockets) socket.destroy();
      await new Promise<void>((resolve) => server.close(() => resolve()));
      await db.close();
    },
  };
}

/** Turns a database-interface error into the application's French wording. */
export function describeError(input: Json): { code: string; message: string; retry: boolean; tone: string } {
  const status = Number(input.status);
  const code = String(input.code ?? '');
  if (code === '23505') return { code: 'already_exists', message: 'Cet élément existe déjà.', retry: false, tone: 'warning' };
  if (code === '23503') return { code: 'still_referenced', message: 'Cet élément est encore utilisé ailleurs.', retry: false, tone: 'warning' };
  if (code === '42501' || status === 403) return { code: 'forbidden', message: 'Vous n’avez pas accès à cet élément.', retry: false, tone: 'error' };
  if (code === 'PGRST116') return { code: 'not_found', message: 'Cet élément est introuvable.', retry: false, tone: 'error' };
  if (code === '22P02' || code === '23514' || code === '22007') {
    return { code: 'invalid_value', message: 'Une valeur envoyée n’est pas acceptée.', retry: false, tone: 'error' };
  }
  if (code === '23502') return { code: 'missing_value', message: 'Une information obligatoire manque.', retry: false, tone: 'error' };
  if (status >= 500) return { code: 'database_unavailable', message: 'La base de données ne répond pas. Réessayez.', retry: true, tone: 'error' };
  return { code: 'request_refused', message: 'La base de données a refusé la demande.', retry: false, tone: 'error' };
}

/** Keeps a finished run with its conversation: a `runs` row and an entry in the conversation's `content_json.runs`. */
async function recordRun(db: Database, run: Run) {
  const conversation = await db.pg.query<{ id: string }>(
    `select id from nodes where type = 'conversation' and properties->>'session_id' = $1`, [run.sessionId],
  );
  const nodeId = conversation.rows[0]?.id ?? null;
  await db.pg.query(
    `insert into runs (id, session_id, started_at, finished_at, actor, status, via, capability, source_node_id, origin_node_id)
     values ($1, $2, to_timestamp($3 / 1000.0), to_timestamp($4 / 1000.0), $5, $6, 'chat', 'assistant.chat', $7, $7)
     on conflict (id) do nothing`,
    [run.id, run.sessionId, run.startedAt, run.finishedAt ?? Date.now(), run.userId, run.status.toLowerCase(), nodeId],
  );
  if (nodeId) {
    const entry = {
      run_id: run.id,
      status: run.status.toLowerCase(),
      messages: [{ role: 'user', content: run.message }, { role: 'assistant', content: run.content }],
      tools: run.tools,
    };
    await db.pg.query(
      `update nodes set content_json = jsonb_set(content_json, '{runs}', coalesce(content_json->'runs', '[]'::jsonb) || jsonb_build_array($2::jsonb))
        where id = $1`,
      [nodeId, JSON.stringify(entry)],
    );
  }
}
