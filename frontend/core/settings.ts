// Settings of the build. Defaults live in configuration/web.json; a build may override most through its
// VITE_KELVO_* environment variable. The shell's build reads the default service (`defaultService`) from
// the same file, so both halves name the same one: that setting has no override.
import defaults from '../../configuration/web.json';

function setting(name: keyof ImportMetaEnv, fallback: string): string {
  const value: unknown = import.meta.env[name];
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback;
}

/** Domain under which hosted instances live: instance n is `n.<PRODUCT_DOMAIN>`. */
export const PRODUCT_DOMAIN = setting('VITE_KELVO_PRODUCT_DOMAIN', defaults.productDomain).toLowerCase();
/** Host of the default hosted instance (the default service's web host); the instance name `app` stands for it. */
export const DEFAULT_INSTANCE_HOST = defaults.defaultService.webHost.toLowerCase();
/** The default service's API host: a server address on it names the default instance. */
export const DEFAULT_API_HOST = defaults.defaultService.apiHost.toLowerCase();
/** Host of the demo instance the apps start on when no server was chosen. */
export const CLOUD_DEFAULT = setting('VITE_KELVO_CLOUD_DEFAULT', defaults.cloudDefault).toLowerCase();
/** HTTPS base URL the build was made for. */
export const BUILD_API_URL = setting('VITE_KELVO_API_URL', defaults.buildApiUrl);
/** The product's public site (download page, the sign-in page's link and the like). */
export const PRODUCT_SITE = setting('VITE_KELVO_PRODUCT_SITE', defaults.productSite).replace(/\/+$/, '');
/** The privacy policy the AI consent points to: a page of the product site unless a build names another. */
export const PRIVACY_URL = setting('VITE_KELVO_PRIVACY_URL', `${PRODUCT_SITE}/confidentialite`);
/** The outside feedback widget: its host, the project to show (none: no widget) and the pinned hash of its script. */
export const FEEDBACK_WIDGET_HOST = setting('VITE_KELVO_FEEDBACK_WIDGET_HOST', defaults.feedbackWidgetHost).toLowerCase();
export const FEEDBACK_WIDGET_PROJECT = setting('VITE_KELVO_FEEDBACK_WIDGET_PROJECT', defaults.feedbackWidgetProject);
export const FEEDBACK_WIDGET_INTEGRITY = setting('VITE_KELVO_FEEDBACK_WIDGET_INTEGRITY', defaults.feedbackWidgetIntegrity);
