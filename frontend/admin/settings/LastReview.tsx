// The figures of the latest review, with the way to answer it again.
import type { AssistantReview } from '../../core/data/admin';
import { Button, Dot, Section } from '../../frame/kit';
import { PROGRESS_LABELS, scaleColor, shortMonth } from './review';

export function LastReview({ review, onRedo }: { review: AssistantReview; onRedo: () => void }) {
  const figures = [
    { label: 'Utile', value: `${review.useful}/5`, rating: review.useful },
    { label: 'Juste', value: `${review.accurate}/5`, rating: review.accurate },
    { label: 'Confiance', value: `${review.trust}/5`, rating: review.trust },
    { label: 'Progrès', value: PROGRESS_LABELS[review.progress - 1] ?? '—', rating: review.progress },
  ];
  return (
    <Section label="Votre dernière évaluation" meta={<span style={{ fontSize: 13, color: 'var(--text-tertiary)' }}>{shortMonth(review.month)}</span>}>
      <ul aria-label="Votre dernière évaluation" style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexWrap: 'wrap', gap: '10px 22px' }}>
        {figures.map((figure) => (
          <li key={figure.label} style={{ display: 'inline-flex', alignItems: 'center', gap: 7, fontSize: 14 }}>
            <Dot color={scaleColor(figure.rating).selected} />
            <span style={{ color: 'var(--text-secondary)' }}>{figure.label}</span>
            <strong>{figure.value}</strong>
          </li>
        ))}
      </ul>
      <span>
        <Button variant="plain" size="sm" onClick={onRedo}>
          Refaire ma dernière évaluation
        </Button>
      </span>
    </Section>
  );
}
