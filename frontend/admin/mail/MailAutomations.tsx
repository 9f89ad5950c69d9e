// "Mes automatisations de mail": the four standard automations, each put in service or back to draft.
import { useState } from 'react';
import { failure } from '../../core/api';
import { putMailAutomation, type MailAutomation } from '../../core/integrations';
import { Alert, Paragraph, Section, Tag } from '../../frame/kit';
import { automationKind } from './catalogue';
import { LoadingLine, SwitchRow, unchanged } from './parts';
import { StaleNotice } from './StaleNotice';
import type { Rereadable } from './useRereadable';
import { automationSwitchable } from './waiting';

export interface MailAutomationsProps {
  automations: Rereadable<MailAutomation[]>;
  /** What the person's sorting waits for, or null. */
  waiting: string | null;
  note: string;
  onChanged: () => void;
}

export function MailAutomations({ automations, waiting, note, onChanged }: MailAutomationsProps) {
  const [changing, setChanging] = useState(false);
  const [failed, setFailed] = useState<string | null>(null);
  const rows = (automations.data ?? []).flatMap((automation) => {
    const kind = automationKind(automation.standard);
    return kind ? [{ automation, kind }] : [];
  });

  const toggle = async (automation: MailAutomation, label: string) => {
    setChanging(true);
    setFailed(null);
    try {
      await putMailAutomation(automation.standard, !automation.in_service);
    } catch (error) {
      setFailed(unchanged(`« ${label} »`, failure(error).message));
      setChanging(false);
      return;
    }
    await automations.reread();
    onChanged();
    setChanging(false);
  };

  let body;
  if (automations.failed) body = <Alert onRetry={automations.reload}>{automations.failed.message}</Alert>;
  else if (!automations.data) body = <LoadingLine what="de vos automatisations" />;
  else {
    body = (
      <div>
        {rows.map(({ automation, kind }, at) => {
          const inService = automation.in_service;
          const cadence = automation.cron === kind.schedule ? kind.cadence : 'cadence modifiée';
          return (
            <SwitchRow
              key={kind.key}
              title={kind.label}
              subtitle={`${kind.blurb} · ${cadence}`}
              tag={<Tag size="sm">{inService ? `En service${waiting ? ` · en attente ${waiting}` : ''}` : 'Hors service'}</Tag>}
              on={inService}
              disabled={changing || automations.stale || !automationSwitchable(inService, waiting)}
              label={`${inService ? 'Remettre au brouillon' : 'Mettre en service'} « ${kind.label} »`}
              onChange={() => void toggle(automation, kind.label)}
              last={at === rows.length - 1}
            />
          );
        })}
      </div>
    );
  }

  return (
    <Section label="Mes automatisations de mail" size="lg">
      <Paragraph size="sm">{note}</Paragraph>
      {failed && <Alert>{failed}</Alert>}
      {automations.stale && <StaleNotice onReread={() => void automations.reread()} />}
      {body}
    </Section>
  );
}
