// Files: library uploads (text as notes, other files through the storage), chat attachments held 30 days
// unless kept as documents, and the storage itself, which takes the bytes on signed URLs.
import { createHash, createHmac, randomBytes, randomUUID } from 'node:crypto';
import type { Transaction } from '@electric-sql/pglite';
import { routes, type Context } from './context';
import { ApiError, notFound, type Exchange, type Json } from './exchange';

export const MAX_FILE_BYTES = 52_428_800;
const CHAT_FILE_DAYS = 30;
const TEMPORARY_ID = /^tmp_[0-9a-f]{16}$/;
const CHECKSUM = /^[0-9a-f]{64}$/;

export interface StoredObject {
  bytes: Buffer;
  type: string;
}

const invalid = (message = 'La demande est incomplète.') => new ApiError(422, 'invalid_request', message);
const fileGone = () => new ApiError(404, 'not_found', 'Ce fichier est introuvable.');
const conversationMissing = () => new ApiError(404, 'not_found', 'Cette conversation est introuvable.');

function signature(context: Context, key: string): string {
  return createHmac('sha256', context.settings.jwtSecret).update(`storage:${key}`).digest('base64url');
}

/** The address of the storage on this server, as the caller reached it. */
export function storageUrl(context: Context, exchange: Exchange, key: string): string {
  return `${exchange.origin}/storage/${key}?sig=${signature(context, key)}`;
}

function grantFor(context: Context, exchange: Exchange, key: string, mime: string) {
  return { upload_url: storageUrl(context, exchange, key), headers: { 'content-type': mime } };
}

const slug = (text: string) =>
  text.normalize('NFKD').replace(/[^\x00-\x7f]/g, '').toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '').slice(0, 60) || 'fichier';

export const uniqueKey = (title: string) => `${slug(title)}-${randomBytes(3).toString('hex')}`;

interface Upload {
  filename: string;
  mime: string;
  size: number;
  checksum: string;
}

function uploadOf(body: Json): Upload {
  const { filename, mime_type, size, checksum } = body;
  if (typeof filename !== 'string' || !filename.trim() || typeof checksum !== 'string' || !CHECKSUM.test(checksum)) throw invalid();
  if (typeof size !== 'number' || !Number.isInteger(size) || size <= 0) throw invalid('Un fichier vide ne se dépose pas.');
  if (size > MAX_FILE_BYTES) throw new ApiError(413, 'file_too_large', 'Ce fichier dépasse le plafond de 50 Mo.');
  return { filename, mime: typeof mime_type === 'string' && mime_type ? mime_type : 'application/octet-stream', size, checksum };
}

function idList(value: unknown): string[] {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value) || !value.every((item) => typeof item === 'string')) throw invalid();
  return value as string[];
}

function writeFailure(error: unknown): never {
  const code = (error as { code?: string }).code;
  if (code === '23503' || code === '22P02') throw invalid('Un espace ou un document lié est introuvable.');
  throw error;
}

/** A file already in the library with the same bytes, that the caller can read. */
async function existingFile(tx: Transaction, checksum: string) {
  const found = await tx.query<{ id: string; key: string; title: string }>(
    `select id, key, title from nodes where type = 'file' and not archived and properties->>'checksum' = $1 order by created_at limit 1`,
    [checksum],
  );
  return found.rows[0];
}

export async function linkAll(tx: Transaction, source: string, targets: readonly string[]) {
  for (const target of targets) {
    await tx.query(`insert into edges (source, target) values ($1, $2) on conflict do nothing`, [source, target]);
  }
}

/** The bytes held under a key, checked against what the caller says they are. */
function storedBytes(context: Context, key: unknown, checksum?: string): StoredObject {
  const stored = typeof key === 'string' ? context.storage.get(key) : undefined;
  if (!stored) throw invalid('Le fichier n’est pas arrivé dans le stockage.');
  if (checksum && createHash('sha256').update(stored.bytes).digest('hex') !== checksum) throw invalid('Le fichier reçu ne correspond pas à son empreinte.');
  return stored;
}

async function createFileNode(tx: Transaction, fields: { workspace: string; title: string; upload: Upload; storageKey: string; content?: Json }) {
  const created = await tx.query<{ id: string; key: string; title: string; workspace: string }>(
    `insert into nodes (type, workspace, key, title, properties, content_json)
     values ('file', $1, $2, $3, $4, $5) returning id, key, title, workspace`,
    [
      fields.workspace,
      uniqueKey(fields.title),
      fields.title,
      JSON.stringify({ mime: fields.upload.mime, size: fields.upload.size, checksum: fields.upload.checksum, storage_key: fields.storageKey }),
      JSON.stringify(fields.content ?? {}),
    ],
  );
  return created.rows[0]!;
}

