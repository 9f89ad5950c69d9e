// The figures of the latest review, with the way to answer it again.
import type { AssistantReview } from '../../core/data/admin';
import { Button, Dot, Section, Text, textSize } from '../../frame/kit';
import { PROGRESS_LABELS, scaleColor, shortMonth } from './review';

export function LastReview({ review, onRedo }: { review: AssistantReview; onRedo: () => void }) {
  const figures = [
    { label: 'Utile', value: `${review.useful}/5`, rating: review.useful },
    { label: 'Juste', value: `${review.accurate}/5`, rating: review.accurate },
    { label: 'Confiance', value: `${review.trust}/5`, rating: review.trust },
    { label: 'Progrès', value: PROGRESS_LABELS[review.progress - 1] ?? '—', rating: review.progress },
  ];
  return (
    <Section label="Votre dernière évaluation" meta={<Text size="xs" tone="tertiary">{shortMonth(review.month)}</Text>}>
      <ul aria-label="Votre dernière évaluation" style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexWrap: 'wrap', gap: '10px 22px' }}>
        {figures.map((figure) => (
          <li key={figure.label} style={{ display: 'inline-flex', alignItems: 'center', gap: 7, fontSize: textSize('sm') }}>
            <Dot color={scaleColor(figure.rating).selected} />
            <Text tone="secondary">{figure.label}</Text>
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
