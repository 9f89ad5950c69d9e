// The library's rules: which types it hides, what it loads for a choice, its counts, its kind groups and
// the deposit of dropped files.
import { failure } from '../../core/api';
import type { UploadedDocument } from '../../core/files';
import { countBySpaceType, listNodes, searchNodeRows, type ArchiveMode } from '../../core/data/nodes';
import type { Node, NodeType } from '../../core/data/records';
import { runTouchedNodes } from '../../core/data/relations';
import { kindLabel, typeKinds } from '../../core/rules';

export const LIBRARY_PAGE = 50;
export const SEARCH_CEILING = 1000;
export const SEARCH_DELAY_MS = 300;
export const ALL_TYPES = 'Tout';
export const ALL_SPACES = 'Tous';

/** Types whose documents the library leaves out of "Tout". */
export function hiddenTypes(types: readonly NodeType[]): string[] {
  return types.filter((type) => type.behaviors?.library === false).map((type) => type.type);
}

export interface LibraryChoice {
  archives: ArchiveMode;
  typeFilter: string;
  space: string;
  runId?: string;
  search: string;
}

export interface LibraryList {
  rows: Node[];
  /** the search's total, when the list is a search */
  total?: number;
}

/** The key the limit is remembered under: any change of choice starts again at one page. */
export function choiceKey(choice: LibraryChoice): string {
  return JSON.stringify([choice.archives, choice.typeFilter, choice.space, choice.runId ?? '', choice.search]);
}

export async function loadLibrary(choice: LibraryChoice, limit: number, types: readonly NodeType[]): Promise<LibraryList> {
  const hidden = hiddenTypes(types);
  const workspace = choice.space === ALL_SPACES ? undefined : choice.space;
  const type = choice.typeFilter === ALL_TYPES ? undefined : choice.typeFilter;
  if (choice.runId) {
    const touched = await runTouchedNodes(choice.runId);
    return { rows: touched.filter((node) => (!type || node.type === type) && (!workspace || node.workspace === workspace)) };
  }
  if (choice.search) {
    const searchTypes = type ? [type] : types.map((entry) => entry.type).filter((name) => !hidden.includes(name));
    return searchNodeRows(choice.search, { types: searchTypes, workspace, limit, archive: choice.archives });
  }
  const rows = await listNodes({ archive: choice.archives, limit, type, excludeTypes: type ? undefined : hidden, workspace });
  return { rows };
}

/** Counts by workspace and type; the archived documents are included unless they are hidden. */
export interface SpaceTypeCount {
  workspace: string;
  type: string;
  total: number;
}

export async function loadCounts(archives: ArchiveMode): Promise<SpaceTypeCount[]> {
  const rows = await countBySpaceType(archives !== 'hide');
  return rows.map((row) => ({ workspace: String(row.workspace), type: String(row.type), total: Number(row.total) }));
}

export function countsShown(choice: LibraryChoice): boolean {
  return !choice.search && choice.archives !== 'only' && !choice.runId;
}

/** Documents of a type (or of every non-hidden type for "Tout") in a workspace (or all of them). */
export function countOf(counts: readonly SpaceTypeCount[], hidden: readonly string[], type: string, space: string): number {
  return counts
    .filter((entry) => (space === ALL_SPACES || entry.workspace === space) && (type === ALL_TYPES ? !hidden.includes(entry.type) : entry.type === type))
    .reduce((sum, entry) => sum + entry.total, 0);
}

/** "12 résultats pour « devis ».", and the note once the first 1000 are listed. */
export function searchSummary(total: number, text: string, shown: number, limit: number): string {
  const head = `${total} ${total > 1 ? 'résultats' : 'résultat'} pour « ${text} ».`;
  if (total > shown && limit >= SEARCH_CEILING) return `${head} Les ${SEARCH_CEILING} premiers sont affichés : précisez la recherche.`;
  return head;
}

/** The list may grow: it is full at its limit, outside a run, and a search has not reached 1000. */
export function mayGrow(choice: LibraryChoice, shown: number, limit: number): boolean {
  if (choice.runId || shown < limit) return false;
  return !choice.search || limit < SEARCH_CEILING;
}

export function nextLimit(choice: LibraryChoice, limit: number): number {
  const next = limit + LIBRARY_PAGE;
  return choice.search ? Math.min(next, SEARCH_CEILING) : next;
}

export interface KindGroup {
  kind: string | null;
  label: string | null;
  rows: Node[];
}

/** Rows by kind in the type's order, then the rows without a known kind; empty groups left out. */
export function groupByKind(rows: readonly Node[], type: NodeType | undefined): KindGroup[] {
  const kinds = typeKinds(type);
  if (kinds.length === 0) return [{ kind: null, label: null, rows: [...rows] }];
  const known = new Set(kinds.map((kind) => kind.key));
  const groups: KindGroup[] = kinds.map((kind) => ({ kind: kind.key, label: kindLabel(type, kind.key), rows: rows.filter((row) => row.kind === kind.key) }));
  groups.push({ kind: null, label: null, rows: rows.filter((row) => !row.kind || !known.has(row.kind)) });
  return groups.filter((group) => group.rows.length > 0);
}

export interface DepositResult {
  existing: string[];
  failures: string[];
  /** the one new document to open, when a single file was dropped */
  open?: string;
}

/** Sends the files one after the other; a failure is kept and the next file still goes. */
export async function depositFiles(
  files: readonly File[],
  upload: (file: File) => Promise<UploadedDocument>,
  announce: (name: string) => void,
): Promise<DepositResult> {
  const result: DepositResult = { existing: [], failures: [] };
  let created: UploadedDocument | undefined;
  for (const file of files) {
    announce(file.name);
    try {
      const uploaded = await upload(file);
      if (uploaded.existed) result.existing.push(file.name);
      else created = uploaded;
    } catch (error) {
      result.failures.push(`« ${file.name} » : ${failure(error).message}`);
    }
  }
  if (files.length === 1 && created?.key) result.open = created.key;
  return result;
}
