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
 */
export function reportRows(revisions: readonly ReportRevision[], types: readonly NodeType[], changesOf: ChangesOf): ReportRow[] {
  const groups = new Map<string, { first: ReportRevision; last: ReportRevision }>();
  for (const revision of revisions) {
    const group = groups.get(revision.node_id);
    if (group) group.last = revision;
    else groups.set(revision.node_id, { first: revision, last: revision });
  }
  const rows: ReportRow[] = [];
  for (const [id, { first, last }] of groups) {
    const node = last.node;
    if (node.type === 'file') continue;
    const type = types.find((entry) => entry.type === node.type);
    const created = first.previous === null || first.operation === 'created';
    const title = node.title || 'Sans titre';
    let changes: ReportChange[] | null = null;
    rows.push({
      id,
      key: node.key,
      title,
      created,
      type: node.type,
      haystack: haystackOf(node),
      get changes() {
        changes ??= rowChanges(changesOf({ ...last, previous: first.previous }, type), created, title, type);
        return changes;
      },
    });
  }
  return rows;
}
