// @vitest-environment node
// Mail against the stand-in's real SQL: a person reaches only their boxes and the shared boxes they were
// given, 20 mails a page; automations are each person's own; a shared box is added once.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PEOPLE } from './fixtures';
import { MAIL_PAGE_SIZE } from './mail-routes';
import { startServer, type StandIn } from './server';
import { signIn, type Tokens } from './testing';

let server: StandIn;
let camille: Tokens;
let sophie: Tokens;
let julien: Tokens;

beforeAll(async () => {
  server = await startServer({ pacingMs: 1 });
  [camille, sophie, julien] = await Promise.all([signIn(server, PEOPLE.camille.email), signIn(server, PEOPLE.sophie.email), signIn(server, PEOPLE.julien.email)]);
}, 60_000);
afterAll(() => server.close());

const api = (path: string, tokens: Tokens, init: RequestInit = {}) =>
  fetch(`${server.url}/api${path}`, { ...init, headers: { authorization: `Bearer ${tokens.access_token}`, 'content-type': 'application/json', ...(init.headers ?? {}) } });
const json = async <T>(path: string, tokens: Tokens, init: RequestInit = {}) => {
  const response = await api(path, tokens, init);
  expect(response.status, path).toBe(200);
  return (await response.json()) as T;
};

interface Page {
  emails: { id: string; mailbox: string; subject: string | null; case: string | null }[];
  next: boolean;
}
const page = (tokens: Tokens, query: Record<string, string>) => json<Page>(`/mail/emails?${new URLSearchParams({ q: '', case: '', page: '1', ...query })}`, tokens);

describe('the mails a person reads', () => {
  it('pages the mails of their own and their shared boxes, newest first', async () => {
    const first = await page(camille, {});
    const second = await page(camille, { page: '2' });
    expect([first.emails.length, first.next, second.emails.length, second.next]).toEqual([MAIL_PAGE_SIZE, true, MAIL_PAGE_SIZE, false]);
    expect(new Set([...first.emails, ...second.emails].map((mail) => mail.mailbox)).size).toBe(2);
    const sophies = await page(sophie, {});
    expect([sophies.emails.length, sophies.next]).toEqual([5, false]);
    expect(sophies.emails.map((mail) => mail.id)).not.toContain(first.emails[0]!.id);
  });

  it('never answers a mail of a box the caller does not read', async () => {
    const mine = (await page(camille, {})).emails[0]!;
    expect((await api(`/mail/emails/${mine.id}`, camille)).status).toBe(200);
    expect((await api(`/mail/emails/${mine.id}`, sophie)).status).toBe(404);
  });

  it.each([
    ['words with "&", as one search', { q: 'devis & co' }, (found: Page) => expect(found.emails.map((mail) => mail.subject)).toEqual(['Devis & Co : relance du chantier Bellecour'])],
    ['a search matching one box only', { q: 'devis' }, (found: Page) => expect(new Set(found.emails.map((mail) => mail.mailbox)).size).toBe(1)],
    ['"%" taken as a letter', { q: '%' }, (found: Page) => expect(found.emails).toEqual([])],
    ['the mails not sorted', { case: 'none' }, (found: Page) => expect(found.emails.every((mail) => mail.case === null) && found.emails.length > 0).toBe(true)],
    ['one case', { case: 'file' }, (found: Page) => expect(found.emails.every((mail) => mail.case === 'file') && found.emails.length > 0).toBe(true)],
  ])('filters by %s', async (_name, query, check) => {
    check(await page(camille, query));
  });

  it.each([['an unknown case', { case: 'spam' }], ['page 0', { page: '0' }]])('refuses %s', async (_name, query) => {
    expect((await api(`/mail/emails?${new URLSearchParams({ q: '', case: '', page: '1', ...query })}`, camille)).status).toBe(422);
  });
});

