// Rules of the file, dataset and external folder sections: what a file can become, what its extraction
// says, and how a drive folder's stored listing is read.
import type { TransformTarget } from '../../core/datasets';

const TRANSFORMS: readonly [readonly string[], readonly TransformTarget[]][] = [
  [['docx', 'dotx', 'odt', 'txt', 'md', 'html', 'htm', 'epub', 'pdf'], ['note', 'template', 'skill']],
  [['eml', 'msg'], ['note', 'skill']],
  [['pptx', 'potx', 'jpg', 'jpeg', 'png', 'webp', 'avif'], ['note']],
  [['csv', 'tsv', 'xlsx', 'xlsm', 'xls', 'ods'], ['dataset']],
];

export const TARGET_LABELS: Record<TransformTarget, string> = { note: 'note', template: 'gabarit', skill: 'compétence', dataset: 'base de données' };

/** The type whose icon stands for a target (a template is a note). */
export const TARGET_TYPES: Record<TransformTarget, string> = { note: 'note', template: 'note', skill: 'skill', dataset: 'dataset' };

/** The lower-case part after the last dot, or '' without one. */
function lowerExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

/** What a file can become; without extracted text, only a dataset (its rows are read again from the file). */
export function transformTargets(fileName: string, text: string | null | undefined): TransformTarget[] {
  const extension = lowerExtension(fileName);
  const targets = TRANSFORMS.find(([extensions]) => extensions.includes(extension))?.[1] ?? [];
  return text?.trim() ? [...targets] : targets.filter((target) => target === 'dataset');
}

/** The extension a file section shows: after the last dot (the whole name without one), capitals, 4 at most. */
export function sectionExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  return (dot < 0 ? name : name.slice(dot + 1)).toUpperCase().slice(0, 4);
}

/** A file document's stored facts; older documents keep them in their properties. */
export interface FileFacts {
  filename: string;
  size: number;
  mimeType: string;
  storageKey: string;
  method: string | null;
  unreadPages: number[];
}

