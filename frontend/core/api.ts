// The one way the web client reaches its server: authenticated requests with a time-out,
// single-flight token refresh, the stale-answer guard, and server errors turned into PublicError.
import {
  DESCRIBE_FAILED_MESSAGE,
  PublicError,
  SESSION_CHANGED,
  TIMEOUT_MESSAGE,
  UNAVAILABLE_MESSAGE,
  isAbortError,
  sessionChanged,
  type ErrorPayload,
} from './errors';
import {
  API,
  accessToken,
  expire,
  isApp,
  isTokenExpired,
  pendingRefresh,
  refreshToken,
  rememberSignInCode,
  sessionVersion,
  setPendingRefresh,
  setSession,
  storeSession,
  takeSignInCode,
  type Session,
} from './session';

export * from './errors';
export {
  API,
  SHELL_BRIDGE,
  accessToken,
  cloudName,
  cloudUrl,
  hasSession,
  isApp,
  isDesktopApp,
  isTokenExpired,
  onSessionReset,
  refreshToken,
  sessionVersion,
  setClientServer,
  setServer,
  setSession,
  tokenClaims,
  whenExpired,
  type Session,
  type SignInCode,
  type TokenClaims,
} from './session';

export const DEFAULT_TIMEOUT_MS = 20_000;
/** Time-out for slow operations: tool tests, mailbox set-up, key checks. */
export const DELAI_LONG_MS = 30_000;

const DESCRIBE_LIMIT = 4_096;

export interface CallOptions {
  method?: string;
  headers?: HeadersInit;
  body?: BodyInit | null;
  signal?: AbortSignal;
}

export function endpoint(path: string): string {
  if (path === '/db' || path.startsWith('/db/')) return API + path;
  return `${API}/api${path}`;
}

function discardBody(response: Response): void {
  response.body?.cancel().catch(() => {});
}

/** fetch with a time-out on the arrival of the answer; the body may be read for as long as it takes. */
export async function request(url: string, init: CallOptions = {}, timeoutMs = DEFAULT_TIMEOUT_MS): Promise<Response> {
  const timeout = new AbortController();
  const callerSignal = init.signal;
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    timeout.abort();
  }, timeoutMs);
  // Joined rather than listened to: a caller's long-lived signal keeps no listener per request, and its abort
  // still reaches the body while it is read.
  const signal = callerSignal ? AbortSignal.any([callerSignal, timeout.signal]) : timeout.signal;
  try {
    return await fetch(url, { ...init, signal });
  } catch (error) {
    if (callerSignal?.aborted) throw error;
    if (timedOut) throw new Error(TIMEOUT_MESSAGE);
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

function isSignInCode(code: unknown): code is 'sso_unavailable' | 'sso_reauth' {
  return code === 'sso_unavailable' || code === 'sso_reauth';
}

async function runRefresh(): Promise<boolean> {
  const token = refreshToken();
  if (token === null) return false;
  const version = sessionVersion();
  const response = await request(endpoint('/auth/refresh'), {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ refresh_token: token }),
  });
  if (sessionVersion() !== version) {
    discardBody(response);
    throw sessionChanged();
  }
  if (response.status === 401) {
    let code: unknown = null;
    try {
      code = ((await response.json()) as { code?: unknown } | null)?.code;
    } catch {
      code = null;
    }
    rememberSignInCode(isSignInCode(code) ? code : null);
    return false;
  }
  if (!response.ok) throw await responseError(response);
  const session = (await response.json()) as Session;
  if (sessionVersion() !== version) return false;
  storeSession(session);
  return true;
}

/** One refresh at a time: every request that needs one waits on the same promise. */
export function refreshSession(): Promise<boolean> {
  const pending = pendingRefresh();
  if (pending) return pending;
  if (refreshToken() === null) return Promise.resolve(false);
  const promise = runRefresh();
  setPendingRefresh(promise);
  promise
    .finally(() => {
      if (pendingRefresh() === promise) setPendingRefresh(null);
    })
    .catch(() => {});
  return promise;
}

export async function call(
  path: string,
  options: CallOptions = {},
  retry = true,
  timeoutMs = DEFAULT_TIMEOUT_MS,
): Promise<Response> {
  if (options.signal?.aborted) throw options.signal.reason;
  const held = accessToken();
  if (retry && held !== null && isTokenExpired(held)) {
    retry = false;
    await refreshSession();
  }
  const version = sessionVersion();
  const token = accessToken();
  const headers = new Headers(options.headers);
  if (token !== null) headers.set('authorization', `Bearer ${token}`);
  const response = await request(endpoint(path), { ...options, headers }, timeoutMs);
  if (sessionVersion() !== version) {
    discardBody(response);
    throw sessionChanged();
  }
  if (response.status !== 401) return response;
  if (retry && (accessToken() !== token || (await refreshSession()))) {
    if (sessionVersion() !== version) throw sessionChanged();
    discardBody(response);
    return call(path, options, false, timeoutMs);
  }
  if (sessionVersion() !== version) throw sessionChanged();
  // Sent without a token (signed out, or the tokens belong to another server): there is no session to end,
  // and a late request of a closed session must not tell the sign-in screen a second time.
  if (token === null) return response;
  setSession(null);
  expire(takeSignInCode());
  return response;
}

async function readJson<T>(response: Response): Promise<T> {
  return (await response.json()) as T;
}

export async function rows<T = Record<string, unknown>>(query: string): Promise<T[]> {
  const response = await call(`/db/${query}`);
  if (!response.ok) throw await responseError(response);
  return readJson<T[]>(response);
}

/**
 * One row, or none. Asked as a list of at most one row: the single-object form answers 406 when there is
 * none, which the browser logs as a failed request on every screen that reads a row that may be missing.
 */
