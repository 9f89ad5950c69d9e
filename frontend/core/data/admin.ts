// Settings, workspaces, accounts, mail boxes, the assistant's reviews, credits and footprint.
import { PublicError, row, rows, write } from '../api';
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
  return (await row<{ value: unknown }>(`settings?select=value&key=eq.${enc(key)}&user_id=eq.${enc(userId)}&workspace=is.null`))?.value;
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
  return row(`users?id=eq.${enc(userId)}&select=welcomed_at,news_seen_at`);
}

async function procedure(name: string, args: Record<string, unknown> = {}): Promise<void> {
  await write(`rpc/${name}`, 'POST', args, 'return=minimal');
}

export const markWelcomed = () => procedure('mark_welcomed');
export const markNewsSeen = () => procedure('mark_news_seen');
/** Sets the company's welcome page; null removes it. */
export const setWelcomePage = (nodeId: string | null) => procedure('set_welcome_page', { p_node: nodeId });
/** Sets the company's news page, shown anew to everyone even when it is the same note; null removes it. */
export const setNewsPage = (nodeId: string | null) => procedure('set_news_page', { p_node: nodeId });

// ---- Accounts

export async function renameUser(id: string, name: string): Promise<void> {
  await write(`users?id=eq.${enc(id)}`, 'PATCH', { name }, 'return=minimal');
}

export async function setUserRole(id: string, role: Role): Promise<void> {
  await write(`users?id=eq.${enc(id)}`, 'PATCH', { role }, 'return=minimal');
}

export async function createUser(email: string, name: string, role: Role): Promise<User> {
  const [created] = await write<User>('users', 'POST', { email, name, role });
  return created!;
}

/** The server's words when a change would leave the company without an active administrator. */
export const LAST_ADMIN_REFUSAL = 'the last active admin cannot be removed';

export const setAccountActive = (userId: string, active: boolean) => procedure('set_account_active', { p_user: userId, p_active: active });
export const deactivateMe = () => procedure('deactivate_me');

export async function neverSignedIn(): Promise<string[]> {
  return (await write<{ user_id: string }>('rpc/accounts_never_signed_in', 'POST', {})).map((entry) => entry.user_id);
}

export function accountEvents(limit: number, userId?: string | null): Promise<NodeEvent[]> {
  const subject = userId ? `&subject=eq.${enc(userId)}` : '';
  return rows<NodeEvent>(`events?select=id,at,type,actor,subject,payload&type=like.admin.user.*${subject}&order=at.desc&limit=${limit}`);
}

/** Invites an existing account; `via` and the single sign-on's label when the company has one. */
export async function inviteAccount(email: string, via?: string, label?: string): Promise<void> {
  await jsonCall('/auth/invitations', 'POST', { email, ...(via ? { via } : {}), ...(label ? { label } : {}) });
}

// ---- Workspaces

export async function addMembership(workspace: string, userId: string): Promise<void> {
  await write('user_workspaces', 'POST', { user_id: userId, workspace }, 'resolution=ignore-duplicates,return=minimal');
}

export async function setMembershipReadOnly(workspace: string, userId: string, readOnly: boolean): Promise<void> {
  const changed = await write(
    `user_workspaces?user_id=eq.${enc(userId)}&workspace=eq.${enc(workspace)}&select=user_id`,
    'PATCH',
    { read_only: readOnly },
    'return=representation',
  );
  if (changed.length === 0) throw new PublicError('level_unchanged', 'Le niveau n’a pas été changé.', false);
}

/** The server removes nothing it refuses (an account above the caller's rank): the removed rows tell. */
export async function removeMembership(workspace: string, userId: string): Promise<void> {
  const removed = await write(
    `user_workspaces?user_id=eq.${enc(userId)}&workspace=eq.${enc(workspace)}&select=user_id`,
    'DELETE',
    undefined,
    'return=representation',
  );
  if (removed.length === 0) throw new PublicError('membership_kept', 'La personne n’a pas été retirée de cet espace.', false);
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
  const found = await rows<Pick<Mailbox, 'subject_weights'>>(`mailboxes?select=subject_weights&id=eq.${enc(id)}`);
  if (found.length !== 1) throw mailboxGone();
  return found[0]!.subject_weights;
}

export async function saveSubjectWeights(id: string, weights: Record<string, number>): Promise<void> {
  const written = await write(`mailboxes?id=eq.${enc(id)}&select=id`, 'PATCH', { subject_weights: weights });
  if (written.length !== 1) throw mailboxGone();
}

