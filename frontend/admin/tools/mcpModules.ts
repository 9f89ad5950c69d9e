// Which MCP modules the company opens, written by the tools list and by a tool's own page.
import { readCompanySetting, saveCompanySetting } from '../../core/data/admin';
import { closedMcpModules, withMcpModules } from './rules';

/** Writes `mcp.modules.off` from its stored value, so that a change made elsewhere meanwhile is kept. */
export async function setMcpModulesOpen(keys: readonly string[], open: boolean): Promise<void> {
  const current = closedMcpModules(await readCompanySetting('mcp.modules.off'));
  await saveCompanySetting('mcp.modules.off', withMcpModules(current, keys, open));
}
