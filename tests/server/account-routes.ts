// Sign-in, tokens, devices, invitations and error descriptions.
import { randomBytes, timingSafeEqual } from 'node:crypto';
import { routes, userRow, type Context } from './context';
import { ApiError, notFound, unauthorized, type Exchange, type Json } from './exchange';

function safeEqual(a: string, b: string): boolean {
  const left = Buffer.from(a);
  const right = Buffer.from(b);
  return left.length === right.length && timingSafeEqual(left, right);
}

const SIGN_IN_LINK_LIFETIME_MS = 15 * 60_000;

async function openSession(context: Context, exchange: Exchange, user: { id: string; email: string }, intent: string) {
  await context.db.pg.query('update users set last_sign_in_at = now() where id = $1', [user.id]);
  const { headers, socket } = exchange.request;
  exchange.json(200, { ...context.devices.open(user.id, user.email, headers['user-agent'] ?? '', socket.remoteAddress), intent });
}

async function activeUser(context: Context, email: unknown) {
  const found = await context.db.pg.query<{ id: string; email: string; has_password: boolean }>(
    'select id, email, has_password from users where lower(email) = lower($1) and active', [String(email ?? '')],
  );
  return found.rows[0];
}

/** Turns a database-interface error into the application's French wording. */
export function describeError(input: Json): { code: string; message: string; retry: boolean; tone: string } {
  const status = Number(input.status);
  const code = String(input.code ?? '');
  if (code === '23505') return { code: 'already_exists', message: 'Cet élément existe déjà.', retry: false, tone: 'warning' };
  if (code === '23503') return { code: 'still_referenced', message: 'Cet élément est encore utilisé ailleurs.', retry: false, tone: 'warning' };
  if (code === '42501' || status === 403) return { code: 'forbidden', message: 'Vous n’avez pas accès à cet élément.', retry: false, tone: 'error' };
  // A rule of the database refusing in its own words.
  if (code === 'P0001' && typeof input.message === 'string') return { code: 'refused', message: input.message, retry: false, tone: 'warning' };
  if (code === 'PGRST116') return { code: 'not_found', message: 'Cet élément est introuvable.', retry: false, tone: 'error' };
  if (code === '22P02' || code === '23514' || code === '22007') {
    return { code: 'invalid_value', message: 'Une valeur envoyée n’est pas acceptée.', retry: false, tone: 'error' };
  }
  if (code === '23502') return { code: 'missing_value', message: 'Une information obligatoire manque.', retry: false, tone: 'error' };
  if (status >= 500) return { code: 'database_unavailable', message: 'La base de données ne répond pas. Réessayez.', retry: true, tone: 'error' };
  return { code: 'request_refused', message: 'La base de données a refusé la demande.', retry: false, tone: 'error' };
}

