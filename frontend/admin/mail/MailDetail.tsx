// One mail in the side panel: who sent it to whom, why it landed in its case, and its text. Every field is
// shown as text: a mail holding HTML runs nothing.
import type { ReactNode } from 'react';
import { useNavigation } from '../../core/app';
import { formatDateTime } from '../../core/dates';
import { loadMail, type MailAnswer, type MailDetail as MailRecord } from '../../core/integrations';
import { useLoad } from '../../frame/errors';
import { Heading, Tag, Text, textSize } from '../../frame/kit';
import { automationKind } from './catalogue';

const numberFormat = new Intl.NumberFormat('fr-FR');
const percentFormat = new Intl.NumberFormat('fr-FR', { style: 'percent', maximumFractionDigits: 0 });

export const senderText = (mail: Pick<MailRecord, 'from_name' | 'from_address'>) => mail.from_name || mail.from_address || '(inconnu)';
export const subjectText = (mail: Pick<MailRecord, 'subject'>) => mail.subject || '(sans objet)';
export const caseLabel = (mailCase: string | null) => (mailCase === null ? 'Non trié' : (automationKind(mailCase)?.label ?? mailCase));

/** What an answer weighed: " · +2 importance · +1 urgence · confiance 90 %". */
export function answerParts(answer: Pick<MailAnswer, 'importance' | 'urgency' | 'confidence' | 'probability'>): string {
  const parts: string[] = [];
  if (answer.importance) parts.push(`${answer.importance < 0 ? '\u2212' : '+'}${numberFormat.format(Math.abs(answer.importance))} importance`);
  if (answer.urgency) parts.push(`+${numberFormat.format(answer.urgency)} urgence`);
  if (answer.confidence !== null && answer.confidence !== undefined) parts.push(`confiance ${percentFormat.format(answer.confidence)}`);
  else if (answer.probability !== null && answer.probability !== undefined) parts.push(`probabilité ${percentFormat.format(answer.probability)}`);
  return parts.map((part) => ` · ${part}`).join('');
}

export function fromLine(mail: Pick<MailRecord, 'from_name' | 'from_address'>): string {
  if (mail.from_name && mail.from_address) return `${mail.from_name} <${mail.from_address}>`;
  return mail.from_address || mail.from_name || '(inconnu)';
}

function DetailRow({ label, children }: { label: string; children: ReactNode }) {
  const { mobile } = useNavigation();
  return (
    <div style={{ display: 'grid', gridTemplateColumns: `${mobile ? 110 : 118}px 1fr`, gap: 10, padding: '6px 0', fontSize: textSize('sm') }}>
      <Text tone="secondary">{label}</Text>
      <span style={{ overflowWrap: 'anywhere' }}>{children}</span>
    </div>
  );
}

function Answer({ answer }: { answer: MailAnswer }) {
  return (
    <li style={{ display: 'flex', flexDirection: 'column', gap: 2 }}>
      <Text size="2xs" tone="secondary">{answer.question}</Text>
      <span>
        <strong>{answer.answer}</strong>
        {answerParts(answer)}
      </span>
    </li>
  );
}

function Why({ why }: { why: NonNullable<MailRecord['why']> }) {
  const answers = Array.isArray(why.answers) ? why.answers : [];
  const tagged = answers.filter((answer) => answer.tag);
  const untagged = answers.filter((answer) => !answer.tag);
  const tags = Array.isArray(why.tags) ? why.tags : [];
  return (
    <section aria-label="Pourquoi cette case" className="ds-column ds-gap-8">
      <Heading level={3} size="md" weight="semibold">Pourquoi cette case</Heading>
      {why.filed_by_rule ? (
        <p style={{ margin: 0 }}>Rangé d’office : personne n’a à agir.</p>
      ) : (
        <div>
          <DetailRow label="Importance">
            {numberFormat.format(why.importance)} <small style={{ color: 'var(--text-secondary)' }}>{`seuil ${numberFormat.format(why.thresholds?.importance)}`}</small>
          </DetailRow>
          <DetailRow label="Urgence">
            {numberFormat.format(why.urgency)} <small style={{ color: 'var(--text-secondary)' }}>{`seuil ${numberFormat.format(why.thresholds?.urgency)}`}</small>
          </DetailRow>
        </div>
      )}
      {tagged.length > 0 && (
        <ul style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 8 }}>
          {tagged.map((answer, at) => (
            <Answer key={at} answer={answer} />
          ))}
        </ul>
      )}
      {(untagged.length > 0 || tags.length > 0) && (
        <details>
          <summary style={{ cursor: 'pointer', fontSize: textSize('sm'), fontWeight: 600 }}>Voir toutes les réponses</summary>
          <ul style={{ listStyle: 'none', margin: '8px 0 0', padding: 0, display: 'flex', flexDirection: 'column', gap: 8 }}>
            {untagged.map((answer, at) => (
              <Answer key={at} answer={answer} />
            ))}
          </ul>
          {tags.length > 0 && <p style={{ margin: '8px 0 0', fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>{tags.join(' · ')}</p>}
        </details>
      )}
    </section>
  );
}

export function MailDetail({ id, boxAddress }: { id: string; boxAddress: (box: string) => string | undefined }) {
  const mail = useLoad(() => loadMail(id), [id]);
  if (mail.failed) return <p role="alert">{mail.failed.message}</p>;
  if (!mail.data) return <p role="status">Chargement…</p>;
  const found = mail.data;
  const list = (values: string[] | null | undefined) => (Array.isArray(values) ? values.join(', ') : '');
  const rows: [string, string][] = [
    ['De', fromLine(found)],
    ['À', list(found.to_addresses)],
    ['Copie', list(found.cc_addresses)],
    ['Pièces jointes', list(found.attachment_names)],
    ['Boîte', boxAddress(found.mailbox) ?? ''],
  ];
  return (
    <article style={{ display: 'flex', flexDirection: 'column', gap: 16, paddingRight: 36 }}>
      <header style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
        <h2 style={{ margin: 0, fontSize: 19, fontWeight: 600, overflowWrap: 'anywhere' }}>{subjectText(found)}</h2>
        <span style={{ display: 'flex', alignItems: 'center', gap: 10, fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
          {formatDateTime(found.sent_at)}
          <Tag size="sm">{caseLabel(found.case)}</Tag>
        </span>
      </header>
      <div>
        {rows
          .filter(([, value]) => value)
          .map(([label, value]) => (
            <DetailRow key={label} label={label}>
              {value}
            </DetailRow>
          ))}
      </div>
      {found.why && <Why why={found.why} />}
      <section aria-label="Message" className="ds-column ds-gap-8">
        <Heading level={3} size="md" weight="semibold">Message</Heading>
        <p style={{ margin: 0, whiteSpace: 'pre-wrap', overflowWrap: 'anywhere', fontSize: textSize('sm'), lineHeight: 1.5 }}>{found.message}</p>
      </section>
    </article>
  );
}
