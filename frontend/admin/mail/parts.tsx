// Pieces the mail screens share: the company's mail settings, the loading line and a setting row with its switch.
import type { ReactNode } from 'react';
import { Row, textSize } from '../../frame/kit';
import { useSession } from '../../core/app';
import { ToolSwitch } from '../tools/kit';
import { settingOn, type CompanyMail } from './waiting';

/** The company's mail settings as the reference data holds them. */
export function useCompanyMail(): CompanyMail {
  const { reference } = useSession();
  return { retrieval: settingOn(reference.settings['mail.retrieval']), sorting: settingOn(reference.settings['mail.auto_classification']) };
}

/** "Chargement de vos boîtes…", announced politely. */
export function LoadingLine({ what }: { what: string }) {
  return (
    <p role="status" style={{ margin: 0, fontSize: textSize('sm'), color: 'var(--text-secondary)' }}>
      {`Chargement ${what}…`}
    </p>
  );
}

export interface SwitchRowProps {
  title: ReactNode;
  subtitle?: ReactNode;
  tag?: ReactNode;
  on: boolean;
  disabled?: boolean;
  label: string;
  onChange: (on: boolean) => void;
  last?: boolean;
}

export function SwitchRow({ title, subtitle, tag, on, disabled, label, onChange, last }: SwitchRowProps) {
  return (
    <Row
      title={title}
      subtitle={subtitle}
      meta={tag}
      trailing={<ToolSwitch on={on} disabled={disabled} label={label} onChange={onChange} />}
      padding="10px 0"
      last={last}
    />
  );
}

/** The message of a setting change that failed: "<what> : <message> Réglage inchangé." */
export const unchanged = (what: string, message: string) => `${what} : ${message} Réglage inchangé.`;
