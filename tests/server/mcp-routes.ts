// Outside AIs over MCP: a person's keys and automatic connections, the consent requests outside clients send
// people to, and the person's exposure. Keys are stored as hashes: the key itself is answered once.
import { createHash, randomBytes } from 'node:crypto';
import type { Transaction } from '@electric-sql/pglite';
import { routes, type Context } from './context';
import { ApiError, notFound, type Exchange } from './exchange';

/** The fixed beginning of every MCP key, so people and tools can tell one from other secrets. */
export const MCP_KEY_PREFIX = 'kelvo_mcp_';

const ID = '([^/]+)';
const blankName = () => new ApiError(422, 'invalid_name', 'Donnez un nom, de 100 caractères au plus.');

function nameOf(exchange: Exchange): string {
  const name = exchange.jsonBody().name;
  if (typeof name !== 'string' || !name.trim() || name.trim().length > 100) throw blankName();
  return name.trim();
}

/** Occasional accounts never use MCP, and nobody does while the company keeps the door closed. */
async function checkMcpAllowed(tx: Transaction): Promise<void> {
  const found = await tx.query<{ role: string; open: boolean }>('select role, mcp_door_open() as open from users where id = auth_uid()');
  const caller = found.rows[0];
  if (!caller || caller.role === 'occasional') throw new ApiError(403, 'mcp_forbidden', 'Les comptes occasionnels ne peuvent pas brancher d’IA à Kelvo.');
  if (!caller.open) throw new ApiError(403, 'mcp_closed', 'Votre entreprise a fermé le MCP.');
}

/** A consent request that can no longer be answered here, as the page shows it. */
class ConsentState extends ApiError {
  constructor(status: number, code: string, readonly title: string, message: string, readonly action?: string) {
    super(status, code, message);
  }
}

function failConsent(exchange: Exchange, state: ConsentState): void {
  exchange.json(state.status, {
    detail: { code: state.code, title: state.title, message: state.message, action: state.action ?? null, retry: false, tone: 'error' },
  });
}

interface ConsentRequest {
  id: string;
  client_name: string;
  redirect_uri: string;
  scopes: string[];
  login_hint: string | null;
  expired: boolean;
  answered: boolean;
}

async function answerableRequest(tx: Transaction, id: string): Promise<ConsentRequest> {
  const found = await tx.query<ConsentRequest>(
    `select id, client_name, redirect_uri, scopes, login_hint, expires_at <= now() as expired, answered_by is not null as answered
       from mcp_consent_requests where id = $1`,
    [id],
  );
  const request = found.rows[0];
  if (!request) throw new ConsentState(404, 'consent_not_found', 'Demande introuvable', 'Cette demande n’existe pas ou plus. Relancez la connexion depuis votre assistant.');
  if (request.answered) throw new ConsentState(409, 'consent_answered', 'Demande déjà traitée', 'Quelqu’un a déjà répondu à cette demande. Relancez la connexion depuis votre assistant.');
  if (request.expired) throw new ConsentState(410, 'consent_expired', 'Demande expirée', 'Cette demande a expiré. Relancez la connexion depuis votre assistant.');
  const me = await tx.query<{ email: string }>('select email from users where id = auth_uid()');
  if (request.login_hint && request.login_hint.toLowerCase() !== me.rows[0]?.email.toLowerCase()) {
    throw new ConsentState(403, 'consent_other_account', 'Un autre compte est attendu', `Cette demande a été faite pour ${request.login_hint}.`, 'change_account');
  }
  try {
    await checkMcpAllowed(tx);
  } catch (error) {
    if (error instanceof ApiError) throw new ConsentState(403, 'consent_refused', 'Accès impossible', error.message);
    throw error;
  }
  return request;
}

/** The client's return address with the answer in its query, as received otherwise: the client chose it. */
function withQuery(address: string, query: Record<string, string>): string {
  const hash = address.indexOf('#');
  const base = hash < 0 ? address : address.slice(0, hash);
  return `${base}${base.includes('?') ? '&' : '?'}${new URLSearchParams(query).toString()}`;
}

async function consentRoute(context: Context, exchange: Exchange, userId: string, work: (tx: Transaction) => Promise<unknown>) {
  try {
    exchange.json(200, await context.db.asUser(userId, work));
  } catch (error) {
    if (error instanceof ConsentState) return failConsent(exchange, error);
    throw error;
  }
}

