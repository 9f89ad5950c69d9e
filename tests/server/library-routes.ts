// Datasets kept as CSV, file transformations and connected drives (their accounts, listings and folders).
import { randomUUID } from 'node:crypto';
import type { Transaction } from '@electric-sql/pglite';
import { routes, type Context } from './context';
import { ApiError, notFound, type Exchange } from './exchange';
import { checkWritable, linkAll, storageUrl, uniqueKey } from './file-routes';

const invalid = (message = 'La demande est incomplète.') => new ApiError(422, 'invalid_request', message);
const DRIVE_MODULES = { google: 'google_drive', microsoft: 'onedrive', synology: 'synology_drive' } as const;
type Provider = keyof typeof DRIVE_MODULES;

/** The drive modules of the source list: usable once the person connected an account of that provider. */
export async function driveSources(context: Context, userId: string): Promise<{ key: string; provider: Provider; usable: boolean; enabled: boolean }[]> {
  const connected = await context.db.asUser(userId, async (tx) =>
    (await tx.query<{ provider: Provider }>('select distinct provider from drive_accounts')).rows.map((row) => row.provider),
  );
  return (Object.keys(DRIVE_MODULES) as Provider[]).map((provider) => ({
    key: DRIVE_MODULES[provider], provider, usable: connected.includes(provider), enabled: connected.includes(provider),
  }));
}

/** Lines of comma (or tab) separated values, with double-quoted fields. */
export function parseCsv(text: string): string[][] {
  const separator = text.split('\n', 1)[0]!.includes('\t') ? '\t' : ',';
  const rows: string[][] = [];
  let row: string[] = [];
  let field = '';
  let quoted = false;
  for (let at = 0; at < text.length; at++) {
    const char = text[at]!;
    if (quoted) {
      if (char === '"' && text[at + 1] === '"') { field += '"'; at++; }
      else if (char === '"') quoted = false;
      else field += char;
    } else if (char === '"') quoted = true;
    else if (char === separator) { row.push(field); field = ''; }
    else if (char === '\n' || char === '\r') {
      if (char === '\r' && text[at + 1] === '\n') at++;
      row.push(field); rows.push(row); row = []; field = '';
    } else field += char;
  }
  if (field !== '' || row.length > 0) { row.push(field); rows.push(row); }
  return rows.filter((line) => line.some((cell) => cell.trim() !== ''));
}

/** The columns and row count of a CSV, refused in French when it cannot be a table. */
function readTable(name: string, text: string): { columns: string[]; rows: number } {
  const [header, ...body] = parseCsv(text.replace(/^\uFEFF/, ''));
  const columns = (header ?? []).map((column) => column.trim());
  if (columns.length === 0 || columns.some((column) => column === '') || new Set(columns).size !== columns.length) {
    throw new ApiError(422, 'invalid_dataset', `La première ligne de « ${name} » doit nommer chaque colonne, une seule fois.`);
  }
  const uneven = body.findIndex((line) => line.length !== columns.length);
  if (uneven >= 0) {
    throw new ApiError(422, 'invalid_dataset', `La ligne ${uneven + 2} de « ${name} » a ${body[uneven]!.length} valeurs pour ${columns.length} colonnes.`);
  }
  return { columns, rows: body.length };
}

/** The CSV behind an upload key: a temporary chat file's handle, or a file document's key. */
async function uploadedCsv(context: Context, tx: Transaction, key: unknown): Promise<{ name: string; text: string }> {
  if (typeof key !== 'string' || !key) throw invalid();
  const found = await tx.query<{ name: string; storage_key: string }>(
    `select filename as name, storage_key from chat_files where id = $1 and owner = auth_uid()
     union all
     select title, properties->>'storage_key' from nodes where key = $1 and type = 'file'`,
    [key],
  );
  const upload = found.rows[0];
  const stored = upload ? context.storage.get(upload.storage_key) : undefined;
  if (!upload || !stored) throw new ApiError(404, 'not_found', 'Le fichier déposé est introuvable.');
  return { name: upload.name, text: stored.bytes.toString('utf8') };
}

