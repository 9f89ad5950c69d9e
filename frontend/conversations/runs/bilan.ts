// The report of one run as rows, and as the CSV summary ("bilan") a spreadsheet opens as is.
import type { LineError, NodeType } from '../../core/data/records';
import { downloadBlob } from '../../core/files';
import { counted, fieldLabel, lineErrorReason } from './text';

export interface ReportChange {
  label: string;
  before: string;
  after: string;
}

/** One document the run wrote. */
export interface ReportRow {
  id: string;
  key: string;
  title: string;
  /** the document had no earlier state */
  created: boolean;
  type: string;
  /** title and property values in lower case, for search */
  haystack: string;
  changes: ReportChange[];
}

export function changeText(change: ReportChange): string {
  return change.before ? `${change.label} : ${change.before} → ${change.after}` : `${change.label} : ${change.after}`;
}

export const HIDDEN_SUFFIX = ' dans des espaces que vous ne voyez pas';

export interface BilanInput {
  rows: readonly ReportRow[];
  /** listed failed lines */
  errors: readonly LineError[];
  /** failed lines the run counted without listing them */
  unlisted: number;
  /** written documents the user cannot see */
  hidden: number;
  type: NodeType | undefined;
}

const FORMULA_START = /^[=+\-@\t\r]/;
const NEEDS_QUOTES = /[;"\r\n]/;

/** A cell a spreadsheet shows as text: never run as a formula, never split. */
export function csvCell(value: string | number): string {
  let text = String(value);
  if (FORMULA_START.test(text)) text = `'${text}`;
  return NEEDS_QUOTES.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

export function bilanCsv({ rows, errors, unlisted, hidden, type }: BilanInput): string {
  const lines: (string | number)[][] = [['Document', 'Opération', 'Changements', 'Ligne', 'Champ', 'Raison']];
  for (const row of rows) lines.push([row.title, row.created ? 'Créé' : 'Modifié', row.changes.map(changeText).join(' ; '), '', '', '']);
  for (const error of errors) {
    lines.push(['', 'Non écrite', '', error.line ?? '', error.field ? fieldLabel(error.field, type) : '', lineErrorReason(error, type)]);
  }
  if (unlisted > 0) lines.push(['', 'Non détaillées', '', '', '', counted(unlisted, 'autre ligne non écrite', 'autres lignes non écrites')]);
  if (hidden > 0) lines.push(['', 'Non visibles', '', '', '', `${counted(hidden, 'document', 'documents')}${HIDDEN_SUFFIX}`]);
  return `\uFEFF${lines.map((cells) => `${cells.map(csvCell).join(';')}\r\n`).join('')}`;
}

export function bilanFileName(runId: string): string {
  return `bilan-${runId.slice(0, 8)}.csv`;
}

/** Hands the bilan to the browser as a download. */
export function downloadBilan(runId: string, csv: string): void {
  downloadBlob(new Blob([csv], { type: 'text/csv;charset=utf-8' }), bilanFileName(runId));
}
