// Switches that make the stand-in misbehave on purpose, for tests of the client's error paths.

/** A request path is matched by substring; without one, every call but sign-in and refresh is affected. */
export type Match = string | undefined;

interface Rule {
  kind: 'respond' | 'delay' | 'silence';
  remaining: number;
  match: Match;
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
  delayMs?: number;
}

export type Fault =
  | { kind: 'respond'; status: number; body: unknown; headers: Record<string, string> }
  | { kind: 'silence' };

const TOKEN_PATHS = ['/api/auth/login', '/api/auth/refresh'];

function applies(match: Match, path: string): boolean {
  if (match === undefined) return !TOKEN_PATHS.some((prefix) => path.startsWith(prefix));
  return path.includes(match);
}

export interface FaultSettings {
  unauthorized?: { count?: number; match?: string };
  serverError?: { count?: number; status?: number; body?: unknown; retryAfter?: string; match?: string };
  respond?: { count?: number; status: number; body?: unknown; headers?: Record<string, string>; match?: string };
  delay?: { ms: number; count?: number; match?: string };
  silence?: { count?: number; match?: string };
  cutStream?: { afterEvents: number; count?: number };
  quietStream?: { count?: number };
  reset?: boolean;
}

export class Faults {
  private rules: Rule[] = [];
  private cuts: { afterEvents: number; remaining: number }[] = [];
  private quiet = 0;

  /** The next `count` calls answer 401 (with the body the interface they hit would give). */
  unauthorized(count = 1, match?: string) {
    this.rules.push({ kind: 'respond', remaining: count, match, status: 401 });
  }

  /** The next `count` calls answer a bare 5xx (no JSON body unless one is given). */
  serverError(count = 1, options: { status?: number; body?: unknown; retryAfter?: string; match?: string } = {}) {
    const headers: Record<string, string> = options.retryAfter ? { 'retry-after': options.retryAfter } : {};
    this.rules.push({ kind: 'respond', remaining: count, match: options.match, status: options.status ?? 503, body: options.body, headers });
  }

  /** The next `count` calls get exactly this answer. */
  respond(count: number, status: number, body?: unknown, options: { headers?: Record<string, string>; match?: string } = {}) {
    this.rules.push({ kind: 'respond', remaining: count, match: options.match, status, body, headers: options.headers ?? {} });
  }

  /** The next `count` calls (all of them by default) wait `ms` before being handled. */
  delay(ms: number, count = Number.POSITIVE_INFINITY, match?: string) {
    this.rules.push({ kind: 'delay', remaining: count, match, delayMs: ms });
  }

  /** The next `count` calls are accepted and never answered. */
  silence(count = 1, match?: string) {
    this.rules.push({ kind: 'silence', remaining: count, match });
  }

  /** The next `count` run streams are cut after `afterEvents` events; the run itself goes on. */
  cutStream(afterEvents: number, count = 1) {
    this.cuts.push({ afterEvents, remaining: count });
  }

  /** The next `count` run streams open and then say nothing (no event, no end); the run itself goes on. */
  quietStream(count = 1) {
    this.quiet += count;
  }

  reset() {
    this.rules = [];
    this.cuts = [];
    this.quiet = 0;
  }

  apply(settings: FaultSettings) {
    if (settings.reset) this.reset();
    if (settings.unauthorized) this.unauthorized(settings.unauthorized.count ?? 1, settings.unauthorized.match);
    if (settings.serverError) this.serverError(settings.serverError.count ?? 1, settings.serverError);
    if (settings.respond) {
      const { count = 1, status, body, headers, match } = settings.respond;
      this.respond(count, status, body, { headers, match });
    }
    if (settings.delay) this.delay(settings.delay.ms, settings.delay.count, settings.delay.match);
    if (settings.silence) this.silence(settings.silence.count ?? 1, settings.silence.match);
    if (settings.cutStream) this.cutStream(settings.cutStream.afterEvents, settings.cutStream.count ?? 1);
    if (settings.quietStream) this.quietStream(settings.quietStream.count ?? 1);
  }

  snapshot() {
    return {
      rules: this.rules.map((rule) => ({ ...rule, remaining: Number.isFinite(rule.remaining) ? rule.remaining : 'always' })),
      cuts: this.cuts,
      quietStreams: this.quiet,
    };
  }

  /** Total delay to wait before handling a call to `path` (uses up the delay rules that apply). */
  takeDelay(path: string): number {
    let total = 0;
    for (const rule of this.rules) {
      if (rule.kind === 'delay' && rule.remaining > 0 && applies(rule.match, path)) {
        rule.remaining--;
        total += rule.delayMs ?? 0;
      }
    }
    this.prune();
    return total;
  }

  /** The answer forced on a call to `path`, if any (uses it up). */
  take(path: string): Fault | undefined {
    const rule = this.rules.find((candidate) => candidate.kind !== 'delay' && candidate.remaining > 0 && applies(candidate.match, path));
    if (!rule) return undefined;
    rule.remaining--;
    this.prune();
    if (rule.kind === 'silence') return { kind: 'silence' };
    return { kind: 'respond', status: rule.status!, body: rule.body, headers: rule.headers ?? {} };
  }

  /** How many events the next run stream may carry before being cut, if it is to be cut. */
  takeCut(): number | undefined {
    const cut = this.cuts.find((candidate) => candidate.remaining > 0);
    if (!cut) return undefined;
    cut.remaining--;
    this.cuts = this.cuts.filter((candidate) => candidate.remaining > 0);
    return cut.afterEvents;
  }

  /** Whether the next run stream is to stay quiet (uses it up). */
  takeQuiet(): boolean {
    if (this.quiet === 0) return false;
    this.quiet--;
    return true;
  }

  private prune() {
    this.rules = this.rules.filter((rule) => rule.remaining > 0);
  }
}
