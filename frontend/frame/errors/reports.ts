// The sanitised front-error reports sent to the server, with the product's version and build.
import { accessToken, endpoint, isApp } from '../../core/api';
import { version } from '../../../package.json';
import { diagnosticFrames, type DiagnosticFrame } from './diagnostics';

/** The product's version: package.json's, which the shell's build reads too. */
export const PRODUCT_VERSION: string = version;
/** The build's 7-digit commit id, given to the bundler as VITE_BUILD_SHA. */
export const BUILD_SHA: string = /^[0-9a-f]{7}$/.test(import.meta.env.VITE_BUILD_SHA ?? '') ? import.meta.env.VITE_BUILD_SHA! : '0000000';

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
