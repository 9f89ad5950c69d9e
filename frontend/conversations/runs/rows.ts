// The documents a run wrote, one row each, from the run's revisions.
import type { NodeType, Revision } from '../../core/data/records';
import type { ReportRevision } from '../../core/data/relations';
import type { ReportChange, ReportRow } from './bilan';

/** One changed field of a revision as the activity texts describe it. */
export interface ChangeDetail {
  /** the field: `status`, `content`, `properties.<key>`… */
  key: string;
  label: string;
  before: string;
  after: string;
}

export type ChangesOf = (revision: Pick<Revision, 'operation' | 'previous' | 'changes'>, type: NodeType | undefined) => ChangeDetail[];

const CREATED_FIELDS = new Set(['status', 'kind', 'planned_at']);
const NUMBER_FORMATS = new Set(['number', 'integer']);

/** "le statut" → "Statut", "l’espace" → "Espace". */
function rowLabel(label: string): string {
  const bare = label.replace(/^(le |la |l’|l')/i, '');
  return bare.charAt(0).toLocaleUpperCase('fr-FR') + bare.slice(1);
}

function frenchNumber(value: string, format: string | undefined): string {
  if (!format || !NUMBER_FORMATS.has(format) || value.trim() === '') return value;
  const number = Number(value);
  return Number.isFinite(number) ? number.toLocaleString('fr-FR') : value;
}

function propertyFormat(key: string, type: NodeType | undefined): string | undefined {
  if (!key.startsWith('properties.')) return undefined;
  return type?.properties_schema?.properties?.[key.slice('properties.'.length)]?.format;
}

function rowChanges(details: readonly ChangeDetail[], created: boolean, title: string, type: NodeType | undefined): ReportChange[] {
  const lowerTitle = title.toLowerCase();
  const bodyChanged = details.some((detail) => detail.key === 'content');
  return details
    .filter((detail) => {
      if (created) {
        if (!CREATED_FIELDS.has(detail.key) && !detail.key.startsWith('properties.')) return false;
        // The title usually says it already ("Devis Dupont — Lyon").
        if (detail.key !== 'status' && detail.after && lowerTitle.includes(detail.after.toLowerCase())) return false;
        return true;
      }
      if (detail.key === 'title_frozen') return false;
      if (bodyChanged && (detail.key === 'summary_failure_count' || (detail.key === 'summary' && !detail.after))) return false;
      return true;
    })
    .map((detail) => {
      const format = propertyFormat(detail.key, type);
      if (detail.key === 'content') return { label: rowLabel(detail.label), before: '', after: detail.after ? 'remplacé' : 'effacé' };
      return { label: rowLabel(detail.label), before: frenchNumber(detail.before, format), after: frenchNumber(detail.after, format) };
    });
}

function haystackOf(node: ReportRevision['node']): string {
  const values = Object.values(node.properties ?? {}).map((value) => (typeof value === 'object' && value !== null ? JSON.stringify(value) : String(value ?? '')));
  return [node.title, ...values].join(' ').toLowerCase();
}

/**
 * Groups the revisions by document, in the order of their first revision; each row compares the document's
 * state before its first revision with its last revision's changes. Files give no row. A row's changes are
 * worked out when first read (a row in view, the CSV): a run may have written thousands of documents.
 *
 * The revisions come a page at a time, in order: each page costs only its own revisions, where grouping all
 * those read so far again would hold the page longer with every page of a large run. Each page gives a new
 * list; a row already given stays the same object and reads its changes as of the last page.
 */
export function reportRowsBuilder(types: readonly NodeType[], changesOf: ChangesOf): (page: readonly ReportRevision[]) => ReportRow[] {
  const groups = new Map<string, { first: ReportRevision; last: ReportRevision; changes: ReportChange[] | null }>();
  const rows: ReportRow[] = [];
  return (page) => {
    for (const revision of page) {
      const known = groups.get(revision.node_id);
      if (known) {
        known.last = revision;
        known.changes = null;
        continue;
      }
      const group = { first: revision, last: revision, changes: null as ReportChange[] | null };
      groups.set(revision.node_id, group);
      // Every revision carries the document as it is now: the first one tells the row's document.
      const node = revision.node;
      if (node.type === 'file') continue;
      const type = types.find((entry) => entry.type === node.type);
      const created = revision.previous === null || revision.operation === 'created';
      const title = node.title || 'Sans titre';
      rows.push({
        id: revision.node_id,
        key: node.key,
        title,
        created,
        type: node.type,
        haystack: haystackOf(node),
        get changes() {
          group.changes ??= rowChanges(changesOf({ ...group.last, previous: group.first.previous }, type), created, title, type);
          return group.changes;
        },
      });
    }
    return rows.slice();
  };
}
