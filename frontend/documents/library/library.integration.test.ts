// @vitest-environment node
// Favorites, archiving, the library's lists and counts, deposits and definitive deletion against the stand-in:
// its real SQL, row rules and storage. The storage PUT goes through jsdom's XMLHttpRequest, as a page's would.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { DOCUMENT_PAGES, LIBRARY, NODES, PEOPLE, VENTES_LIVE_NODES } from '../../../tests/server/fixtures';
import { stubPageWithRequests } from '../../../tests/server/page-globals';
import { startServer, type StandIn } from '../../../tests/server/server';
import { signIn } from '../../../tests/server/testing';
import type { NodeType } from '../../core/data/records';
import { STAND_IN_START_MS } from '../../../tests/support/waits';

const PAGE_ORIGIN = 'http://localhost:5173';
let server: StandIn;
let types: NodeType[];
let core: {
  api: typeof import('../../core/api');
  data: typeof import('../../core/data');
  files: typeof import('../../core/files');
  favorites: typeof import('./keeping');
  library: typeof import('./library');
};

async function signInAs(email: string) {
  core.api.setSession(await signIn(server, email));
}

async function favoriteRows(userId: string, nodeId: string) {
  const found = await server.db.pg.query<{ content_only: boolean }>('select content_only from node_favorites where user_id = $1 and node_id = $2', [userId, nodeId]);
  return found.rows;
}

async function archived(nodeId: string): Promise<boolean | undefined> {
  return (await server.db.pg.query<{ archived: boolean }>('select archived from nodes where id = $1', [nodeId])).rows[0]?.archived;
}

let unique = 0;
function freshFile(name: string): File {
  unique += 1;
  const bytes = new Uint8Array(64);
  bytes.fill(unique % 251);
  new DataView(bytes.buffer).setFloat64(0, Date.now() + Math.random());
  return new File([bytes], name, { type: 'application/pdf' });
}

const choice = (fields: Partial<import('./library').LibraryChoice>) => ({ archives: 'hide' as const, typeFilter: 'Tout', space: 'Tous', search: '', ...fields });

beforeAll(async () => {
  server = await startServer({ port: 0 });
  stubPageWithRequests(PAGE_ORIGIN);
  core = {
    api: await import('../../core/api'),
    data: await import('../../core/data'),
    files: await import('../../core/files'),
    favorites: await import('./keeping'),
    library: await import('./library'),
  };
  core.api.setServer(server.url);
  await signInAs(PEOPLE.camille.email);
  types = (await core.data.loadReference(PEOPLE.camille.id)).types;
}, STAND_IN_START_MS);

afterEach(async () => {
  server.faults.reset();
  await signInAs(PEOPLE.camille.email);
});

afterAll(async () => {
  vi.unstubAllGlobals();
  await server?.close();
});

describe('favorites', () => {
  it('a content-only favorite pinned as a document switches its form; unpinning and pinning again keep one row', async () => {
    // Camille keeps the catalogue's content only.
    const node = NODES.catalogue.id;
    const pin = async (contentOnly: boolean) =>
      core.favorites.pinFavorite(await core.data.listFavorites(), PEOPLE.camille.id, node, contentOnly);

    await pin(false);
    expect(await favoriteRows(PEOPLE.camille.id, node)).toEqual([{ content_only: false }]);
    await pin(false);
    expect(await favoriteRows(PEOPLE.camille.id, node)).toEqual([]);
    await pin(true);
    expect(await favoriteRows(PEOPLE.camille.id, node)).toEqual([{ content_only: true }]);
  });

  it('an archive the server refuses keeps the favorite and the document live', async () => {
    await signInAs(PEOPLE.sophie.email);
    const readOnly = '30000000-0000-4000-8000-000000000007';
    await core.data.addFavorite(PEOPLE.sophie.id, readOnly);
    const reload = vi.fn();
    await expect(core.favorites.archiveNode(readOnly, await core.data.listFavorites(), reload)).rejects.toThrow(core.data.NOT_WRITTEN);
    expect(await favoriteRows(PEOPLE.sophie.id, readOnly)).toEqual([{ content_only: false }]);
    expect(await archived(readOnly)).toBe(false);
    expect(reload).not.toHaveBeenCalled();
  });

  it('archiving a favorite archives it, then drops the favorite', async () => {
    const node = DOCUMENT_PAGES.markdownNote.id;
    await core.data.addFavorite(PEOPLE.camille.id, node);
    const reload = vi.fn();
    await core.favorites.archiveNode(node, await core.data.listFavorites(), reload);
    expect(await archived(node)).toBe(true);
    expect(await favoriteRows(PEOPLE.camille.id, node)).toEqual([]);
    expect(reload).toHaveBeenCalledOnce();
  });
});

