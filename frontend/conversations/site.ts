// Addresses of the product's public site, settings of the build.

/** The product site, linked from the sign-in page. */
export const PRODUCT_SITE: string = import.meta.env.VITE_PRODUCT_SITE || 'https://kelvo.fr';
/** The privacy policy the AI consent points to. */
export const PRIVACY_URL: string = import.meta.env.VITE_PRIVACY_URL || `${PRODUCT_SITE}/confidentialite`;
/** The assistant's name before the person chooses one. */
export const PRODUCT_NAME = 'Kelvo';
