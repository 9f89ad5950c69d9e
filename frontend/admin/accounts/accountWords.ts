// The accounts section's rules and wording, as pure functions over the records.
import { shift, type ComputePositionConfig } from '@floating-ui/react-dom';
import { formatDateTime } from '../../core/dates';
import type { Role, User } from '../../core/data/records';
import type { NodeEvent } from '../../core/data/relations';
import { ROLE_LABELS, assignableRoles, canChangeRole, hasCapability, roleRank } from '../../core/rules';
import { haystackHolds, searchHaystack, searchWords } from '../../frame/kit/fields';

const frenchOrder = new Intl.Collator('fr-FR').compare;

/** What each role may do; the occasional role's quota is empty until the quotas are in. */
export function roleBlurb(role: Role, occasionalQuota: number | null): string {
  switch (role) {
    case 'occasional':
      return occasionalQuota === null ? '' : `Jusqu’à ${occasionalQuota.toLocaleString('fr-FR')} crédits, passage automatique en membre au-delà.`;
    case 'member':
      return 'Travaille dans ses espaces de travail.';
    case 'admin':
      return 'Gère les rôles, les espaces de travail, etc.';
    case 'integrator':
      return 'Société partenaire.';
    case 'superadmin':
      return 'L’éditeur de Kelvo.';
  }
}

/** The occasional role's monthly quota among the credit quotas' rows, or null. */
export function occasionalQuota(quotas: readonly Record<string, unknown>[] | null): number | null {
  const found = quotas?.find((entry) => entry.role === 'occasional');
  const quota = Number(found?.monthly_quota);
  return found && Number.isFinite(quota) ? quota : null;
}

// ---- Ordering, search and paging

export type AccountSort = 'name' | 'created';
export const PAGE_STEP = 6;

export const displayName = (account: Pick<User, 'name' | 'email'>): string => account.name || account.email;

export function sortAccounts(accounts: readonly User[], sort: AccountSort): User[] {
  const byName = (a: User, b: User) => frenchOrder(displayName(a), displayName(b));
  if (sort === 'name') return [...accounts].sort(byName);
  return [...accounts].sort((a, b) => (b.created_at ?? '').localeCompare(a.created_at ?? '') || byName(a, b));
}

/** Each account with its name and e-mail folded once, so that a keystroke only compares. */
export function searchIndex(accounts: readonly User[]): { account: User; text: string }[] {
  return accounts.map((account) => ({ account, text: searchHaystack(account.name, account.email) }));
}

/** The accounts whose name or e-mail holds every word of the query, as the kit's `matchesSearch` tells. */
export function searchAccounts(index: readonly { account: User; text: string }[], query: string): User[] {
  const words = searchWords(query);
  return index.filter((entry) => haystackHolds(entry.text, words)).map((entry) => entry.account);
}

/** The word after the count of accounts still hidden: " autre", with an "s" above 1. */
export const moreWord = (rest: number): string => (rest > 1 ? ' autres' : ' autre');

// ---- New accounts

export const NEW_ACCOUNT_EMAIL = /^[^\s@]+@[^\s@.]+(\.[^\s@.]+)+$/;

/** Why the typed address cannot be an account's, or null; names the likely swap of the two fields. */
export function emailProblem(name: string, email: string): string | null {
  const address = email.trim();
  if (NEW_ACCOUNT_EMAIL.test(address)) return null;
  const swapped = NEW_ACCOUNT_EMAIL.test(name.trim()) ? ' : le nom et l’adresse semblent inversés' : '';
  return `« ${address} » n’est pas une adresse e-mail${swapped}.`;
}

export function invitationNotice(email: string, ssoLabel: string | null): string {
  return ssoLabel === null
    ? `Invitation envoyée à ${email} : un lien de connexion valable sept jours.`
    : `Invitation envoyée à ${email} : elle se connectera avec son compte ${ssoLabel}.`;
}

// ---- Roles from the menu

type Actor = Pick<User, 'id' | 'role' | 'active'>;

/** The roles the menu offers for an account: its own and those the actor may give, never the occasional one. */
export function menuRoles(actor: Actor, account: Actor): Role[] {
  if (!account.active || !canChangeRole(actor, account)) return [];
  const assignable = new Set(assignableRoles(actor.role));
  return (Object.keys(ROLE_LABELS) as Role[]).filter((role) => role !== 'occasional' && (role === account.role || assignable.has(role)));
}

/** Giving a role that administers, above the account's present one, is confirmed first. */
export function roleNeedsConfirmation(current: Role | undefined, chosen: Role): boolean {
  return hasCapability(chosen, 'administer') && roleRank(chosen) > roleRank(current);
}

// ---- History

export const ACCOUNT_EVENT_TEXTS: Readonly<Record<string, (payload: Record<string, unknown>) => string>> = {
  'admin.user.created': (payload) => `a créé le compte${typeof payload.role === 'string' ? ` (${roleLabel(payload.role)})` : ''}`,
  'admin.user.renamed': () => 'a renommé le compte',
  'admin.user.role_changed': (payload) =>
    `a changé le rôle${typeof payload.from === 'string' && typeof payload.to === 'string' ? ` : ${roleLabel(payload.from)} → ${roleLabel(payload.to)}` : ''}`,
  'admin.user.deactivated': () => 'a désactivé le compte',
  'admin.user.reactivated': () => 'a réactivé le compte',
};

export const EVENT_CHANNELS: Readonly<Record<string, string>> = {
  mcp: 'par une IA externe (MCP)',
  assistant: 'par l’assistant',
  automation: 'par une automatisation',
};

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

function roleLabel(role: string): string {
  return ROLE_LABELS[role as Role] ?? role;
}

/** Who did it: an account's name, a deleted account, or the service itself. */
export function eventActor(actor: string | null, accounts: readonly User[]): string {
  const account = actor ? accounts.find((entry) => entry.id === actor) : undefined;
  if (account) return displayName(account);
  return actor && UUID.test(actor) ? 'une personne désactivée' : 'Kelvo';
}

/** The words of one event, or null for a type this screen does not tell. */
export function historyLine(event: NodeEvent, accounts: readonly User[]): string | null {
  const text = ACCOUNT_EVENT_TEXTS[event.type];
  if (!text) return null;
  const payload = event.payload ?? {};
  const channel = typeof payload.channel === 'string' ? EVENT_CHANNELS[payload.channel] : undefined;
  return `${formatDateTime(event.at)} — ${eventActor(event.actor, accounts)} ${text(payload)}${channel ? `, ${channel}` : ''}`;
}

// ---- The row's menu

export const ACCOUNT_MENU_WIDTH = 280;
const EDGE = 8;

/** Where the menu goes: at the pointer, moved by its own size to stay 8 px inside the window. */
export const ACCOUNT_MENU_PLACEMENT = {
  strategy: 'fixed',
  placement: 'bottom-start',
  middleware: [shift({ padding: EDGE, crossAxis: true })],
} satisfies Partial<ComputePositionConfig>;
