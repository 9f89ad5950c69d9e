// The web client's one error value, and what a screen shows of any thrown value.

export const TIMEOUT_MESSAGE = 'Le serveur n’a pas répondu à temps.';
export const UNAVAILABLE_MESSAGE = 'Le serveur est momentanément indisponible. Réessayez.';
export const DESCRIBE_FAILED_MESSAGE = 'Le serveur n’a pas répondu au traitement de l’erreur.';
export const SESSION_CHANGED = 'Session changed';

export type ErrorPayload = Record<string, unknown>;

export class PublicError extends Error {
  override readonly name = 'PublicError';

  constructor(
    readonly code: string,
    message: string,
    readonly retry: boolean = false,
    readonly tone: string = 'error',
    readonly status?: number,
    readonly payload: ErrorPayload = {},
    readonly retryAfter?: string,
  ) {
    super(message);
  }
}

export interface Failure {
  message: string;
  retry: boolean;
  code?: string;
}

/** The abort error every request throws when the session or server changed while it waited. */
export function sessionChanged(): DOMException {
  return new DOMException(SESSION_CHANGED, 'AbortError');
}

export function isAbortError(value: unknown): boolean {
  return typeof value === 'object' && value !== null && (value as { name?: unknown }).name === 'AbortError';
}

function textOf(value: unknown): string {
  if (typeof value === 'object' && value !== null && typeof (value as { message?: unknown }).message === 'string') {
    return (value as { message: string }).message;
  }
  return String(value);
}

const FAILURE_TABLE: ReadonlyArray<{ test: RegExp; message: string; retry: boolean }> = [
  { test: /Failed to fetch|NetworkError|Load failed/, message: 'La connexion au serveur a échoué.', retry: true },
  { test: /^Le serveur n’a pas répondu/, message: TIMEOUT_MESSAGE, retry: true },
  { test: /HTTP 50\d/, message: 'Le serveur ne répond pas.', retry: true },
  { test: /Session changed/, message: 'La session a changé.', retry: true },
];

export function failure(value: unknown): Failure {
  if (value instanceof PublicError) return { message: value.message, retry: value.retry, code: value.code };
  const text = textOf(value);
  const known = FAILURE_TABLE.find((entry) => entry.test.test(text));
  return known ? { message: known.message, retry: known.retry } : { message: text, retry: false };
}

export function isDuplicate(value: unknown): boolean {
  return value instanceof PublicError && (value.code === 'already_exists' || value.code === 'email_already_used');
}
