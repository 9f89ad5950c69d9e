// Single sign-on with its own identity provider (PKCE checked at the code exchange), the sign-in result
// notices, and password changes. Placed before the account routes, so its `/auth/sso` answer is the one used.
import { createHash, randomBytes } from 'node:crypto';
import { routes, type Context } from './context';
import { ApiError } from './exchange';
import { SEEDED_ACCOUNT } from './fixtures';
import { serviceSwitch } from './company-routes';

export const PASSWORD_RULES = { min_length: 10, max_length: 128 };
export const SSO_LABEL = 'Microsoft';
const SSO_CODE_LIFETIME_MS = 5 * 60_000;

/** The French texts of the sign-in result codes, as the service words them. */
export const SIGN_IN_NOTICES: Record<string, { message: string }> = {
  login_refused: { message: 'Adresse ou mot de passe incorrect.' },
  expired: { message: 'Ce lien de connexion a expiré. Demandez-en un nouveau.' },
  link_not_sent: { message: 'Le lien n’a pas pu être envoyé. Réessayez dans un instant.' },
  cancelled: { message: 'Connexion abandonnée : rien n’a été changé.' },
  wrong_tenant: { message: 'Ce compte n’appartient pas à votre organisation.' },
  refused: { message: 'Votre organisation a refusé cette connexion.' },
  invitation_expired: { message: 'Cette invitation a expiré. Demandez-en une nouvelle.' },
  idp_error: { message: 'Le service de connexion de votre organisation a rencontré une erreur.' },
  failed: { message: 'La connexion n’a pas abouti. Recommencez.' },
  sso_unavailable: { message: 'La connexion par {label} est indisponible pour le moment.' },
  sso_reauth: { message: 'Reconnectez-vous avec le compte de votre entreprise.' },
  reset: { message: 'Votre mot de passe est changé : connectez-vous avec lui.' },
};

interface PendingAuthorization {
  challenge: string;
  target: string;
  /** the web client's origin, for the browser's return */
  origin: string | null;
}

interface IssuedCode {
  challenge: string;
  userId: string;
  email: string;
  expiresAt: number;
}

interface SignInState {
  authorizations: Map<string, PendingAuthorization>;
  codes: Map<string, IssuedCode>;
  /** passwords chosen by the users, by user id (sign-in itself still takes the stand-in's one password) */
  passwords: Map<string, string>;
}

const states = new WeakMap<Context, SignInState>();

/** The sign-in state of one running stand-in. */
export function signInState(context: Context): SignInState {
  let state = states.get(context);
  if (!state) {
    state = { authorizations: new Map(), codes: new Map(), passwords: new Map() };
    states.set(context, state);
  }
  return state;
}

const challengeOf = (verifier: string) => createHash('sha256').update(verifier).digest('base64url');

function checkPassword(password: unknown): string {
  const text = typeof password === 'string' ? password : '';
  if (text.length < PASSWORD_RULES.min_length || text.length > PASSWORD_RULES.max_length) {
    throw new ApiError(422, 'password_rules', `Le mot de passe doit compter de ${PASSWORD_RULES.min_length} à ${PASSWORD_RULES.max_length} caractères.`);
  }
  return text;
}

/** Where the identity provider sends the browser back: the web client, or the desktop application's scheme. */
function returnAddress(pending: PendingAuthorization, outcome: string): string {
  if (pending.target === 'desktop') return `kelvo://sso-return?${outcome}`;
  return `${pending.origin ?? ''}/?${outcome}`;
}

