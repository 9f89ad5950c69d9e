// Public links of documents: publish, unpublish, the company switch and the proof of a publication.
import { createHmac } from 'node:crypto';
import { routes } from './context';
import { ApiError } from './exchange';

/** The proof a signed-in reader carries to a publication's public page: the server's own mark on its path. */
export function publicationProof(secret: string, path: string): string {
  return createHmac('sha256', secret).update(`publication:${path}`).digest('base64url');
}

const slug = (text: string) =>
  text.normalize('NFKD').replace(/[^\x00-\x7f]/g, '').toLowerCase().replace(/[^a-z0-9-]+/g, '-').replace(/^-+|-+$/g, '');

export const publicationRoutes = routes(
  {
    method: 'POST', path: /^\/publications$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const { node, folder, days } = exchange.jsonBody();
      const lifetime = days === null || days === undefined ? null : Number(days);
      if (typeof node !== 'string' || (lifetime !== null && !(Number.isInteger(lifetime) && lifetime > 0))) {
        throw new ApiError(422, 'invalid_request', 'La publication demandée est incomplète.');
      }
      const path = await context.db.asUser(caller!.sub, async (tx) => {
        const found = await tx.query<{ key: string; workspace: string }>('select key, workspace from nodes where id::text = $1', [node]);
        const target = found.rows[0];
        if (!target) throw new ApiError(404, 'not_found', 'Ce document est introuvable.');
        const published = [slug(String(folder ?? '')), target.key].filter(Boolean).join('/');
        // A republish under another audience replaces the live publication: a document has one live row.
        await tx.query('update publications set removing = true where node = $1 and path <> $2 and not removing', [node, published]);
        await tx.query(
          `insert into publications (path, node, folder, published_at, ends_at, removing)
           values ($1, $2, $3, now(), case when $4::int is null then null else now() + make_interval(days => $4::int) end, false)
           on conflict (path) do update set published_at = now(), ends_at = excluded.ends_at, removing = false`,
          [published, node, String(folder ?? ''), lifetime],
        );
        await tx.query(`insert into events (type, actor, workspace, payload) values ('publication.created', $1, $2, $3)`, [
          caller!.sub, target.workspace, JSON.stringify({ node, path: published }),
        ]);
        return published;
      });
      exchange.json(201, { path });
    },
  },
  {
    method: 'PUT', path: /^\/publications\/public-links$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const { on } = exchange.jsonBody();
      try {
        await context.db.asUser(caller!.sub, (tx) =>
          tx.query(
            `insert into settings (key, value) values ('publications.public', $1::jsonb)
             on conflict (key, workspace, user_id) do update set value = excluded.value`,
            [JSON.stringify(on === true)],
          ),
        );
      } catch (error) {
        if ((error as { code?: string }).code === '42501') throw new ApiError(403, 'forbidden', 'Seul un administrateur peut changer ce réglage.');
        throw error;
      }
      exchange.send(204);
    },
  },
  {
    method: 'POST', path: /^\/publications\/proof$/, signedIn: true,
    handle(context, exchange) {
      const { path } = exchange.jsonBody();
      if (typeof path !== 'string' || !path) throw new ApiError(422, 'invalid_request', 'Publication inconnue.');
      exchange.json(200, { proof: publicationProof(context.settings.jwtSecret, path) });
    },
  },
  {
    method: 'DELETE', path: /^\/publications\/(.+)$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const path = decodeURIComponent(match[1]!);
      const removed = await context.db.asUser(caller!.sub, async (tx) => {
        const changed = await tx.query<{ node: string }>(
          'update publications set removing = true where path = $1 and not removing returning node', [path],
        );
        const row = changed.rows[0];
        if (row) {
          await tx.query(`insert into events (type, actor, payload) values ('publication.removed', $1, $2)`, [
            caller!.sub, JSON.stringify({ node: row.node, path }),
          ]);
        }
        return Boolean(row);
      });
      if (!removed) throw new ApiError(404, 'not_found', 'Cette publication est introuvable.');
      exchange.send(204);
    },
  },
);
