// What a person opens to outside AIs: the exposure the server computes, the company's closed keys, and the
// person's own opened keys, with the actions that change them.
import { useCallback, useEffect, useState } from 'react';
import type { Failure } from '../../core/api';
import { useApp } from '../../core/app';
import { readUserSetting, saveUserSetting } from '../../core/data/admin';
import { setMcpToolExposure, type McpState } from '../../core/integrations';
import { MCP_CLOSED_SETTING, MCP_OPENED_SETTING, closedMcpModules, withMcpModules } from '../../core/rules';
import { loadMcpExposure, type McpExposure } from '../../core/signin';
import { attempt, useAction } from '../../frame/errors';

// Both settings are lists of keys read the same way; the person's list holds opened keys, the company's closed ones.
const settingKeys = closedMcpModules;
const withOpenedKey = (keys: readonly string[], key: string, open: boolean) => withMcpModules(keys, [key], !open);

export interface McpChoices {
  /** false: the company closed MCP; undefined: not known yet */
  enabled: boolean | undefined;
  personal: Record<string, McpState>;
  /** the company's keys closed to outside AIs */
  off: string[];
  /** the person's own opened keys */
  on: string[];
  setKeyOpen: (key: string, open: boolean) => void;
  setToolOpen: (server: string, tool: string, open: boolean) => void;
  busy: boolean;
  /** the last action's failure, else the exposure's */
  failed: Failure | null;
  reload: () => void;
}

export function useMcpChoices(): McpChoices {
  const { reference, me, refresh, reloadSources } = useApp();
  const [exposure, setExposure] = useState<McpExposure | null>(null);
  const [loadFailed, setLoadFailed] = useState<Failure | null>(null);
  const action = useAction();

  const reload = useCallback(async () => {
    const loaded = await attempt(loadMcpExposure());
    if (loaded.failed) setLoadFailed(loaded.failed);
    else {
      setLoadFailed(null);
      setExposure(loaded.ok);
    }
  }, []);

  useEffect(() => {
    void reload();
  }, [reload]);

  // The list is read just before it is written: the reference data may be older than a change made elsewhere.
  const setKeyOpen = useCallback(
    (key: string, open: boolean) =>
      action.run(async () => {
        const current = settingKeys(await readUserSetting(me.id, MCP_OPENED_SETTING));
        await saveUserSetting(me.id, MCP_OPENED_SETTING, withOpenedKey(current, key, open));
        refresh();
        await reload();
      }),
    [action.run, me.id, refresh, reload],
  );

  const setToolOpen = useCallback(
    (server: string, tool: string, open: boolean) =>
      action.run(async () => {
        await setMcpToolExposure(server, tool, open);
        await reload();
        reloadSources();
      }),
    [action.run, reload, reloadSources],
  );

  return {
    enabled: exposure?.enabled,
    personal: exposure?.personal ?? {},
    off: settingKeys(reference.settings[MCP_CLOSED_SETTING]),
    on: settingKeys(reference.userSettings[me.id]?.[MCP_OPENED_SETTING]),
    setKeyOpen,
    setToolOpen,
    busy: action.busy,
    failed: action.failed ?? loadFailed,
    reload: () => void reload(),
  };
}
