// The change rows of a run's revision, as a document's activity describes them.
import type { Revision, User } from '../../core/data/records';
import { revisionChanges } from '../../documents/activity/activity';
import type { ChangesOf } from './rows';

const filled = (value: unknown) => value !== null && value !== undefined && value !== '';

/**
 * A created document's revision is read against an empty earlier state, so that every field it set is a
 * change; a body change says whether the body was replaced (after "remplacé") or emptied (after '').
 */
export function changesOf(people: readonly Pick<User, 'id' | 'name' | 'email'>[]): ChangesOf {
  return (revision: Pick<Revision, 'operation' | 'previous' | 'changes'>, type) => {
    const created = revision.previous === null || revision.operation === 'created';
    const compared = created ? { ...revision, operation: 'updated', previous: {} } : revision;
    const newBody = (revision.changes as Record<string, unknown> | null)?.content;
    return revisionChanges(compared, type, people).map((row) => (row.key === 'content' ? { ...row, after: filled(newBody) ? 'remplacé' : '' } : row));
  };
}