export const mcpRoutes = routes(
  {
    method: 'GET', path: /^\/auth\/mcp\/exposure$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const exposure = await context.db.asUser(caller!.sub, async (tx) => (await tx.query<{ exposure: unknown }>('select mcp_exposure() as exposure')).rows[0]!.exposure);
      exchange.json(200, exposure);
    },
  },
  {
    method: 'GET', path: /^\/auth\/mcp-tokens$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const tokens = await context.db.asUser(caller!.sub, async (tx) =>
        (await tx.query('select id, name, created_at, expires_at from mcp_tokens where expires_at > now() order by created_at')).rows,
      );
      exchange.json(200, tokens);
    },
  },
  {
    method: 'POST', path: /^\/auth\/mcp-tokens$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const name = nameOf(exchange);
      const token = `${MCP_KEY_PREFIX}${randomBytes(24).toString('base64url')}`;
      const created = await context.db.asUser(caller!.sub, async (tx) => {
        await checkMcpAllowed(tx);
        const inserted = await tx.query<Record<string, unknown>>(
          'insert into mcp_tokens (name, token_hash) values ($1, $2) returning id, name, created_at, expires_at',
          [name, createHash('sha256').update(token).digest('hex')],
        );
        return inserted.rows[0]!;
      });
      exchange.json(201, { ...created, token });
    },
  },
  {
    method: 'PATCH', path: new RegExp(`^/auth/mcp-tokens/${ID}$`), signedIn: true,
    async handle(context, exchange, match, caller) {
      const name = nameOf(exchange);
      const changed = await context.db.asUser(caller!.sub, (tx) => tx.query('update mcp_tokens set name = $2 where id::text = $1', [decodeURIComponent(match[1]!), name]));
      if (!changed.affectedRows) throw notFound();
      exchange.send(204);
    },
  },
  {
    method: 'DELETE', path: new RegExp(`^/auth/mcp-tokens/${ID}$`), signedIn: true,
    async handle(context, exchange, match, caller) {
      const gone = await context.db.asUser(caller!.sub, (tx) => tx.query('delete from mcp_tokens where id::text = $1', [decodeURIComponent(match[1]!)]));
      if (!gone.affectedRows) throw notFound();
      exchange.send(204);
    },
  },
  {
    method: 'GET', path: /^\/auth\/mcp\/clients$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const clients = await context.db.asUser(caller!.sub, async (tx) =>
        (await tx.query('select id, client_name, name, granted_at, last_used_at from mcp_clients order by granted_at')).rows,
      );
      exchange.json(200, clients);
    },
  },
  {
    method: 'PATCH', path: new RegExp(`^/auth/mcp/clients/${ID}$`), signedIn: true,
    async handle(context, exchange, match, caller) {
      const name = nameOf(exchange);
      const changed = await context.db.asUser(caller!.sub, (tx) => tx.query('update mcp_clients set name = $2 where id::text = $1', [decodeURIComponent(match[1]!), name]));
      if (!changed.affectedRows) throw notFound();
      exchange.send(204);
    },
  },
  {
    method: 'DELETE', path: new RegExp(`^/auth/mcp/clients/${ID}$`), signedIn: true,
    async handle(context, exchange, match, caller) {
      const gone = await context.db.asUser(caller!.sub, (tx) => tx.query('delete from mcp_clients where id::text = $1', [decodeURIComponent(match[1]!)]));
      if (!gone.affectedRows) throw notFound();
      exchange.send(204);
    },
  },
  {
    method: 'GET', path: new RegExp(`^/auth/mcp/consent/${ID}$`), signedIn: true,
    handle(context, exchange, match, caller) {
      return consentRoute(context, exchange, caller!.sub, async (tx) => {
        const request = await answerableRequest(tx, decodeURIComponent(match[1]!));
        const scopes = await tx.query('select key, label, blurb from mcp_scopes where key = any ($1) order by position', [request.scopes]);
        return { client: { client_name: request.client_name, redirect_uri: request.redirect_uri }, scopes: scopes.rows };
      });
    },
  },
  {
    method: 'POST', path: new RegExp(`^/auth/mcp/consent/${ID}$`), signedIn: true,
    handle(context, exchange, match, caller) {
      const decision = exchange.jsonBody().decision;
      if (decision !== 'approve' && decision !== 'deny') throw new ApiError(422, 'invalid_request', 'Répondez par « approve » ou « deny ».');
      return consentRoute(context, exchange, caller!.sub, async (tx) => {
        const request = await answerableRequest(tx, decodeURIComponent(match[1]!));
        await tx.query('update mcp_consent_requests set answered_by = auth_uid(), decision = $2 where id = $1', [request.id, decision]);
        if (decision === 'deny') {
          return {
            notice: { title: 'Accès refusé', message: `${request.client_name} n’aura pas accès à votre Kelvo.` },
            redirect_to: withQuery(request.redirect_uri, { error: 'access_denied' }),
          };
        }
        await tx.query('insert into mcp_clients (client_name, redirect_uri, scopes) values ($1, $2, $3)', [request.client_name, request.redirect_uri, request.scopes]);
        return {
          notice: { title: `${request.client_name} est branché`, message: `Vous allez revenir vers ${request.client_name}.` },
          redirect_to: withQuery(request.redirect_uri, { code: randomBytes(18).toString('base64url') }),
        };
      });
    },
  },
);
