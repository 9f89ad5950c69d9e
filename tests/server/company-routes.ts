// The company's settings served beside the data: its own AI provider keys, the token issuer shown to Data API
// Builder, and the switches that make this service play an instance without them.
import { readFileSync } from 'node:fs';
import { routes, type Context } from './context';
import { ApiError, notFound } from './exchange';
import { asCaller } from './integration-routes';

const configuration = JSON.parse(readFileSync(new URL('../../configuration/web.json', import.meta.url), 'utf8')) as { productDomain: string };

export type ServiceSwitch = 'partner_keys_absent' | 'issuer_not_ready' | 'sso_off';

export async function serviceSwitch(context: Context, name: ServiceSwitch): Promise<boolean> {
  return (await context.db.pg.query('select 1 from service_switches where name = $1', [name])).rows.length > 0;
}

export async function setServiceSwitch(context: Pick<Context, 'db'>, name: ServiceSwitch, on: boolean): Promise<void> {
  if (on) await context.db.pg.query('insert into service_switches (name) values ($1) on conflict do nothing', [name]);
  else await context.db.pg.query('delete from service_switches where name = $1', [name]);
}

/** The providers whose key the company may give, in order, and the one of the company's offer. */
export const PARTNER_PROVIDERS = ['anthropic', 'openai'] as const;
const OFFER = 'anthropic';

/** What the provider accepts, for a stand-in of the check the service makes with it. */
const KEY_SHAPES: Record<string, RegExp> = { anthropic: /^sk-ant-[A-Za-z0-9_-]{16,}$/, openai: /^sk-[A-Za-z0-9_-]{16,}$/ };

export const PARTNER_KEY_REFUSED = 'Le fournisseur a refusé cette clé : vérifiez-la et réessayez.';

export const ISSUER = `https://atelier.${configuration.productDomain}`;

async function partnerProvider(context: Context, provider: string): Promise<string> {
  if (await serviceSwitch(context, 'partner_keys_absent')) throw notFound();
  const name = decodeURIComponent(provider);
  if (!(PARTNER_PROVIDERS as readonly string[]).includes(name)) throw notFound();
  return name;
}

export const companyRoutes = routes(
  {
    method: 'GET', path: /^\/admin\/partner-keys$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      if (await serviceSwitch(context, 'partner_keys_absent')) throw notFound();
      const stored = await asCaller(context, caller, async (tx) => {
        await tx.query('select require_admin()');
        return (await tx.query<{ provider: string; set_at: Date }>('select provider, set_at from partner_keys')).rows;
      });
      const keys = Object.fromEntries(stored.map((row) => [row.provider, new Date(row.set_at).toISOString()]));
      exchange.json(200, { needed: PARTNER_PROVIDERS, keys, relay: PARTNER_PROVIDERS.every((name) => keys[name]), offer: OFFER });
    },
  },
  {
    method: 'PUT', path: /^\/admin\/partner-keys\/([^/]+)$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const provider = await partnerProvider(context, match[1]!);
      const { key } = exchange.jsonBody();
      await asCaller(context, caller, async (tx) => {
        await tx.query('select require_admin()');
        if (typeof key !== 'string' || !KEY_SHAPES[provider]!.test(key)) throw new ApiError(422, 'key_refused', PARTNER_KEY_REFUSED);
        // A replacement without reading the old secret back: callers may write keys, never read them.
        await tx.query('delete from partner_keys where provider = $1', [provider]);
        await tx.query('insert into partner_keys (provider, secret) values ($1, $2)', [provider, key]);
      });
      exchange.send(204);
    },
  },
  {
    method: 'DELETE', path: /^\/admin\/partner-keys\/([^/]+)$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const provider = await partnerProvider(context, match[1]!);
      const removed = await asCaller(context, caller, async (tx) => {
        await tx.query('select require_admin()');
        return (await tx.query('delete from partner_keys where provider = $1 returning provider', [provider])).rows.length;
      });
      if (!removed) throw new ApiError(404, 'not_found', 'Aucune clé n’est posée pour ce fournisseur.');
      exchange.send(204);
    },
  },
  {
    method: 'GET', path: /^\/admin\/issuer$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      await asCaller(context, caller, (tx) => tx.query('select require_admin()'));
      const outboundIp = '203.0.113.24';
      if (await serviceSwitch(context, 'issuer_not_ready')) {
        return exchange.json(200, { state: 'not_ready', issuer: null, jwks_uri: null, discovery: null, outbound_ip: outboundIp });
      }
      exchange.json(200, {
        state: 'ready',
        issuer: ISSUER,
        jwks_uri: `${ISSUER}/.well-known/jwks.json`,
        discovery: `${ISSUER}/.well-known/openid-configuration`,
        outbound_ip: outboundIp,
      });
    },
  },
);
