// Reference data: loaded once per signed-in user and handed to every screen.
import { row, rows } from '../api';
import { hasCapability } from '../rules';
import { USER_ACCOUNT_COLUMNS, USER_SELF_COLUMNS, USER_SHORT_COLUMNS, enc } from './query';
import type { EdgeKind, Membership, NodeType, ReferenceData, Setting, User, Workspace } from './records';

const frenchOrder = new Intl.Collator('fr-FR').compare;

export const CURRENT_ACCOUNT_MISSING = 'le compte courant est introuvable';

async function loadUsers(userId: string): Promise<Pick<ReferenceData, 'users' | 'accounts' | 'me'>> {
  const me = await row<User>(`users?id=eq.${enc(userId)}&select=${USER_SELF_COLUMNS}`);
  if (!me) throw new Error(CURRENT_ACCOUNT_MISSING);
  const administers = hasCapability(me.role, 'administer');
  const users = await rows<User>(`users?select=${administers ? USER_ACCOUNT_COLUMNS : USER_SHORT_COLUMNS}`);
  return { users, accounts: administers ? users : [], me };
}

function sortSettings(settingRows: Setting[]): Pick<ReferenceData, 'settings' | 'userSettings'> {
  const settings: Record<string, unknown> = {};
  const userSettings: Record<string, Record<string, unknown>> = {};
  for (const setting of settingRows) {
    if (setting.workspace !== null) continue;
    if (setting.user_id === null) settings[setting.key] = setting.value;
    else (userSettings[setting.user_id] ??= {})[setting.key] = setting.value;
  }
  return { settings, userSettings };
}

export async function loadReference(userId: string): Promise<ReferenceData> {
  const [types, edgeKinds, workspaces, people, memberships, settingRows, templateRows, preferred, providers] = await Promise.all([
    rows<NodeType>('node_types?select=*'),
    rows<EdgeKind>('edge_kinds?select=*'),
    rows<Workspace>('workspaces?select=code,label,private_to,confidentiality,archived'),
    loadUsers(userId),
    rows<Membership>('user_workspaces?select=user_id,workspace,read_only'),
    rows<Setting>('settings?select=key,value,workspace,user_id'),
    rows<{ key: string; origin: string; tree: unknown }>('ui_templates?select=key,origin,tree&order=origin.desc'),
    rows<{ type: string; workspace: string }>('type_preferred_workspaces?select=type,workspace'),
    rows<{ key: string }>('provider_modules?select=key&key=in.(gmail,outlook_mail)'),
  ]);
  const { settings, userSettings } = sortSettings(settingRows);
  // Rows come by descending origin: a later row replaces an earlier one, so the first origin wins.
  const templates: Record<string, unknown> = {};
  for (const template of templateRows) templates[template.key] = template.tree;
  return {
    types: [...types].sort((a, b) => frenchOrder(a.label, b.label)),
    edgeKinds,
    workspaces: [...workspaces].sort((a, b) => frenchOrder(a.label, b.label)),
    ...people,
    memberships,
    settings,
    userSettings,
    templates,
    preferredWorkspaces: Object.fromEntries(preferred.map((p) => [p.type, p.workspace])),
    mailScreen: providers.length > 0 && 'mail.retrieval' in settings,
  };
}

/** A user's own value for a setting, else the company's. */
export function settingValue(reference: ReferenceData, userId: string, key: string): unknown {
  const own = reference.userSettings[userId];
  return own && key in own ? own[key] : reference.settings[key];
}
