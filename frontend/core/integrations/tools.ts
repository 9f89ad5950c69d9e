// The tool sources and their modules, the company's tools and its tool servers (MCP installations).
import { DELAI_LONG_MS } from '../api';
import { readCompanySetting, saveCompanySetting } from '../data/admin';
import { jsonCall } from '../data/query';
import { pathSegment } from '../files';
import { MCP_CLOSED_SETTING, closedMcpModules, withMcpModules } from '../rules';
import type { CompanyToolsAnswer, McpAdministration } from './records';

/** One module of the `/sources` answer, as far as the client reads it. */
export interface SourceModule {
  key: string;
  usable?: boolean;
  /** The person's own account for it is connected. */
  connected?: boolean;
}

/** The tool sources (tools, tool servers and modules) of the company and the user. */
export async function loadSources(): Promise<unknown> {
  return jsonCall('/sources', 'GET');
}

/** The modules of a `/sources` answer (`{ tools: [...] }`); anything else lists none. */
export function sourceModules(sources: unknown): SourceModule[] {
  const tools = (sources as { tools?: unknown } | null)?.tools;
  if (!Array.isArray(tools)) return [];
  return tools.filter((tool): tool is SourceModule => typeof (tool as SourceModule | null)?.key === 'string');
}

export async function enableModule(key: string): Promise<void> {
  await jsonCall(`/modules/${pathSegment(key)}/enable`, 'POST');
}

export async function disableModule(key: string): Promise<void> {
  await jsonCall(`/modules/${pathSegment(key)}/disable`, 'POST');
}

const sourceTool = (server: string, tool: string) => `/sources/mcp/${pathSegment(server)}/tools/${pathSegment(tool)}`;

export async function setMcpToolEnabled(server: string, tool: string, enabled: boolean): Promise<void> {
  await jsonCall(sourceTool(server, tool), 'PUT', { enabled });
}

export async function setMcpToolExposure(server: string, tool: string, enabled: boolean): Promise<void> {
  await jsonCall(`${sourceTool(server, tool)}/exposure`, 'PUT', { enabled });
}

/** Adds modules to the company, or takes them back to the store (administrators only). */
export async function setModulesAdded(keys: readonly string[], added: boolean): Promise<void> {
  await jsonCall('/db/rpc/module_added_set', 'POST', { p_keys: keys, p_added: added }, { headers: { prefer: 'return=minimal' } });
}

// ---- Company tools

const adminTool = (key: string) => `/admin/tools/${pathSegment(key)}`;

/** Text or none: an empty field is sent as null. */
export const orNone = (text: string | null | undefined) => (text ? text : null);

export async function loadCompanyTools(): Promise<CompanyToolsAnswer> {
  const answer = await jsonCall<Partial<CompanyToolsAnswer>>('/admin/tools', 'GET');
  return { tools: answer?.tools ?? [], store: answer?.store ?? [], mcp_states: answer?.mcp_states ?? {} };
}

export async function registerToolApp(key: string): Promise<void> {
  await jsonCall(`${adminTool(key)}/register`, 'POST');
}

export async function putToolKey(key: string, values: Readonly<Record<string, unknown>>, workspace?: string | null): Promise<void> {
  await jsonCall(`${adminTool(key)}/key`, 'PUT', { values, key: values.key, workspace: workspace ?? null });
}

export async function deleteToolKey(key: string): Promise<void> {
  await jsonCall(`${adminTool(key)}/key`, 'DELETE');
}

export interface ToolApp {
  clientId: string;
  clientSecret: string;
  secretExpiresAt?: string | null;
  tenant?: string | null;
}

export async function putToolApp(key: string, app: ToolApp): Promise<void> {
  await jsonCall(`${adminTool(key)}/app`, 'PUT', {
    client_id: app.clientId,
    client_secret: app.clientSecret,
    secret_expires_at: orNone(app.secretExpiresAt),
    tenant: orNone(app.tenant),
  });
}

export async function testDab(values: Readonly<Record<string, unknown>>): Promise<unknown> {
  return jsonCall('/admin/tools/dab/test', 'POST', { values }, {}, DELAI_LONG_MS);
}

export async function loadDabTest(): Promise<unknown> {
  return jsonCall('/admin/tools/dab/test', 'GET');
}

export async function loadIssuer(): Promise<unknown> {
  return jsonCall('/admin/issuer', 'GET');
}

/** Opens or closes modules to outside AIs, written from the setting as stored, so that a change made elsewhere meanwhile is kept. */
export async function setMcpModulesOpen(keys: readonly string[], open: boolean): Promise<void> {
  const current = closedMcpModules(await readCompanySetting(MCP_CLOSED_SETTING));
  await saveCompanySetting(MCP_CLOSED_SETTING, withMcpModules(current, keys, open));
}

// ---- Tool servers (MCP installations)

const MCP_ADMIN = '/admin/mcp';
const installation = (id: string) => `${MCP_ADMIN}/${pathSegment(id)}`;

export async function loadMcpAdministration(): Promise<McpAdministration> {
  return (await jsonCall<McpAdministration>(MCP_ADMIN, 'GET'))!;
}

export const createMcpInstallation = (body: unknown) => jsonCall(MCP_ADMIN, 'POST', body);
export const updateMcpInstallation = (id: string, body: unknown) => jsonCall(installation(id), 'PUT', body);
export const discoverMcpInstallation = (id: string) => jsonCall(`${installation(id)}/discover`, 'POST');
export const approveMcpTools = (id: string, tools: readonly string[]) => jsonCall(`${installation(id)}/tools`, 'PUT', { tools });
export const putMcpToolExposure = (id: string, tool: string, enabled: boolean) =>
  jsonCall(`${installation(id)}/tools/${pathSegment(tool)}/exposure`, 'PUT', { enabled });
export const putMcpToolsExposure = (id: string, tools: readonly string[], enabled: boolean) =>
  jsonCall(`${installation(id)}/tools/exposure`, 'PUT', { tools, enabled });
export const registerMcpInstallation = (id: string, replace = false) =>
  jsonCall(`${installation(id)}/register`, 'POST', replace ? { replace: true } : undefined);
export const putMcpCredential = (id: string, body: unknown) => jsonCall(`${installation(id)}/credential`, 'PUT', body);
export const loadMcpCatalogue = () => jsonCall(`${MCP_ADMIN}/catalogue`, 'GET');

export async function deleteMcpInstallation(id: string): Promise<void> {
  await jsonCall(installation(id), 'DELETE');
}

export async function disconnectMcpAccount(id: string): Promise<void> {
  await jsonCall(`${installation(id)}/account`, 'DELETE');
}
