// The due date keeps its time of day when only its day is picked.
import { parseDate } from '../../core/dates';
import { parseDay } from '../../frame/kit';

/**
 * The picked local day at the previous value's local time of day (midnight without one), as an instant.
 * Local fields are kept, not a duration: 14:30 stays 14:30 across a change of summer time.
 */
export function withTimeOfDay(day: string, previous: string | null | undefined): string {
  const date = parseDay(day);
  if (!date) throw new RangeError(`not a day: ${day}`);
  const before = previous ? parseDate(previous) : null;
  if (before && !Number.isNaN(before.getTime())) date.setHours(before.getHours(), before.getMinutes(), before.getSeconds(), 0);
  return date.toISOString();
}