function record(value: unknown): Record<string, unknown> {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

export function fileFacts(contentJson: unknown, properties: unknown, title: string): FileFacts {
  const content = record(contentJson);
  const props = record(properties);
  const extraction = record(content.extraction);
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  const pages = Array.isArray(extraction.unread_pages) ? extraction.unread_pages.filter((page): page is number => typeof page === 'number') : [];
  return {
    filename: text(content.filename) || title,
    size: Number(content.size ?? props.size ?? 0) || 0,
    mimeType: text(content.mime_type) || text(props.mime),
    storageKey: text(content.storage_key) || text(props.storage_key),
    method: typeof extraction.method === 'string' ? extraction.method : null,
    unreadPages: pages,
  };
}

const METHOD_NOTICES: Record<string, string> = {
  'skipped:too_large': 'Trop volumineux pour être lu. Le fichier reste stocké et téléchargeable.',
  'skipped:unreachable': 'Le stockage n’a pas répondu au moment du dépôt : le texte n’a pas été extrait.',
  unsupported: 'Ce format ne se lit pas encore. Le fichier reste stocké et téléchargeable.',
};

/** What the section says about the text the server read from the file, or null when all is read. */
export function extractionNotice(contentJson: unknown, text: string | null | undefined): string | null {
  const extraction = record(record(contentJson).extraction);
  const unread = Array.isArray(extraction.unread_pages) ? extraction.unread_pages.length : 0;
  if (text?.trim()) {
    if (unread === 0) return null;
    return `${unread} ${unread > 1 ? 'pages' : 'page'} sans texte — sûrement un scan. Leur lecture demande la reconnaissance de texte.`;
  }
  const method = typeof extraction.method === 'string' ? extraction.method : null;
  if (method === null) return 'Pas encore lu.';
  return (
    METHOD_NOTICES[method] ??
    (unread > 0
      ? 'Sans texte — sûrement un scan ou une photo. Sa lecture demande la reconnaissance de texte.'
      : 'Aucun texte n’a pu être extrait de ce fichier.')
  );
}

const LOSS = 'Le fichier d’origine disparaît : il ne sera plus téléchargeable.';

/** The transformation dialog's explanation, then what is left behind. */
export function transformExplanation(target: TransformTarget, fileName: string, unreadPages: number): string[] {
  const lines: string[] = [];
  if (target === 'note') lines.push('Son texte devient une note que l’on modifie. Le fichier d’origine disparaît, avec sa mise en page et ses images : il ne sera plus téléchargeable.');
  if (target === 'template') lines.push(`Son texte devient un gabarit, une note dont on écrit ensuite les trous {{nom}}. ${LOSS}`);
  if (target === 'skill') {
    lines.push(
      `Son texte devient une compétence que l’assistante relit quand la demande correspond à son résumé. Elle naît en brouillon : l’assistante ne s’en sert qu’une fois activée. ${LOSS}`,
    );
  }
  if (target === 'dataset') {
    const rows = ['csv', 'tsv'].includes(lowerExtension(fileName));
    lines.push(
      rows
        ? `Ses lignes deviennent une base de données en lecture seule. ${LOSS}`
        : `Le premier onglet visible et rempli devient une base de données en lecture seule ; les autres ne sont pas repris. ${LOSS}`,
    );
  } else if (unreadPages === 1) {
    lines.push('La page sans texte n’est pas reprise.');
  } else if (unreadPages > 1) {
    lines.push(`Les ${unreadPages} pages sans texte ne sont pas reprises.`);
  }
  return lines;
}

export function describePrompt(title: string): string {
  return `Aide-moi à décrire « ${title} ».`;
}

// ---- Drives

export type DriveProvider = 'google' | 'microsoft' | 'synology';

export const DRIVE_PROVIDERS: Record<DriveProvider, { name: string; logo: string }> = {
  google: { name: 'Google Drive', logo: '/logos/google_drive.png' },
  microsoft: { name: 'OneDrive', logo: '/logos/onedrive.svg' },
  synology: { name: 'Synology Drive', logo: '/logos/synology_drive.png' },
};

function isDriveProvider(value: unknown): value is DriveProvider {
  return typeof value === 'string' && Object.hasOwn(DRIVE_PROVIDERS, value);
}

export interface ExternalItem {
  name: string;
  kind: 'folder' | 'file';
  size: number | null;
  modified: Date | null;
  url: string | null;
}

export interface ExternalListing {
  provider: DriveProvider;
  url: string | null;
  listedAt: Date;
  items: ExternalItem[];
}

/** Only secure web addresses become links: anything else (http, javascript:…) stays plain text. */
function secureUrl(value: unknown): string | null {
  return typeof value === 'string' && value.startsWith('https://') ? value : null;
}

function dateOf(value: unknown): Date | null {
  if (typeof value !== 'string' && typeof value !== 'number') return null;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** A drive folder's stored one-level listing, or null when it is not one. */
export function parseExternalListing(contentJson: unknown): ExternalListing | null {
  const content = record(contentJson);
  const listedAt = dateOf(content.listed_at);
  if (!isDriveProvider(content.provider) || !Array.isArray(content.items) || !listedAt) return null;
  const items = content.items.flatMap((raw): ExternalItem[] => {
    const item = record(raw);
    if (typeof item.name !== 'string' || !item.name) return [];
    return [
      {
        name: item.name,
        kind: item.kind === 'folder' ? 'folder' : 'file',
        size: typeof item.size === 'number' && Number.isFinite(item.size) ? item.size : null,
        modified: dateOf(item.modified),
        url: secureUrl(item.url),
      },
    ];
  });
  return { provider: content.provider, url: secureUrl(content.url), listedAt, items };
}

const ITEM_ICONS: readonly [string, readonly string[]][] = [
  ['file-spreadsheet', ['xls', 'xlsx', 'xlsm', 'csv', 'ods']],
  ['file-text', ['pdf', 'doc', 'docx', 'txt', 'md', 'odt', 'rtf']],
  ['file-image', ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'heic']],
  ['presentation', ['ppt', 'pptx', 'odp', 'key']],
];

export function listingItemIcon(item: Pick<ExternalItem, 'name' | 'kind'>): string {
  if (item.kind === 'folder') return 'folder';
  const extension = lowerExtension(item.name);
  return ITEM_ICONS.find(([, extensions]) => extensions.includes(extension))?.[0] ?? 'file';
}

const COLLATOR = new Intl.Collator('fr');

/** Folders first, then by name. */
export function sortListing(items: readonly ExternalItem[]): ExternalItem[] {
  return [...items].sort((a, b) => (a.kind === b.kind ? COLLATOR.compare(a.name, b.name) : a.kind === 'folder' ? -1 : 1));
}

// ---- Datasets

export function datasetText(readOnly: boolean, assistant: string): string {
  if (readOnly) {
    return 'Ces données sont la copie d’un export, déposé à la main. Un nouvel export remplace toutes les lignes ; la définition reste. S’il lui manque une colonne, il est refusé.';
  }
  return `Base gérée dans Kelvo : ses lignes s’ajoutent, se corrigent et se suppriment en le demandant à ${assistant}, par un calculateur, ou dans un tableur — téléchargez le CSV, modifiez-le, redéposez-le. Chaque ligne garde son _id ; une ligne sans _id est ajoutée, une ligne absente supprimée. La version d’avant est gardée 15 jours.`;
}

export interface InfoRow {
  label: string;
  value: string;
  mono?: boolean;
}

const GROUPED = new Intl.NumberFormat('fr-FR');
const HOUR = new Intl.DateTimeFormat('fr-FR', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });

