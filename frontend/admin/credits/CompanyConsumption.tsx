// The company's credits in the cycle: against its quota, by level, where they head, by person, the alerts
// and the storage used.
import { useSession, useNavigation } from '../../core/app';
import { companyCredits, companyCreditsDaily, companyStorage, creditEnvelope, creditsByPerson } from '../../core/data';
import { useLoad } from '../../frame/errors';
import { Alert, Section, Text, textSize } from '../../frame/kit';
import { ALERTS_SETTING, readAlertSetting } from './alerts';
import { CreditAlerts } from './CreditAlerts';
import { CreditProjection } from './CreditProjection';
import { formatStorage } from './figures';
import { NO_CYCLE_YET } from './MyConsumption';
import { PeopleConsumption, PeopleLegend } from './PeopleConsumption';
import { LevelsSection, UsageHeader } from './Usage';

export default function CompanyConsumption() {
  const { reference } = useSession();
  const { mobile } = useNavigation();
  const loaded = useLoad(() => Promise.all([companyCredits(), companyCreditsDaily(), mobile ? Promise.resolve(null) : creditsByPerson()]), [mobile]);
  const envelope = useLoad(() => (mobile ? Promise.resolve(null) : creditEnvelope()), [mobile]);
  const storage = useLoad(companyStorage, []);
  if (loaded.failed) return <Alert onRetry={loaded.reload}>{loaded.failed.message}</Alert>;
  if (!loaded.data) return null;
  const [company, daily, people] = loaded.data;
  if (!company) return <Text as="p" tone="secondary">{NO_CYCLE_YET}</Text>;
  const alerts = readAlertSetting(reference.settings[ALERTS_SETTING], reference.accounts);
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: mobile ? 14 : 18 }}>
      <Section label="Consommation de l’entreprise" size="lg">
        <UsageHeader counts={company} markerLabel="Quota de l’entreprise" />
        {!mobile && <LevelsSection counts={company} />}
      </Section>
      <Section label="Projection" size="lg">
        <CreditProjection daily={daily} company={company} alerts={alerts} />
      </Section>
      {people && (
        <Section label="Consommation par collaborateur" size="lg" action={<PeopleLegend />}>
          <PeopleConsumption people={people} />
        </Section>
      )}
      {!mobile && envelope.data && (
        <Section label="Alertes et blocage" size="lg">
          <CreditAlerts envelope={envelope.data.length > 0} />
        </Section>
      )}
      {typeof storage.data === 'number' && (
        <Section label="Stockage" size="lg">
          <span style={{ display: 'flex', alignItems: 'baseline', gap: 8 }}>
            <strong style={{ fontSize: textSize('7xl'), fontVariantNumeric: 'tabular-nums' }}>{formatStorage(storage.data)}</strong>
            <Text tone="secondary">utilisés</Text>
          </span>
        </Section>
      )}
    </div>
  );
}
