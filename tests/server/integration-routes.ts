// Integrations: the company's tools (OAuth applications, keys), tool servers and their catalogue, the user's
// connections (OAuth consent through the stand-in's own consent page, personal keys with a one-time code).
import { randomBytes } from 'node:crypto';
import type { Transaction } from '@electric-sql/pglite';
import { routes, type Context } from './context';
import { ApiError, notFound, type Exchange, type Json } from './exchange';
import { statusOfSqlState } from './db/rest';
import type { Claims } from './tokens';

const invalid = (message = 'La demande est incomplète.') => new ApiError(422, 'invalid_request', message);
const segment = (text: string) => decodeURIComponent(text);

/** Runs SQL as the caller (shared with the company routes); the database's refusals become the interface's errors in French. */
export async function asCaller<T>(context: Context, caller: Claims | undefined, work: (tx: Transaction) => Promise<T>): Promise<T> {
  try {
    return await context.db.asUser(caller!.sub, work);
  } catch (error) {
    if (error instanceof ApiError) throw error;
    const { code, message } = error as { code?: string; message?: string };
    if (!code) throw error;
    const status = statusOfSqlState(code);
    if (status === 403) throw new ApiError(403, 'forbidden', 'Réservé aux administrateurs.');
    if (code === 'P0002') throw new ApiError(404, 'not_found', message ?? 'Introuvable.');
    if (status < 500) throw new ApiError(422, 'invalid_request', message ?? 'La demande est refusée.');
    throw error;
  }
}

const text = (value: unknown): string | null => (typeof value === 'string' && value.trim() !== '' ? value.trim() : null);

// ---- Connections started through the consent page

interface PendingConsent {
  user: string;
  provider: string;
  redirect: string;
  origin: string;
  desktop: boolean;
  another: boolean;
}

const consents = new Map<string, PendingConsent>();
const OAUTH_PROVIDERS = new Set(['google', 'microsoft']);

/** A return address: a path of the page, never another site. */
function returnPath(value: string | null): string {
  if (!value || !value.startsWith('/') || value.startsWith('//') || value.includes('\\')) return '/';
  return value;
}

/** The page address with the receipt put in its query, the fragment kept. */
function withReceipt(origin: string, path: string, receipt: string): string {
  const url = new URL(path, origin);
  url.searchParams.set('connection_result', receipt);
  return url.href;
}

function consentPage(provider: string, state: string): string {
  const name = provider === 'google' ? 'Google' : provider === 'microsoft' ? 'Microsoft' : provider;
  return `<!doctype html><html lang="fr"><head><meta charset="utf-8"><title>Autoriser Kelvo</title></head>
<body><main><h1>${name} : autoriser Kelvo ?</h1>
<p>Kelvo demande à lire vos e-mails, vos fichiers et votre agenda.</p>
<form method="post" action="/api/auth/connections/consent/${state}"><button name="decision" value="allow">Autoriser</button>
<button name="decision" value="deny">Refuser</button></form></main></body></html>`;
}

async function keepReceipt(tx: Transaction, user: string, tone: string, message: string): Promise<string> {
  const receipt = `r-${randomBytes(9).toString('base64url')}`;
  await tx.query('insert into connection_receipts (receipt, user_id, tone, message) values ($1, $2, $3, $4)', [receipt, user, tone, message]);
  return receipt;
}

// ---- Personal keys

const OTP = /^[0-9]{1,12}$/;

interface KeyRule {
  otp_length: number | null;
  otp: string | null;
  revision: string;
}

/** What a provider asks before a key is stored; its code stays out of the web role's reach. */
async function keyRule(context: Context, provider: string): Promise<KeyRule> {
  const found = await context.db.pg.query<KeyRule>('select otp_length, otp, revision::text as revision from key_providers where provider = $1', [provider]);
  if (!found.rows[0]) throw new ApiError(404, 'not_found', `Outil inconnu : ${provider}`);
  return found.rows[0];
}

