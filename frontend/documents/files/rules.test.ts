import { describe, expect, it } from 'vitest';
import { fileSize } from '../../core/files';
import { driveCrumb, extractionNotice, listingItemIcon, offeredDrives, parseExternalListing, sectionExtension, sortListing, transformExplanation, transformTargets } from './rules';

describe('transformTargets', () => {
  it.each([
    ['rapport.pdf', 'Texte lu', ['note', 'template', 'skill']],
    ['rapport.PDF', 'Texte lu', ['note', 'template', 'skill']],
    ['scan.pdf', '', []],
    ['scan.pdf', '   \n', []],
    ['courriel.eml', 'Bonjour', ['note', 'skill']],
    ['photo.jpeg', 'Légende', ['note']],
    ['ventes.csv', null, ['dataset']],
    ['ventes.csv', 'a;b', ['dataset']],
    ['budget.xlsx', undefined, ['dataset']],
    ['archive.zip', 'texte', []],
    ['sans-extension', 'texte', []],
  ])('%s with text %j offers %j', (name, text, targets) => {
    expect(transformTargets(name, text)).toEqual(targets);
  });
});

describe('sectionExtension', () => {
  it.each([
    ['notes.tar.gz', 'GZ'],
    ['devis.pdf', 'PDF'],
    ['tableau.xlsx', 'XLSX'],
    ['page.markdown', 'MARK'],
    ['LISEZMOI', 'LISE'],
  ])('%s → %s', (name, shown) => expect(sectionExtension(name)).toBe(shown));
});

describe('sizes', () => {
  it.each([
    [1_048_575, '1024 Ko'],
    [1_572_864, '1,5 Mo'],
    [300, '1 Ko'],
  ])('%i bytes read %s', (bytes, text) => expect(fileSize(bytes)).toBe(text));
});

describe('extractionNotice', () => {
  it.each([
    ['all read', { extraction: { method: 'pdf' } }, 'Du texte', null],
    ['one page unread', { extraction: { method: 'pdf', unread_pages: [3] } }, 'Du texte', '1 page sans texte — sûrement un scan. Leur lecture demande la reconnaissance de texte.'],
    ['pages unread', { extraction: { method: 'pdf', unread_pages: [3, 4] } }, 'Du texte', '2 pages sans texte — sûrement un scan. Leur lecture demande la reconnaissance de texte.'],
    ['too large', { extraction: { method: 'skipped:too_large' } }, '', 'Trop volumineux pour être lu. Le fichier reste stocké et téléchargeable.'],
    ['storage silent', { extraction: { method: 'skipped:unreachable' } }, null, 'Le stockage n’a pas répondu au moment du dépôt : le texte n’a pas été extrait.'],
    ['unsupported', { extraction: { method: 'unsupported' } }, null, 'Ce format ne se lit pas encore. Le fichier reste stocké et téléchargeable.'],
    ['a scan', { extraction: { method: 'pdf', unread_pages: [1] } }, '', 'Sans texte — sûrement un scan ou une photo. Sa lecture demande la reconnaissance de texte.'],
    ['nothing found', { extraction: { method: 'pdf' } }, '', 'Aucun texte n’a pu être extrait de ce fichier.'],
    ['not read yet', {}, null, 'Pas encore lu.'],
    ['no content at all', null, null, 'Pas encore lu.'],
  ])('%s', (_case, content, text, notice) => expect(extractionNotice(content, text)).toBe(notice));
});

describe('transformExplanation', () => {
  it.each([
    ['note', 'a.pdf', 0, 1, null],
    ['note', 'a.pdf', 1, 2, 'La page sans texte n’est pas reprise.'],
    ['skill', 'a.pdf', 3, 2, 'Les 3 pages sans texte ne sont pas reprises.'],
    ['dataset', 'a.csv', 3, 1, 'Ses lignes deviennent une base de données en lecture seule. Le fichier d’origine disparaît : il ne sera plus téléchargeable.'],
    ['dataset', 'a.xlsx', 0, 1, 'Le premier onglet visible et rempli devient une base de données en lecture seule ; les autres ne sont pas repris. Le fichier d’origine disparaît : il ne sera plus téléchargeable.'],
  ] as const)('%s from %s with %i unread pages', (target, name, unread, lines, last) => {
    const text = transformExplanation(target, name, unread);
    expect(text).toHaveLength(lines);
    if (last) expect(text.at(-1)).toBe(last);
  });
});

