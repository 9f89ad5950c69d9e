// The company's credit alerts: thresholds that send an e-mail, a blocking threshold, and who is told.
import type { User } from '../../core/data';

export const ALERTS_SETTING = 'credits.alerts';

export interface CreditAlertSetting {
  /** percentages of the quota, ascending */
  thresholds: number[];
  /** a percentage, or null for no blocking */
  block_threshold: number | null;
  recipients: string[];
}

export const DEFAULT_THRESHOLDS = [80, 100];
export const DEFAULT_BLOCK = 120;

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);
const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/** The stored setting with its defaults: an absent list of recipients means the active administrators; an empty one stays empty. */
export function readAlertSetting(stored: unknown, accounts: readonly User[]): CreditAlertSetting {
  const value = isRecord(stored) ? stored : {};
  const thresholds = Array.isArray(value.thresholds) ? value.thresholds.filter(finite) : DEFAULT_THRESHOLDS;
  const block = 'block_threshold' in value ? (finite(value.block_threshold) ? value.block_threshold : null) : DEFAULT_BLOCK;
  const recipients = Array.isArray(value.recipients)
    ? value.recipients.filter((id): id is string => typeof id === 'string')
    : accounts.filter((account) => account.active !== false && account.role === 'admin').map((account) => account.id);
  return { thresholds: [...thresholds].sort((a, b) => a - b), block_threshold: block, recipients };
}

export function withThreshold(thresholds: readonly number[], threshold: number, on: boolean): number[] {
  const others = thresholds.filter((t) => t !== threshold);
  return (on ? [...others, threshold] : others).sort((a, b) => a - b);
}

/**
 * The blocking threshold typed in the field: at least 100; anything that is not a finite number ("abc", "",
 * "Infinity", which JSON would store as null and so switch blocking off) gives the default.
 */
export function blockThresholdFrom(text: string): number {
  const trimmed = text.trim().replace(',', '.');
  const typed = trimmed === '' ? Number.NaN : Number(trimmed);
  return Number.isFinite(typed) ? Math.max(100, typed) : DEFAULT_BLOCK;
}
