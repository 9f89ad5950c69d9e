// IMAP boxes, the Synology NAS and the Data API Builder test. The stand-in plays the mail servers, the NAS and
// the GraphQL endpoint by name (tables `imap_providers`, `imap_server_faults`; host names below): refusals
// come as `{ detail: { code, message } }`, passwords go in and never come back.
import { createHash } from 'node:crypto';
import type { Transaction } from '@electric-sql/pglite';
import { routes, type Context } from './context';
import { ApiError, type Json } from './exchange';
import { asCaller } from './integration-routes';

const IMAP = '/auth/connections/imap';
const UUID = '[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}';
const ADDRESS = /^[^\s@]+@([^\s@]+\.[^\s@]+)$/;
const LABEL_MAX = 254;

const invalid = (message: string) => new ApiError(422, 'invalid_request', message);
const refused = (status: number, code: string, message: string) => new ApiError(status, code, message);
const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

/** A password the stand-in's mail servers refuse. */
export const REFUSED_PASSWORD_PREFIX = 'faux';

// ---- IMAP

interface Server {
  host: string;
  port: number;
  security: string;
}

interface Provider extends Partial<Server> {
  outcome: 'found' | 'not_found' | 'failing';
  provider_name: string | null;
  app_password: string;
  app_password_url: string | null;
}

function addressOf(value: unknown): { email: string; domain: string } {
  const email = text(value).toLowerCase();
  const parts = ADDRESS.exec(email);
  if (!parts) throw invalid('Cette adresse e-mail est invalide.');
  return { email, domain: parts[1]! };
}

async function providerOf(context: Context, domain: string): Promise<Provider | null> {
  return (await context.db.pg.query<Provider>('select * from imap_providers where domain = $1', [domain])).rows[0] ?? null;
}

function serverOfBody(value: unknown): Server | null {
  if (value === undefined || value === null) return null;
  const server = value as Json;
  const host = text(server.host).toLowerCase();
  const port = server.port;
  if (!host || typeof port !== 'number' || !Number.isInteger(port) || port < 1 || port > 65535 || !['ssl', 'starttls'].includes(server.security as string)) {
    throw invalid('Le serveur IMAP est incomplet.');
  }
  return { host, port, security: server.security as string };
}

/**
 * Tries the server and the password as a mail client would; a refusal names what failed. Read before any
 * caller's transaction: the stand-in's database has one connection.
 */
async function tryServer(context: Context, server: Server | null, password: string): Promise<void> {
  if (!server) throw refused(422, 'server_unreachable', 'Kelvo ne trouve pas le serveur de cette boîte : renseignez-le.');
  const fault = (await context.db.pg.query<{ fault: string }>('select fault from imap_server_faults where host = $1', [server.host])).rows[0]?.fault;
  if (fault === 'server_unreachable') throw refused(422, fault, `Le serveur ${server.host} ne répond pas sur le port ${server.port}. Vérifiez son nom et son port.`);
  if (fault === 'tls_failed') throw refused(422, fault, `La connexion chiffrée avec ${server.host} a échoué. Vérifiez la sécurité et le port.`);
  if (password.startsWith(REFUSED_PASSWORD_PREFIX)) throw refused(422, 'auth_failed', 'Le serveur a refusé ce mot de passe.');
}

const MAILBOX_COLUMNS = `instance::text as instance, email, label, connected_at, status`;

async function mailbox(tx: Transaction, instance: string): Promise<Json> {
  const found = (await tx.query<Json>(`select ${MAILBOX_COLUMNS} from imap_mailboxes where instance = $1`, [instance])).rows[0];
  if (!found) throw new ApiError(404, 'not_found', 'Cette boîte n’est pas branchée.');
  return found;
}

function labelOf(value: unknown): string {
  const label = text(value);
  if (!label || label.length > LABEL_MAX) throw invalid(`Le nom de la boîte doit faire de 1 à ${LABEL_MAX} caractères.`);
  return label;
}

// ---- NAS

const NAS_OFF = 'eteint';
const NAS_SELF_SIGNED = 'autosigne';

const fingerprint = (server: string) => createHash('sha256').update(`nas:${server}`).digest('hex').toUpperCase().match(/../g)!.join(':');

// ---- Data API Builder

async function lastDabTest(tx: Transaction): Promise<Json | null> {
  return (await tx.query<Json>('select ok, entities, status, message, at from dab_tests')).rows[0] ?? null;
}

