// Records of the company tools answer, as the screens read them.
import type { KeyField } from './accounts';

/** A state shown as a pill: with a phase a coloured status, without one a quiet tag. */
export interface ToolState {
  phase?: string | null;
  label: string;
}

export interface ToolAudience {
  space: string;
  dot?: string | null;
  label: string;
}

export interface ToolSetupState {
  label: string;
  detail?: string | null;
  copy?: string | null;
}

export interface ToolPresentation {
  usable: boolean;
  on: number;
  total: number;
  status: ToolState;
  who: string;
  setup: ToolSetupState;
  access: ToolAudience | null;
  connection: ToolState | null;
  intro: string;
  needsSetup: boolean;
}

export interface ToolModule {
  key: string;
  label: string;
  blurb?: string | null;
  on: boolean;
  core?: boolean;
}

/** How far a module or action is open to outside assistants. */
export interface McpState {
  always?: boolean;
  on?: boolean;
  locked?: string;
}

export interface KeyAccount {
  workspace: string;
  workspace_label?: string;
  values: Record<string, unknown>;
}

export interface ToolKeyField extends KeyField {
  required?: boolean;
}

export interface CompanyTool {
  provider: string | null;
  label: string;
  icon: string;
  modules: ToolModule[];
  presentation?: ToolPresentation | null;
  personal: boolean;
  mcp_exposable?: boolean;
  new_tools?: { name: string }[];
  family?: string;
  registration?: string;
  app?: { client_id?: string | null; tenant?: string | null } | null;
  sso?: { tenant?: string | null; domains?: string[] } | null;
  redirect_uri?: string | null;
  expiration?: { date: string; late: boolean; text: string } | null;
  accounts?: KeyAccount[];
  fields?: ToolKeyField[];
}

export interface StoreTool {
  key: string;
  label: string;
  icon: string;
  modules: { key: string }[];
}

export interface CompanyToolsAnswer {
  tools: CompanyTool[];
  store: StoreTool[];
  mcp_states: Record<string, McpState>;
}

export interface ChoiceOption {
  value: string;
  label: string;
}

export interface McpInstallationTool {
  name: string;
  label?: string;
  approved: boolean;
  external_state?: McpState;
}

/** A tool server the company added. */
export interface McpInstallation {
  key: string;
  label: string;
  blurb?: string | null;
  url: string;
  auth_mode: string;
  connection_mode: string;
  workspace: string | null;
  scopes: unknown[];
  logo_url?: string | null;
  icon_url?: string | null;
  state: ToolState | null;
  access: ToolAudience | null;
  enabled: boolean;
  provenance?: string;
  notice?: { tone?: string; message: string } | null;
  actions: Partial<Record<'connect' | 'discover' | 'register' | 'replace_registration' | 'credential' | 'personal_key' | 'disconnect', boolean>>;
  tools: McpInstallationTool[];
}

export interface McpAdministration {
  installations: McpInstallation[];
  options: {
    auth_modes: ChoiceOption[];
    connection_modes: ChoiceOption[];
    workspaces: { id: string; name: string }[];
    client_url?: string | null;
  };
}
