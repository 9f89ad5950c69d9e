// The signed-in person's own credits in the cycle, their footprint and what consumed the most.
import { useNavigation } from '../../core/app';
import { myCredits, myFootprint, myTopConsumption } from '../../core/data';
import { ROLE_LABELS } from '../../core/rules';
import { useLoad } from '../../frame/errors';
import { Alert, Section, Tag, Text } from '../../frame/kit';
import { FootprintSection } from './Footprint';
import { LevelsSection, TopConsumers, UsageHeader } from './Usage';

export const NO_CYCLE_YET = 'Le compteur de crédits n’a pas encore de date de départ.';

export default function MyConsumption() {
  const { mobile } = useNavigation();
  const loaded = useLoad(() => Promise.all([myCredits(), myTopConsumption()]), []);
  if (loaded.failed) return <Alert onRetry={loaded.reload}>{loaded.failed.message}</Alert>;
  if (!loaded.data) return null;
  const [credits, top] = loaded.data;
  if (!credits) return <Text as="p" tone="secondary">{NO_CYCLE_YET}</Text>;
  const outside = credits.quota <= 0;
  const tag = credits.role === 'occasional' || outside ? ROLE_LABELS[credits.role] : 'Standard';
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: mobile ? 14 : 18 }}>
      <Section label="Ma consommation" size="lg" meta={<Tag size="sm">{tag}</Tag>}>
        <UsageHeader counts={credits} markerLabel="Votre quota" />
        {outside && (
          <Text as="p" size="xs" tone="secondary">
            Hors quota : votre consommation compte dans celle de l’entreprise, sans licence.
          </Text>
        )}
        <LevelsSection counts={credits} />
      </Section>
      <FootprintSection title="Votre empreinte environnementale" load={myFootprint} />
      <Section label="Ce qui a le plus consommé" size="lg">
        <TopConsumers items={top} />
      </Section>
    </div>
  );
}