/** What the company's GraphQL endpoint answers: by host, as the stand-in plays it. */
function dabOutcome(url: string): { ok: boolean; entities: number | null; status: number | null; message: string } {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return { ok: false, entities: null, status: null, message: 'Cette adresse GraphQL est invalide.' };
  }
  if (parsed.protocol !== 'https:') return { ok: false, entities: null, status: null, message: 'L’adresse GraphQL doit commencer par https://.' };
  if (parsed.hostname.endsWith('.invalid')) return { ok: false, entities: null, status: null, message: 'Le serveur GraphQL ne répond pas.' };
  if (parsed.hostname.includes('refuse')) return { ok: false, entities: null, status: 401, message: 'Data API Builder a refusé le jeton : vérifiez l’issuer et l’audience.' };
  return { ok: true, entities: 3, status: null, message: '' };
}

export const boxesRoutes = routes(
  // ---- IMAP boxes
  {
    method: 'POST', path: new RegExp(`^${IMAP}/discover$`), signedIn: true,
    async handle(context, exchange) {
      const { domain } = addressOf(exchange.jsonBody().email);
      const provider = await providerOf(context, domain);
      if (provider?.outcome === 'failing') throw new ApiError(503, 'discovery_failed', 'La recherche du serveur n’a pas abouti.', true);
      if (!provider || provider.outcome === 'not_found') {
        exchange.json(200, { found: false, provider_name: null, imap: null, app_password: 'unknown', app_password_url: null });
        return;
      }
      exchange.json(200, {
        found: true,
        provider_name: provider.provider_name,
        imap: { host: provider.host, port: provider.port, security: provider.security },
        app_password: provider.app_password,
        app_password_url: provider.app_password_url,
      });
    },
  },
  {
    method: 'GET', path: new RegExp(`^${IMAP}$`), signedIn: true,
    async handle(context, exchange, _match, caller) {
      const boxes = await asCaller(context, caller, async (tx) =>
        (await tx.query(`select ${MAILBOX_COLUMNS} from imap_mailboxes order by connected_at, email`)).rows);
      exchange.json(200, boxes);
    },
  },
  {
    method: 'POST', path: new RegExp(`^${IMAP}$`), signedIn: true,
    async handle(context, exchange, _match, caller) {
      const body = exchange.jsonBody();
      const { email, domain } = addressOf(body.email);
      const password = typeof body.password === 'string' ? body.password : '';
      if (!password) throw invalid('Le mot de passe est vide.');
      const label = labelOf(body.label);
      const given = serverOfBody(body.imap);
      const provider = given ? null : await providerOf(context, domain);
      const server = given ?? (provider?.outcome === 'found' ? { host: provider.host!, port: provider.port!, security: provider.security! } : null);
      const known = await asCaller(context, caller, async (tx) => (await tx.query('select 1 from imap_mailboxes where email = $1', [email])).rows.length > 0);
      if (known) throw refused(409, 'already_connected', 'Cette boîte est déjà branchée.');
      await tryServer(context, server, password);
      const created = await asCaller(context, caller, async (tx) => {
        const key = await tx.query<{ id: string }>(
          `insert into personal_keys (provider, label, secret_values) values ('imap', $1, $2) returning id::text as id`,
          [label, JSON.stringify({ password })],
        );
        const instance = key.rows[0]!.id;
        await tx.query('insert into imap_mailboxes (instance, email, label, host, port, security) values ($1, $2, $3, $4, $5, $6)', [
          instance, email, label, server!.host, server!.port, server!.security,
        ]);
        // A new box stays unread until the person switches the tool on.
        await tx.query(`insert into personal_module_choices (module, enabled) values ('imap', false) on conflict do nothing`);
        return mailbox(tx, instance);
      });
      exchange.json(201, created);
    },
  },
  {
    method: 'PATCH', path: new RegExp(`^${IMAP}/(${UUID})$`), signedIn: true,
    async handle(context, exchange, match, caller) {
      const label = labelOf(exchange.jsonBody().label);
      const renamed = await asCaller(context, caller, async (tx) => {
        await mailbox(tx, match[1]!);
        await tx.query('update imap_mailboxes set label = $2 where instance = $1', [match[1], label]);
        await tx.query('update personal_keys set label = $2 where id = $1', [match[1], label]);
        return mailbox(tx, match[1]!);
      });
      exchange.json(200, renamed);
    },
  },
  {
    method: 'PUT', path: new RegExp(`^${IMAP}/(${UUID})/password$`), signedIn: true,
    async handle(context, exchange, match, caller) {
      const password = exchange.jsonBody().password;
      if (typeof password !== 'string' || password === '') throw invalid('Le mot de passe est vide.');
      const box = await asCaller(context, caller, async (tx) =>
        (await tx.query<Server>('select host, port, security from imap_mailboxes where instance = $1', [match[1]])).rows[0]);
      if (!box) throw new ApiError(404, 'not_found', 'Cette boîte n’est pas branchée.');
      await tryServer(context, box, password);
      const updated = await asCaller(context, caller, async (tx) => {
        await tx.query('update personal_keys set secret_values = $2 where id = $1', [match[1], JSON.stringify({ password })]);
        await tx.query('update imap_mailboxes set status = null where instance = $1', [match[1]]);
        return mailbox(tx, match[1]!);
      });
      exchange.json(200, updated);
    },
  },
  {
    method: 'DELETE', path: new RegExp(`^${IMAP}/(${UUID})$`), signedIn: true,
    async handle(context, exchange, match, caller) {
      await asCaller(context, caller, async (tx) => {
        await mailbox(tx, match[1]!);
        await tx.query(`delete from personal_keys where id = $1 and provider = 'imap'`, [match[1]]);
      });
      exchange.send(204);
    },
  },
  // ---- Synology NAS (administrators)
  {
    method: 'GET', path: /^\/admin\/tools\/synology\/nas$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const nas = await asCaller(context, caller, async (tx) => {
        await tx.query('select require_admin()');
        return (await tx.query<Json>('select server, certificate from synology_nas')).rows[0] ?? { server: '', certificate: null };
      });
      exchange.json(200, nas);
    },
  },
  {
    method: 'PUT', path: /^\/admin\/tools\/synology\/nas$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const body = exchange.jsonBody();
      const server = text(body.server);
      await asCaller(context, caller, (tx) => tx.query('select require_admin()'));
      if (!server) throw invalid('L’adresse du NAS est vide.');
      if (server.includes(NAS_OFF)) {
        exchange.json(502, { code: 'nas_unavailable', message: `Le NAS ${server} ne répond pas : vérifiez qu’il est allumé et joignable.` });
        return;
      }
      let certificate = 'valid';
      if (server.includes(NAS_SELF_SIGNED)) {
        const sha256 = fingerprint(server);
        if (body.accept_certificate_sha256 !== sha256) {
          exchange.json(409, { detail: { code: 'certificate_untrusted', reason: 'self_signed', sha256, message: 'Le certificat du NAS n’est signé par aucune autorité reconnue.' } });
          return;
        }
        certificate = 'accepted';
      }
      await asCaller(context, caller, async (tx) => {
        await tx.query(
          `insert into synology_nas (server, certificate, accepted_sha256) values ($1, $2, $3)
           on conflict (id) do update set server = excluded.server, certificate = excluded.certificate, accepted_sha256 = excluded.accepted_sha256`,
          [server, certificate, certificate === 'accepted' ? body.accept_certificate_sha256 : null],
        );
        await tx.query('select tool_key_set($1, $2, $3)', ['synology', JSON.stringify({ server }), 'common']);
      });
      exchange.send(204);
    },
  },
  // ---- Data API Builder test (administrators)
  {
    method: 'GET', path: /^\/admin\/tools\/dab\/test$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const test = await asCaller(context, caller, async (tx) => {
        await tx.query('select require_admin()');
        return lastDabTest(tx);
      });
      exchange.json(200, test);
    },
  },
  {
    method: 'POST', path: /^\/admin\/tools\/dab\/test$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const values = exchange.jsonBody().values as Json | undefined;
      if (!values || typeof values !== 'object' || !text(values.url) || !text(values.audience) || !text(values.read_role)) {
        throw invalid('L’adresse, l’audience et le rôle de lecture sont requis.');
      }
      const outcome = dabOutcome(text(values.url));
      const test = await asCaller(context, caller, async (tx) => {
        await tx.query('select require_admin()');
        await tx.query(
          `insert into dab_tests (ok, entities, status, message, at) values ($1, $2, $3, $4, now())
           on conflict (id) do update set ok = excluded.ok, entities = excluded.entities, status = excluded.status, message = excluded.message, at = excluded.at`,
          [outcome.ok, outcome.entities, outcome.status, outcome.message],
        );
        return lastDabTest(tx);
      });
      exchange.json(200, test);
    },
  },
);