export const accountRoutes = routes(
  {
    method: 'POST', path: /^\/auth\/login$/, signedIn: false,
    async handle(context, exchange) {
      const { email, password } = exchange.jsonBody();
      const user = await activeUser(context, email);
      if (!user?.has_password || !safeEqual(String(password ?? ''), context.settings.password)) {
        throw new ApiError(401, 'login_refused', 'Adresse ou mot de passe incorrect.');
      }
      await openSession(context, exchange, user, 'login');
    },
  },
  {
    method: 'POST', path: /^\/auth\/refresh$/, signedIn: false,
    handle(context, exchange) {
      const token = exchange.jsonBody().refresh_token;
      const session = typeof token === 'string' ? context.devices.refresh(token) : undefined;
      if (!session) {
        return exchange.json(401, { code: 'session_expired', message: 'Votre session a expiré. Reconnectez-vous.', retry: false, tone: 'error' });
      }
      exchange.json(200, session);
    },
  },
  {
    method: 'POST', path: /^\/auth\/logout$/, signedIn: false,
    handle(context, exchange) {
      const token = exchange.jsonBody().refresh_token;
      if (typeof token === 'string') context.devices.revokeByRefresh(token);
      exchange.send(204);
    },
  },
  {
    method: 'POST', path: /^\/auth\/magic-link$/, signedIn: false,
    async handle(context, exchange) {
      const { email, intent, destination } = exchange.jsonBody();
      const user = await activeUser(context, email);
      // the answer is the same for unknown addresses, so that it tells nothing about accounts
      if (user) {
        context.magicLinks.set(randomBytes(24).toString('base64url'), {
          userId: user.id,
          email: user.email,
          intent: intent === 'reset' ? 'reset' : 'login',
          destination: String(destination ?? 'web'),
          expiresAt: Date.now() + SIGN_IN_LINK_LIFETIME_MS,
        });
      }
      exchange.json(200, { sent: true });
    },
  },
  {
    method: 'POST', path: /^\/auth\/magic-link\/validate$/, signedIn: false,
    async handle(context, exchange) {
      const { secret } = exchange.jsonBody();
      const link = typeof secret === 'string' ? context.magicLinks.get(secret) : undefined;
      if (typeof secret === 'string') context.magicLinks.delete(secret);
      if (!link || link.expiresAt < Date.now()) throw new ApiError(401, 'expired', 'Ce lien de connexion a expiré. Demandez-en un nouveau.');
      await openSession(context, exchange, { id: link.userId, email: link.email }, link.intent);
    },
  },
  {
    method: 'GET', path: /^\/auth\/sso$/, signedIn: false,
    handle(_context, exchange) {
      exchange.json(200, {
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
    },
  },
  {
    method: 'POST', path: /^\/errors\/describe$/, signedIn: false,
    handle(_context, exchange) {
      exchange.json(200, describeError(exchange.jsonBody()));
    },
  },
  {
    method: 'GET', path: /^\/auth\/me$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const user = await userRow(context, caller!.sub);
      if (!user) throw unauthorized();
      const password = await context.db.pg.query<{ has_password: boolean }>('select has_password from users where id = $1', [caller!.sub]);
      exchange.json(200, { ...user, sign_in: { sso: false, password: password.rows[0]?.has_password === true } });
    },
  },
  {
    method: 'GET', path: /^\/auth\/sessions$/, signedIn: true,
    handle(context, exchange, _match, caller) {
      exchange.json(200, context.devices.listFor(caller!.sub).map((device) => ({
        id: device.sid, device: device.device, created_at: device.createdAt, last_used_at: device.lastUsedAt, current: device.sid === caller!.sid,
        user_agent: device.device, started_at: device.createdAt, ...(device.ip ? { ip: device.ip } : {}),
      })));
    },
  },
  {
    method: 'DELETE', path: /^\/auth\/sessions\/([^/]+)$/, signedIn: true,
    handle(context, exchange, match, caller) {
      const device = context.devices.get(decodeURIComponent(match[1]!));
      if (!device || device.userId !== caller!.sub) throw notFound();
      context.devices.revoke(device.sid);
      exchange.send(204);
    },
  },
  {
    method: 'POST', path: /^\/auth\/invitations$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const { email, via } = exchange.jsonBody();
      const address = String(email ?? '').trim();
      // Invites an account an administrator created; asked again, it sends a new invitation.
      await context.db.asUser(caller!.sub, async (tx) => {
        const admin = await tx.query<{ ok: boolean }>('select is_admin() as ok');
        if (!admin.rows[0]!.ok) throw new ApiError(403, 'forbidden', 'Seul un administrateur peut inviter.');
        const found = await tx.query<{ id: string; active: boolean }>('select id, active from users where lower(email) = lower($1)', [address]);
        const account = found.rows[0];
        if (!account) throw new ApiError(404, 'account_not_found', 'Aucun compte n’a cette adresse.');
        if (!account.active) throw new ApiError(409, 'account_inactive', 'Ce compte est désactivé.');
        await tx.query(`insert into events (type, actor, subject, payload) values ('admin.user.invited', $1, $2, $3)`, [
          caller!.sub, account.id, JSON.stringify({ via: typeof via === 'string' ? via : null }),
        ]);
      });
      exchange.send(204);
    },
  },
);
