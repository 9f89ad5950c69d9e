// Mail: the status, the automations, the listed mails and the shared mailboxes.
import { DELAI_LONG_MS } from '../api';
import { jsonCall } from '../data/query';
import { pathSegment } from '../files';

/** The modules that read mail: their tool's page also holds the company's mail settings. */
export const MAIL_MODULES: ReadonlySet<string> = new Set(['gmail', 'outlook_mail']);

export interface MailStatus {
  /** Connected boxes the caller reads. */
  mailboxes: number;
  /** When the company switched sorting on. */
  sorting_since?: string | null;
}

export interface MailAutomation {
  standard: string;
  in_service: boolean;
  cron: string;
}

export interface MailSummary {
  id: string;
  /** The id of the box it came from. */
  mailbox: string;
  from_name: string | null;
  from_address: string | null;
  subject: string | null;
  case: string | null;
  sent_at: string;
}

export interface MailListPage {
  emails: MailSummary[];
  /** A further page exists. */
  next: boolean;
}

export interface MailAnswer {
  question: string;
  answer: string;
  tag: string | null;
  importance: number;
  urgency: number;
  confidence: number | null;
  probability: number | null;
}

/** Why the sorting put a mail in its case. */
export interface MailWhy {
  filed_by_rule: boolean;
  importance: number;
  urgency: number;
  thresholds: { importance: number; urgency: number };
  answers: MailAnswer[];
  tags: string[];
}

export interface MailDetail extends MailSummary {
  to_addresses: string[];
  cc_addresses: string[];
  attachment_names: string[];
  /** Plain text, never HTML. */
  message: string;
  why: MailWhy | null;
}

export const loadMailStatus = () => jsonCall<MailStatus>('/mail/status', 'GET');

export async function loadMailAutomations(): Promise<MailAutomation[]> {
  const answer = await jsonCall<{ automations?: MailAutomation[] }>('/mail/automations', 'GET');
  return answer?.automations ?? [];
}

export const putMailAutomation = (id: string, enabled: boolean) => jsonCall(`/mail/automations/${pathSegment(id)}`, 'PUT', { enabled });

export async function loadMails(query: string, mailCase: string, page: number): Promise<MailListPage> {
  const answer = await jsonCall<Partial<MailListPage>>(`/mail/emails?${new URLSearchParams({ q: query, case: mailCase, page: String(page) })}`, 'GET');
  return { emails: Array.isArray(answer?.emails) ? answer.emails : [], next: answer?.next === true };
}

export const loadMail = (id: string) => jsonCall<MailDetail>(`/mail/emails/${pathSegment(id)}`, 'GET');

export const addSharedMailbox = (address: string) => jsonCall<{ added?: boolean }>('/mail/shared-mailboxes', 'POST', { address }, {}, DELAI_LONG_MS);