async function putPersonalKey(tx: Transaction, rule: KeyRule, user: string, provider: string, body: Json): Promise<void> {
  const values = body.values as Json | undefined;
  const key = text(values?.key);
  if (!key) throw invalid('La clé est vide.');
  if (rule.otp_length !== null) {
    const otp = body.otp;
    if (otp === undefined || otp === null) {
      throw Object.assign(new ApiError(409, 'otp_required', `Saisissez le code à ${rule.otp_length} chiffres envoyé par ${provider === 'pennylane' ? 'Pennylane' : provider}.`), {
        extra: { challenge: { kind: 'otp', length: rule.otp_length, input_mode: 'numeric' }, revision: rule.revision },
      });
    }
    if (typeof otp !== 'string' || !OTP.test(otp)) throw new ApiError(422, 'otp_invalid', 'Le code doit contenir uniquement des chiffres.');
    if (body.expected_revision !== rule.revision) throw new ApiError(409, 'revision_changed', 'La clé a changé entre-temps : recommencez.');
    if (otp !== rule.otp) throw new ApiError(422, 'otp_wrong', 'Ce code est incorrect.');
  }
  const label = text(body.label) ?? `${provider} ${new Date().toISOString().slice(0, 10)}`;
  await tx.query('insert into personal_keys (user_id, provider, label, secret_values) values ($1, $2, $3, $4)', [
    user, provider, label, JSON.stringify({ key }),
  ]);
}

function failWithExtra(exchange: Exchange, error: ApiError & { extra?: Json }) {
  exchange.json(error.status, { detail: { code: error.code, message: error.message, retry: error.retry, tone: 'error', ...error.extra } });
}

// ---- Tool servers

const installationPath = (rest = '') => new RegExp(`^/admin/mcp/([^/]+)${rest}$`);

async function installation(tx: Transaction, key: string): Promise<Json> {
  const found = await tx.query<{ answer: Json }>('select mcp_installation_json(i) as answer from mcp_installations i where key = $1', [key]);
  if (!found.rows[0]) throw new ApiError(404, 'not_found', `Outil inconnu : ${key}`);
  return found.rows[0].answer;
}

async function toolNames(tx: Transaction, key: string): Promise<string[]> {
  await installation(tx, key);
  return (await tx.query<{ name: string }>('select name from mcp_installation_tools where installation = $1', [key])).rows.map((row) => row.name);
}

function installationFields(body: Json): (string | null)[] {
  const label = text(body.label);
  const url = text(body.url);
  if (!label || !url || !/^https?:\/\//i.test(url)) throw invalid('Le nom et l’adresse https du serveur sont requis.');
  const auth = text(body.auth_mode) ?? 'oauth2';
  const mode = text(body.connection_mode) ?? 'personal';
  if (!['oauth2', 'api_key', 'none'].includes(auth) || !['personal', 'workspace'].includes(mode)) throw invalid('Ce mode de connexion est inconnu.');
  const workspace = mode === 'workspace' ? text(body.workspace) : null;
  if (mode === 'workspace' && !workspace) throw invalid('Choisissez un espace de travail.');
  return [label, url, auth, mode, workspace, JSON.stringify(Array.isArray(body.scopes) ? body.scopes : []), text(body.blurb), text(body.logo_url)];
}

function slug(label: string): string {
  const base = label.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '') || 'outil';
  return `${base}-${randomBytes(3).toString('hex')}`;
}

