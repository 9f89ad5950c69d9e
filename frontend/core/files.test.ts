import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  DOWNLOAD_BLOB_KEPT_MS,
  SECURE_CONTEXT_NEEDED,
  downloadBlob,
  existingFilesNotice,
  fileExtension,
  fileMeta,
  fileSize,
  pathSegment,
  replaceFile,
  textFormat,
  uploadChatFile,
  uploadDocument,
  uploadRefusal,
} from './files';

const sized = (name: string, size: number) => ({ name, size }) as File;

describe('file rules', () => {
  it.each([
    ['notes.MD', '', 'markdown'],
    ['notes.markdown', 'application/octet-stream', 'markdown'],
    ['page.HTM', '', 'html'],
    ['page', 'text/html; charset=utf-8', 'html'],
    ['page', ' Text/X-Markdown ', 'markdown'],
    ['notes.txt', 'text/plain', null],
    ['plan.pdf', 'application/pdf', null],
  ])('sends %s (%s) as %s', (name, mime, format) => {
    expect(textFormat(name, mime)).toBe(format);
  });

  it.each([
    [0, '« vide.pdf » est vide.'],
    [52_428_800, null],
    [52_428_801, '« vide.pdf » pèse 50 Mo — le plafond est de 50 Mo.'],
    [80 * 1_048_576, '« vide.pdf » pèse 80 Mo — le plafond est de 50 Mo.'],
  ])('a file of %i bytes: %s', (size, refusal) => {
    expect(uploadRefusal(sized('vide.pdf', size))).toBe(refusal);
  });

  it.each([
    ['plan.pdf', 1_000, 'PDF', '1 Ko', 'PDF · 1 Ko'],
    ['photo.jpeg', 10, 'JPEG', '1 Ko', 'JPEG · 1 Ko'],
    ['archive.tar.gz', 1_048_576, 'GZ', '1 Mo', 'GZ · 1 Mo'],
    ['plan.dwg', 2 * 1_048_576, 'DWG', '2 Mo', 'DWG · 2 Mo'],
    ['scan.pdf', 1_572_864, 'PDF', '1,5 Mo', 'PDF · 1,5 Mo'],
    ['données.xlsx', 3_565_158, 'XLSX', '3,4 Mo', 'XLSX · 3,4 Mo'],
    ['sans-extension', 2_048, 'FICHIER', '2 Ko', 'FICHIER · 2 Ko'],
    ['trop.longue', 2_048, 'FICHIER', '2 Ko', 'FICHIER · 2 Ko'],
  ])('%s of %i bytes: %s, %s', (name, bytes, extension, size, meta) => {
    expect([fileExtension(name), fileSize(bytes), fileMeta(name, bytes)]).toEqual([extension, size, meta]);
  });

  it.each([
    [100, '1 Ko'],
    [1_048_575, '1024 Ko'],
    [1_572_864, '2 Mo'],
    [3_565_158, '3 Mo'],
  ])('in whole megabytes, %i bytes read %s', (bytes, text) => expect(fileSize(bytes, 0)).toBe(text));

  it.each([
    [[], null],
    [['plan.pdf'], '« plan.pdf » était déjà là : c’est le document existant qui est repris.'],
    [['a.pdf', 'b.pdf', 'c.pdf'], '3 fichiers étaient déjà là : ce sont les documents existants qui sont repris.'],
  ])('notice for existing files %j', (names, notice) => {
    expect(existingFilesNotice(names)).toBe(notice);
  });

  it.each([
    ['tmp_…/../../auth/sessions', 'tmp_%E2%80%A6%2F..%2F..%2Fauth%2Fsessions'],
    ['a?b#c', 'a%3Fb%23c'],
  ])('keeps %s as one path piece', (text, piece) => {
    expect(pathSegment(text)).toBe(piece);
    expect(new URL(`https://kelvo.test/api/files/chat/${pathSegment(text)}/x`).pathname.split('/')).toHaveLength(6);
  });

  it.each(['', '.', '..'])('refuses the path piece %j, which a URL would resolve away', (text) => {
    expect(() => pathSegment(text)).toThrow('Cet identifiant est invalide.');
  });
});

describe('refusals before any request', () => {
  const fetchSpy = vi.spyOn(globalThis, 'fetch');

  afterEach(() => {
    vi.unstubAllGlobals();
    fetchSpy.mockClear();
  });

  it.each([
    ['an empty file', new File([], 'vide.md'), '« vide.md » est vide.'],
    [
      'a Markdown file, which would become a note',
      new File(['# Titre'], 'notes.MD'),
      '« notes.MD » devient une note, pas une pièce jointe : pour réécrire le texte de ce document, passez par « Remplacer le contenu… ».',
    ],
  ])('replacing a file with %s', async (_case, file, message) => {
    await expect(replaceFile('doc-1', file)).rejects.toThrow(message);
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it('uploads of ordinary files need a secure page', async () => {
    vi.stubGlobal('crypto', {});
    const file = new File(['%PDF'], 'plan.pdf', { type: 'application/pdf' });
    await expect(uploadChatFile(file)).rejects.toThrow(SECURE_CONTEXT_NEEDED);
    await expect(uploadDocument(file, 'common')).rejects.toThrow(SECURE_CONTEXT_NEEDED);
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});

describe('saving a blob', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('saves it under its name, and keeps its address until the download has had time to read it', () => {
    vi.useFakeTimers();
    const revoked: string[] = [];
    vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:kelvo/1');
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => void revoked.push(url));
    const clicked: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(`${this.download} ${this.href}`);
    });
    downloadBlob(new Blob(['a;b\r\n']), 'bilan-5e1f0c2a.csv');
    expect(clicked).toEqual(['bilan-5e1f0c2a.csv blob:kelvo/1']);
    expect(document.querySelector('a[download]')).toBeNull();
    vi.advanceTimersByTime(1_000);
    expect(revoked).toEqual([]);
    vi.advanceTimersByTime(DOWNLOAD_BLOB_KEPT_MS);
    expect(revoked).toEqual(['blob:kelvo/1']);
  });
});
