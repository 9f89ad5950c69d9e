import { afterEach, describe, expect, it, vi } from 'vitest';
import { bodyFileName, downloadBody, downloadFile } from './downloads';

vi.mock('../../core/files', async (original) => ({
  ...(await original<typeof import('../../core/files')>()),
  downloadBlob: vi.fn(),
  fileUrl: vi.fn(async () => 'https://stockage.exemple.fr/objet?sig=1'),
}));
const files = await import('../../core/files');

afterEach(() => {
  vi.unstubAllGlobals();
  vi.mocked(files.downloadBlob).mockClear();
});

describe('body file names', () => {
  it.each<[string, boolean, string]>([
    ['Rapport annuel', false, 'Rapport annuel.md'],
    ['notes.md', false, 'notes.md'],
    ['notes.MARKDOWN ', false, 'notes.md'],
    ['  Compte rendu.Md  ', false, 'Compte rendu.md'],
    ['page.html', true, 'page.html'],
    ['page.HTM', true, 'page.html'],
    ['page.md', true, 'page.md.html'],
    ['page.html', false, 'page.html.md'],
    ['.md', false, 'document.md'],
    ['   ', true, 'document.html'],
    ['Offre 2027 .html', true, 'Offre 2027.html'],
  ])('%j as %s → %j', (title, html, expected) => {
    expect(bodyFileName(title, html)).toBe(expected);
  });

  it.each<[boolean, string, string]>([
    [true, '<h1>Été</h1>', 'text/html;charset=utf-8'],
    [false, '# Été', 'text/markdown;charset=utf-8'],
  ])('saves the body itself (HTML: %s)', async (html, text, type) => {
    downloadBody({ title: 'Été', content: '# Été', content_html: '<h1>Été</h1>' }, html);
    const [blob, name] = vi.mocked(files.downloadBlob).mock.calls[0]!;
    expect(name).toBe(html ? 'Été.html' : 'Été.md');
    expect(blob.type).toBe(type);
    expect(await blob.text()).toBe(text);
  });

  it('an absent body saves an empty file rather than "null"', async () => {
    downloadBody({ title: 'Vide', content: null }, false);
    expect(await vi.mocked(files.downloadBlob).mock.calls[0]![0].text()).toBe('');
  });
});

describe('stored files', () => {
  it.each<[string, () => Promise<Response>, string]>([
    ['storage that does not answer', () => Promise.reject(new TypeError('Failed to fetch')), 'Le téléchargement a échoué : le stockage n’a pas répondu. Réessayez.'],
    ['storage that refuses', async () => new Response('no', { status: 403 }), 'Le stockage a refusé la lecture (statut 403).'],
  ])('%s: fails in French and saves nothing', async (_, answer, message) => {
    vi.stubGlobal('fetch', vi.fn(answer));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(downloadFile('d-1', 'plan.pdf')).rejects.toThrow(message);
    expect(files.downloadBlob).not.toHaveBeenCalled();
    warn.mockRestore();
  });

  it('saves the bytes under the given name', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('%PDF-1.7')));
    await downloadFile('d-1', 'plan.pdf');
    const [blob, name] = vi.mocked(files.downloadBlob).mock.calls[0]!;
    expect(name).toBe('plan.pdf');
    expect(await blob.text()).toBe('%PDF-1.7');
    expect(files.fileUrl).toHaveBeenCalledWith('d-1');
  });
});
