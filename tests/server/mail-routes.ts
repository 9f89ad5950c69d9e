// Mail: the state of retrieval, the caller's mail automations, the mails of the boxes they read (20 a page)
// and adding a shared box. Row rules decide which boxes and mails a caller reaches.
import type { Transaction } from '@electric-sql/pglite';
import { routes, type Context } from './context';
import { ApiError } from './exchange';
import type { Claims } from './tokens';

export const MAIL_PAGE_SIZE = 20;

const MAIL_COLUMNS = 'm.id, m.mailbox, m.from_name, m.from_address, m.subject, m."case", m.sent_at';
const MAIL_CASES = new Set(['do_now', 'plan', 'delegate', 'file']);

async function asCaller<T>(context: Context, caller: Claims | undefined, work: (tx: Transaction) => Promise<T>): Promise<T> {
  try {
    return await context.db.asUser(caller!.sub, work);
  } catch (error) {
    if (error instanceof ApiError) throw error;
    const { code, message } = error as { code?: string; message?: string };
    if (code === '42501') throw new ApiError(403, 'forbidden', message ?? 'Vous n’avez pas accès à cet élément.');
    if (code === 'P0002') throw new ApiError(404, 'not_found', message ?? 'Introuvable.');
    if (code === '22023') throw new ApiError(422, 'invalid_request', message ?? 'La demande est refusée.');
    throw error;
  }
}

/** The where clause and its values for a search and a case filter (empty: every case; `none`: not sorted). */
function mailFilter(query: string, mailCase: string): { where: string; values: unknown[] } {
  const conditions: string[] = [];
  const values: unknown[] = [];
  const words = query.trim().split(/\s+/).filter(Boolean);
  for (const word of words) {
    values.push(`%${word.replace(/[\\%_]/g, (special) => `\\${special}`)}%`);
    const at = `$${values.length}`;
    conditions.push(`(m.subject ilike ${at} or m.from_name ilike ${at} or m.from_address ilike ${at})`);
  }
  if (mailCase === 'none') conditions.push('m."case" is null');
  else if (MAIL_CASES.has(mailCase)) {
    values.push(mailCase);
    conditions.push(`m."case" = $${values.length}`);
  } else if (mailCase !== '') throw new ApiError(422, 'invalid_request', 'Case inconnue.');
  return { where: conditions.length ? `where ${conditions.join(' and ')}` : '', values };
}

export const mailRoutes = routes(
  {
    method: 'GET', path: /^\/mail\/status$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      exchange.json(200, await asCaller(context, caller, async (tx) => (await tx.query<{ status: unknown }>('select my_mail_status() as status')).rows[0]!.status));
    },
  },
  {
    method: 'GET', path: /^\/mail\/automations$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const automations = await asCaller(context, caller, async (tx) => (await tx.query<{ list: unknown }>('select my_mail_automations() as list')).rows[0]!.list);
      exchange.json(200, { automations });
    },
  },
  {
    method: 'PUT', path: /^\/mail\/automations\/([^/]+)$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const enabled = exchange.jsonBody().enabled;
      if (typeof enabled !== 'boolean') throw new ApiError(422, 'invalid_request', 'La demande est incomplète.');
      const standard = decodeURIComponent(match[1]!);
      const answer = await asCaller(context, caller, async (tx) => (await tx.query<{ answer: unknown }>('select mail_automation_set($1, $2) as answer', [standard, enabled])).rows[0]!.answer);
      exchange.json(200, answer);
    },
  },
  {
    method: 'GET', path: /^\/mail\/emails$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const params = exchange.url.searchParams;
      const page = Number(params.get('page') ?? '1');
      if (!Number.isInteger(page) || page < 1) throw new ApiError(422, 'invalid_request', 'Page invalide.');
      const { where, values } = mailFilter(params.get('q') ?? '', params.get('case') ?? '');
      // One row more than a page tells whether a further page exists.
      const found = await asCaller(context, caller, (tx) =>
        tx.query<Record<string, unknown>>(
          `select ${MAIL_COLUMNS} from mails m ${where} order by m.sent_at desc, m.id limit ${MAIL_PAGE_SIZE + 1} offset ${(page - 1) * MAIL_PAGE_SIZE}`,
          values,
        ),
      );
      exchange.json(200, { emails: found.rows.slice(0, MAIL_PAGE_SIZE), next: found.rows.length > MAIL_PAGE_SIZE });
    },
  },
  {
    method: 'GET', path: /^\/mail\/emails\/([^/]+)$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      const id = decodeURIComponent(match[1]!);
      if (!/^[0-9a-f-]{36}$/i.test(id)) throw new ApiError(404, 'not_found', 'Ce mail n’existe pas ou plus.');
      const found = await asCaller(context, caller, (tx) =>
        tx.query(`select ${MAIL_COLUMNS}, m.to_addresses, m.cc_addresses, m.attachment_names, m.message, m.why from mails m where m.id = $1`, [id]),
      );
      if (!found.rows[0]) throw new ApiError(404, 'not_found', 'Ce mail n’existe pas ou plus.');
      exchange.json(200, found.rows[0]);
    },
  },
  {
    method: 'POST', path: /^\/mail\/shared-mailboxes$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const address = exchange.jsonBody().address;
      if (typeof address !== 'string' || !address.trim()) throw new ApiError(422, 'invalid_request', 'Saisissez une adresse e-mail valide.');
      const added = await asCaller(context, caller, async (tx) => (await tx.query<{ added: boolean }>('select shared_mailbox_add($1) as added', [address])).rows[0]!.added);
      exchange.json(200, { added });
    },
  },
);
