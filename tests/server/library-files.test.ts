// @vitest-environment node
// Files, datasets, drives and publications against the stand-in's real SQL and access rules.
import { createHash } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { LIBRARY_FILES, NODES, PEOPLE } from './fixtures';
import { startServer, type StandIn } from './server';
import { signIn, type Tokens } from './testing';

let server: StandIn;
let camille: Tokens;
let sophie: Tokens;

beforeAll(async () => {
  server = await startServer({ pacingMs: 1 });
  camille = await signIn(server);
  sophie = await signIn(server, PEOPLE.sophie.email);
}, 60_000);
afterAll(() => server.close());

const api = (path: string, init: RequestInit = {}, tokens = camille) =>
  fetch(`${server.url}/api${path}`, { ...init, headers: { authorization: `Bearer ${tokens.access_token}`, 'content-type': 'application/json', ...(init.headers ?? {}) } });
const post = (path: string, body: unknown, tokens = camille) => api(path, { method: 'POST', body: JSON.stringify(body) }, tokens);

/** Uploads a text file as a temporary chat file and answers its handle. */
async function uploadChat(filename: string, text: string, tokens = camille): Promise<string> {
  const bytes = Buffer.from(text, 'utf8');
  const grant = await (await post('/files/chat/upload-url', {
    filename, mime_type: 'text/csv', size: bytes.length, checksum: createHash('sha256').update(bytes).digest('hex'),
  }, tokens)).json();
  const put = await fetch(grant.upload_url, { method: 'PUT', body: bytes, headers: grant.headers });
  expect(put.status).toBe(200);
  return grant.handle;
}

const message = async (response: Response) => ((await response.json()) as { detail: { message: string } }).detail.message;

describe('datasets', () => {
  it('a CSV becomes a dataset whose CSV comes back through a signed address', async () => {
    const handle = await uploadChat('stock-verre.csv', '_id,verre,quantite\n1,opale,12\n2,"clair, soufflé",4\n');
    const created = await post('/datasets', { key: handle, workspace: 'atelier', links: [NODES.catalogue.id] });
    expect(created.status).toBe(201);
    const dataset = await created.json();
    expect(dataset).toMatchObject({ title: 'stock-verre', type: 'dataset' });
    const csv = await (await api(`/datasets/${encodeURIComponent(dataset.key)}/csv`)).json();
    expect(await (await fetch(csv.url)).text()).toContain('"clair, soufflé"');
  });

  it.each([
    ['a header with an empty column', 'a,,c\n1,2,3\n', 'La première ligne de « bancal.csv » doit nommer chaque colonne, une seule fois.'],
    ['a line with too many values', 'a,b\n1,2\n3,4,5\n', 'La ligne 3 de « bancal.csv » a 3 valeurs pour 2 colonnes.'],
  ])('refuses %s in French', async (_case, text, refusal) => {
    const response = await post('/datasets', { key: await uploadChat('bancal.csv', text), workspace: 'atelier' });
    expect(response.status).toBe(422);
    expect(await message(response)).toBe(refusal);
  });

  it('refuses a dataset in a workspace the caller only reads', async () => {
    const response = await post('/datasets', { key: await uploadChat('lecture.csv', 'a\n1\n', sophie), workspace: 'ventes' }, sophie);
    expect(response.status).toBe(403);
  });

  it('a new deposit missing a column is refused; one with every column replaces the rows', async () => {
    const { key } = LIBRARY_FILES.managedDataset;
    const short = await post(`/datasets/${key}/file`, { key: await uploadChat('stock.csv', '_id,reference\n1,LAI-10\n') });
    expect(short.status).toBe(422);
    expect(await message(short)).toBe('Il manque la colonne « quantite » à « stock.csv » : le dépôt est refusé.');
    const full = await post(`/datasets/${key}/file`, { key: await uploadChat('stock.csv', '_id,reference,quantite\n1,LAI-10,38\n') });
    expect(full.status).toBe(204);
    const csv = await (await api(`/datasets/${key}/csv`)).json();
    expect(await (await fetch(csv.url)).text()).toBe('_id,reference,quantite\n1,LAI-10,38\n');
  });
});

