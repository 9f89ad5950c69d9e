// The integrations client: the pending connection return and the tool sources. A connection started from
// the web comes back to the page with its receipt in the query, read once before any screen reads the address.
import { call, responseError } from './api';

export interface ConnectReturn {
  receipt: string | null;
}

let pending: ConnectReturn | null = null;

/** Takes a connection return out of the address at boot; the tools screen opens when no screen was named. */
export function takeConnectReturn(): ConnectReturn | null {
  const params = new URLSearchParams(location.search);
  if (!params.has('connection_result') && !params.has('connect')) return null;
  const receipt = params.get('connection_result');
  pending = { receipt: receipt || null };
  params.delete('connection_result');
  params.delete('connect');
  params.delete('provider');
  const query = params.toString();
  history.replaceState(history.state, '', `${location.pathname}${query ? `?${query}` : ''}${location.hash || '#outils'}`);
  return pending;
}

export function connectReturn(): ConnectReturn | null {
  return pending;
}

export function clearConnectOutcome(): void {
  pending = null;
}

/** The tool sources (tools, tool servers and modules) of the company and the user. */
export async function loadSources(): Promise<unknown> {
  const response = await call('/sources');
  if (!response.ok) throw await responseError(response);
  return response.json();
}

/** One module of the `/sources` answer, as far as the client reads it. */
export interface SourceModule {
  key: string;
  usable?: boolean;
}

/** The modules of a `/sources` answer (`{ tools: [...] }`); anything else lists none. */
export function sourceModules(sources: unknown): SourceModule[] {
  const tools = (sources as { tools?: unknown } | null)?.tools;
  if (!Array.isArray(tools)) return [];
  return tools.filter((tool): tool is SourceModule => typeof (tool as SourceModule | null)?.key === 'string');
}

export interface ConnectedAccount {
  instance: string;
  label: string;
}

/** A provider the user connected, with its accounts (several for some providers). */
export interface ProviderConnection {
  provider: string;
  accounts: ConnectedAccount[];
}

/** The user's connected accounts, by provider. */
export async function loadConnections(): Promise<ProviderConnection[]> {
  const response = await call('/auth/connections');
  if (!response.ok) throw await responseError(response);
  const answer = (await response.json()) as { connections?: ProviderConnection[] };
  return answer.connections ?? [];
}
