// A person's tools as the source list describes them: modules grouped into tools, each tool's state with the
// defaults the screens use when the server sent none, and which MCP key opens a module to outside AIs.
import { sourceModules, type KeyField, type McpState, type ToolState as StateTag } from '../../core/integrations';
import { UNAVAILABLE } from './rules';

/** The tool's state for this person; every module carries it, the first one counts. */
export interface PersonalToolState {
  who: string;
  always: boolean;
  connected: boolean;
  missing: string[];
  tag: StateTag;
  intro: string;
  needsSetup: boolean;
  attention: boolean;
}

export interface ModuleState {
  on?: boolean;
  always?: boolean;
  locked?: string;
}

export interface McpToolAction {
  name: string;
  label?: string;
  state?: { on?: boolean; locked?: string };
  mcp_state?: McpState;
}

export interface PersonalKeyAccount {
  instance: string;
  label: string;
  created_at?: string;
}

/** One module of the source list, with the fields the personal screens read. */
export interface PersonalModule {
  key: string;
  provider: string | null;
  provider_kind?: string | null;
  provider_label?: string | null;
  scope?: string | null;
  label: string;
  blurb?: string | null;
  icon?: string | null;
  icon_url?: string | null;
  enabled?: boolean;
  usable?: boolean;
  tool_state?: Partial<PersonalToolState> | null;
  module_state?: ModuleState | null;
  multi_instance?: boolean;
  accounts?: PersonalKeyAccount[];
  fields?: KeyField[];
  values?: Record<string, unknown>;
  mcp_tools?: McpToolAction[];
  mcp_exposable?: boolean;
  mcp_key?: string | null;
  connected?: boolean;
}

export interface ToolGroup {
  key: string;
  provider: string | null;
  kind: string | null;
  scope: string | null;
  icon: string | null;
  icon_url: string | null;
  label: string;
  vendor: string;
  modules: PersonalModule[];
  state: PersonalToolState;
  /** usable modules */
  on: number;
  total: number;
}

export function toolStateOf(module: PersonalModule): PersonalToolState {
  const given = module.tool_state ?? {};
  return {
    who: typeof given.who === 'string' ? given.who : module.scope === 'personal' ? 'me' : 'ready',
    always: given.always === true,
    connected: given.connected === true,
    missing: Array.isArray(given.missing) ? given.missing.filter((key): key is string => typeof key === 'string') : [],
    tag: given.tag && typeof given.tag.label === 'string' ? given.tag : { label: UNAVAILABLE },
    intro: typeof given.intro === 'string' ? given.intro : '',
    needsSetup: given.needsSetup === true,
    attention: given.attention === true,
  };
}

/** A module's own switch state; a missing one is locked. */
export function moduleStateOf(module: PersonalModule): ModuleState {
  return module.module_state ?? { locked: UNAVAILABLE };
}

export function personalModules(sources: unknown): PersonalModule[] {
  return sourceModules(sources).filter((module): module is PersonalModule => typeof (module as PersonalModule).label === 'string') as PersonalModule[];
}

/** Modules grouped by provider (by module key without one), in the order of the source list. */
export function toolGroups(sources: unknown): ToolGroup[] {
  const groups = new Map<string, PersonalModule[]>();
  for (const module of personalModules(sources)) {
    const key = module.provider ?? module.key;
    groups.set(key, [...(groups.get(key) ?? []), module]);
  }
  return [...groups.entries()].map(([key, modules]) => {
    const first = modules[0]!;
    const vendor = first.provider_label || first.label;
    return {
      key,
      provider: first.provider,
      kind: first.provider_kind ?? null,
      scope: first.scope ?? null,
      icon: first.icon ?? null,
      icon_url: first.icon_url ?? null,
      label: first.provider && modules.length > 1 ? vendor : first.label,
      vendor,
      modules,
      state: toolStateOf(first),
      on: modules.filter((module) => module.usable).length,
      total: modules.length,
    };
  });
}

/** The person's own tools (those needing attention first), then ready tools (those always on last). */
export function listedGroups(groups: readonly ToolGroup[]): ToolGroup[] {
  const own = groups.filter((group) => group.state.who === 'me');
  const ready = groups.filter((group) => group.state.who === 'ready');
  return [
    ...own.filter((group) => group.state.attention),
    ...own.filter((group) => !group.state.attention),
    ...ready.filter((group) => !group.state.always),
    ...ready.filter((group) => group.state.always),
  ];
}

/** Which entry of the exposure describes a module, or null when it can never be opened to outside AIs. */
export function mcpKeyOf(module: PersonalModule): string | null {
  if (module.mcp_exposable === false) return null;
  if (module.mcp_key) return module.mcp_key;
  if (module.key === 'knowledge_base') return 'library';
  if (module.scope === 'personal' && module.provider) return module.key;
  return null;
}