export const signInRoutes = routes(
  {
    method: 'GET', path: /^\/auth\/sso$/, signedIn: false,
    async handle(context, exchange) {
      const enabled = !(await serviceSwitch(context, 'sso_off'));
      if (!enabled) return exchange.json(200, { enabled, provider: 'oidc', label: '', notices: SIGN_IN_NOTICES, password_rules: PASSWORD_RULES });
      exchange.json(200, { enabled, provider: 'microsoft', label: SSO_LABEL, notices: SIGN_IN_NOTICES, password_rules: PASSWORD_RULES });
    },
  },
  {
    method: 'POST', path: /^\/auth\/sso\/start$/, signedIn: false,
    handle(context, exchange) {
      const { target, code_challenge: challenge } = exchange.jsonBody();
      if (typeof challenge !== 'string' || !/^[A-Za-z0-9_-]{43}$/.test(challenge)) {
        throw new ApiError(422, 'invalid_challenge', 'La demande de connexion est incomplète.');
      }
      const state = randomBytes(16).toString('base64url');
      // Only an origin allowed to call this server may receive the browser back.
      const origin = exchange.cors['access-control-allow-origin'] ?? null;
      signInState(context).authorizations.set(state, { challenge, target: String(target ?? 'web'), origin });
      exchange.json(200, { authorize_url: `${exchange.origin}/api/auth/sso/provider/authorize?state=${state}` });
    },
  },
  {
    // The identity provider: signs in the account of `email` (the seeded one by default), or answers `error`.
    method: 'GET', path: /^\/auth\/sso\/provider\/authorize$/, signedIn: false,
    async handle(context, exchange) {
      const params = exchange.url.searchParams;
      const sso = signInState(context);
      const pending = sso.authorizations.get(params.get('state') ?? '');
      if (!pending) return exchange.send(400, 'Demande de connexion inconnue.', { 'content-type': 'text/plain; charset=utf-8' });
      sso.authorizations.delete(params.get('state')!);
      const error = params.get('error');
      if (error) return exchange.send(302, '', { location: returnAddress(pending, `sso_error=${encodeURIComponent(error)}`) });
      const email = params.get('email') ?? SEEDED_ACCOUNT.email;
      const found = await context.db.pg.query<{ id: string; email: string }>(
        'select id, email from users where lower(email) = lower($1) and active', [email],
      );
      const user = found.rows[0];
      if (!user) return exchange.send(302, '', { location: returnAddress(pending, 'sso_error=wrong_tenant') });
      const code = randomBytes(24).toString('base64url');
      sso.codes.set(code, { challenge: pending.challenge, userId: user.id, email: user.email, expiresAt: Date.now() + SSO_CODE_LIFETIME_MS });
      exchange.send(302, '', { location: returnAddress(pending, `sso_code=${code}`) });
    },
  },
  {
    method: 'POST', path: /^\/auth\/sso\/exchange$/, signedIn: false,
    async handle(context, exchange) {
      const { sso_code: code, code_verifier: verifier } = exchange.jsonBody();
      const codes = signInState(context).codes;
      const issued = typeof code === 'string' ? codes.get(code) : undefined;
      if (typeof code === 'string') codes.delete(code);
      if (!issued || issued.expiresAt < Date.now()) {
        throw new ApiError(400, 'sso_code_used', 'Ce retour de connexion a déjà servi ou a expiré. Recommencez.');
      }
      if (typeof verifier !== 'string' || challengeOf(verifier) !== issued.challenge) {
        throw new ApiError(400, 'sso_verifier_mismatch', 'La vérification de la connexion a échoué. Recommencez.');
      }
      await context.db.pg.query('update users set last_sign_in_at = now() where id = $1', [issued.userId]);
      exchange.json(200, { ...context.devices.open(issued.userId, issued.email, exchange.request.headers['user-agent'] ?? ''), intent: 'login' });
    },
  },
  {
    method: 'POST', path: /^\/auth\/password$/, signedIn: true,
    handle(context, exchange, _match, caller) {
      const body = exchange.jsonBody();
      const passwords = signInState(context).passwords;
      const chosen = passwords.get(caller!.sub);
      // A first password needs no current one; once chosen, changing it does.
      const given = body.current_password;
      if ((chosen !== undefined || given !== undefined) && given !== (chosen ?? context.settings.password)) {
        throw new ApiError(403, 'current_password_wrong', 'Le mot de passe actuel est incorrect.');
      }
      passwords.set(caller!.sub, checkPassword(body.password));
      for (const device of context.devices.listFor(caller!.sub)) if (device.sid !== caller!.sid) context.devices.revoke(device.sid);
      exchange.send(204);
    },
  },
  {
    method: 'POST', path: /^\/auth\/password\/reset$/, signedIn: true,
    handle(context, exchange, _match, caller) {
      const password = checkPassword(exchange.jsonBody().password);
      signInState(context).passwords.set(caller!.sub, password);
      for (const device of context.devices.listFor(caller!.sub)) context.devices.revoke(device.sid);
      exchange.send(204);
    },
  },
);
