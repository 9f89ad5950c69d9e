// Who stops following a document moved to a workspace they cannot read, told in one toast.
import type { ReferenceData } from '../../core/data/records';
import { isPrivateSpaceCode, workspaceByCode } from '../../core/rules';

/** "A", "A et B", "A, B et C". */
export function joinNames(names: readonly string[]): string {
  if (names.length <= 1) return names[0] ?? '';
  return `${names.slice(0, -1).join(', ')} et ${names[names.length - 1]}`;
}

/** The toast telling who no longer follows a document moved out of their reach, or null when nobody lost it. */
export function accessLossToast(reference: ReferenceData, lost: readonly string[], workspace: string): { title: string; body: string } | null {
  if (lost.length === 0) return null;
  const names = lost.map((id) => reference.users.find((user) => user.id === id)?.name || 'Quelqu’un');
  const title = `${joinNames(names)} ne ${lost.length === 1 ? 'suit' : 'suivent'} plus ce document`;
  const body = isPrivateSpaceCode(reference, workspace)
    ? 'Le document est maintenant personnel.'
    : `Pas d’accès à « ${workspaceByCode(reference, workspace)?.label ?? workspace} ».`;
  return { title, body };
}