describe('the library’s lists and counts', () => {
  it('a search counts every match and lists one page, and once 1000 are listed says so', async () => {
    const first = await core.library.loadLibrary(choice({ search: 'générée' }), 50, types);
    expect(first.rows).toHaveLength(50);
    expect(core.library.searchSummary(first.total!, 'générée', first.rows.length, 50)).toBe('2340 résultats pour « générée ».');

    const full = await core.library.loadLibrary(choice({ search: 'générée' }), 1000, types);
    expect(full.rows).toHaveLength(1000);
    expect(core.library.searchSummary(full.total!, 'générée', full.rows.length, 1000)).toBe(
      '2340 résultats pour « générée ». Les 1000 premiers sont affichés : précisez la recherche.',
    );
  });

  it.each([
    ['"Tout" leaves the hidden type out', {}, false],
    ['a search of every type leaves it out too', { search: 'livraison' }, false],
    ['choosing the type shows its documents', { typeFilter: LIBRARY.hiddenType }, true],
  ])('%s', async (_, fields, listed) => {
    const list = await core.library.loadLibrary(choice(fields), 1000, types);
    expect(list.rows.some((node) => node.id === LIBRARY.hiddenMemo.id)).toBe(listed);
  });

  it('lists archived documents only when asked, and counts them with the live ones', async () => {
    const listed = async (archives: 'hide' | 'mix' | 'only') =>
      (await core.library.loadLibrary(choice({ archives, typeFilter: 'file' }), 1000, types)).rows.some((node) => node.id === LIBRARY.archivedFile.id);
    expect([await listed('hide'), await listed('mix'), await listed('only')]).toEqual([false, true, true]);

    const hidden = core.library.hiddenTypes(types);
    const live = await core.library.loadCounts('hide');
    const all = await core.library.loadCounts('mix');
    for (const [type, workspace] of [['file', 'common'], ['note', 'salon-2024'], ['contact', 'ventes']] as const) {
      const stored = await server.db.pg.query<{ archived: number }>('select count(*)::int as archived from nodes where archived and type = $1 and workspace = $2', [type, workspace]);
      expect(core.library.countOf(all, hidden, type, workspace)).toBe(core.library.countOf(live, hidden, type, workspace) + stored.rows[0]!.archived);
    }
    expect(core.library.countOf(all, hidden, 'file', 'common')).toBeGreaterThan(core.library.countOf(live, hidden, 'file', 'common'));
    expect(core.library.countOf(live, hidden, 'Tout', 'ventes')).toBeGreaterThanOrEqual(VENTES_LIVE_NODES - 1);
    expect(core.library.countOf(live, hidden, 'Tout', 'common')).toBe(core.library.countOf(live, [], 'Tout', 'common') - 1);
  });
});

describe('dropping files on the library', () => {
  it('a refused PUT fails that file alone; the others are deposited, and one that existed is noted', async () => {
    const existing = freshFile('tarif-existant.pdf');
    await core.files.uploadDocument(existing, 'common');
    const files = [freshFile('a.pdf'), freshFile('b.pdf'), freshFile('c.pdf'), existing];
    const announced: string[] = [];
    let uploads = 0;
    const result = await core.library.depositFiles(
      files,
      (file) => {
        uploads += 1;
        if (uploads === 2) server.faults.respond(1, 403, undefined, { match: '/storage/' });
        return core.files.uploadDocument(file, 'common');
      },
      (name) => announced.push(name),
    );
    expect(announced).toEqual(['a.pdf', 'b.pdf', 'c.pdf', 'tarif-existant.pdf']);
    expect(result).toEqual({ existing: ['tarif-existant.pdf'], failures: ['« b.pdf » : Le stockage a refusé l’envoi (HTTP 403).'] });
    const titles = (await server.db.pg.query<{ title: string }>("select title from nodes where title in ('a.pdf', 'b.pdf', 'c.pdf')")).rows.map((row) => row.title).sort();
    expect(titles).toEqual(['a.pdf', 'c.pdf']);
    expect(core.files.existingFilesNotice(result.existing)).toBe('« tarif-existant.pdf » était déjà là : c’est le document existant qui est repris.');
  });

  it.each([
    ['one new file opens', () => [freshFile('devis-neuf.pdf')], true],
    ['two new files open nothing', () => [freshFile('un.pdf'), freshFile('deux.pdf')], false],
  ])('%s', async (_, files, opens) => {
    const result = await core.library.depositFiles(files(), (file) => core.files.uploadDocument(file, 'common'), () => {});
    expect(result.open !== undefined).toBe(opens);
  });

  it('one file that existed opens nothing', async () => {
    const file = freshFile('deja-la.pdf');
    await core.files.uploadDocument(file, 'common');
    const result = await core.library.depositFiles([file], (dropped) => core.files.uploadDocument(dropped, 'common'), () => {});
    expect(result).toEqual({ existing: ['deja-la.pdf'], failures: [] });
  });
});

describe('definitive deletion', () => {
  it('tells what is lost, as the asking administrator sees it, and erases only with the exact title', async () => {
    const preview = await core.files.loadErasure(LIBRARY.archivedFile.id);
    // Julien's draft links to it too, but Camille cannot see it.
    expect(preview).toEqual({ title: 'ancien-tarif.pdf', linked: ['Bienvenue chez Atelier Lumière'], linked_hidden: 1, conversations: 0, shared_objects: 0 });
    await expect(core.files.eraseFile(LIBRARY.archivedFile.id, 'Ancien-tarif.pdf')).rejects.toThrow('Le titre retapé ne correspond pas.');
    expect(await archived(LIBRARY.archivedFile.id)).toBe(true);
    await core.files.eraseFile(LIBRARY.archivedFile.id, 'ancien-tarif.pdf');
    expect(await archived(LIBRARY.archivedFile.id)).toBeUndefined();
  });

  it.each([
    ['a member', PEOPLE.sophie.email, NODES.keptFile.id, 'Seul un administrateur'],
    ['a live file', PEOPLE.camille.email, NODES.keptFile.id, 'archivés'],
  ])('refuses %s', async (_, email, id, message) => {
    await signInAs(email);
    await expect(core.files.eraseFile(id, 'cahier-des-charges.pdf')).rejects.toThrow(message);
  });
});
