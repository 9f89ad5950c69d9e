// The cycle's consumption as a share of the quota, day by day, and where it heads by the cycle's end.
import type { CompanyCredits, DailyCredits } from '../../core/data';
import { addDays, daysBetween } from './figures';

export interface Projection {
  /** days in the cycle */
  span: number;
  /** days counted so far, today included */
  counted: number;
  /** the cumulated share of the quota at the end of each counted day */
  curve: number[];
  /** cumulated credits at the end of each counted day */
  credits: number[];
  /** the share consumed so far */
  consumed: number;
  /** the share expected at the end of the cycle at the present pace */
  projected: number;
}

export function projectCredits(daily: readonly DailyCredits[], company: Pick<CompanyCredits, 'cycle_start' | 'cycle_end' | 'quota'>, today: string): Projection {
  const span = Math.max(1, daysBetween(company.cycle_start, company.cycle_end));
  const counted = Math.min(span, Math.max(1, daysBetween(company.cycle_start, today) + 1));
  const divisor = company.quota > 0 ? company.quota : 1;
  const byDay = new Map<string, number>();
  for (const row of daily) byDay.set(row.day.slice(0, 10), (byDay.get(row.day.slice(0, 10)) ?? 0) + row.credits);
  const credits: number[] = [];
  let total = 0;
  for (let i = 0; i < counted; i++) {
    total += byDay.get(addDays(company.cycle_start, i)) ?? 0;
    credits.push(total);
  }
  const curve = credits.map((value) => value / divisor);
  const consumed = curve.at(-1) ?? 0;
  return { span, counted, curve, credits, consumed, projected: (consumed * span) / counted };
}

/** The most horizontal grid lines a chart draws. */
export const MAX_GRID_LINES = 10;

/**
 * The spacing of the grid lines: the usual step, widened along 0.25, 0.5, 1, 2, 5, 10, 20, 50… until at most
 * ten lines fit under the top. A quota of 0 divides by 1, which would otherwise draw thousands of lines.
 */
export function gridStep(top: number, usual: number): number {
  const steps = [0.25, 0.5];
  for (let unit = 1; steps.length < 40; unit *= 10) steps.push(unit, 2 * unit, 5 * unit);
  const fits = (step: number) => Math.floor(top / step + 1e-9) <= MAX_GRID_LINES;
  return steps.find((step) => step >= usual && fits(step)) ?? steps.at(-1)!;
}