/** Refuses a write in a workspace the caller only reads (or does not belong to). */
export async function checkWritable(tx: Transaction, workspace: string) {
  const found = await tx.query<{ writable: boolean }>('select can_write_workspace($1) as writable', [workspace]);
  if (!found.rows[0]?.writable) throw new ApiError(403, 'forbidden', 'Vous n’avez que la lecture dans cet espace.');
}

async function visibleConversation(tx: Transaction, id: string) {
  const found = await tx.query<{ id: string; workspace: string }>(
    `select id, workspace from nodes where id::text = $1 and type = 'conversation'`,
    [id],
  );
  const row = found.rows[0];
  if (!row) throw conversationMissing();
  return row;
}

function chatFileState(row: Json) {
  return {
    id: row.id,
    filename: row.filename,
    size: Number(row.size),
    mime_type: row.mime_type,
    expires_at: row.expires_at ? new Date(row.expires_at as string).toISOString() : null,
    kept: row.kept_id ? { id: row.kept_id, key: row.kept_key, title: row.kept_title } : null,
  };
}

export const fileRoutes = routes(
  {
    method: 'POST', path: /^\/files\/content$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const { filename, format, content, workspace, links, source_url } = exchange.jsonBody();
      if (typeof filename !== 'string' || (format !== 'html' && format !== 'markdown') || typeof content !== 'string' || typeof workspace !== 'string') throw invalid();
      const title = filename.replace(/\.(md|markdown|html?)$/i, '') || filename;
      const created = await context.db.asUser(caller!.sub, async (tx) => {
        await checkWritable(tx, workspace);
        const row = await tx.query<{ id: string; key: string; title: string }>(
          `insert into nodes (type, workspace, key, title, content, content_html, properties) values ('note', $1, $2, $3, $4, $5, $6) returning id, key, title`,
          [workspace, uniqueKey(title), title, format === 'markdown' ? content : null, format === 'html' ? content : null,
            JSON.stringify(typeof source_url === 'string' ? { source_url } : {})],
        ).catch(writeFailure);
        await linkAll(tx, row.rows[0]!.id, idList(links)).catch(writeFailure);
        return row.rows[0]!;
      });
      exchange.json(201, created);
    },
  },
  {
    method: 'POST', path: /^\/files\/upload-url$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const body = exchange.jsonBody();
      const upload = uploadOf(body);
      const replacing = typeof body.replace === 'string';
      const existing = replacing ? undefined : await context.db.asUser(caller!.sub, (tx) => existingFile(tx, upload.checksum));
      if (existing) return exchange.json(200, { existing_key: existing.key, existing_id: existing.id, existing_title: existing.title });
      const key = `library/${randomUUID()}`;
      exchange.json(200, { ...grantFor(context, exchange, key, upload.mime), storage_key: key });
    },
  },
  {
    method: 'POST', path: /^\/files$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const body = exchange.jsonBody();
      const { storage_key, workspace } = body;
      if (typeof workspace !== 'string') throw invalid();
      const checksum = typeof body.checksum === 'string' ? body.checksum : '';
      const stored = storedBytes(context, storage_key, checksum);
      const upload = uploadOf({ ...body, size: stored.bytes.length });
      const created = await context.db.asUser(caller!.sub, async (tx) => {
        await checkWritable(tx, workspace);
        const node = await createFileNode(tx, { workspace, title: upload.filename, upload, storageKey: String(storage_key) }).catch(writeFailure);
        await linkAll(tx, node.id, idList(body.links)).catch(writeFailure);
        return node;
      });
      exchange.json(201, { key: created.key, id: created.id, title: created.title });
    },
  },
  {
    method: 'POST', path: /^\/files\/chat\/upload-url$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const body = exchange.jsonBody();
      const upload = uploadOf(body);
      const conversation = typeof body.conversation === 'string' ? body.conversation : null;
      const answer = await context.db.asUser(caller!.sub, async (tx) => {
        if (conversation) await checkWritable(tx, (await visibleConversation(tx, conversation)).workspace);
        const existing = await existingFile(tx, upload.checksum);
        if (existing) return { existing_key: existing.key, existing_id: existing.id, existing_title: existing.title };
        const handle = `tmp_${randomBytes(8).toString('hex')}`;
        const key = `chat/${handle}`;
        await tx.query(
          `insert into chat_files (id, filename, mime_type, size, checksum, storage_key) values ($1, $2, $3, $4, $5, $6)`,
          [handle, upload.filename, upload.mime, upload.size, upload.checksum, key],
        );
        return { ...grantFor(context, exchange, key, upload.mime), handle };
      });
      exchange.json(200, answer);
    },
  },
  {
    method: 'POST', path: /^\/files\/chat\/([^/]+)$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const handles = idList(exchange.jsonBody().handles);
      const conversationId = decodeURIComponent(match[1]!);
      const files = await context.db.asUser(caller!.sub, async (tx) => {
        const conversation = await visibleConversation(tx, conversationId);
        await checkWritable(tx, conversation.workspace);
        const confirmed: { handle: string; expires_at: string }[] = [];
        for (const handle of handles) {
          const found = await tx.query<{ storage_key: string; checksum: string; conversation: string | null }>(
            `select storage_key, checksum, conversation from chat_files where id = $1 and owner = auth_uid()`, [handle],
          );
          const file = found.rows[0];
          if (!file || (file.conversation !== null && file.conversation !== conversation.id)) throw fileGone();
          storedBytes(context, file.storage_key, file.checksum);
          const updated = await tx.query<{ expires_at: string }>(
            `update chat_files set conversation = $2, expires_at = coalesce(expires_at, now() + make_interval(days => $3))
              where id = $1 returning expires_at`,
            [handle, conversation.id, CHAT_FILE_DAYS],
          );
          confirmed.push({ handle, expires_at: new Date(updated.rows[0]!.expires_at).toISOString() });
        }
        return confirmed;
      });
      exchange.json(200, { files });
    },
  },
  {
    method: 'GET', path: /^\/files\/chat\/([^/]+)$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const files = await context.db.asUser(caller!.sub, async (tx) => {
        const conversation = await visibleConversation(tx, decodeURIComponent(match[1]!));
        const found = await tx.query<Json>(
          `select f.id, f.filename, f.size, f.mime_type, f.expires_at, k.id as kept_id, k.key as kept_key, k.title as kept_title
             from chat_files f left join nodes k on k.id = f.kept_node
            where f.conversation = $1 and (f.expires_at > now() or f.kept_node is not null)
            order by f.created_at`,
          [conversation.id],
        );
        return found.rows.map(chatFileState);
      });
      exchange.json(200, { files });
    },
  },
  {
    method: 'GET', path: /^\/files\/chat\/([^/]+)\/([^/]+)$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const temporaryId = decodeURIComponent(match[2]!);
      if (!TEMPORARY_ID.test(temporaryId)) throw fileGone();
      const key = await context.db.asUser(caller!.sub, async (tx) => {
        const conversation = await visibleConversation(tx, decodeURIComponent(match[1]!));
        const found = await tx.query<{ storage_key: string }>(
          `select storage_key from chat_files where id = $1 and conversation = $2 and (expires_at > now() or kept_node is not null)`,
          [temporaryId, conversation.id],
        );
        return found.rows[0]?.storage_key;
      });
      if (!key) throw fileGone();
      const url = storageUrl(context, exchange, key);
      exchange.json(200, { url: exchange.url.searchParams.get('download') === 'true' ? `${url}&download=1` : url });
    },
  },
  {
    method: 'POST', path: /^\/files\/chat\/([^/]+)\/([^/]+)\/keep$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const temporaryId = decodeURIComponent(match[2]!);
      const { workspace, link } = exchange.jsonBody();
      if (!TEMPORARY_ID.test(temporaryId)) throw fileGone();
      if (typeof workspace !== 'string' || (link !== null && link !== undefined && typeof link !== 'string')) throw invalid();
      const kept = await context.db.asUser(caller!.sub, async (tx) => {
        const conversation = await visibleConversation(tx, decodeURIComponent(match[1]!));
        const found = await tx.query<Json>(
          `select * from chat_files where id = $1 and conversation = $2 and expires_at > now() and kept_node is null`,
          [temporaryId, conversation.id],
        );
        const file = found.rows[0];
        if (!file) throw fileGone();
        await checkWritable(tx, workspace);
        const upload = { filename: String(file.filename), mime: String(file.mime_type), size: Number(file.size), checksum: String(file.checksum) };
        const node = await createFileNode(tx, {
          workspace, title: upload.filename, upload, storageKey: String(file.storage_key), content: { thread_file: temporaryId },
        }).catch(writeFailure);
        await linkAll(tx, conversation.id, [node.id]);
        if (typeof link === 'string') {
          const subject = await tx.query<{ id: string }>('select id from nodes where key = $1', [link]);
          if (!subject.rows[0]) throw invalid('Le document à lier est introuvable.');
          await linkAll(tx, node.id, [subject.rows[0].id]);
        }
        await tx.query('update chat_files set kept_node = $2 where id = $1', [temporaryId, node.id]);
        return node;
      });
      exchange.json(201, kept);
    },
  },
  {
    method: 'GET', path: /^\/files\/([^/]+)$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const key = await context.db.asUser(caller!.sub, async (tx) => {
        const found = await tx.query<{ storage_key: string | null }>(
          `select properties->>'storage_key' as storage_key from nodes where id::text = $1`, [decodeURIComponent(match[1]!)],
        );
        if (!found.rows[0]) throw notFound();
        return found.rows[0].storage_key;
      });
      exchange.json(200, key ? { url: storageUrl(context, exchange, key) } : {});
    },
  },
  {
    method: 'POST', path: /^\/files\/([^/]+)\/replace$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const body = exchange.jsonBody();
      const stored = storedBytes(context, body.storage_key, typeof body.checksum === 'string' ? body.checksum : '');
      const upload = uploadOf({ ...body, size: stored.bytes.length });
      const changed = await context.db.asUser(caller!.sub, (tx) =>
        tx.query(
          `update nodes set title = $2, properties = properties || $3::jsonb where id::text = $1 and type = 'file' and can_write_workspace(workspace)`,
          [decodeURIComponent(match[1]!), upload.filename,
            JSON.stringify({ mime: upload.mime, size: upload.size, checksum: upload.checksum, storage_key: body.storage_key })],
        ),
      );
      if (!changed.affectedRows) throw notFound();
      exchange.send(204);
    },
  },
  {
    method: 'GET', path: /^\/files\/([^/]+)\/erasure$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const answer = await context.db.asUser(caller!.sub, async (tx) => {
        const node = await erasable(tx, decodeURIComponent(match[1]!));
        // Linked documents as the caller sees them; the hidden ones are counted past the row rules.
        const visible = await tx.query<{ title: string; type: string }>(
          `select n.title, n.type from edges e join nodes n on n.id = case when e.source = $1 then e.target else e.source end
            where (e.source = $1 or e.target = $1) and not e.archived order by n.title`, [node.id],
        );
        const counts = await tx.query<{ links: number; shared_objects: number }>('select * from erasure_counts($1)', [node.id]);
        const { links, shared_objects } = counts.rows[0]!;
        const documents = visible.rows.filter((row) => row.type !== 'conversation');
        return {
          title: node.title,
          linked: documents.map((row) => row.title),
          linked_hidden: links - visible.rows.length,
          conversations: visible.rows.length - documents.length,
          shared_objects,
        };
      });
      exchange.json(200, answer);
    },
  },
  {
    method: 'POST', path: /^\/files\/([^/]+)\/erase$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const { title } = exchange.jsonBody();
      await context.db.asUser(caller!.sub, async (tx) => {
        const node = await erasable(tx, decodeURIComponent(match[1]!));
        await checkWritable(tx, node.workspace);
        if (title !== node.title) throw invalid('Le titre retapé ne correspond pas.');
        await tx.query('delete from nodes where id = $1', [node.id]);
      });
      exchange.send(204);
    },
  },
);