describe('transforming a file', () => {
  it('a PDF with text becomes a skill with its summary, and the file is gone', async () => {
    const response = await post(`/files/${LIBRARY_FILES.scannedPdf.key}/transform`, { to: 'skill', summary: '  Quand on te demande le catalogue.  ' });
    expect(response.status).toBe(201);
    expect(await response.json()).toMatchObject({ title: 'catalogue-scanne', type: 'skill' });
    expect((await post(`/files/${LIBRARY_FILES.scannedPdf.key}/transform`, { to: 'note' })).status).toBe(404);
  });

  it.each([
    ['a PNG into a dataset', LIBRARY_FILES.png.key, { to: 'dataset' }],
    ['a skill without summary', LIBRARY_FILES.csv.key, { to: 'skill', summary: '  ' }],
    ['an unknown target', LIBRARY_FILES.png.key, { to: 'poème' }],
  ])('refuses %s', async (_case, key, body) => {
    expect((await post(`/files/${key}/transform`, body)).status).toBe(422);
  });
});

describe('connected drives', () => {
  const DRIVE_MODULES = ['google_drive', 'onedrive', 'synology_drive'];
  it('lists Camille’s two Google accounts, and nobody else’s', async () => {
    expect(await (await api('/auth/connections')).json()).toEqual({ connections: [{ provider: 'google', accounts: LIBRARY_FILES.googleAccounts }] });
    expect(await (await api('/auth/connections', {}, sophie)).json()).toEqual({ connections: [] });
  });

  it('offers Google Drive as usable only to who connected it', async () => {
    const usable = async (tokens: Tokens) =>
      ((await (await api('/sources', {}, tokens)).json()).tools as { key: string; usable: boolean }[])
        .filter((tool) => DRIVE_MODULES.includes(tool.key) && tool.usable)
        .map((tool) => tool.key);
    expect(await usable(camille)).toEqual(['google_drive']);
    expect(await usable(sophie)).toEqual([]);
  });

  it('lists each account’s own drive, and refuses someone else’s account', async () => {
    const names = async (account: string) => ((await (await api(`/files/external/google?place=mine&account=${account}`)).json()).items as { name: string }[]).map((item) => item.name);
    expect(await names('g-atelier')).toEqual(['Chantiers 2026', 'tarifs.xlsx']);
    expect(await names('g-perso')).toEqual(['Vacances']);
    expect((await api('/files/external/google?place=mine&account=g-atelier', {}, sophie)).status).toBe(409);
    expect((await api('/files/external/google?place=mine&account=g-inconnu')).status).toBe(403);
  });

  it('links a folder once: the second time answers the existing document', async () => {
    const folder = { provider: 'google', drive_id: '', folder_id: 'chantiers', workspace: 'atelier', links: [], account: 'g-atelier' };
    const first = await (await post('/files/external', folder)).json();
    expect(first).toMatchObject({ existed: false });
    expect(await (await post('/files/external', folder)).json()).toMatchObject({ key: first.key, existed: true });
  });
});

describe('publications', () => {
  it('publish, republish elsewhere and withdraw leave at most one live row', async () => {
    const node = NODES.quoteProcedure.id;
    const live = async () => {
      const rows = await server.db.pg.query<{ path: string }>('select path from publications where node = $1 and not removing', [node]);
      return rows.rows.map((row) => row.path);
    };
    const first = await (await post('/publications', { node, folder: 'workspace', days: 7 })).json();
    expect(await live()).toEqual([first.path]);
    const second = await (await post('/publications', { node, folder: 'company', days: null })).json();
    expect(await live()).toEqual([second.path]);
    expect((await api(`/publications/${encodeURIComponent(second.path)}`, { method: 'DELETE' })).status).toBe(204);
    expect(await live()).toEqual([]);
  });
});
