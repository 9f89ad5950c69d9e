// @vitest-environment node
// Published documents' public pages on the stand-in, read by someone without an account.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startServer, type StandIn } from './server';
import { PEOPLE } from './fixtures';
import { signIn } from './testing';

let server: StandIn;
let camille: string;

beforeAll(async () => {
  server = await startServer({ pacingMs: 1 });
  camille = (await signIn(server, PEOPLE.camille.email)).access_token;
  await server.db.pg.query(
    `insert into nodes (type, workspace, key, title, content) values
       ('note', 'atelier', 'guide-public', 'Guide <b>de pose</b>', E'# Étapes\\n\\n1. Percer\\n2. Fixer\\n\\n<script>alert(1)</script>'),
       ('note', 'atelier', 'page-html', 'Fiche HTML', null)`,
  );
  await server.db.pg.query(`update nodes set content_html = '<h2>Fiche</h2><script>parent.alert(1)</script>' where key = 'page-html'`);
  await server.db.pg.query(
    `insert into publications (path, node, folder, published_at, ends_at, removing)
     select 'public/' || key, id, 'public', now(), null, false from nodes where key in ('guide-public', 'page-html')
     union all select 'public/fini', id, 'public', now() - interval '10 days', now() - interval '1 day', false from nodes where key = 'guide-public'
     union all select 'public/retire', id, 'public', now(), null, true from nodes where key = 'guide-public'`,
  );
}, 60_000);
afterAll(() => server.close());

const read = (path: string) => fetch(`${server.url}/pub/${path}`);
const proofFor = async (path: string) =>
  ((await (await fetch(`${server.url}/api/publications/proof`, {
    method: 'POST',
    headers: { authorization: `Bearer ${camille}`, 'content-type': 'application/json' },
    body: JSON.stringify({ path }),
  })).json()) as { proof: string }).proof;

describe('public pages', () => {
  it('serves a public document to anyone, its Markdown drawn, every text escaped, and no script', async () => {
    const answer = await read('public/guide-public');
    expect(answer.status).toBe(200);
    expect(answer.headers.get('content-type')).toBe('text/html; charset=utf-8');
    expect(answer.headers.get('content-security-policy')).toContain("default-src 'none'");
    const html = await answer.text();
    expect(html).toContain('<title>Guide &lt;b&gt;de pose&lt;/b&gt;</title>');
    expect(html).toContain('<h1>Guide &lt;b&gt;de pose&lt;/b&gt;</h1><div class="body"><h1>Étapes</h1>');
    expect(html).toContain('<ol>\n<li>Percer</li>\n<li>Fixer</li>\n</ol>');
    expect(html).not.toContain('<script');
  });

  it('keeps an HTML document in a frame that runs nothing', async () => {
    const html = await (await read('public/page-html')).text();
    expect(html).toContain('<iframe title="Fiche HTML" sandbox="" srcdoc="&lt;h2&gt;Fiche&lt;/h2&gt;&lt;script&gt;parent.alert(1)&lt;/script&gt;"></iframe>');
  });

  it.each([
    ['an unknown path', 'public/inconnu'],
    ['an ended publication', 'public/fini'],
    ['a withdrawn publication', 'public/retire'],
    ['a path that does not decode', 'public/%E0%A4%A'],
  ])('answers 404 for %s', async (_case, path) => {
    const answer = await read(path);
    expect(answer.status).toBe(404);
    expect(await answer.text()).toContain('Cette publication n’existe pas ou n’est plus en ligne.');
  });

  it('serves a document published for the company only with the proof the signed-in client got for its path', async () => {
    const path = 'company/inventaire-2025';
    const refused = await read(path);
    expect(refused.status).toBe(403);
    expect(await refused.text()).toContain('<a href="/#pub:company%2Finventaire-2025">Connectez-vous pour le lire.</a>');
    expect((await read(`${path}?proof=${await proofFor('company/autre')}`)).status).toBe(403);
    const shown = await read(`${path}?proof=${encodeURIComponent(await proofFor(path))}`);
    expect(shown.status).toBe(200);
    expect(shown.headers.get('x-robots-tag')).toBe('noindex');
    expect(await shown.text()).toContain('<h1>Inventaire annuel</h1>');
  });

  it('reads each segment of the address on its own', async () => {
    await server.db.pg.query(
      `insert into publications (path, node, folder) select 'public/été ?#', id, 'public' from nodes where key = 'guide-public'`,
    );
    expect((await read(`public/${encodeURIComponent('été ?#')}`)).status).toBe(200);
  });
});