describe('parseExternalListing', () => {
  const listing = (fields: Record<string, unknown> = {}) => ({
    provider: 'google',
    url: 'https://drive.example.com/dossier',
    listed_at: '2026-12-16T09:00:00Z',
    items: [
      { name: 'plan.pdf', kind: 'file', size: 2048, modified: '2026-12-01T08:00:00Z', url: 'https://drive.example.com/plan' },
      { name: 'vieux.pdf', kind: 'file', url: 'http://drive.example.com/vieux' },
      { name: 'piege.pdf', kind: 'file', url: 'javascript:alert(1)' },
      { name: '', kind: 'file' },
      { kind: 'folder' },
      { name: 'Archives', kind: 'folder', modified: 'pas une date' },
    ],
    ...fields,
  });

  it('keeps named items, and links only on https addresses', () => {
    const parsed = parseExternalListing(listing());
    expect(parsed?.provider).toBe('google');
    expect(parsed?.url).toBe('https://drive.example.com/dossier');
    expect(parsed?.items.map((item) => [item.name, item.url])).toEqual([
      ['plan.pdf', 'https://drive.example.com/plan'],
      ['vieux.pdf', null],
      ['piege.pdf', null],
      ['Archives', null],
    ]);
    expect(parsed?.items[0]?.size).toBe(2048);
    expect(parsed?.items[3]?.modified).toBeNull();
  });

  it.each([
    ['a listing date that is not one', { listed_at: 'hier' }],
    ['no listing date', { listed_at: undefined }],
    ['an unknown provider', { provider: 'dropbox' }],
    ['items that are not a list', { items: { name: 'plan.pdf' } }],
  ])('is none for %s', (_case, fields) => {
    expect(parseExternalListing(listing(fields))).toBeNull();
  });

  it('drops a folder address that is not https', () => {
    expect(parseExternalListing(listing({ url: 'javascript:alert(1)' }))?.url).toBeNull();
  });

  it('sorts folders first, then by name in French order', () => {
    const parsed = parseExternalListing(listing({ items: [
      { name: 'zèbre.pdf', kind: 'file' }, { name: 'Été', kind: 'folder' }, { name: 'éclairage.pdf', kind: 'file' }, { name: 'Atelier', kind: 'folder' },
    ] }))!;
    expect(sortListing(parsed.items).map((item) => item.name)).toEqual(['Atelier', 'Été', 'éclairage.pdf', 'zèbre.pdf']);
  });
});

describe('listingItemIcon', () => {
  it.each([
    ['Archives', 'folder', 'folder'],
    ['ventes.CSV', 'file', 'file-spreadsheet'],
    ['devis.docx', 'file', 'file-text'],
    ['photo.heic', 'file', 'file-image'],
    ['salon.key', 'file', 'presentation'],
    ['sauvegarde.zip', 'file', 'file'],
  ] as const)('%s → %s', (name, kind, icon) => expect(listingItemIcon({ name, kind })).toBe(icon));
});

describe('driveCrumb', () => {
  it.each([
    ['a site', 'microsoft', { id: 's1', name: 'Intranet', kind: 'site' }, { label: 'Intranet', query: { site: 's1' } }],
    ['a Google shared drive', 'google', { id: 'd1', name: 'Équipe', kind: 'drive' }, { label: 'Équipe', query: { drive: 'd1' }, folder: { driveId: 'd1', folderId: 'd1' } }],
    ['a OneDrive drive', 'microsoft', { id: 'd2', name: 'Docs', kind: 'drive' }, { label: 'Docs', query: { drive: 'd2' }, folder: { driveId: 'd2', folderId: 'root' } }],
    ['a folder in a drive', 'google', { id: 'f1', name: 'Plans', kind: 'folder', drive_id: 'd1' }, { label: 'Plans', query: { drive: 'd1', folder: 'f1' }, folder: { driveId: 'd1', folderId: 'f1' } }],
    ['a folder of my drive', 'synology', { id: 'f2', name: 'Perso', kind: 'folder' }, { label: 'Perso', query: { folder: 'f2' }, folder: { driveId: '', folderId: 'f2' } }],
  ] as const)('%s', (_case, provider, entry, crumb) => expect(driveCrumb(provider, entry)).toEqual(crumb));
});

describe('offeredDrives', () => {
  it('offers usable drives only, each once', () => {
    expect(offeredDrives([
      { key: 'google_drive', usable: true }, { key: 'onedrive', usable: false }, { key: 'gmail', usable: true }, { key: 'google_drive', usable: true }, { key: 'synology_drive', usable: true },
    ])).toEqual(['google', 'synology']);
  });
});
