// Build settings a build may override (defaults in configuration/web.json).
interface ImportMetaEnv {
  readonly VITE_KELVO_PRODUCT_DOMAIN?: string;
  readonly VITE_KELVO_CLOUD_DEFAULT?: string;
  readonly VITE_KELVO_API_URL?: string;
  readonly VITE_KELVO_PRODUCT_SITE?: string;
  readonly VITE_KELVO_PRIVACY_URL?: string;
}
