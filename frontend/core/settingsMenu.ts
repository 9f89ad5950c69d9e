// The settings menu: its groups and items, and which item a route belongs to.
import type { Route } from './router';
import { PRODUCT_DOMAIN } from './settings';

const docsOverride: unknown = import.meta.env.VITE_KELVO_INTEGRATOR_DOCS_URL;
/** Base address of the integrator documentation site the frame links to (a build setting). */
export const INTEGRATOR_DOCS_URL =
  typeof docsOverride === 'string' && docsOverride.trim() ? docsOverride.trim() : `https://docs.${PRODUCT_DOMAIN}`;

export type SettingsItemId =
  | 'profile'
  | 'mail'
  | 'mcp'
  | 'my-credits'
  | 'appearance'
  | 'context'
  | 'my-tools'
  | 'company'
  | 'users'
  | 'company-tools'
  | 'company-credits'
  | 'footprint'
  | 'publications'
  | 'workspaces'
  | 'types';

export interface SettingsItem {
  id: SettingsItemId;
  icon: string;
  label: string;
  route: Route;
}

export interface SettingsGroup {
  label: string;
  items: SettingsItem[];
}

export interface SettingsMenuFlags {
  admin: boolean;
  mobile: boolean;
  /** The reference data's `mailScreen`. */
  mailScreen: boolean;
}

type Shown = (flags: SettingsMenuFlags) => boolean;
const always: Shown = () => true;
const withMail: Shown = (flags) => flags.mailScreen;
const administrators: Shown = (flags) => flags.admin;
const administratorsOffMobile: Shown = (flags) => flags.admin && !flags.mobile;

const MENU: { label: string; items: (SettingsItem & { shown: Shown })[] }[] = [
  {
    label: 'Vous',
    items: [
      { id: 'profile', icon: 'user', label: 'Mon profil', route: { screen: 'profile' }, shown: always },
      { id: 'mail', icon: 'mail', label: 'Courrier', route: { screen: 'mail' }, shown: withMail },
      { id: 'mcp', icon: 'link', label: 'MCP', route: { screen: 'profile', key: 'mcp' }, shown: always },
      { id: 'my-credits', icon: 'table', label: 'Consommation', route: { screen: 'profile', key: 'credits' }, shown: always },
    ],
  },
  {
    label: 'Mon assistant',
    items: [
      { id: 'appearance', icon: 'sparkles', label: 'Apparence', route: { screen: 'settings' }, shown: always },
      { id: 'context', icon: 'book-open', label: 'Ce qu’il sait de moi', route: { screen: 'settings', key: 'context' }, shown: always },
      { id: 'my-tools', icon: 'wrench', label: 'Ses outils', route: { screen: 'outils' }, shown: always },
    ],
  },
  {
    label: 'Entreprise',
    items: [
      { id: 'company', icon: 'building-2', label: 'Général', route: { screen: 'company' }, shown: always },
      { id: 'users', icon: 'users-round', label: 'Comptes', route: { screen: 'users' }, shown: administrators },
      { id: 'company-tools', icon: 'wrench', label: 'Outils', route: { screen: 'company', key: 'tools' }, shown: administrators },
      { id: 'company-credits', icon: 'table', label: 'Consommation', route: { screen: 'company', key: 'credits' }, shown: administrators },
      { id: 'footprint', icon: 'leaf', label: 'Environnement', route: { screen: 'company', key: 'footprint' }, shown: administratorsOffMobile },
      { id: 'publications', icon: 'globe', label: 'Publications', route: { screen: 'company', key: 'publications' }, shown: administratorsOffMobile },
      { id: 'workspaces', icon: 'layers', label: 'Espaces de travail', route: { screen: 'workspaces' }, shown: always },
      { id: 'types', icon: 'layout-list', label: 'Types de documents', route: { screen: 'types' }, shown: always },
    ],
  },
];

export function settingsMenu(flags: SettingsMenuFlags): SettingsGroup[] {
  return MENU.map((group) => ({
    label: group.label,
    items: group.items.filter((item) => item.shown(flags)).map(({ shown: _shown, ...item }) => item),
  }));
}

export type CompanySection = 'general' | 'tools' | 'credits' | 'footprint' | 'publications';

/** The section of the company screen a route key names; any unknown key is a tool page. */
export function companySection(key: string | undefined): CompanySection {
  if (!key) return 'general';
  if (key === 'credits' || key === 'footprint' || key === 'publications') return key;
  return 'tools';
}

const COMPANY_ITEMS: Record<CompanySection, SettingsItemId> = {
  general: 'company',
  tools: 'company-tools',
  credits: 'company-credits',
  footprint: 'footprint',
  publications: 'publications',
};

export function settingsItemOf(route: Pick<Route, 'screen' | 'key'>): SettingsItemId | undefined {
  switch (route.screen) {
    case 'preferences':
    case 'connexion':
    case 'bottomNav':
      return 'profile';
    case 'profile':
      return route.key === 'mcp' ? 'mcp' : route.key === 'credits' ? 'my-credits' : 'profile';
    case 'mail':
      return 'mail';
    case 'settings':
      return route.key === 'context' ? 'context' : 'appearance';
    case 'outils':
      return 'my-tools';
    case 'users':
      return 'users';
    case 'company':
      return COMPANY_ITEMS[companySection(route.key)];
    case 'workspaces':
      return 'workspaces';
    case 'types':
    case 'type':
      return 'types';
    default:
      return undefined;
  }
}

export function isSettingsRoute(route: Pick<Route, 'screen' | 'key'>): boolean {
  return settingsItemOf(route) !== undefined;
}

/** The title of a settings screen: its item's label, also for a screen the phone's menu leaves out but a link opens. */
export function settingsTitle(route: Pick<Route, 'screen' | 'key'>, flags: Omit<SettingsMenuFlags, 'mobile'>): string {
  if (route.screen === 'preferences') return 'Préférences';
  if (route.screen === 'bottomNav') return 'Barre du bas';
  const id = settingsItemOf(route);
  const item = settingsMenu({ ...flags, mobile: false }).flatMap((group) => group.items).find((candidate) => candidate.id === id);
  return item?.label ?? 'Préférences';
}
