// Settings, workspaces, accounts, mail boxes, the assistant's reviews, credits and footprint.
import { PublicError, call, responseError, row, rows, write } from '../api';
import { enc, jsonCall } from './query';
import type { Role, User } from './records';
import type { NodeEvent } from './relations';

const MERGE = 'resolution=merge-duplicates,return=minimal';

// ---- Settings

function saveSetting(userId: string | null, key: string, value: unknown): Promise<unknown> {
  return write('settings?on_conflict=key,workspace,user_id', 'POST', { key, workspace: null, user_id: userId, value }, MERGE);
}

export async function saveUserSetting(userId: string, key: string, value: unknown): Promise<void> {
  await saveSetting(userId, key, value);
}

export async function saveCompanySetting(key: string, value: unknown): Promise<void> {
  await saveSetting(null, key, value);
}

/** A company-wide setting as stored now, for a write that must not undo a change made meanwhile. */
export async function readCompanySetting(key: string): Promise<unknown> {
  return (await row<{ value: unknown }>(`settings?select=value&key=eq.${enc(key)}&user_id=is.null&workspace=is.null`))?.value;
}

export async function readUserSetting(userId: string, key: string): Promise<unknown> {
  return (await row<{ value: unknown }>(`settings?select=value&key=eq.${enc(key)}&user_id=eq.${userId}&workspace=is.null`))?.value;
}

export async function newsPageSetting(): Promise<unknown> {
  const found = await row<{ value: unknown }>('settings?select=value&key=eq.company.news_page&workspace=is.null&user_id=is.null');
  return found?.value ?? {};
}

export async function setPreferredWorkspace(type: string, workspace: string | null): Promise<void> {
  if (workspace === null) await write(`type_preferred_workspaces?type=eq.${enc(type)}`, 'DELETE', undefined, 'return=minimal');
  else await write('type_preferred_workspaces?on_conflict=type', 'POST', { type, workspace }, MERGE);
}

// ---- Welcome and news

export function welcomeState(userId: string): Promise<{ welcomed_at: string | null; news_seen_at: string | null } | null> {
  return row(`users?id=eq.${userId}&select=welcomed_at,news_seen_at`);
}

async function procedure(name: string, args: Record<string, unknown> = {}): Promise<void> {
  await write(`rpc/${name}`, 'POST', args, 'return=minimal');
}

export const markWelcomed = () => procedure('mark_welcomed');
export const markNewsSeen = () => procedure('mark_news_seen');
export const setWelcomePage = (nodeId: string) => procedure('set_welcome_page', { p_node: nodeId });
export const setNewsPage = (nodeId: string) => procedure('set_news_page', { p_node: nodeId });

// ---- Accounts

export async function renameUser(id: string, name: string): Promise<void> {
  await write(`users?id=eq.${id}`, 'PATCH', { name }, 'return=minimal');
}

export async function setUserRole(id: string, role: Role): Promise<void> {
  await write(`users?id=eq.${id}`, 'PATCH', { role }, 'return=minimal');
}

export async function createUser(email: string, name: string, role: Role): Promise<User> {
  const [created] = await write<User>('users', 'POST', { email, name, role });
  return created!;
}

export const setAccountActive = (userId: string, active: boolean) => procedure('set_account_active', { p_user: userId, p_active: active });
export const deactivateMe = () => procedure('deactivate_me');

export async function neverSignedIn(): Promise<string[]> {
  return (await write<{ user_id: string }>('rpc/accounts_never_signed_in', 'POST', {})).map((entry) => entry.user_id);
}

export function accountEvents(limit: number, userId?: string | null): Promise<NodeEvent[]> {
  const subject = userId ? `&subject=eq.${userId}` : '';
  return rows<NodeEvent>(`events?select=id,at,type,actor,subject,payload&type=like.admin.user.*${subject}&order=at.desc&limit=${limit}`);
}

export async function inviteAccount(email: string, via?: string): Promise<void> {
  await jsonCall('/auth/invitations', 'POST', via ? { email, via } : { email });
}

// ---- Workspaces

export async function addMembership(workspace: string, userId: string): Promise<void> {
  await write('user_workspaces', 'POST', { user_id: userId, workspace }, 'resolution=ignore-duplicates,return=minimal');
}

