// @vitest-environment node
// Who may change roles, e-mails, activity and memberships, and the history the database keeps of each account.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startServer, type StandIn } from './server';
import { PEOPLE } from './fixtures';
import { signIn } from './testing';

let server: StandIn;
const tokens: Record<string, string> = {};

beforeAll(async () => {
  server = await startServer({ pacingMs: 1 });
  for (const person of ['camille', 'julien', 'chloe'] as const) tokens[person] = (await signIn(server, PEOPLE[person].email)).access_token;
}, 60_000);
afterAll(() => server.close());

type Actor = 'camille' | 'julien' | 'chloe';

async function db(actor: Actor, path: string, method: string, body?: unknown): Promise<Response> {
  return fetch(`${server.url}/db/${path}`, {
    method,
    headers: { authorization: `Bearer ${tokens[actor]}`, 'content-type': 'application/json', prefer: 'return=representation' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

async function describeFailure(response: Response): Promise<string> {
  const body = (await response.json()) as { code: string; message: string };
  const described = await fetch(`${server.url}/api/errors/describe`, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ status: response.status, ...body }),
  });
  return ((await described.json()) as { message: string }).message;
}

const roleOf = async (id: string) => (await server.db.pg.query<{ role: string }>('select role from users where id = $1', [id])).rows[0]!.role;
const setRole = (id: string, role: string) => server.db.pg.query('update users set role = $2 where id = $1', [id, role]);

describe('role changes', () => {
  it.each([
    ['Camille (admin) makes Julien an admin', 'camille', PEOPLE.julien.id, 'admin', true],
    ['Camille (admin) makes Julien an integrator, above her rank', 'camille', PEOPLE.julien.id, 'integrator', false],
    ['Camille (admin) demotes Chloé, above her rank', 'camille', PEOPLE.chloe.id, 'member', false],
    ['Camille (admin) changes her own role', 'camille', PEOPLE.camille.id, 'member', false],
    ['Julien (member) makes himself an admin', 'julien', PEOPLE.julien.id, 'admin', false],
    ['Julien (member) changes Lucas', 'julien', PEOPLE.lucas.id, 'member', false],
    ['Chloé (integrator) demotes Camille, the last active admin', 'chloe', PEOPLE.camille.id, 'member', false],
    ['Chloé (integrator) makes Lucas a member', 'chloe', PEOPLE.lucas.id, 'member', true],
  ] as const)('%s', async (_case, actor, target, role, allowed) => {
    const before = await roleOf(target);
    const response = await db(actor, `users?id=eq.${target}`, 'PATCH', { role });
    if (allowed) expect(response.ok).toBe(true);
    expect(await roleOf(target)).toBe(allowed ? role : before);
    if (allowed) await setRole(target, before);
  });

  it.each([
    ['Camille (admin) changes Lucas’s e-mail', 'camille', PEOPLE.lucas, true],
    ['Camille (admin) changes Chloé’s e-mail, above her rank', 'camille', PEOPLE.chloe, false],
    ['Julien (member) changes his own e-mail', 'julien', PEOPLE.julien, false],
  ] as const)('%s', async (_case, actor, target, allowed) => {
    const response = await db(actor, `users?id=eq.${target.id}`, 'PATCH', { email: 'autre@atelier-lumiere.fr' });
    expect(response.status).toBe(allowed ? 200 : 403);
    const stored = await server.db.pg.query<{ email: string }>('select email from users where id = $1', [target.id]);
    expect(stored.rows[0]!.email).toBe(allowed ? 'autre@atelier-lumiere.fr' : target.email);
    if (allowed) await server.db.pg.query('update users set email = $2 where id = $1', [target.id, target.email]);
  });

  it('refuses to demote the last active admin in the words a profile recognises', async () => {
    const response = await db('chloe', `users?id=eq.${PEOPLE.camille.id}`, 'PATCH', { role: 'member' });
    expect(await describeFailure(response)).toContain('the last active admin cannot be removed');
  });

  it('records creation, renaming and role changes with who did them, and the role before and after', async () => {
    const created = await db('camille', 'users', 'POST', { email: 'marion.roux@atelier-lumiere.fr', name: 'Marion Roux', role: 'occasional' });
    expect(created.status).toBe(201);
    const [{ id }] = (await created.json()) as [{ id: string }];
    expect((await db('camille', `users?id=eq.${id}`, 'PATCH', { name: 'Marion Roux-Petit' })).ok).toBe(true);
    expect((await db('camille', `users?id=eq.${id}`, 'PATCH', { role: 'member' })).ok).toBe(true);
    const events = await server.db.pg.query<{ type: string; actor: string; payload: Record<string, unknown> }>(
      `select type, actor, payload from events where subject = $1 order by id`, [id],
    );
    expect(events.rows).toEqual([
      { type: 'admin.user.created', actor: PEOPLE.camille.id, payload: { role: 'occasional' } },
      { type: 'admin.user.renamed', actor: PEOPLE.camille.id, payload: { from: 'Marion Roux', to: 'Marion Roux-Petit' } },
      { type: 'admin.user.role_changed', actor: PEOPLE.camille.id, payload: { from: 'occasional', to: 'member' } },
    ]);
  });
});

describe('activity', () => {
  const toggle = (actor: Actor, user: string, active: boolean) => db(actor, 'rpc/set_account_active', 'POST', { p_user: user, p_active: active });
  const eventsOf = async (id: string) =>
    (await server.db.pg.query<{ type: string }>(`select type from events where subject = $1 and type like 'admin.user.%activated' order by id`, [id])).rows.map((row) => row.type);

  it('records a reactivation as such, and nothing when the account already had that state', async () => {
    const before = await eventsOf(PEOPLE.antoine.id);
    expect((await toggle('camille', PEOPLE.antoine.id, true)).ok).toBe(true);
    expect((await toggle('camille', PEOPLE.antoine.id, true)).ok).toBe(true);
    expect((await toggle('camille', PEOPLE.antoine.id, false)).ok).toBe(true);
    expect(await eventsOf(PEOPLE.antoine.id)).toEqual([...before, 'admin.user.reactivated', 'admin.user.deactivated']);
  });

  it.each([
    ['a member', 'julien', PEOPLE.lucas.id],
    ['an admin on herself', 'camille', PEOPLE.camille.id],
  ] as const)('refuses deactivation by %s', async (_case, actor, target) => {
    expect((await toggle(actor, target, false)).ok).toBe(false);
    expect((await server.db.pg.query<{ active: boolean }>('select active from users where id = $1', [target])).rows[0]!.active).toBe(true);
  });

  it('refuses to deactivate the last active admin', async () => {
    const response = await toggle('chloe', PEOPLE.camille.id, false);
    expect(await describeFailure(response)).toContain('the last active admin cannot be removed');
  });
});

describe('memberships', () => {
  const member = async (user: string, workspace: string) =>
    (await server.db.pg.query<{ read_only: boolean }>('select read_only from user_workspaces where user_id = $1 and workspace = $2', [user, workspace])).rows[0];

  it.each([
    ['Julien (member) adds himself to Direction', 'julien', PEOPLE.julien.id, false],
    ['Camille (admin) adds Chloé, above her rank, to Atelier', 'camille', PEOPLE.chloe.id, false],
    ['Camille (admin) adds Julien to Atelier', 'camille', PEOPLE.julien.id, true],
  ] as const)('%s', async (_case, actor, user, allowed) => {
    const workspace = user === PEOPLE.julien.id && actor === 'julien' ? 'direction' : 'atelier';
    await db(actor, 'user_workspaces', 'POST', { user_id: user, workspace });
    expect(Boolean(await member(user, workspace))).toBe(allowed);
  });

  it('lets a member neither change nor remove a membership', async () => {
    await db('julien', `user_workspaces?user_id=eq.${PEOPLE.sophie.id}&workspace=eq.ventes`, 'PATCH', { read_only: false });
    await db('julien', `user_workspaces?user_id=eq.${PEOPLE.sophie.id}&workspace=eq.atelier`, 'DELETE');
    expect(await member(PEOPLE.sophie.id, 'ventes')).toEqual({ read_only: true });
    expect(await member(PEOPLE.sophie.id, 'atelier')).toBeDefined();
  });
});