export const integrationRoutes = routes(
  // ---- Company tools
  {
    method: 'GET', path: /^\/admin\/tools$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const answer = await asCaller(context, caller, async (tx) =>
        (await tx.query<{ answer: Json }>('select company_tools_answer($1) as answer', [exchange.origin])).rows[0]!.answer);
      exchange.json(200, answer);
    },
  },
  {
    method: 'POST', path: /^\/admin\/tools\/([^/]+)\/register$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      await asCaller(context, caller, (tx) => tx.query('select tool_register($1)', [segment(match[1]!)]));
      exchange.send(204);
    },
  },
  {
    method: 'PUT', path: /^\/admin\/tools\/([^/]+)\/app$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const body = exchange.jsonBody();
      const clientId = text(body.client_id);
      const secret = text(body.client_secret);
      if (!clientId || !secret) throw invalid('L’identifiant et le secret du client sont requis.');
      await asCaller(context, caller, (tx) => tx.query('select tool_app_set($1, $2, $3, $4, $5, null)', [
        segment(match[1]!), clientId, secret, text(body.secret_expires_at), text(body.tenant),
      ]));
      exchange.send(204);
    },
  },
  {
    method: 'PUT', path: /^\/auth\/sso\/app$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const body = exchange.jsonBody();
      const tenant = text(body.tenant);
      const clientId = text(body.client_id);
      const secret = text(body.client_secret);
      if (!tenant || !clientId || !secret) throw invalid('L’annuaire, l’identifiant et le secret sont requis.');
      const domains = Array.isArray(body.domains) ? body.domains : [];
      if (!domains.every((domain) => typeof domain === 'string' && /^[a-z0-9-]+(\.[a-z0-9-]+)+$/i.test(domain))) throw invalid('Un domaine admis est invalide.');
      await asCaller(context, caller, (tx) => tx.query('select tool_app_set($1, $2, $3, $4, $5, $6)', [
        'sso_microsoft', clientId, secret, text(body.secret_expires_at), tenant, domains.map((domain) => String(domain).toLowerCase()),
      ]));
      exchange.send(204);
    },
  },
  {
    method: 'PUT', path: /^\/admin\/tools\/([^/]+)\/key$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const body = exchange.jsonBody();
      const values = body.values;
      if (!values || typeof values !== 'object' || Array.isArray(values)) throw invalid();
      await asCaller(context, caller, (tx) => tx.query('select tool_key_set($1, $2, $3)', [segment(match[1]!), JSON.stringify(values), text(body.workspace) ?? 'common']));
      exchange.send(204);
    },
  },
  {
    method: 'DELETE', path: /^\/admin\/tools\/([^/]+)\/key$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      await asCaller(context, caller, (tx) => tx.query('select tool_key_delete($1)', [segment(match[1]!)]));
      exchange.send(204);
    },
  },
  // ---- Tool servers
  {
    method: 'GET', path: /^\/admin\/mcp$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const answer = await asCaller(context, caller, async (tx) =>
        (await tx.query<{ answer: Json }>('select mcp_administration($1) as answer', [exchange.origin])).rows[0]!.answer);
      exchange.json(200, answer);
    },
  },
  {
    method: 'GET', path: /^\/admin\/mcp\/catalogue$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const entries = await asCaller(context, caller, async (tx) => {
        await tx.query('select require_admin()');
        return (await tx.query('select key, type, label, blurb, category, icon_url, url, auth_mode, scopes, logo_url from mcp_catalogue order by label')).rows;
      });
      exchange.json(200, { entries });
    },
  },
  {
    method: 'POST', path: /^\/admin\/mcp$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const fields = installationFields(exchange.jsonBody());
      const created = await asCaller(context, caller, async (tx) => {
        const key = slug(fields[0]!);
        await tx.query(
          `insert into mcp_installations (key, label, url, auth_mode, connection_mode, workspace, scopes, blurb, logo_url) values ($1, $2, $3, $4, $5, $6, $7, $8, $9)`,
          [key, ...fields],
        );
        return installation(tx, key);
      });
      exchange.json(201, created);
    },
  },
  {
    method: 'PUT', path: installationPath(), signedIn: true,
    async handle(context, exchange, match, caller) {
      const body = exchange.jsonBody();
      const key = segment(match[1]!);
      const updated = await asCaller(context, caller, async (tx) => {
        await installation(tx, key);
        if (typeof body.enabled === 'boolean') await tx.query('update mcp_installations set enabled = $2 where key = $1', [key, body.enabled]);
        if (body.label !== undefined) {
          const label = text(body.label);
          if (!label) throw invalid('Le nom est requis.');
          await tx.query('update mcp_installations set label = $2, blurb = coalesce($3, blurb) where key = $1', [key, label, text(body.blurb)]);
        }
        return installation(tx, key);
      });
      exchange.json(200, updated);
    },
  },
  {
    method: 'DELETE', path: installationPath(), signedIn: true,
    async handle(context, exchange, match, caller) {
      const key = segment(match[1]!);
      await asCaller(context, caller, async (tx) => {
        const found = await tx.query<{ provenance: string }>('select provenance from mcp_installations where key = $1', [key]);
        if (!found.rows[0]) throw new ApiError(404, 'not_found', `Outil inconnu : ${key}`);
        if (found.rows[0].provenance === 'legacy') throw new ApiError(409, 'legacy_installation', 'Cette installation ne se supprime pas depuis Kelvo.');
        await tx.query('delete from mcp_installations where key = $1', [key]);
      });
      exchange.send(204);
    },
  },
  {
    method: 'POST', path: installationPath('/discover'), signedIn: true,
    async handle(context, exchange, match, caller) {
      const key = segment(match[1]!);
      const answer = await asCaller(context, caller, async (tx) => {
        await installation(tx, key);
        // Actions a server offers come in closed: an administrator approves them.
        await tx.query(
          `insert into mcp_installation_tools (installation, name, label, position) values ($1, 'search', 'Rechercher', 1), ($1, 'read', 'Lire', 2)
           on conflict do nothing`,
          [key],
        );
        return installation(tx, key);
      });
      exchange.json(200, answer);
    },
  },
  {
    method: 'PUT', path: installationPath('/tools'), signedIn: true,
    async handle(context, exchange, match, caller) {
      const tools = exchange.jsonBody().tools;
      if (!Array.isArray(tools) || !tools.every((name) => typeof name === 'string')) throw invalid();
      const key = segment(match[1]!);
      const answer = await asCaller(context, caller, async (tx) => {
        await toolNames(tx, key);
        await tx.query('update mcp_installation_tools set approved = name = any ($2) where installation = $1', [key, tools]);
        return installation(tx, key);
      });
      exchange.json(200, answer);
    },
  },
  {
    method: 'PUT', path: installationPath('/tools/exposure'), signedIn: true,
    async handle(context, exchange, match, caller) {
      const { tools, enabled } = exchange.jsonBody();
      if (!Array.isArray(tools) || typeof enabled !== 'boolean') throw invalid();
      const key = segment(match[1]!);
      const answer = await asCaller(context, caller, async (tx) => {
        await toolNames(tx, key);
        await tx.query('update mcp_installation_tools set exposed = $3 where installation = $1 and name = any ($2) and approved', [key, tools, enabled]);
        return installation(tx, key);
      });
      exchange.json(200, answer);
    },
  },
  {
    method: 'PUT', path: installationPath('/tools/([^/]+)/exposure'), signedIn: true,
    async handle(context, exchange, match, caller) {
      const { enabled } = exchange.jsonBody();
      if (typeof enabled !== 'boolean') throw invalid();
      const key = segment(match[1]!);
      const tool = segment(match[2]!);
      const answer = await asCaller(context, caller, async (tx) => {
        if (!(await toolNames(tx, key)).includes(tool)) throw new ApiError(404, 'not_found', `Action inconnue : ${tool}`);
        await tx.query('update mcp_installation_tools set exposed = $3 where installation = $1 and name = $2 and approved', [key, tool, enabled]);
        return installation(tx, key);
      });
      exchange.json(200, answer);
    },
  },
  {
    method: 'POST', path: installationPath('/register'), signedIn: true,
    async handle(context, exchange, match, caller) {
      const key = segment(match[1]!);
      const answer = await asCaller(context, caller, async (tx) => {
        await installation(tx, key);
        await tx.query('update mcp_installations set registered = true, connected = false where key = $1 and auth_mode = $2', [key, 'oauth2']);
        return installation(tx, key);
      });
      exchange.json(200, answer);
    },
  },
  {
    method: 'PUT', path: installationPath('/credential'), signedIn: true,
    async handle(context, exchange, match, caller) {
      const body = exchange.jsonBody();
      const key = segment(match[1]!);
      const credential = text(body.api_key) ?? text(body.client_id);
      if (!credential) throw invalid('L’identifiant ou la clé est requis.');
      await asCaller(context, caller, async (tx) => {
        await tx.query('select require_admin()');
        await installation(tx, key);
      });
      // Kept where the web role cannot read it, written outside the caller's transaction (one connection).
      await context.db.pg.query(
        `insert into mcp_installation_secrets (installation, credential) values ($1, $2)
         on conflict (installation) do update set credential = excluded.credential`,
        [key, JSON.stringify({ api_key: text(body.api_key), client_id: text(body.client_id), client_secret: text(body.client_secret) })],
      );
      const answer = await asCaller(context, caller, async (tx) => {
        await tx.query(`update mcp_installations set connected = connection_mode = 'workspace' where key = $1`, [key]);
        return installation(tx, key);
      });
      exchange.json(200, answer);
    },
  },
  {
    method: 'DELETE', path: installationPath('/account'), signedIn: true,
    async handle(context, exchange, match, caller) {
      const key = segment(match[1]!);
      await asCaller(context, caller, async (tx) => {
        await installation(tx, key);
        await tx.query('update mcp_installations set connected = false where key = $1', [key]);
      });
      exchange.send(204);
    },
  },
  // ---- The user's connections
  {
    method: 'GET', path: /^\/auth\/connections$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const connections = await asCaller(context, caller, async (tx) => (await tx.query<{ list: Json }>('select account_connections() as list')).rows[0]!.list);
      exchange.json(200, { connections });
    },
  },
  {
    method: 'POST', path: /^\/auth\/connections\/([^/]+)\/start$/, signedIn: true,
    async handle(_context, exchange, match, caller) {
      const provider = segment(match[1]!);
      if (!OAUTH_PROVIDERS.has(provider)) throw new ApiError(404, 'not_found', `Fournisseur inconnu : ${provider}`);
      // Back to the page's origin only when it is one this server serves pages to.
      const origin = exchange.cors['access-control-allow-origin'] ?? exchange.origin;
      const state = randomBytes(12).toString('base64url');
      const params = exchange.url.searchParams;
      consents.set(state, {
        user: caller!.sub, provider, origin,
        redirect: returnPath(params.get('redirect')),
        desktop: params.get('desktop') === '1',
        another: params.get('another') === '1',
      });
      exchange.json(200, { url: `${exchange.origin}/api/auth/connections/consent/${state}` });
    },
  },
  {
    method: 'GET', path: /^\/auth\/connections\/consent\/([^/]+)$/, signedIn: false,
    handle(_context, exchange, match) {
      const pending = consents.get(match[1]!);
      if (!pending) throw notFound();
      exchange.send(200, consentPage(pending.provider, match[1]!), { 'content-type': 'text/html; charset=utf-8' });
    },
  },
  {
    method: 'POST', path: /^\/auth\/connections\/consent\/([^/]+)$/, signedIn: false,
    async handle(context, exchange, match) {
      const pending = consents.get(match[1]!);
      if (!pending) throw notFound();
      consents.delete(match[1]!);
      const allowed = new URLSearchParams(exchange.body.toString('utf8')).get('decision') === 'allow';
      const receipt = await context.db.asUser(pending.user, async (tx) => {
        if (!allowed) return keepReceipt(tx, pending.user, 'error', 'Le branchement a été refusé.');
        const count = (await tx.query<{ n: number }>('select count(*)::int as n from drive_accounts where provider = $1', [pending.provider])).rows[0]!.n;
        const label = (await tx.query<{ email: string }>('select email from users where id = $1', [pending.user])).rows[0]!.email;
        const instance = `${pending.provider.charAt(0)}-${randomBytes(4).toString('hex')}`;
        if (count === 0 || pending.another) {
          await tx.query('insert into drive_accounts (user_id, provider, instance, label, position) values ($1, $2, $3, $4, $5)', [
            pending.user, pending.provider, instance, count === 0 ? label : label.replace('@', `+${count + 1}@`), count,
          ]);
        }
        const name = pending.provider === 'google' ? 'Google' : 'Microsoft';
        return keepReceipt(tx, pending.user, 'success', `Votre compte ${name} est branché.`);
      });
      const target = pending.desktop
        ? `kelvo://oauth-return?connection_result=${encodeURIComponent(receipt)}`
        : withReceipt(pending.origin, pending.redirect, receipt);
      exchange.send(303, '', { location: target });
    },
  },
  {
    method: 'POST', path: /^\/auth\/connections\/result$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const receipt = exchange.jsonBody().receipt;
      const outcome = await asCaller(context, caller, async (tx) => {
        if (typeof receipt !== 'string') return { tone: 'success', message: 'Le branchement est terminé.' };
        const found = await tx.query<{ tone: string; message: string }>('delete from connection_receipts where receipt = $1 returning tone, message', [receipt]);
        return found.rows[0] ?? null;
      });
      if (!outcome) throw new ApiError(404, 'unknown_receipt', 'Ce retour de branchement est inconnu ou a déjà été lu.');
      exchange.json(200, outcome);
    },
  },
  {
    method: 'DELETE', path: /^\/auth\/connections\/([^/]+)$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const provider = segment(match[1]!);
      const instance = exchange.url.searchParams.get('instance');
      const removed = await asCaller(context, caller, async (tx) =>
        (await tx.query('delete from drive_accounts where provider = $1 and ($2::text is null or instance = $2) returning instance', [provider, instance])).rows.length);
      if (removed === 0) throw new ApiError(404, 'not_found', 'Ce compte n’est pas branché.');
      exchange.send(204);
    },
  },
  {
    method: 'PUT', path: /^\/auth\/connections\/([^/]+)\/key$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const body = exchange.jsonBody();
      try {
        const provider = segment(match[1]!);
        const rule = await keyRule(context, provider);
        await asCaller(context, caller, (tx) => putPersonalKey(tx, rule, caller!.sub, provider, body));
      } catch (error) {
        if (error instanceof ApiError && 'extra' in error) return failWithExtra(exchange, error as ApiError & { extra: Json });
        throw error;
      }
      exchange.send(204);
    },
  },
  {
    method: 'DELETE', path: /^\/auth\/connections\/([^/]+)\/key$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const instance = exchange.url.searchParams.get('instance');
      const removed = await asCaller(context, caller, async (tx) =>
        (await tx.query('delete from personal_keys where provider = $1 and ($2::uuid is null or id = $2::uuid) returning id', [segment(match[1]!), instance])).rows.length);
      if (removed === 0) throw new ApiError(404, 'not_found', 'Aucune clé n’est branchée.');
      exchange.send(204);
    },
  },
  {
    method: 'PATCH', path: /^\/auth\/connections\/([^/]+)\/instances\/([^/]+)$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const label = text(exchange.jsonBody().label);
      if (!label) throw invalid('Le nom est vide.');
      const renamed = await asCaller(context, caller, async (tx) =>
        (await tx.query(
          `update personal_keys set label = $3 where provider = $1 and id::text = $2 returning id`,
          [segment(match[1]!), segment(match[2]!), label],
        )).rows.length);
      if (renamed === 0) throw new ApiError(404, 'not_found', 'Cette clé est introuvable.');
      exchange.send(204);
    },
  },
);