export async function setMembershipReadOnly(workspace: string, userId: string, readOnly: boolean): Promise<void> {
  const changed = await write(
    `user_workspaces?user_id=eq.${userId}&workspace=eq.${enc(workspace)}&select=user_id`,
    'PATCH',
    { read_only: readOnly },
    'return=representation',
  );
  if (changed.length === 0) throw new PublicError('level_unchanged', 'Le niveau n’a pas été changé.', false);
}

export async function removeMembership(workspace: string, userId: string): Promise<void> {
  const response = await call(`/db/user_workspaces?user_id=eq.${userId}&workspace=eq.${enc(workspace)}`, { method: 'DELETE' });
  if (!response.ok) throw await responseError(response);
}

export async function unarchiveWorkspace(code: string): Promise<void> {
  await write(`workspaces?code=eq.${enc(code)}`, 'PATCH', { archived: false }, 'return=minimal');
}

// ---- Mail boxes

export interface Mailbox {
  id: string;
  provider: string;
  address: string;
  shared: boolean;
  subject_weights: Record<string, number> | null;
  last_sync_at: string | null;
  last_error: string | null;
  last_error_at: string | null;
}

function mailboxGone(): PublicError {
  return new PublicError('mailbox_gone', 'Vous n’avez plus accès à cette boîte.', false, 'error', 403);
}

export function listMailboxes(): Promise<Mailbox[]> {
  return rows<Mailbox>('mailboxes?select=id,provider,address,shared,subject_weights,last_sync_at,last_error,last_error_at&order=address');
}

export async function mailboxSubjectWeights(id: string): Promise<Mailbox['subject_weights']> {
  const found = await rows<Pick<Mailbox, 'subject_weights'>>(`mailboxes?select=subject_weights&id=eq.${id}`);
  if (found.length !== 1) throw mailboxGone();
  return found[0]!.subject_weights;
}

export async function saveSubjectWeights(id: string, weights: Record<string, number>): Promise<void> {
  const written = await write(`mailboxes?id=eq.${id}&select=id`, 'PATCH', { subject_weights: weights });
  if (written.length !== 1) throw mailboxGone();
}

// ---- The assistant's monthly review

export interface AssistantReview {
  month: string;
  useful: number | null;
  accurate: number | null;
  trust: number | null;
  progress: number | null;
  wish: string | null;
}

export function assistantReviews(userId: string): Promise<AssistantReview[]> {
  return rows<AssistantReview>(`assistant_reviews?user_id=eq.${userId}&select=month,useful,accurate,trust,progress,wish&order=month.asc`);
}

export async function saveAssistantReview(userId: string, review: AssistantReview): Promise<void> {
  await write(
    'assistant_reviews?on_conflict=user_id,month',
    'POST',
    { user_id: userId, ...review, updated_at: new Date().toISOString() },
    MERGE,
  );
}

export async function assistantRecap(month: string): Promise<Record<string, unknown> | undefined> {
  return (await write('rpc/assistant_recap', 'POST', { for_month: month }))[0];
}

// ---- Credits and footprint: the functions' own columns, read by the screens.

type Rows = Promise<Record<string, unknown>[]>;
const fn = (name: string, args: Record<string, unknown> = {}): Rows => write(`rpc/${name}`, 'POST', args);

export const myCredits = (): Rows => fn('my_credits');
export const myTopConsumption = (): Rows => fn('my_top_consumption');
export const companyCredits = (): Rows => fn('company_credits');
export const creditEnvelope = (): Rows => fn('credit_envelope');
export const companyFootprint = (offset: number): Rows => fn('company_footprint', { p_offset: offset });
export const myFootprint = (offset: number): Rows => fn('my_footprint', { p_offset: offset });
export const companyCreditsDaily = (): Rows => fn('company_credits_daily');
export const creditQuotas = (): Rows => fn('credit_quotas');
export const creditsByPerson = (): Rows => fn('credits_by_person');
export const personTopConsumption = (userId: string): Rows => fn('person_top_consumption', { p_user: userId });

export async function companyStorage(): Rows {
  return (await jsonCall<Record<string, unknown>[]>('/db/rpc/company_storage', 'POST', {})) ?? [];
}