// ---- The assistant's monthly review

export interface AssistantReview {
  /** The first day of the month reviewed, "YYYY-MM-01". */
  month: string;
  /** Ratings from 1 to 5. */
  useful: number;
  accurate: number;
  trust: number;
  progress: number;
  wish: string | null;
}

/** A month's figures, and the month before's under the same keys followed by "_prev". */
export type AssistantRecap = Record<'conversations' | 'files_analyzed' | 'files_generated' | 'conversations_prev' | 'files_analyzed_prev' | 'files_generated_prev', number>;

export function assistantReviews(userId: string): Promise<AssistantReview[]> {
  return rows<AssistantReview>(`assistant_reviews?user_id=eq.${enc(userId)}&select=month,useful,accurate,trust,progress,wish&order=month.asc`);
}

export async function saveAssistantReview(userId: string, review: AssistantReview): Promise<void> {
  await write(
    'assistant_reviews?on_conflict=user_id,month',
    'POST',
    { user_id: userId, ...review, updated_at: new Date().toISOString() },
    MERGE,
  );
}

export async function assistantRecap(month: string): Promise<AssistantRecap | undefined> {
  return (await write<AssistantRecap>('rpc/assistant_recap', 'POST', { for_month: month }))[0];
}

// ---- Credits and footprint: sums the server counts over a monthly cycle.

/** Credits used, split by part and by level. */
export interface CreditCounts {
  used: number;
  quota: number;
  conversations: number;
  automations: number;
  system: number;
  everyday: number;
  analysis: number;
  in_depth: number;
  image: number;
  ocr: number;
  /** the first day after the cycle, "YYYY-MM-DD" */
  cycle_end: string;
}

export interface MyCredits extends CreditCounts {
  role: Role;
}

export interface CompanyCredits extends CreditCounts {
  cycle_start: string;
}

export interface DailyCredits {
  day: string;
  credits: number;
}

export interface PersonCredits {
  user_id: string;
  name: string | null;
  role: Role;
  used: number;
  quota: number;
  conversations: number;
  automations: number;
  system: number;
}

export interface TopConsumption {
  node_id: string | null;
  part: 'conversation' | 'automation';
  key: string | null;
  title: string | null;
  personal: boolean;
  runs: number;
  level: string | null;
  credits: number;
}

/** One cycle's footprint: grams of CO2e, millilitres of water; the month's totals are projected while it runs. */
export interface FootprintRow {
  cycle_start: string;
  cycle_end: string;
  measured_since: string | null;
  ongoing: boolean;
  month_g: number | null;
  measured_g: number | null;
  month_water_ml: number | null;
  measured_water_ml: number | null;
  hosting_g: number | null;
  everyday_g: number | null;
  analysis_g: number | null;
  in_depth_g: number | null;
  image_g: number | null;
  ocr_g: number | null;
  background_g: number | null;
}

type Rows = Promise<Record<string, unknown>[]>;
const fn = <T = Record<string, unknown>>(name: string, args: Record<string, unknown> = {}): Promise<T[]> => write<T>(`rpc/${name}`, 'POST', args);
const first = async <T>(rows: Promise<T[]>): Promise<T | null> => (await rows)[0] ?? null;

export const myCredits = () => first(fn<MyCredits>('my_credits'));
export const myTopConsumption = () => fn<TopConsumption>('my_top_consumption');
export const companyCredits = () => first(fn<CompanyCredits>('company_credits'));
/** Rows when the company's AI runs under a spending limit set at the provider. */
export const creditEnvelope = (): Rows => fn('credit_envelope');
export const companyFootprint = (offset: number) => first(fn<FootprintRow>('company_footprint', { p_offset: offset }));
export const myFootprint = (offset: number) => first(fn<FootprintRow>('my_footprint', { p_offset: offset }));
export const companyCreditsDaily = () => fn<DailyCredits>('company_credits_daily');
export const creditQuotas = (): Rows => fn('credit_quotas');
export const creditsByPerson = () => fn<PersonCredits>('credits_by_person');
export const personTopConsumption = (userId: string) => fn<TopConsumption>('person_top_consumption', { p_user: userId });

/** Bytes the company stores, or null when the server does not know. */
export async function companyStorage(): Promise<number | null> {
  const bytes = await jsonCall<unknown>('/db/rpc/company_storage', 'POST', {});
  return typeof bytes === 'number' && Number.isFinite(bytes) ? bytes : null;
}
