// The overall score of each past review, month after month, drawn in SVG.
import type { AssistantReview } from '../../core/data/admin';
import { CHART, chartX, chartY, reviewScore, scoreText, shortMonth } from './review';

const GRID_SCORES = [5, 3, 1] as const;

export function ReviewChart({ reviews }: { reviews: readonly AssistantReview[] }) {
  const points = reviews.map((review, index) => ({ month: review.month, x: chartX(index, reviews.length), y: chartY(reviewScore(review)), score: reviewScore(review) }));
  const last = points.at(-1);
  const line = points.map((point, index) => `${index === 0 ? 'M' : 'L'}${point.x} ${point.y}`).join(' ');
  return (
    <svg
      viewBox={`0 0 ${CHART.width} ${CHART.height}`}
      width="100%"
      role="img"
      aria-label={last ? `Note globale : ${scoreText(last.score)} sur 5 en ${shortMonth(last.month)}` : 'Pas encore de note'}
      style={{ display: 'block', overflow: 'visible' }}
    >
      {GRID_SCORES.map((score) => (
        <g key={score}>
          <line x1={CHART.left} x2={CHART.right} y1={chartY(score)} y2={chartY(score)} stroke="var(--border-hairline)" />
          <text x={8} y={chartY(score) + 4} fontSize={11} fill="var(--text-tertiary)">
            {score}
          </text>
        </g>
      ))}
      {points.length >= 2 && (
        <>
          <path data-part="area" d={`${line} L${last!.x} ${CHART.base} L${points[0]!.x} ${CHART.base} Z`} fill="var(--accent-soft)" />
          <path data-part="line" d={line} fill="none" stroke="var(--accent)" strokeWidth={2.5} strokeLinejoin="round" strokeLinecap="round" />
        </>
      )}
      {points.map((point) => {
        const isLast = point === last;
        return (
          <g key={point.month}>
            <circle
              cx={point.x}
              cy={point.y}
              r={isLast ? 6 : 4}
              fill="var(--accent)"
              stroke={isLast ? 'var(--surface-card)' : undefined}
              strokeWidth={isLast ? 3 : undefined}
            />
            <text
              x={point.x}
              y={CHART.monthsAt}
              textAnchor="middle"
              fontSize={11}
              fill={isLast ? 'var(--text-primary)' : 'var(--text-tertiary)'}
              fontWeight={isLast ? 600 : undefined}
            >
              {shortMonth(point.month)}
            </text>
          </g>
        );
      })}
      {last && (
        <text data-part="score" x={last.x} y={last.y - 14} textAnchor="middle" fontSize={13} fontWeight={700} fill="var(--accent)">
          {scoreText(last.score)}
        </text>
      )}
    </svg>
  );
}