/** Only an administrator erases, and only an archived file or dataset. */
async function erasable(tx: Transaction, id: string): Promise<{ id: string; title: string; workspace: string }> {
  const found = await tx.query<{ id: string; title: string; workspace: string; type: string; archived: boolean; admin: boolean }>(
    'select id, title, workspace, type, archived, is_admin() as admin from nodes where id::text = $1', [id],
  );
  const node = found.rows[0];
  if (!node) throw notFound();
  if (!node.admin) throw new ApiError(403, 'forbidden', 'Seul un administrateur supprime définitivement un document.');
  if (!node.archived || !['file', 'dataset'].includes(node.type)) throw invalid('Seuls les fichiers et jeux de données archivés se suppriment définitivement.');
  return node;
}

/** The storage: PUT and GET of raw bytes on a signed URL, outside the JSON interface. */
export function handleStorage(context: Context, exchange: Exchange, key: string): void {
  if (!/^(library|chat)\/[A-Za-z0-9_-]+$/.test(key)) throw notFound();
  if (exchange.url.searchParams.get('sig') !== signature(context, key)) {
    return exchange.send(403, 'signature invalide', { 'content-type': 'text/plain; charset=utf-8' });
  }
  if (exchange.method === 'PUT') {
    if (exchange.body.length === 0 || exchange.body.length > MAX_FILE_BYTES) return exchange.send(400, 'taille refusée');
    context.storage.set(key, { bytes: exchange.body, type: String(exchange.request.headers['content-type'] ?? 'application/octet-stream') });
    return exchange.send(200);
  }
  if (exchange.method === 'GET') {
    const stored = context.storage.get(key);
    if (!stored) throw notFound();
    const headers: Record<string, string> = { 'content-type': stored.type, 'content-length': String(stored.bytes.length) };
    if (exchange.url.searchParams.has('download')) headers['content-disposition'] = 'attachment';
    return exchange.send(200, stored.bytes, headers);
  }
  throw notFound();
}
