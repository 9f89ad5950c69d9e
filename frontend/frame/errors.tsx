// How screens meet failures: the loading hooks, the error boundary with its failure page, and the sanitised
// front-error reports sent to the server.
import { Component, useCallback, useEffect, useRef, useState } from 'react';
import type { DependencyList, ErrorInfo, ReactNode } from 'react';
import { accessToken, endpoint, failure, isApp, sessionChanged, sessionVersion, setServer, setSession } from '../core/api';
import type { Failure } from '../core/api';
import { Button } from './kit/basics';
import { version } from '../../package.json';

/** The product's version: package.json's, which the shell's build reads too. */
export const PRODUCT_VERSION: string = version;
/** The build's 7-digit commit id, given to the bundler as VITE_BUILD_SHA. */
export const BUILD_SHA: string = /^[0-9a-f]{7}$/.test(import.meta.env.VITE_BUILD_SHA ?? '') ? import.meta.env.VITE_BUILD_SHA! : '0000000';

// Loading hooks

export interface LoadResult<T> {
  data: T | null;
  failed: Failure | null;
  loading: boolean;
  /**
   * Loads again. Settles once the answer of a load started no earlier than this call is taken (shown at the
   * next render): true when it brought data, false when it failed.
   */
  reload: () => Promise<boolean>;
}

/**
 * Loads data for a screen. Only the answer of the latest request counts; an answer that arrives after the
 * session changed is dropped and shown as the session-change failure, never as data of the new session.
 */
export function useLoad<T>(fetcher: () => Promise<T>, deps: DependencyList): LoadResult<T> {
  const [data, setData] = useState<T | null>(null);
  const [failed, setFailed] = useState<Failure | null>(null);
  const [loading, setLoading] = useState(true);
  const counter = useRef(0);
  const waiting = useRef<{ ticket: number; settled: (fresh: boolean) => void }[]>([]);
  const fetcherRef = useRef(fetcher);
  fetcherRef.current = fetcher;

  const reload = useCallback((): Promise<boolean> => {
    const ticket = ++counter.current;
    const version = sessionVersion();
    setFailed(null);
    setLoading(true);
    const settle = (fresh: boolean, apply: () => void) => {
      if (counter.current !== ticket) return;
      if (sessionVersion() !== version) {
        setData(null);
        setFailed(failure(sessionChanged()));
        fresh = false;
      } else {
        apply();
      }
      setLoading(false);
      // This answer also stands for the loads it replaced.
      const due = waiting.current.filter((waiter) => waiter.ticket <= ticket);
      waiting.current = waiting.current.filter((waiter) => waiter.ticket > ticket);
      for (const waiter of due) waiter.settled(fresh);
    };
    let pending: Promise<T>;
    try {
      pending = Promise.resolve(fetcherRef.current());
    } catch (error) {
      pending = Promise.reject(error);
    }
    pending.then(
      (value) => settle(true, () => setData(value)),
      (error: unknown) => settle(false, () => setFailed(failure(error))),
    );
    return new Promise<boolean>((settled) => waiting.current.push({ ticket, settled }));
  }, []);

  useEffect(() => {
    setData(null);
    void reload();
    return () => {
      counter.current++;
    };
    // The caller's dependencies decide when the data is loaded anew.
  }, deps);

  return { data, failed, loading, reload };
}

export interface ActionResult {
  busy: boolean;
  failed: Failure | null;
  run: (action: () => Promise<unknown>) => void;
}

/** Runs one-off actions; concurrent runs are allowed and each settles on its own. */
export function useAction(): ActionResult {
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState<Failure | null>(null);
  const run = useCallback((action: () => Promise<unknown>) => {
    setBusy(true);
    setFailed(null);
    let pending: Promise<unknown>;
    try {
      pending = Promise.resolve(action());
    } catch (error) {
      pending = Promise.reject(error);
    }
    pending.then(
      () => setBusy(false),
      (error: unknown) => {
        setBusy(false);
        setFailed(failure(error));
      },
    );
  }, []);
  return { busy, failed, run };
}

export type Attempt<T> = { ok: T; failed?: undefined } | { ok?: undefined; failed: Failure };

/** Awaits a call without ever rejecting; an answer that arrives after a session change counts as that failure. */
export async function attempt<T>(promise: Promise<T>): Promise<Attempt<T>> {
  const version = sessionVersion();
  try {
    const ok = await promise;
    if (sessionVersion() !== version) return { failed: failure(sessionChanged()) };
    return { ok };
  } catch (error) {
    return { failed: failure(error) };
  }
}

