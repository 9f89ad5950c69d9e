// What the user may see and do, what outside AIs may reach, and how a node type describes its nodes. Pure
// rules over the reference data; the server enforces the same rights on its side.
import { formatDate, formatPropertyValue, relativeTime } from './dates';
import type {
  KindDef,
  Node,
  NodeType,
  Phase,
  PropertyDef,
  ReferenceData,
  Role,
  StatusDef,
  TypeSchema,
  User,
  Workspace,
} from './data/records';

const frenchOrder = new Intl.Collator('fr-FR').compare;

// ---- Workspaces

export function isPrivateSpace(workspace: Workspace): boolean {
  return Boolean(workspace.private_to);
}

export function workspaceByCode(ref: ReferenceData, code: string): Workspace | undefined {
  return ref.workspaces.find((workspace) => workspace.code === code);
}

export function isPrivateSpaceCode(ref: ReferenceData, code: string): boolean {
  const workspace = workspaceByCode(ref, code);
  return workspace ? isPrivateSpace(workspace) : false;
}

export function spaceLabel(ref: ReferenceData, code: string, userId: string): string {
  const workspace = workspaceByCode(ref, code);
  if (!workspace) return code;
  if (workspace.private_to === userId) return 'Personnel';
  return workspace.label || code;
}

export function personalSpaceCode(ref: ReferenceData, userId: string): string | undefined {
  return ref.workspaces.find((workspace) => workspace.private_to === userId)?.code;
}

export function spaceDotColor(code: string): string | undefined {
  return code === 'common' ? 'var(--space-common)' : undefined;
}

export function memberSpaceCodes(ref: ReferenceData, userId: string): string[] {
  return ref.memberships.filter((m) => m.user_id === userId).map((m) => m.workspace);
}

export function memberSpaces(ref: ReferenceData, userId: string): Workspace[] {
  const codes = new Set(memberSpaceCodes(ref, userId));
  const spaces = ref.workspaces.filter((w) => codes.has(w.code) && !w.archived);
  return [...spaces.filter(isPrivateSpace), ...spaces.filter((w) => !isPrivateSpace(w))];
}

export function canWriteSpace(ref: ReferenceData, userId: string, code: string): boolean {
  return ref.memberships.some((m) => m.user_id === userId && m.workspace === code && !m.read_only);
}

/** Membership aside, the owner of a private space writes in it. */
export function canWriteInSpace(ref: ReferenceData, userId: string, code: string): boolean {
  return workspaceByCode(ref, code)?.private_to === userId || canWriteSpace(ref, userId, code);
}

export function writableSpaces(ref: ReferenceData, userId: string): Workspace[] {
  return memberSpaces(ref, userId).filter((w) => canWriteSpace(ref, userId, w.code));
}

export function joinableSpaces(ref: ReferenceData, userId: string): Workspace[] {
  const codes = new Set(memberSpaceCodes(ref, userId));
  return ref.workspaces
    .filter((w) => !codes.has(w.code) && !isPrivateSpace(w) && !w.archived)
    .sort((a, b) => frenchOrder(a.label, b.label));
}

export function archivedSpaces(ref: ReferenceData): Workspace[] {
  return ref.workspaces.filter((w) => w.archived && !isPrivateSpace(w)).sort((a, b) => frenchOrder(a.label, b.label));
}

function memberIds(ref: ReferenceData, code: string): Set<string> {
  return new Set(ref.memberships.filter((m) => m.workspace === code).map((m) => m.user_id));
}

export function spaceUsers(ref: ReferenceData, code: string): User[] {
  const members = memberIds(ref, code);
  return ref.users.filter((user) => members.has(user.id));
}

export function invitableAccounts(ref: ReferenceData, code: string): User[] {
  const members = memberIds(ref, code);
  return ref.accounts
    .filter((account) => account.active && !members.has(account.id))
    .sort((a, b) => frenchOrder(a.name ?? a.email, b.name ?? b.email));
}

// ---- Roles

export const ROLES: readonly Role[] = ['occasional', 'member', 'admin', 'integrator', 'superadmin'];

export const ROLE_LABELS: Record<Role, string> = {
  occasional: 'Occasionnel',
  member: 'Membre',
  admin: 'Administrateur',
  integrator: 'Intégrateur',
  superadmin: 'Super-admin',
};