export async function row<T = Record<string, unknown>>(query: string): Promise<T | null> {
  const found = await rows<T>(/[?&]limit=/.test(query) ? query : `${query}&limit=1`);
  return found[0] ?? null;
}

export async function count(query: string): Promise<number> {
  const response = await call(`/db/${query}`, { method: 'HEAD', headers: { prefer: 'count=exact' } });
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  const range = response.headers.get('content-range');
  const total = range?.split('/')[1];
  return total ? Number(total) || 0 : 0;
}

export async function write<T = Record<string, unknown>>(
  path: string,
  method: string,
  body?: unknown,
  preference = 'return=representation',
): Promise<T[]> {
  const response = await call(`/db/${path}`, {
    method,
    headers: { 'content-type': 'application/json', prefer: preference },
    body: body === undefined ? null : JSON.stringify(body),
  });
  if (!response.ok) throw await responseError(response);
  if (preference.includes('return=minimal')) {
    discardBody(response);
    return [];
  }
  const text = await response.text();
  return text ? (JSON.parse(text) as T[]) : [];
}

function isObject(value: unknown): value is ErrorPayload {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function textOfDetails(details: unknown): string {
  if (details === undefined || details === null) return '';
  return typeof details === 'string' ? details : JSON.stringify(details);
}

/** The PublicError a failed response stands for; returned for the caller to throw. */
export async function responseError(response: Response): Promise<PublicError> {
  const version = sessionVersion();
  const base = API;
  const describeUrl = endpoint('/errors/describe');
  const token = accessToken();
  const guard = () => {
    if (sessionVersion() !== version || API !== base) throw sessionChanged();
  };
  const status = response.status;
  const retryAfter = response.headers.get('retry-after') ?? undefined;

  let body: unknown;
  try {
    body = await response.clone().json();
  } catch {
    body = {};
  }
  guard();
  const bodyObject: ErrorPayload = isObject(body) ? body : {};
  const errorObject = isObject(bodyObject.detail)
    ? bodyObject.detail
    : isObject(bodyObject.error)
      ? bodyObject.error
      : bodyObject;

  if (typeof errorObject.message === 'string' && typeof errorObject.retry === 'boolean') {
    return new PublicError(
      typeof errorObject.code === 'string' ? errorObject.code : 'request_refused',
      errorObject.message,
      errorObject.retry,
      typeof errorObject.tone === 'string' ? errorObject.tone : 'error',
      status,
      errorObject,
      retryAfter,
    );
  }

  if (bodyObject.code !== undefined && bodyObject.code !== null && typeof bodyObject.message === 'string') {
    return describeDatabaseError(bodyObject, { status, retryAfter, describeUrl, token, guard });
  }

  const fallback = `HTTP ${status}`;
  let message =
    typeof bodyObject.detail === 'string'
      ? bodyObject.detail
      : typeof bodyObject.message === 'string'
        ? bodyObject.message
        : fallback;
  let retry = false;
  if (status >= 500 && message === fallback) {
    message = UNAVAILABLE_MESSAGE;
    retry = true;
  }
  const code = typeof bodyObject.code === 'string' ? bodyObject.code : `http_${status}`;
  return new PublicError(code, message, retry, 'error', status, bodyObject, retryAfter);
}

interface DescribeContext {
  status: number;
  retryAfter: string | undefined;
  describeUrl: string;
  token: string | null;
  guard: () => void;
}

/** Database-interface errors are put in the user's words by the server's describe call. */
async function describeDatabaseError(body: ErrorPayload, context: DescribeContext): Promise<PublicError> {
  const headers: Record<string, string> = { 'content-type': 'application/json' };
  if (context.token !== null) headers.authorization = `Bearer ${context.token}`;
  let answer: unknown;
  try {
    const response = await request(context.describeUrl, {
      method: 'POST',
      headers,
      body: JSON.stringify({
        status: context.status,
        code: body.code,
        message: String(body.message).slice(0, DESCRIBE_LIMIT),
        details: textOfDetails(body.details).slice(0, DESCRIBE_LIMIT),
      }),
    });
    context.guard();
    if (!response.ok) {
      discardBody(response);
      throw new Error(DESCRIBE_FAILED_MESSAGE);
    }
    answer = await response.json();
    context.guard();
  } catch (error) {
    if (isAbortError(error) && (error as Error).message === SESSION_CHANGED) throw error;
    throw new Error(DESCRIBE_FAILED_MESSAGE);
  }
  if (!isObject(answer) || typeof answer.message !== 'string') throw new Error(DESCRIBE_FAILED_MESSAGE);
  return new PublicError(
    typeof answer.code === 'string' ? answer.code : 'request_refused',
    answer.message,
    answer.retry === true,
    typeof answer.tone === 'string' ? answer.tone : 'error',
    context.status,
    answer,
    context.retryAfter,
  );
}

/** The web server's /config.json names the API when the client is served beside it. */
export async function loadClientConfig(): Promise<string | null> {
  if (isApp()) return null;
  const response = await fetch(new URL('/config.json', location.origin).href, { cache: 'no-store' });
  if (response.status === 404) return null;
  if (!response.ok) throw new Error(`config.json : HTTP ${response.status}`);
  if ((response.headers.get('content-type') ?? '').includes('text/html')) {
    discardBody(response);
    return null;
  }
  let apiUrl: unknown;
  try {
    apiUrl = ((await response.json()) as { apiUrl?: unknown } | null)?.apiUrl;
  } catch {
    apiUrl = undefined;
  }
  if (typeof apiUrl !== 'string' || apiUrl === '') throw new Error('config.json : apiUrl absent ou invalide');
  return apiUrl;
}
