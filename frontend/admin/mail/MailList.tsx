// "Mails triés": the sorted mails of the boxes the person reads, searched and filtered by case, 20 a page;
// a mail opens in the side panel.
import { useEffect, useRef, useState } from 'react';
import { useNavigation } from '../../core/app';
import { formatDateTime } from '../../core/dates';
import { loadMails, type MailSummary } from '../../core/integrations';
import { SidePanel } from '../../conversations/runs/SidePanel';
import { useLoad } from '../../frame/errors';
import { Alert, Button, EmptySearch, Paragraph, SearchBar, Section, Sentence, Tag } from '../../frame/kit';
import '../tools/tools.css';
import './mail.css';
import { MAIL_CASE_FILTER } from './catalogue';
import { caseLabel, MailDetail, senderText, subjectText } from './MailDetail';
import { LoadingLine } from './parts';

/** The search is applied this long after the last keystroke. */
export const MAIL_SEARCH_WAIT_MS = 300;

/** Whether the page holds mails of more than one box (then each row names its box). */
export const mixedBoxes = (emails: readonly Pick<MailSummary, 'mailbox'>[]) => new Set(emails.map((mail) => mail.mailbox)).size > 1;

export interface MailListProps {
  /** Changes whenever sorting, weights or automations changed: the page loads again. */
  version: number;
  boxAddress: (box: string) => string | undefined;
}

export function MailList({ version, boxAddress }: MailListProps) {
  const { mobile } = useNavigation();
  const [typed, setTyped] = useState('');
  const [query, setQuery] = useState('');
  const [mailCase, setMailCase] = useState('');
  const [page, setPage] = useState(1);
  const [open, setOpen] = useState<string | null>(null);
  const search = useRef<HTMLInputElement>(null);
  const mails = useLoad(() => loadMails(query, mailCase, page), [query, mailCase, page, version]);

  useEffect(() => {
    const wanted = typed.trim();
    if (wanted === query) return;
    const timer = setTimeout(() => {
      setQuery(wanted);
      setPage(1);
    }, MAIL_SEARCH_WAIT_MS);
    return () => clearTimeout(timer);
  }, [typed, query]);

  const clear = () => {
    setTyped('');
    setQuery('');
    setPage(1);
    search.current?.focus();
  };
  const filter = MAIL_CASE_FILTER.find((option) => option.key === mailCase) ?? MAIL_CASE_FILTER[0]!;
  const emails = mails.data?.emails ?? [];
  const many = mixedBoxes(emails);
  const columns = `tools-head mail-columns${many ? ' mail-columns-many' : ''}`;

  let body;
  if (mails.failed) body = <Alert onRetry={mails.reload}>{mails.failed.message}</Alert>;
  else if (!mails.data) body = <LoadingLine what="des mails" />;
  else if (emails.length === 0 && query) body = <EmptySearch onClear={clear}>{`Aucun mail ne correspond à « ${query} ».`}</EmptySearch>;
  else if (emails.length === 0) body = <Paragraph>Aucun mail.</Paragraph>;
  else {
    body = (
      <div>
        {!mobile && (
          <div className={columns}>
            <span>De</span>
            <span>Objet</span>
            <span>Case</span>
            <span>Date</span>
            {many && <span>Boîte</span>}
          </div>
        )}
        <div role="list" aria-label="Mails">
        {emails.map((mail) => (
          <div role="listitem" key={mail.id}>
            <button type="button" className={`tools-row mail-row${mobile ? ' mail-row-mobile' : ` mail-columns${many ? ' mail-columns-many' : ''}`}`} onClick={() => setOpen(mail.id)}>
              {mobile ? (
                <>
                  <span className="mail-cell mail-sender">{senderText(mail)}</span>
                  <span className="mail-cell">{subjectText(mail)}</span>
                  <span className="mail-meta">
                    <Tag size="sm">{caseLabel(mail.case)}</Tag>
                    {formatDateTime(mail.sent_at)}
                  </span>
                </>
              ) : (
                <>
                  <span className="mail-cell mail-sender">{senderText(mail)}</span>
                  <span className="mail-cell">{subjectText(mail)}</span>
                  <span>
                    <Tag size="sm">{caseLabel(mail.case)}</Tag>
                  </span>
                  <span className="mail-cell mail-date">{formatDateTime(mail.sent_at)}</span>
                  {many && <span className="mail-cell mail-date">{boxAddress(mail.mailbox) ?? ''}</span>}
                </>
              )}
            </button>
          </div>
        ))}
        </div>
      </div>
    );
  }

  return (
    <Section label="Mails triés" size="lg" padding={mobile ? 16 : undefined}>
      <SearchBar
        surface="flat"
        mobile={mobile}
        search={{
          value: typed,
          onChange: setTyped,
          placeholder: 'Rechercher un objet, un expéditeur…',
          label: 'Rechercher dans les mails',
          name: 'kelvo-mail-search',
          inputRef: search,
        }}
        sentence={
          <Sentence
            size="panel"
            lines={[
              [
                'Afficher',
                {
                  key: 'mail-case',
                  title: 'Case',
                  kind: 'one',
                  value: filter.words,
                  selected: filter.key,
                  options: MAIL_CASE_FILTER.map((option) => ({ key: option.key, label: option.label })),
                  onPick: (key) => {
                    setMailCase(key);
                    setPage(1);
                  },
                },
              ],
            ]}
          />
        }
        style={{ position: 'static' }}
      />
      {body}
      {mails.data && (page > 1 || mails.data.next) && (
        <nav aria-label="Pagination des mails" style={{ display: 'flex', justifyContent: 'flex-end', gap: 10 }}>
          <Button variant="plain" size="sm" disabled={page === 1} onClick={() => setPage(page - 1)}>
            Précédent
          </Button>
          <Button variant="plain" size="sm" disabled={!mails.data.next} onClick={() => setPage(page + 1)}>
            Suivant
          </Button>
        </nav>
      )}
      {open && (
        <SidePanel label="Détail du mail" onClose={() => setOpen(null)}>
          <MailDetail id={open} boxAddress={boxAddress} />
        </SidePanel>
      )}
    </Section>
  );
}