// Diagnostic frames

export interface DiagnosticFrame {
  name: string;
  file: string | null;
  line: number | null;
  column: number | null;
}

const MAX_STACK_TEXT = 32_768;
const MAX_FRAMES = 40;
const LOCATION = /(^|[\s(@])((?:(?:https?|file|capacitor|ionic|kelvo-app):\/\/|\/)[^\s()]*):(\d+):(\d+)\)?\s*$/;
const BARE_NAME = /^\s*at\s+([^():/]+?)(?:\s+\(<anonymous>\))?\s*$/;
const SCRIPT_FILE = /^[A-Za-z0-9_.-]{1,160}$/;
const SCRIPT_EXTENSION = /\.(?:js|cjs|mjs|ts|jsx|tsx)$/;
const FRAME_NAME = /^[A-Za-z0-9_$<>.]{1,120}$/;

function frameName(text: string): string {
  const name = text.trim().replace(/^at(?:\s+|$)/, '').replace(/^async\s+/, '');
  return FRAME_NAME.test(name) ? name : 'anonymous';
}

/** Names, file names and positions of a stack text: nothing else of the page leaves in a report. */
export function diagnosticFrames(stack: string): DiagnosticFrame[] {
  const frames: DiagnosticFrame[] = [];
  for (const line of stack.slice(0, MAX_STACK_TEXT).split('\n')) {
    if (frames.length === MAX_FRAMES) break;
    const located = LOCATION.exec(line);
    if (located) {
      const address = located[2]!;
      const file = address.split(/[?#]/)[0]!.split('/').pop() ?? '';
      if (!SCRIPT_FILE.test(file) || !SCRIPT_EXTENSION.test(file)) continue;
      const before = line.slice(0, located.index + located[1]!.length).replace(/[(@]$/, '');
      frames.push({ name: frameName(before), file, line: Number(located[3]), column: Number(located[4]) });
      continue;
    }
    const bare = BARE_NAME.exec(line);
    if (bare) frames.push({ name: frameName(bare[1]!), file: null, line: null, column: null });
  }
  return frames;
}

// Front-error reports

export interface FrontErrorReport {
  id: string;
  occurred_at: string;
  product: string;
  sha: string;
  screen: string;
  view: string | null;
  platform: 'mobile' | 'desktop' | 'web';
  error_name: string;
  react_code: number | null;
  object_keys: string[];
  stack: DiagnosticFrame[];
  component_stack: DiagnosticFrame[];
}

const ERROR_NAMES = new Set(['Error', 'TypeError', 'ReferenceError', 'SyntaxError', 'RangeError', 'URIError', 'EvalError']);
const REPORT_TIMEOUT_MS = 5_000;

function platform(): FrontErrorReport['platform'] {
  if ('Capacitor' in window) return 'mobile';
  return isApp() ? 'desktop' : 'web';
}

function messageOf(error: unknown): string {
  const text = typeof error === 'object' && error !== null && typeof (error as Error).message === 'string' ? (error as Error).message : String(error);
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

export function reactCode(message: string): number | null {
  const minified = /^Minified React error #(\d+)/.exec(message);
  if (minified) return Number(minified[1]);
  return message.startsWith('Objects are not valid as a React child') ? 31 : null;
}

export function objectKeys(message: string): string[] {
  const listed = /object with keys \{([^}]*)\}/.exec(message);
  if (!listed) return [];
  return listed[1]!
    .split(',')
    .map((key) => key.trim())
    .filter((key) => /^[A-Za-z0-9_$]{1,64}$/.test(key))
    .slice(0, 50);
}

export function buildReport(error: unknown, componentStack: string, screen: string, view: string | null): FrontErrorReport {
  const message = messageOf(error);
  const name = typeof error === 'object' && error !== null ? (error as Error).name : undefined;
  const stack = typeof error === 'object' && error !== null && typeof (error as Error).stack === 'string' ? (error as Error).stack! : '';
  return {
    id: crypto.randomUUID(),
    occurred_at: new Date().toISOString(),
    product: PRODUCT_VERSION,
    sha: BUILD_SHA,
    screen,
    view,
    platform: platform(),
    error_name: name && ERROR_NAMES.has(name) ? name : 'Error',
    react_code: reactCode(message),
    object_keys: objectKeys(message),
    stack: diagnosticFrames(stack),
    component_stack: diagnosticFrames(componentStack),
  };
}

/** Builds, logs and (with a session) sends a report; returns its id, or null when it could not be built. */
export function reportRenderError(error: unknown, componentStack: string | null | undefined, screen: string, view: string | null | undefined): string | null {
  let report: FrontErrorReport;
  try {
    report = buildReport(error, componentStack ?? '', screen, view ?? null);
  } catch {
    return null;
  }
  console.error('front.error', report);
  const token = accessToken();
  if (token) {
    const warn = (status?: number) => console.warn('front.error delivery failed', report.id, ...(status === undefined ? [] : [status]));
    try {
      // Not through `call`: no refresh, no retry, and the request must outlive a page that is unloading.
      fetch(endpoint('/diagnostics/front-error'), {
        method: 'POST',
        headers: { 'content-type': 'application/json', authorization: `Bearer ${token}` },
        body: JSON.stringify(report),
        keepalive: true,
        signal: AbortSignal.timeout(REPORT_TIMEOUT_MS),
      }).then(
        (response) => {
          if (!response.ok) warn(response.status);
        },
        () => warn(),
      );
    } catch {
      warn();
    }
  }
  return report.id;
}

/** Reports uncaught errors and rejections that carry a usable stack; returns the function that stops it. */
export function installGlobalErrorReporting(): () => void {
  const report = (value: unknown) => {
    if (typeof value !== 'object' || value === null) return;
    const stack = (value as Error).stack;
    if (typeof stack !== 'string' || diagnosticFrames(stack).length === 0) return;
    reportRenderError(value, '', 'window', null);
  };
  const onError = (event: ErrorEvent) => report(event.error);
  const onRejection = (event: PromiseRejectionEvent) => report(event.reason);
  window.addEventListener('error', onError);
  window.addEventListener('unhandledrejection', onRejection);
  return () => {
    window.removeEventListener('error', onError);
    window.removeEventListener('unhandledrejection', onRejection);
  };
}

// Failure page and boundary

export interface PanneProps {
  detail?: ReactNode;
  onRetry: () => void;
  incident?: string | null;
}

/** The full-page failure. */
export function Panne({ detail, onRetry, incident }: PanneProps) {
  const online = typeof navigator === 'undefined' || navigator.onLine !== false;
  const heading = incident
    ? 'L’application a rencontré une erreur.'
    : online
      ? 'Le serveur IA est en panne. Réessayez plus tard.'
      : 'Votre mobile ne semble pas accéder à internet.';
  const changeInstance = () => {
    setServer('');
    setSession(null);
    window.location.reload();
  };
  return (
    <main
      style={{
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        gap: 20,
        width: '100%',
        maxWidth: 420,
        minHeight: '100vh',
        margin: '0 auto',
        padding: '32px 28px',
        textAlign: 'center',
      }}
    >
      <img
        src={online ? '/mascot/mascot-surprised.webp' : '/mascot/mascot-resting.webp'}
        alt=""
        width={200}
        height={200}
        style={{ width: 200, height: 200, borderRadius: 28 }}
      />
      <h1 style={{ margin: 0, fontSize: 20, fontWeight: 600, lineHeight: 1.35 }}>{heading}</h1>
      {detail && <p style={{ margin: 0, fontSize: 13, color: 'var(--text-tertiary)' }}>{detail}</p>}
      {incident && <p style={{ margin: 0, fontSize: 12, color: 'var(--text-secondary)' }}>Référence : {incident}</p>}
      <Button size="lg" onClick={onRetry}>
        Réessayer
      </Button>
      {isApp() && (
        <Button variant="plain" onClick={changeInstance}>
          Changer d’instance
        </Button>
      )}
    </main>
  );
}

export interface BoundaryProps {
  screen?: string;
  view?: string | null;
  children?: ReactNode;
}

interface BoundaryState {
  failed: Failure | null;
  incident: string | null;
}

/** Catches render errors below it, reports them, and shows the failure page until the page reloads. */
export class Boundary extends Component<BoundaryProps, BoundaryState> {
  override state: BoundaryState = { failed: null, incident: null };

  static getDerivedStateFromError(error: unknown): Partial<BoundaryState> {
    return { failed: failure(error) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    const incident = reportRenderError(error, info.componentStack, this.props.screen ?? 'boot', this.props.view);
    this.setState({ incident });
  }

  override render(): ReactNode {
    const { failed, incident } = this.state;
    if (!failed) return this.props.children;
    return <Panne detail={failed.message} incident={incident} onRetry={() => window.location.reload()} />;
  }
}
