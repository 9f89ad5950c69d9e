// "Courrier de l’entreprise" on the Gmail or Outlook tool page: retrieval and the company's sorting.
import { useState } from 'react';
import { failure } from '../../core/api';
import { useSession } from '../../core/app';
import { saveCompanySetting } from '../../core/data/admin';
import { formatLongDate } from '../../core/dates';
import { loadMailStatus } from '../../core/integrations';
import { Alert, Paragraph, Row, Section } from '../../frame/kit';
import { LoadingLine, SwitchRow, useCompanyMail } from './parts';
import { StaleNotice } from './StaleNotice';
import { useRereadable } from './useRereadable';

export const SORTING_SETTING = 'mail.auto_classification';

export default function CompanyMailSection() {
  const { refresh } = useSession();
  const { retrieval, sorting } = useCompanyMail();
  const status = useRereadable(loadMailStatus);
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState<string | null>(null);

  const flip = async () => {
    setSaving(true);
    setFailed(null);
    try {
      await saveCompanySetting(SORTING_SETTING, { enabled: !sorting });
    } catch (error) {
      setFailed(`Trier les mails : ${failure(error).message} Réglage inchangé : ${sorting ? 'allumé' : 'éteint'}.`);
      setSaving(false);
      return;
    }
    refresh();
    await status.reread();
    setSaving(false);
  };

  const since = status.data?.sorting_since;
  const sortingText = sorting ? (since ? `Allumé depuis le ${formatLongDate(since)}` : 'Allumé') : 'Éteint';
  return (
    <Section label="Courrier de l’entreprise" size="lg">
      <Row title="Récupérer les mails" subtitle={`${retrieval ? 'Allumée' : 'Éteinte'} · un an de mails dans votre base`} padding="10px 0" />
      {status.failed ? (
        <Alert onRetry={status.reload}>{status.failed.message}</Alert>
      ) : !status.data ? (
        <LoadingLine what="de l’état de la récupération" />
      ) : (
        status.data.mailboxes === 0 && <Row title="Aucune boîte branchée" subtitle="Branchez vos boîtes dans « Mon assistant » → « Ses outils »." padding="10px 0" />
      )}
      <SwitchRow
        title="Trier les mails"
        subtitle={`${sortingText}${sorting && !retrieval ? ' · en attente de la récupération' : ''}`}
        on={sorting}
        disabled={saving || status.stale}
        label={`${sorting ? 'Éteindre' : 'Allumer'} le tri des mails`}
        onChange={() => void flip()}
        last
      />
      {failed && <Alert>{failed}</Alert>}
      {status.stale && <StaleNotice onReread={() => void status.reread()} />}
      <Paragraph size="sm">Le tri envoie le contenu des mails chez OpenAI.</Paragraph>
    </Section>
  );
}
