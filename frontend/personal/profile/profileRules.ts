// The profile's pure rules: which device a user agent names, what a notification setting means, the
// password length hint and the deletion check.
import { passwordFits, type PasswordRules } from '../../core/signin';

export interface DevicePattern {
  name: string;
  icon: 'smartphone' | 'monitor';
  test: RegExp;
}

/** The first match wins: phones before the systems their agents also name (Android says Linux). */
export const DEVICE_PATTERNS: readonly DevicePattern[] = [
  { name: 'iPhone', icon: 'smartphone', test: /iPhone/ },
  { name: 'iPad', icon: 'smartphone', test: /iPad/ },
  { name: 'Android', icon: 'smartphone', test: /Android/ },
  { name: 'Mac', icon: 'monitor', test: /Macintosh|Mac OS X/ },
  { name: 'Windows', icon: 'monitor', test: /Windows/ },
  { name: 'Linux', icon: 'monitor', test: /Linux/ },
];

export function deviceOf(userAgent: unknown): { name: string; icon: DevicePattern['icon'] } {
  const text = typeof userAgent === 'string' ? userAgent : '';
  const found = DEVICE_PATTERNS.find((pattern) => pattern.test.test(text));
  return found ? { name: found.name, icon: found.icon } : { name: 'Appareil inconnu', icon: 'monitor' };
}

export const PUSH_SETTING = 'notifications.push.immediate';
export const EMAIL_SETTING = 'notifications.email.immediate';

/** The person's value, else the company's; anything but a boolean counts as on. */
export function notificationOn(own: unknown, company: unknown): boolean {
  const value = own !== undefined && own !== null ? own : company;
  return typeof value === 'boolean' ? value : true;
}

/** The live hint under the new password. */
export function passwordHint(length: number, rules: PasswordRules | null): string {
  if (rules === null) return 'Chargement des règles…';
  if (length === 0) return '';
  if (!passwordFits(length, rules)) return `${length} caractères, minimum ${rules.min_length}, maximum ${rules.max_length}`;
  return 'C’est bon.';
}

/** The deletion dialog takes the address in any case, with spaces around it. */
export function confirmsOwnAddress(typed: string, email: string): boolean {
  return typed.trim().toLowerCase() === email.toLowerCase();
}

export const LAST_ADMIN_REFUSAL = 'the last active admin cannot be removed';
export const LAST_ADMIN_MESSAGE = 'Vous êtes le dernier administrateur de votre entreprise : nommez d’abord un autre administrateur dans Utilisateurs.';

export const THEME_CHOICES = [
  { value: 'light', label: 'Clair', sentence: 'Toujours clair, même si votre appareil passe en sombre.' },
  { value: 'dark', label: 'Sombre', sentence: 'Toujours sombre, même si votre appareil passe en clair.' },
  { value: 'system', label: 'Système', sentence: 'Clair ou sombre, comme votre appareil.' },
] as const;