export type Capability = 'work' | 'use_mcp' | 'administer' | 'read_integrator_docs' | 'test_assistant' | 'name_superadmin';

const LOWEST_ROLE: Record<Capability, Role> = {
  work: 'occasional',
  use_mcp: 'member',
  administer: 'admin',
  read_integrator_docs: 'integrator',
  test_assistant: 'integrator',
  name_superadmin: 'superadmin',
};

/** Rank of a role; a role this client does not know ranks below every capability. */
export function roleRank(role: string | null | undefined): number {
  return ROLES.indexOf(role as Role);
}

export function hasCapability(role: string | null | undefined, capability: Capability): boolean {
  const rank = roleRank(role);
  return rank >= 0 && rank >= roleRank(LOWEST_ROLE[capability]);
}

export function assignableRoles(actorRole: string | null | undefined, occasionalAllowed = false): Role[] {
  const rank = roleRank(actorRole);
  return ROLES.filter((role, index) => index <= rank && (occasionalAllowed || role !== 'occasional'));
}

type Account = Pick<User, 'id' | 'role' | 'active'>;

export function canChangeRole(actor: Account, target: Account): boolean {
  return target.id !== actor.id && roleRank(target.role) <= roleRank(actor.role);
}

export function canToggleAccount(actor: Account, target: Account): boolean {
  return target.id !== actor.id && (roleRank(target.role) <= roleRank(actor.role) || Boolean(target.active));
}

// ---- Types and nodes

export type Presentation = 'conversation' | 'link' | 'grid' | 'file_tree' | 'content';
export type Entry<T> = T & { key: string };
export type StatusEntry = Entry<StatusDef>;

export const FIXED_FIELDS: Record<string, string> = {
  created_at: 'Créé',
  updated_at: 'Dernière activité',
  cron: 'Cadence',
  last_run_at: 'Dernier passage',
};

const RELATIVE_FIELDS = new Set(['created_at', 'updated_at', 'last_run_at']);

export function typeSchema(type: NodeType | undefined): TypeSchema {
  return type?.properties_schema ?? {};
}

export function typePresentation(type: NodeType | undefined): Presentation {
  const presentation = type?.behaviors?.presentation;
  switch (presentation) {
    case 'conversation':
    case 'link':
    case 'grid':
    case 'file_tree':
      return presentation;
    default:
      return 'content';
  }
}

function byOrder<T extends { order?: number }>(entries: Record<string, T> | undefined): Entry<T>[] {
  return Object.entries(entries ?? {})
    .map(([key, definition]) => ({ ...definition, key }))
    .sort((a, b) => (a.order ?? 99) - (b.order ?? 99));
}

export function typeStatuses(type: NodeType | undefined): StatusEntry[] {
  return byOrder(typeSchema(type).statuses);
}

export function typeKinds(type: NodeType | undefined): Entry<KindDef>[] {
  return byOrder(typeSchema(type).kinds);
}

export function typeProperties(type: NodeType | undefined): Entry<PropertyDef>[] {
  return byOrder(typeSchema(type).properties);
}

export function deprecatedProperties(type: NodeType | undefined): Entry<PropertyDef>[] {
  return Object.entries(type?.deprecated_properties ?? {}).map(([key, definition]) => ({ ...definition, key }));
}

export function statusOf(type: NodeType | undefined, key: string): StatusEntry {
  const status = typeSchema(type).statuses?.[key];
  return status ? { ...status, key } : { key, label: key, phase: 'todo' };
}

export function statusPhase(type: NodeType | undefined, key: string | null | undefined): Phase {
  return key ? statusOf(type, key).phase : 'todo';
}

export function kindLabel(type: NodeType | undefined, key: string | null | undefined): string {
  if (!key) return '';
  return typeSchema(type).kinds?.[key]?.label ?? key;
}

export function propertyFormat(definition: PropertyDef | undefined): string | undefined {
  return definition?.format ?? definition?.items?.format;
}

export function fieldLabel(type: NodeType | undefined, field: string): string {
  const schema = typeSchema(type);
  if (field === 'planned_at') return schema.planned_label || 'Date planifiée';
  const fixed = FIXED_FIELDS[field];
  if (fixed) return fixed;
  return schema.properties?.[field]?.label ?? type?.content_schema?.[field]?.label ?? field;
}

