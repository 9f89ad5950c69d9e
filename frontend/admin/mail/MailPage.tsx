// "Courrier": the person's own sorting, their boxes and priorities, their mail automations and the sorted
// mails. Administrators also find where the company's sorting is set.
import { useCallback, useState } from 'react';
import { failure } from '../../core/api';
import { useSession, useNavigation } from '../../core/app';
import { listMailboxes, saveUserSetting } from '../../core/data/admin';
import { MAIL_MODULES, loadCompanyTools, loadMailAutomations, loadSources, sourceModules } from '../../core/integrations';
import { hasCapability } from '../../core/rules';
import { useLoad } from '../../frame/errors';
import { Alert, Page, PageHeader, Paragraph, Section } from '../../frame/kit';
import { toolKey } from '../tools/rules';
import { MailAutomations } from './MailAutomations';
import { Mailboxes } from './Mailboxes';
import { MailList } from './MailList';
import { SwitchRow, unchanged, useCompanyMail } from './parts';
import { useRereadable } from './useRereadable';
import { automationsNote, companyWaiting, personalWaiting } from './waiting';

export const SORTING_OFF = 'mail.sorting_off';

function CompanyLine() {
  const { go } = useNavigation();
  const tools = useLoad(loadCompanyTools, []);
  if (!tools.data) return null;
  const mailTool = tools.data.tools.find((tool) => tool.modules.some((module) => MAIL_MODULES.has(module.key)));
  if (!mailTool) return <Paragraph>Ajoutez Microsoft 365 ou Google Workspace dans « Outils de l’entreprise » pour régler le tri.</Paragraph>;
  return (
    <Paragraph>
      {'Tri de l’entreprise : '}
      <button type="button" className="ds-link-button" onClick={() => go({ screen: 'company', key: toolKey(mailTool) })} style={{ border: 0, padding: 0, background: 'transparent', font: 'inherit', fontWeight: 600, color: 'var(--text-link)', cursor: 'pointer' }}>
        {mailTool.label}
      </button>
      .
    </Paragraph>
  );
}

function MySorting({ sortingOff, onChanged }: { sortingOff: boolean; onChanged: () => void }) {
  const { me, refresh } = useSession();
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState<string | null>(null);
  const on = !sortingOff;
  const flip = () => {
    setSaving(true);
    setFailed(null);
    saveUserSetting(me.id, SORTING_OFF, !sortingOff)
      .then(
        () => {
          refresh();
          onChanged();
        },
        (error: unknown) => setFailed(unchanged('Trier mes mails', failure(error).message)),
      )
      .finally(() => setSaving(false));
  };
  return (
    <Section label="Tri de mes mails" size="lg">
      <SwitchRow title="Trier mes mails" subtitle="Envoie vos mails chez OpenAI." on={on} disabled={saving} label={`${on ? 'Éteindre' : 'Allumer'} le tri de mes mails`} onChange={flip} last />
      {failed && <Alert>{failed}</Alert>}
      <Paragraph size="sm">Éteint, il arrête vos automatisations ; les boîtes partagées gardent le tri de l’entreprise.</Paragraph>
    </Section>
  );
}

export default function MailPage() {
  const { me, reference } = useSession();
  const { mobile } = useNavigation();
  const admin = hasCapability(me.role, 'administer');
  const company = useCompanyMail();
  const sortingOff = reference.userSettings[me.id]?.[SORTING_OFF] === true;
  const waitingForCompany = companyWaiting(company);
  const waiting = personalWaiting(company, sortingOff);
  const [version, setVersion] = useState(0);
  const changed = useCallback(() => setVersion((value) => value + 1), []);
  const boxes = useRereadable(listMailboxes);
  const automations = useRereadable(loadMailAutomations);
  const sources = useLoad(loadSources, []);
  const outlookConnected = sourceModules(sources.data).some((module) => module.key === 'outlook_mail' && module.connected === true);
  const boxAddress = useCallback((id: string) => boxes.data?.find((box) => box.id === id)?.address, [boxes.data]);

  return (
    <Page gap={26} composer={!mobile} padding={mobile ? '6px 16px 24px' : undefined}>
      {!mobile && <PageHeader title="Courrier" />}
      {admin && <CompanyLine />}
      {company.sorting && <MySorting sortingOff={sortingOff} onChanged={changed} />}
      <Mailboxes boxes={boxes} canAddShared={outlookConnected} companyWaiting={waitingForCompany} personalWaiting={waiting} onChanged={changed} />
      <MailAutomations automations={automations} waiting={waiting} note={automationsNote(waiting, company, admin)} onChanged={changed} />
      <MailList version={version} boxAddress={boxAddress} />
    </Page>
  );
}
