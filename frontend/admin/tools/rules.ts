// What the tool screens derive from the server's answers: keys, states, MCP openness and their wording.
import type { CompanyTool, McpState, ToolModule, ToolPresentation, ToolState } from '../../core/integrations';

export type LogoFit = 'inset' | 'bleed';

/** The tools whose own logo pictures ship with the web client, and how each is drawn in its square. */
export const LOGO_FIT: Readonly<Record<string, LogoFit>> = {
  google: 'inset',
  gmail: 'inset',
  google_drive: 'inset',
  google_calendar: 'inset',
  linear: 'bleed',
  granola: 'bleed',
  synology: 'bleed',
  pennylane_billing: 'bleed',
};

/** The local logo of a tool: its provider's, else its first module's (a billing module of a provider). */
export function logoKey(tool: CompanyTool): string | null {
  if (tool.provider && LOGO_FIT[tool.provider]) return tool.provider;
  return tool.modules.find((module) => LOGO_FIT[module.key])?.key ?? tool.provider;
}

export interface McpModule {
  key: string;
  label: string;
  icon: string;
  blurb: string;
}

/** The instance's own capabilities that outside assistants may reach. */
export const MCP_MODULES: readonly McpModule[] = [
  { key: 'library', label: 'Bibliothèque', icon: 'library-big', blurb: 'projets, notes, personnes, tâches…' },
  { key: 'files', label: 'Fichiers', icon: 'file-text', blurb: 'les fichiers déposés dans Kelvo' },
  { key: 'notifications', label: 'Notifications', icon: 'bell', blurb: 'envoyer des notifications dans vos espaces' },
  {
    key: 'automations',
    label: 'Automatisations',
    icon: 'calendar-clock',
    blurb:
      'préparer, mettre en service et essayer un travail futur avec vos droits et outils actuels ; il continue après déconnexion, jusqu’à sa remise au brouillon dans Kelvo',
  },
];

export const MCP_INTRO = 'Le MCP est une prise standard, qui permet à une IA comme ChatGPT, Claude ou Cursor de se brancher sur Kelvo.';

export const UNAVAILABLE = 'État indisponible';
/** A tool no one may use yet. */
export const NOBODY_YET = 'Personne pour l’instant';

const MODULE_PHRASES: Readonly<Record<string, string>> = {
  web_search: 'la recherche web',
  image_generation: 'la création d’images',
  calc: 'l’analyse de données',
};

/** How a one-module tool is named in a sentence. */
export function modulePhrase(moduleKey: string, label: string): string {
  return MODULE_PHRASES[moduleKey] ?? `« ${label} »`;
}

/** A tool's presentation, or what is shown when the server sent none. */
export function presentationOf(tool: CompanyTool): ToolPresentation {
  return (
    tool.presentation ?? {
      usable: false,
      on: 0,
      total: tool.modules.length,
      status: { phase: 'todo', label: UNAVAILABLE },
      who: 'admin',
      setup: { label: UNAVAILABLE },
      access: null,
      connection: null,
      intro: '',
      needsSetup: false,
    }
  );
}

/** The state shown for a tool: its connection when it has one, else its status. */
export function stateOf(presentation: ToolPresentation): ToolState {
  return presentation.connection ?? presentation.status;
}

export function toolKey(tool: CompanyTool): string {
  return tool.provider ?? tool.modules[0]?.key ?? tool.label;
}

export const NATIVE_PREFIX = 'native:';
export const MCP_PREFIX = 'mcp:';

export function nativePageKey(tool: CompanyTool): string {
  return `${NATIVE_PREFIX}${toolKey(tool)}`;
}

/** The route key of a page: its page key less the family prefix. */
export function routeKeyOf(pageKey: string): string {
  if (pageKey.startsWith(NATIVE_PREFIX)) return pageKey.slice(NATIVE_PREFIX.length);
  if (pageKey.startsWith(MCP_PREFIX)) return pageKey.slice(MCP_PREFIX.length);
  return pageKey;
}

/** Whether the tool may be opened to outside assistants: its own flag, else whether each person connects. */
export function isMcpCapable(tool: CompanyTool): boolean {
  return tool.mcp_exposable ?? tool.personal;
}

/** A module's MCP state; a missing one cannot be changed. */
export function mcpStateOf(states: Readonly<Record<string, McpState>>, key: string): McpState {
  return states[key] ?? { locked: UNAVAILABLE };
}

export function isMcpOpen(state: McpState): boolean {
  return state.always === true || state.on === true;
}

export function isMcpSwitchable(state: McpState): boolean {
  return typeof state.on === 'boolean' && state.locked === undefined && state.always !== true;
}

/** "Aucun ouvert", "Tous ouverts", or "2 ouverts sur 3". */
export function openCountLabel(open: number, total: number): string {
  if (open === 0) return 'Aucun ouvert';
  if (open === total) return 'Tous ouverts';
  return `${open} ouvert${open > 1 ? 's' : ''} sur ${total}`;
}

/** The sub line of a tool's row: its modules and how many are on, or the blurb of its one module. */
export function toolSubLine(tool: CompanyTool): string {
  const modules = tool.modules;
  if (modules.length > 1) {
    const on = modules.filter((module) => module.on).length;
    return `${modules.map((module) => module.label).join(', ')} · ${on} allumé${on > 1 ? 's' : ''} sur ${modules.length}`;
  }
  return modules[0]?.blurb ?? '';
}

/** A tool with one action delivered with the service, titled by what it does. */
export function isSingleAction(tool: CompanyTool): boolean {
  return presentationOf(tool).who === 'ready' && tool.provider === null && !tool.personal && !isMcpCapable(tool) && tool.modules.length === 1;
}

/** A module's row title and subtitle. */
export function moduleTitle(module: ToolModule, several: boolean): { title: string; subtitle: string | null } {
  const blurb = module.blurb ?? '';
  if (several || !blurb) return { title: module.label, subtitle: blurb || null };
  return { title: blurb.charAt(0).toUpperCase() + blurb.slice(1), subtitle: null };
}

/** Tools waiting for an administrator first; the order of the rest is kept. */
export function setupFirst(tools: readonly CompanyTool[]): CompanyTool[] {
  const waiting = (tool: CompanyTool) => (presentationOf(tool).needsSetup ? 0 : 1);
  return [...tools].sort((a, b) => waiting(a) - waiting(b));
}
