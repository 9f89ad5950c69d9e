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
