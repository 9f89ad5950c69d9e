// The outside feedback widget. Its script runs in the origin that holds the session tokens, so it is loaded
// only when the build names a project and pins the script's hash (the browser refuses any other content),
// and never where it has no business: the call window, the mobile apps, a page carrying a sign-in secret.
import { FEEDBACK_WIDGET_HOST, FEEDBACK_WIDGET_INTEGRITY, FEEDBACK_WIDGET_PROJECT } from '../../core/settings';

declare global {
  interface Window {
    ybug_settings?: { id: string };
  }
}

export interface FeedbackWidgetSettings {
  /** The widget's project identifier: 20 lower-case letters and digits. */
  project: string;
  host: string;
  /** Subresource Integrity value of the button script, e.g. `sha384-…`. */
  integrity: string;
}

export const FEEDBACK_WIDGET: FeedbackWidgetSettings = {
  project: FEEDBACK_WIDGET_PROJECT,
  host: FEEDBACK_WIDGET_HOST,
  integrity: FEEDBACK_WIDGET_INTEGRITY,
};

const PROJECT = /^[a-z0-9]{20}$/;
const HOST = /^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)+$/;
const INTEGRITY = /^sha(256|384|512)-[A-Za-z0-9+/]+={0,2}$/;

/** The fragment, read as query parameters, carries a one-time sign-in secret. */
export function hasSignInSecret(hash: string): boolean {
  return new URLSearchParams(hash.replace(/^#/, '')).has('secret');
}

/** Adds the widget's loader to the page when allowed; returns the script element, or null when not loaded. */
export function installYbug(settings: FeedbackWidgetSettings = FEEDBACK_WIDGET, win: Window = window): HTMLScriptElement | null {
  if ('Capacitor' in win) return null;
  const hash = win.location.hash;
  if (hash.startsWith('#call') || hasSignInSecret(hash)) return null;
  if (!PROJECT.test(settings.project) || !HOST.test(settings.host) || !INTEGRITY.test(settings.integrity)) return null;
  win.ybug_settings = { id: settings.project };
  const script = win.document.createElement('script');
  script.async = true;
  script.src = `https://${settings.host}/button/${settings.project}.js`;
  script.integrity = settings.integrity;
  // A cross-origin script is only checked against its hash when fetched in CORS mode; no cookies go with it.
  script.crossOrigin = 'anonymous';
  script.referrerPolicy = 'no-referrer';
  win.document.head.appendChild(script);
  return script;
}
