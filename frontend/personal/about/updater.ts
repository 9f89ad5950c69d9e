// The mobile apps' over-the-air update state, read from their `kelvoUpdater` bridge (absent on the desktop).

export interface UpdaterStatus {
  native?: string;
  version?: string;
  update?: { state?: string; version?: string; registered?: boolean; reason?: string };
}

export interface UpdaterBridge {
  status(): Promise<UpdaterStatus> | UpdaterStatus;
  force(): Promise<{ applied?: boolean; error?: string }> | { applied?: boolean; error?: string };
}

export function updaterBridge(): UpdaterBridge | undefined {
  const value = (window as unknown as Record<string, unknown>).kelvoUpdater;
  return typeof value === 'object' && value !== null ? (value as UpdaterBridge) : undefined;
}

/** The web bundle in use; `builtin` is the one shipped inside the app, whose version is the app's. */
export function currentVersion(status: UpdaterStatus): string | undefined {
  return status.version === 'builtin' ? status.native : status.version;
}

function majorMinor(text: string | undefined): [number, number] | undefined {
  const found = /^v?(\d+)\.(\d+)(?:\.(\d+))?/.exec(text ?? '');
  return found ? [Number(found[1]), Number(found[2])] : undefined;
}

export interface StatePill {
  label: string;
  phase: 'doing' | 'done' | 'rejected' | 'todo';
}

/** An offer of a new major or minor version is needed; a newer patch is only available. */
export function statePill(status: UpdaterStatus): StatePill {
  const update = status.update;
  switch (update?.state) {
    case 'available': {
      const offered = majorMinor(update.version);
      const current = majorMinor(currentVersion(status));
      const needed = !!offered && !!current && (offered[0] > current[0] || (offered[0] === current[0] && offered[1] > current[1]));
      return { label: needed ? 'Mise à jour nécessaire' : 'Mise à jour disponible', phase: 'doing' };
    }
    case 'up_to_date':
      return { label: 'Aucune mise à jour disponible', phase: 'done' };
    case 'blocked':
      return { label: 'Mise à jour bloquée', phase: 'rejected' };
    default:
      return { label: 'Vérification impossible', phase: 'todo' };
  }
}

/** The version offered, else the current one when nothing newer exists. */
export function availableVersion(status: UpdaterStatus): string | undefined {
  if (status.update?.version) return status.update.version;
  return status.update?.state === 'up_to_date' ? currentVersion(status) : undefined;
}

/** Why the device gets no update, when it does not. */
export function updaterNote(status: UpdaterStatus): string {
  const update = status.update;
  if (!update?.registered) return 'L’appareil n’a pas joint Capgo — vérifiez le réseau.';
  if (update.state !== 'blocked') return '';
  if (update.reason === 'disable_auto_update_under_native') {
    const served = update.version && update.version !== currentVersion(status) ? `Le canal sert le bundle ${update.version}, sous le build installé (${status.native ?? '…'}). ` : '';
    return `${served}Capgo ne redescend jamais sous la version native : le prochain bundle doit porter un numéro au-dessus de ${status.native ?? '…'}.`;
  }
  return `Cet appareil joint Capgo, mais le canal refuse la mise à jour${update.reason ? ` (${update.reason})` : ''}.`;
}