async function datasetByKey(tx: Transaction, key: string) {
  const found = await tx.query<{ id: string; workspace: string; columns: string[] | null }>(
    `select n.id, n.workspace, d.columns from nodes n left join dataset_files d on d.node_id = n.id where n.key = $1 and n.type = 'dataset'`,
    [key],
  );
  const dataset = found.rows[0];
  if (!dataset) throw new ApiError(404, 'not_found', 'Cette base de données est introuvable.');
  return dataset;
}

function dataFacts(name: string, rows: number, caller: string) {
  return { rows, source_name: name, updated_at: new Date().toISOString(), updated_by: caller };
}

async function createDatasetNode(tx: Transaction, fields: { workspace: string; name: string; text: string; caller: string; readOnly: boolean }) {
  const table = readTable(fields.name, fields.text);
  const title = fields.name.replace(/\.(csv|tsv)$/i, '') || fields.name;
  const created = await tx.query<{ id: string; key: string; title: string }>(
    `insert into nodes (type, workspace, key, title, properties, content_json) values ('dataset', $1, $2, $3, $4, $5) returning id, key, title`,
    [fields.workspace, uniqueKey(title), title, JSON.stringify(fields.readOnly ? { read_only: true } : {}),
      JSON.stringify({ data: dataFacts(fields.name, table.rows, fields.caller), origin: 'import' })],
  );
  const node = created.rows[0]!;
  await tx.query('insert into dataset_files (node_id, columns, csv) values ($1, $2, $3)', [node.id, table.columns, fields.text]);
  return { ...node, type: 'dataset' };
}

const TRANSFORMS: Record<string, string[]> = {
  note: ['docx', 'dotx', 'odt', 'txt', 'md', 'html', 'htm', 'epub', 'pdf', 'eml', 'msg', 'pptx', 'potx', 'jpg', 'jpeg', 'png', 'webp', 'avif'],
  template: ['docx', 'dotx', 'odt', 'txt', 'md', 'html', 'htm', 'epub', 'pdf'],
  skill: ['docx', 'dotx', 'odt', 'txt', 'md', 'html', 'htm', 'epub', 'pdf', 'eml', 'msg'],
  dataset: ['csv', 'tsv'],
};

/** What each place of a drive holds, by account: the second Google account has its own "Mon Drive". */
interface DriveEntry {
  id: string;
  name: string;
  kind: 'folder' | 'file' | 'site' | 'drive';
  drive_id: string;
  size?: number;
  modified?: string;
}

function driveListing(provider: Provider, account: string | undefined, query: URLSearchParams): DriveEntry[] {
  const place = query.get('place');
  const folder = query.get('folder');
  const modified = '2026-12-10T09:00:00Z';
  if (folder) {
    return [
      { id: `${folder}-plan`, name: 'plan-facade.pdf', kind: 'file', drive_id: query.get('drive') ?? '', size: 734003, modified },
      { id: `${folder}-photos`, name: 'Photos', kind: 'folder', drive_id: query.get('drive') ?? '', modified },
    ];
  }
  if (provider === 'google' && place === 'mine') {
    return account === 'g-perso'
      ? [{ id: 'vacances', name: 'Vacances', kind: 'folder', drive_id: '', modified }]
      : [
          { id: 'chantiers', name: 'Chantiers 2026', kind: 'folder', drive_id: '', modified },
          { id: 'tarifs', name: 'tarifs.xlsx', kind: 'file', drive_id: '', size: 52_000, modified },
        ];
  }
  if (place === 'drives' || place === 'sites') return [{ id: `${provider}-equipe`, name: 'Équipe atelier', kind: place === 'sites' ? 'site' : 'drive', drive_id: `${provider}-equipe` }];
  return [];
}

async function accountsOf(tx: Transaction, provider: string) {
  const found = await tx.query<{ instance: string; label: string }>(
    'select instance, label from drive_accounts where provider = $1 order by position', [provider],
  );
  return found.rows;
}

