// The monthly review's questions, colours and figures, and the rules its sheet, chart and last review share.
import type { AssistantReview } from '../../core/data/admin';

export type RatingKey = 'useful' | 'accurate' | 'trust' | 'progress';

export interface ReviewQuestion {
  key: RatingKey;
  /** `{name}` stands for the assistant's name. */
  question: string;
  low: string;
  high: string;
}

export const REVIEW_QUESTIONS: readonly ReviewQuestion[] = [
  { key: 'useful', question: 'Ce que {name} vous a produit vous a été utile ?', low: 'pas vraiment', high: 'énormément' },
  { key: 'accurate', question: 'Ses réponses tombaient juste ?', low: 'à côté', high: 'pile poil' },
  { key: 'trust', question: 'Vous pouviez lui faire confiance sans tout revérifier ?', low: 'jamais', high: 'les yeux fermés' },
  { key: 'progress', question: 'Il se trompe moins qu’avant ?', low: 'bien pire', high: 'bien mieux' },
];

export const RATING_MARKS = ['1', '2', '3', '4', '5'] as const;
export const PROGRESS_MARKS = ['−−', '−', '=', '+', '++'] as const;
export const PROGRESS_LABELS = ['bien pire', 'moins bien', 'pareil', 'en mieux', 'bien mieux'] as const;

export interface ScaleColor {
  background: string;
  text: string;
  selected: string;
}

/** The colours of the positions 1 to 5, from red to green. */
export const SCALE_COLORS: readonly ScaleColor[] = [
  ...['red', 'orange', 'amber'].map((hue) => ({ background: `var(--${hue}-100)`, text: `var(--${hue}-700)`, selected: `var(--${hue}-600)` })),
  { background: 'var(--serie-06-light)', text: 'var(--serie-06-dark)', selected: 'var(--serie-06)' },
  { background: 'var(--green-100)', text: 'var(--green-700)', selected: 'var(--green-600)' },
];

export const scaleColor = (rating: number): ScaleColor => SCALE_COLORS[Math.min(5, Math.max(1, Math.round(rating))) - 1]!;

export const RECAP_METRICS = [
  { key: 'conversations', icon: 'message-circle', caption: 'conversations', color: 'var(--serie-11)' },
  { key: 'files_analyzed', icon: 'search', caption: 'documents analysés', color: 'var(--serie-03)' },
  { key: 'files_generated', icon: 'file-plus', caption: 'fichiers générés', color: 'var(--serie-07)' },
] as const;

export const MONTH_SHORT = ['janv.', 'févr.', 'mars', 'avr.', 'mai', 'juin', 'juil.', 'août', 'sept.', 'oct.', 'nov.', 'déc.'] as const;

/** "2026-11-01" → "nov." */
export function shortMonth(month: string): string {
  return MONTH_SHORT[Number(month.slice(5, 7)) - 1] ?? month;
}

export function withName(text: string, assistantName: string): string {
  return text.replaceAll('{name}', assistantName);
}

export function reviewScore(review: Pick<AssistantReview, RatingKey>): number {
  return (review.useful + review.accurate + review.trust + review.progress) / 4;
}

/** A score with one decimal and a decimal comma: 3.75 → "3,8". */
export function scoreText(score: number): string {
  return score.toFixed(1).replace('.', ',');
}

export interface Trend {
  text: string;
  direction: 'up' | 'down' | 'flat';
}

/** How a month's figure compares with the month before's. */
export function trend(value: number, previous: number): Trend {
  const flat: Trend = { text: '≈ stable', direction: 'flat' };
  if (value === previous) return flat;
  if (previous === 0) return { text: 'nouveau', direction: 'up' };
  const change = Math.round(((value - previous) / previous) * 100);
  if (change === 0) return flat;
  return change > 0 ? { text: `+${change} %`, direction: 'up' } : { text: `${change} %`, direction: 'down' };
}

// The chart's drawing units: 640 × 182, scores 1 to 5 between y 152 and y 12.
export const CHART = { width: 640, height: 182, base: 152, left: 24, right: 616, monthsAt: 173 } as const;

export function chartX(index: number, count: number): number {
  return count === 1 ? 320 : 40 + (index * 560) / (count - 1);
}

export function chartY(score: number): number {
  return CHART.base - ((score - 1) / 4) * 140;
}