/** The dataset's facts for its properties; `personName` names an account id. */
export function datasetInfoRows(
  contentJson: unknown,
  readOnly: boolean,
  assistant: string,
  personName: (id: string) => string,
  formatDay: (date: Date) => string,
): InfoRow[] {
  const content = record(contentJson);
  const data = record(content.data);
  const rows: InfoRow[] = [];
  if (typeof data.rows === 'number') rows.push({ label: 'Lignes', value: GROUPED.format(data.rows) });
  if (typeof data.source_name === 'string' && data.source_name) rows.push({ label: 'Fichier', value: data.source_name, mono: true });
  const updated = dateOf(data.updated_at);
  if (updated) rows.push({ label: readOnly ? 'Dernier dépôt' : 'Modifiée', value: `${formatDay(updated)} à ${HOUR.format(updated)}` });
  if (typeof data.updated_by === 'string' && data.updated_by) {
    const author = personName(data.updated_by);
    rows.push({ label: 'Par', value: data.updated_origin === 'agent' ? `${assistant}, pour ${author}` : author });
  }
  if (typeof content.origin === 'string' && content.origin) rows.push({ label: 'Origine', value: content.origin });
  return rows;
}

/** The deposit a dataset accepts: a spreadsheet export, another export, or a managed base's CSV. */
export function datasetAccept(readOnly: boolean, contentJson: unknown): string {
  if (!readOnly) return '.csv,text/csv';
  return record(record(contentJson).import).format === 'excel' ? '.xlsx,.xlsm,.xls,.ods' : '.csv,.tsv,text/csv,text/tab-separated-values';
}

// ---- Drive picker

export interface DrivePlace {
  label: string;
  query: Record<string, string>;
}

export const DRIVE_PLACES: Record<DriveProvider, DrivePlace[]> = {
  synology: [
    { label: 'Dossiers d’équipe', query: { place: 'team' } },
    { label: 'Mon Drive', query: { place: 'mine' } },
  ],
  microsoft: [
    { label: 'Mon OneDrive', query: { place: 'mine' } },
    { label: 'Partagés avec moi', query: { place: 'shared' } },
    { label: 'Sites SharePoint', query: { place: 'sites' } },
  ],
  google: [
    { label: 'Mon Drive', query: { place: 'mine' } },
    { label: 'Partagés avec moi', query: { place: 'shared' } },
    { label: 'Drives partagés', query: { place: 'drives' } },
  ],
};

export interface DriveEntry {
  id: string;
  name: string;
  kind: 'folder' | 'file' | 'site' | 'drive';
  drive_id?: string | null;
  size?: number | null;
  modified?: string | null;
}

export interface DriveCrumb {
  label: string;
  query: Record<string, string>;
  /** where a folder can be linked from; places and sites have none */
  folder?: { driveId: string; folderId: string };
}

/** The crumb an opened entry adds to the path. */
export function driveCrumb(provider: DriveProvider, entry: DriveEntry): DriveCrumb {
  if (entry.kind === 'site') return { label: entry.name, query: { site: entry.id } };
  if (entry.kind === 'drive') return { label: entry.name, query: { drive: entry.id }, folder: { driveId: entry.id, folderId: provider === 'google' ? entry.id : 'root' } };
  const driveId = entry.drive_id ?? '';
  return { label: entry.name, query: { ...(driveId ? { drive: driveId } : {}), folder: entry.id }, folder: { driveId, folderId: entry.id } };
}

const DRIVE_MODULES: Record<string, DriveProvider> = { google_drive: 'google', onedrive: 'microsoft', synology_drive: 'synology' };

/** The drives offered: usable integration sources that are drives, each once. */
export function offeredDrives(modules: readonly { key: string; usable?: boolean }[]): DriveProvider[] {
  const found = modules.flatMap((module) => (module.usable && DRIVE_MODULES[module.key] ? [DRIVE_MODULES[module.key]!] : []));
  return [...new Set(found)];
}