export interface CardField {
  field: string;
  label: string;
  value: string;
}

function isEmpty(value: unknown): boolean {
  return value === null || value === undefined || value === '' || (Array.isArray(value) && value.length === 0);
}

export function cardFields(type: NodeType | undefined, node: Node, now: number = Date.now()): CardField[] {
  const fields: CardField[] = [];
  for (const field of typeSchema(type).card?.fields ?? []) {
    const label = fieldLabel(type, field);
    if (field === 'planned_at') {
      if (node.planned_at) fields.push({ field, label, value: formatDate(node.planned_at) });
      continue;
    }
    if (field in FIXED_FIELDS) {
      const value = (node as unknown as Record<string, unknown>)[field];
      if (typeof value === 'string') {
        fields.push({ field, label, value: RELATIVE_FIELDS.has(field) ? relativeTime(value, now).text : value });
      }
      continue;
    }
    const definition = typeSchema(type).properties?.[field] ?? type?.content_schema?.[field];
    const value = node.properties?.[field] ?? node.content_json?.[field];
    if (definition && !isEmpty(value)) {
      fields.push({ field, label, value: formatPropertyValue(value, propertyFormat(definition)) });
    }
  }
  return fields;
}

export function canEditNode(ref: ReferenceData, node: Pick<Node, 'run_as' | 'workspace'>, userId: string): boolean {
  return (!node.run_as || node.run_as === userId) && canWriteSpace(ref, userId, node.workspace);
}

export interface StatusOption {
  key: string;
  label: string;
  phase: Phase;
  disabled: boolean;
  hint?: string;
}

// Moves anyone may make on an automation that runs as someone else.
const SHARED_MOVES = new Set(['live>paused', 'paused>live', 'error>live']);

export function automationStatusOptions(
  ref: ReferenceData,
  type: NodeType | undefined,
  node: Pick<Node, 'status' | 'run_as'>,
  userId: string,
): StatusOption[] {
  const statuses = typeStatuses(type);
  const enabled = (status: StatusEntry): StatusOption => ({ key: status.key, label: status.label, phase: status.phase, disabled: false });
  if (!type?.behaviors?.schedulable) return statuses.map(enabled);
  const runner = ref.users.find((user) => user.id === node.run_as)?.name || 'son exécutant';
  return statuses.map((status) => {
    const disabled = (hint: string): StatusOption => ({ ...enabled(status), disabled: true, hint });
    if (status.key === node.status) return enabled(status);
    if (status.key === 'error') return disabled('Posé par Kelvo après trois échecs de suite');
    if (node.run_as) {
      if (userId === node.run_as || SHARED_MOVES.has(`${node.status}>${status.key}`)) return enabled(status);
      return disabled(`Réservé à ${runner}, au nom de qui elle s’exécute`);
    }
    if (status.key === 'paused') return disabled('Elle n’est pas encore en service');
    return enabled(status);
  });
}

export function failureNotice(type: NodeType | undefined, node: Pick<Node, 'status' | 'failure_count'>): string | undefined {
  const count = node.failure_count ?? 0;
  if (!type?.behaviors?.schedulable || (node.status !== 'live' && node.status !== 'error') || count < 1) return undefined;
  const plural = count > 1 ? 's' : '';
  const next =
    count >= 3
      ? ' Exécutions suspendues : remettez-la en service pour réessayer.'
      : ' Nouvelle tentative à la prochaine échéance.';
  return `${count} échec${plural} consécutif${plural}.${next}`;
}

// ---- What outside AIs may reach (MCP)

/** The company's modules closed to outside AIs. */
export const MCP_CLOSED_SETTING = 'mcp.modules.off';
/** The person's own modules opened to outside AIs. */
export const MCP_OPENED_SETTING = 'mcp.modules.on';

/** `mcp.modules.off` as a list of keys: anything but a list of texts counts as empty. */
export function closedMcpModules(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((key): key is string => typeof key === 'string') : [];
}

/** The setting with keys closed (`open` false) or opened, the rest kept as it was. */
export function withMcpModules(current: readonly string[], keys: readonly string[], open: boolean): string[] {
  const kept = current.filter((key) => !keys.includes(key));
  return open ? kept : [...kept, ...keys.filter((key, at) => keys.indexOf(key) === at)];
}