/** Refuses a provider or an account the caller has not connected. */
async function checkAccount(tx: Transaction, provider: string, account: unknown) {
  if (!Object.hasOwn(DRIVE_MODULES, provider)) throw notFound();
  const accounts = await accountsOf(tx, provider);
  if (accounts.length === 0) throw new ApiError(409, 'not_connected', 'Ce compte n’est pas branché.');
  if (account !== undefined && account !== null && !accounts.some((entry) => entry.instance === account)) {
    throw new ApiError(403, 'forbidden', 'Ce compte n’est pas le vôtre.');
  }
}

function signedCsvUrl(context: Context, exchange: Exchange, csv: string) {
  const key = `library/${randomUUID()}`;
  context.storage.set(key, { bytes: Buffer.from(csv, 'utf8'), type: 'text/csv' });
  return storageUrl(context, exchange, key);
}

export const libraryRoutes = routes(
  {
    method: 'POST', path: /^\/datasets$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const { key, workspace, links } = exchange.jsonBody();
      if (typeof workspace !== 'string') throw invalid();
      const created = await context.db.asUser(caller!.sub, async (tx) => {
        await checkWritable(tx, workspace);
        const upload = await uploadedCsv(context, tx, key);
        const node = await createDatasetNode(tx, { workspace, ...upload, caller: caller!.sub, readOnly: false });
        await linkAll(tx, node.id, Array.isArray(links) ? links.filter((link): link is string => typeof link === 'string') : []);
        return node;
      });
      exchange.json(201, created);
    },
  },
  {
    method: 'POST', path: /^\/datasets\/([^/]+)\/file$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const { key } = exchange.jsonBody();
      await context.db.asUser(caller!.sub, async (tx) => {
        const dataset = await datasetByKey(tx, decodeURIComponent(match[1]!));
        await checkWritable(tx, dataset.workspace);
        const upload = await uploadedCsv(context, tx, key);
        const table = readTable(upload.name, upload.text);
        const missing = (dataset.columns ?? []).find((column) => !table.columns.includes(column));
        if (missing) throw new ApiError(422, 'missing_column', `Il manque la colonne « ${missing} » à « ${upload.name} » : le dépôt est refusé.`);
        await tx.query(
          `insert into dataset_files (node_id, columns, csv) values ($1, $2, $3) on conflict (node_id) do update set csv = excluded.csv`,
          [dataset.id, dataset.columns ?? table.columns, upload.text],
        );
        await tx.query(
          `update nodes set content_json = jsonb_set(coalesce(content_json, '{}'), '{data}', coalesce(content_json->'data', '{}') || $2::jsonb), updated_at = now() where id = $1`,
          [dataset.id, JSON.stringify(dataFacts(upload.name, table.rows, caller!.sub))],
        );
      });
      exchange.send(204);
    },
  },
  {
    method: 'GET', path: /^\/datasets\/([^/]+)\/csv$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const found = await context.db.asUser(caller!.sub, async (tx) => {
        const dataset = await datasetByKey(tx, decodeURIComponent(match[1]!));
        const file = await tx.query<{ csv: string }>('select csv from dataset_files where node_id = $1', [dataset.id]);
        return { id: dataset.id, csv: file.rows[0]?.csv };
      });
      if (found.csv === undefined) throw new ApiError(409, 'no_rows', 'Cette base n’a pas encore de lignes à télécharger.');
      exchange.json(200, { url: signedCsvUrl(context, exchange, found.csv) });
    },
  },
  {
    method: 'POST', path: /^\/files\/([^/]+)\/transform$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const { to, summary } = exchange.jsonBody();
      if (typeof to !== 'string' || !Object.hasOwn(TRANSFORMS, to)) throw invalid();
      if (to === 'skill' && (typeof summary !== 'string' || !summary.trim())) throw invalid('Dites quand l’assistante doit s’en servir.');
      const created = await context.db.asUser(caller!.sub, async (tx) => {
        const found = await tx.query<{ id: string; workspace: string; title: string; content: string | null; storage_key: string | null }>(
          `select id, workspace, title, content, properties->>'storage_key' as storage_key from nodes where key = $1 and type = 'file' and not archived`,
          [decodeURIComponent(match[1]!)],
        );
        const file = found.rows[0];
        if (!file) throw new ApiError(404, 'not_found', 'Ce fichier est introuvable.');
        await checkWritable(tx, file.workspace);
        const extension = (/\.([^.]+)$/.exec(file.title)?.[1] ?? '').toLowerCase();
        if (!TRANSFORMS[to]!.includes(extension)) throw invalid('Ce fichier ne se transforme pas en ce genre de document.');
        let node: { id: string; key: string; title: string; type: string };
        if (to === 'dataset') {
          const stored = file.storage_key ? context.storage.get(file.storage_key) : undefined;
          if (!stored) throw new ApiError(404, 'not_found', 'Le fichier n’est plus dans le stockage.');
          node = await createDatasetNode(tx, { workspace: file.workspace, name: file.title, text: stored.bytes.toString('utf8'), caller: caller!.sub, readOnly: true });
        } else {
          if (!file.content?.trim()) throw invalid('Ce fichier n’a pas de texte à reprendre.');
          const type = to === 'template' ? 'note' : to;
          const title = file.title.replace(/\.[^.]+$/, '') || file.title;
          const inserted = await tx.query<{ id: string; key: string; title: string }>(
            `insert into nodes (type, workspace, key, title, content, summary, status, properties) values ($1, $2, $3, $4, $5, $6, $7, $8) returning id, key, title`,
            [type, file.workspace, uniqueKey(title), title, file.content, to === 'skill' ? String(summary).trim() : null,
              to === 'skill' ? 'draft' : null, JSON.stringify(to === 'template' ? { template: true } : {})],
          );
          node = { ...inserted.rows[0]!, type };
        }
        await tx.query('update edges set source = $2 where source = $1', [file.id, node.id]);
        await tx.query('update edges set target = $2 where target = $1', [file.id, node.id]);
        await tx.query('delete from nodes where id = $1', [file.id]);
        return node;
      });
      exchange.json(201, created);
    },
  },
  {
    method: 'GET', path: /^\/files\/external\/([^/]+)$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const provider = decodeURIComponent(match[1]!);
      const account = exchange.url.searchParams.get('account') ?? undefined;
      await context.db.asUser(caller!.sub, (tx) => checkAccount(tx, provider, account));
      exchange.json(200, { items: driveListing(provider as Provider, account, exchange.url.searchParams) });
    },
  },
  {
    method: 'POST', path: /^\/files\/external$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const { provider, drive_id, folder_id, workspace, links, account } = exchange.jsonBody();
      if (typeof provider !== 'string' || typeof folder_id !== 'string' || !folder_id || typeof workspace !== 'string') throw invalid();
      const created = await context.db.asUser(caller!.sub, async (tx) => {
        await checkAccount(tx, provider, account);
        await checkWritable(tx, workspace);
        const items = driveListing(provider as Provider, typeof account === 'string' ? account : undefined, new URLSearchParams({ folder: folder_id, drive: String(drive_id ?? '') }));
        const existing = await tx.query<{ id: string; key: string; title: string }>(
          `select id, key, title from nodes where type = 'folder' and content_json->>'folder_id' = $1 and workspace = $2`, [folder_id, workspace],
        );
        if (existing.rows[0]) return { ...existing.rows[0], existed: true };
        const title = `Dossier ${folder_id}`;
        const inserted = await tx.query<{ id: string; key: string; title: string }>(
          `insert into nodes (type, workspace, key, title, content_json) values ('folder', $1, $2, $3, $4) returning id, key, title`,
          [workspace, uniqueKey(title), title, JSON.stringify({
            provider, folder_id, url: `https://drive.example.com/${encodeURIComponent(folder_id)}`, listed_at: new Date().toISOString(),
            items: items.map(({ name, kind, size, modified }) => ({ name, kind, size, modified })),
          })],
        );
        const node = inserted.rows[0]!;
        await linkAll(tx, node.id, Array.isArray(links) ? links.filter((link): link is string => typeof link === 'string') : []);
        return { ...node, existed: false };
      });
      exchange.json(201, created);
    },
  },
);
