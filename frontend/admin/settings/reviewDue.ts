// When the assistant asks for its monthly review: kept small, it runs in the first screen after sign-in.
import { isoDay } from '../../frame/kit/date-picker';

/** Local storage: until when (ms since the epoch) this browser does not ask again. */
export const REVIEW_SNOOZE_KEY = 'kelvo.reviewSnoozeUntil';
export const REVIEW_SNOOZE_MS = 5 * 60 * 60 * 1000;

/** The month a review is about: the first day of the previous month, local time, "YYYY-MM-01". */
export function reviewMonth(now: number = Date.now()): string {
  const today = new Date(now);
  return isoDay(new Date(today.getFullYear(), today.getMonth() - 1, 1));
}

function snoozedUntil(): number {
  try {
    const stored = Number(window.localStorage.getItem(REVIEW_SNOOZE_KEY));
    return Number.isFinite(stored) ? stored : 0;
  } catch {
    return 0;
  }
}

export function snoozeReview(now: number = Date.now()): void {
  try {
    window.localStorage.setItem(REVIEW_SNOOZE_KEY, String(now + REVIEW_SNOOZE_MS));
  } catch {
    // Without storage the sheet simply asks again at the next start.
  }
}

/**
 * Due when not snoozed, the account existed before the month reviewed began, and that month has no review.
 * The creation time is compared by its local day, whatever offset the server wrote it with.
 */
export function isReviewDue(reviews: readonly { month: string }[], createdAt: string | undefined, now: number = Date.now()): boolean {
  if (now < snoozedUntil()) return false;
  const month = reviewMonth(now);
  const created = createdAt ? new Date(createdAt) : null;
  if (!created || Number.isNaN(created.getTime()) || isoDay(created) >= month) return false;
  return !reviews.some((review) => review.month === month);
}