describe('mail automations', () => {
  it('lists the four standard ones and switches one for the caller only', async () => {
    const before = (await json<{ automations: { standard: string; in_service: boolean; cron: string }[] }>('/mail/automations', julien)).automations;
    expect(before.map((automation) => [automation.standard, automation.in_service, automation.cron])).toEqual([
      ['do_now', false, '*/5 * * * *'],
      ['plan', false, '*/5 * * * *'],
      ['delegate', false, '*/5 * * * *'],
      ['file', false, '0 18 * * *'],
    ]);
    expect((await api('/mail/automations/plan', julien, { method: 'PUT', body: JSON.stringify({ enabled: true }) })).status).toBe(200);
    const after = (await json<{ automations: { standard: string; in_service: boolean }[] }>('/mail/automations', julien)).automations;
    expect(after.find((automation) => automation.standard === 'plan')!.in_service).toBe(true);
    const others = (await json<{ automations: { standard: string; in_service: boolean }[] }>('/mail/automations', sophie)).automations;
    expect(others.find((automation) => automation.standard === 'plan')!.in_service).toBe(false);
    expect((await api('/mail/automations/send_all', julien, { method: 'PUT', body: JSON.stringify({ enabled: true }) })).status).toBe(404);
  });
});

describe('shared boxes and the mail status', () => {
  const connectOutlook = (person: { id: string; email: string }) => server.db.pg.query(
    `insert into drive_accounts (user_id, provider, instance, label) values ($1, 'microsoft', 'outlook', $2)`, [person.id, person.email],
  );

  it('adds a shared box only through the caller’s Outlook account', async () => {
    const response = await api('/mail/shared-mailboxes', julien, { method: 'POST', body: JSON.stringify({ address: 'ventes@atelier-lumiere.fr' }) });
    expect(response.status).toBe(403);
    expect(((await response.json()) as { detail: { message: string } }).detail.message).toBe('Branchez d’abord votre compte Outlook.');
    const reads = await server.db.pg.query(
      `select 1 from mailbox_readers r join mailboxes b on b.id = r.mailbox where r.user_id = $1 and b.address = 'ventes@atelier-lumiere.fr'`, [PEOPLE.julien.id],
    );
    expect(reads.rows).toEqual([]);
  });

  it('adds a shared box once, then the caller reads it already; others do not see it', async () => {
    await Promise.all([connectOutlook(PEOPLE.sophie), connectOutlook(PEOPLE.julien)]);
    const address = `atelier-${Date.now()}@atelier-lumiere.fr`;
    const add = (tokens: Tokens, text: string) => json<{ added: boolean }>('/mail/shared-mailboxes', tokens, { method: 'POST', body: JSON.stringify({ address: text }) });
    const before = await json<{ mailboxes: number }>('/mail/status', sophie);
    expect(await add(sophie, `  ${address.toUpperCase()} `)).toEqual({ added: true });
    expect(await add(sophie, address)).toEqual({ added: false });
    expect((await json<{ mailboxes: number }>('/mail/status', sophie)).mailboxes).toBe(before.mailboxes + 1);
    expect(await add(julien, address)).toEqual({ added: true });
    expect((await api('/mail/shared-mailboxes', sophie, { method: 'POST', body: JSON.stringify({ address: 'pas une adresse' }) })).status).toBe(422);
  });

  it('dates sorting from when it was switched on, and only then', async () => {
    const since = async () => (await json<{ sorting_since?: string }>('/mail/status', camille)).sorting_since;
    const save = async (enabled: boolean) => {
      const response = await fetch(`${server.url}/db/settings?on_conflict=key,workspace,user_id`, {
        method: 'POST',
        headers: { authorization: `Bearer ${camille.access_token}`, 'content-type': 'application/json', prefer: 'resolution=merge-duplicates,return=minimal' },
        body: JSON.stringify({ key: 'mail.auto_classification', workspace: null, user_id: null, value: { enabled } }),
      });
      expect(response.status).toBeLessThan(300);
    };
    expect(await since()).toBe('2026-09-01T08:00:00+00:00');
    await save(true);
    expect(await since()).toBe('2026-09-01T08:00:00+00:00');
    await save(false);
    expect(await since()).toBeUndefined();
    const before = Date.now();
    await save(true);
    expect(Date.parse((await since())!)).toBeGreaterThanOrEqual(before - 5_000);
  });
});
