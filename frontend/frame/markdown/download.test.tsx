import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { downloadFileName, downloadImage } from './download';
import { ResolvedImage } from './ResolvedImage';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('downloadFileName', () => {
  it.each([
    ['a storage prefix and an encoded name', 'https://s3.fr/b/u-42__f9a1__photo%20plage.png?sig=x', 'photo plage.png'],
    ['a plain name', 'https://cdn.fr/img/logo.png', 'logo.png'],
    ['a name that is only a prefix', 'https://s3.fr/b/abc__', 'image'],
    ['no name at all', 'https://s3.fr/', 'image'],
    ['a broken percent escape', 'https://s3.fr/b/100%.png', '100%.png'],
  ])('%s', (_case, address, name) => {
    expect(downloadFileName(address)).toBe(name);
  });
});

describe('downloadImage', () => {
  let clicked: HTMLAnchorElement[];
  beforeEach(() => {
    clicked = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });
    URL.createObjectURL = vi.fn(() => 'blob:local/1');
    URL.revokeObjectURL = vi.fn();
  });

  it('saves a stored image under its own name, resolving the reference again', async () => {
    const fetch = vi.fn(async () => new Response('png', { status: 200 }));
    vi.stubGlobal('fetch', fetch);
    const resolveImage = vi.fn(async () => 'https://s3.fr/b/k__photo%20plage.png?sig=2');
    await downloadImage('store/k__photo plage.png', resolveImage);
    expect(resolveImage).toHaveBeenCalledWith('store/k__photo plage.png');
    expect(fetch).toHaveBeenCalledWith('https://s3.fr/b/k__photo%20plage.png?sig=2');
    expect(clicked.map((link) => [link.download, link.href])).toEqual([['photo plage.png', 'blob:local/1']]);
    expect(document.querySelector('a[download]')).toBeNull();
  });

  it.each([
    [
      'a storage that does not answer',
      () => Promise.reject(new TypeError('Failed to fetch')),
      'Le téléchargement a échoué : le stockage n’a pas répondu. Réessayez.',
    ],
    [
      'a refusal',
      () => Promise.resolve(new Response('no', { status: 403 })),
      'Le stockage a refusé la lecture (HTTP 403).',
    ],
  ])('fails on %s', async (_case, answer, message) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.stubGlobal('fetch', vi.fn(answer));
    await expect(downloadImage('https://s3.fr/a.png')).rejects.toThrow(message);
    expect(clicked).toHaveLength(0);
  });
});

describe('download button', () => {
  it('goes from busy to saved and back to idle after 1.2 s', async () => {
    vi.useFakeTimers();
    let answer!: (response: Response) => void;
    vi.stubGlobal('fetch', vi.fn(() => new Promise<Response>((done) => (answer = done))));
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    URL.createObjectURL = vi.fn(() => 'blob:local/2');
    URL.revokeObjectURL = vi.fn();
    render(<ResolvedImage src="https://cdn.fr/a.png" alt="A" />);

    fireEvent.click(screen.getByRole('button', { name: 'Télécharger' }));
    const busy = screen.getByRole('button', { name: 'Téléchargement…' });
    expect(busy).toHaveClass('ds-img-dl', 'is-pending');
    fireEvent.click(busy);
    expect(fetch).toHaveBeenCalledTimes(1);

    await act(async () => answer(new Response('x')));
    expect(screen.getByRole('button', { name: 'Enregistré' })).toHaveClass('is-ok');
    await act(async () => vi.advanceTimersByTime(1199));
    expect(screen.getByRole('button', { name: 'Enregistré' })).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByRole('button', { name: 'Télécharger' })).not.toHaveClass('is-ok');
  });

  it('shows the failure as its title, and a click on the failure tries again', async () => {
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    URL.createObjectURL = vi.fn(() => 'blob:local/3');
    URL.revokeObjectURL = vi.fn();
    vi.stubGlobal('fetch', vi.fn(async () => new Response('no', { status: 404 })));
    render(<ResolvedImage src="https://cdn.fr/a.png" alt="A" />);
    fireEvent.click(screen.getByRole('button', { name: 'Télécharger' }));
    const failed = await screen.findByRole('button', { name: 'Le stockage a refusé la lecture (HTTP 404).' });
    expect(failed).toHaveClass('is-err');
    expect(failed).toHaveAttribute('title', 'Le stockage a refusé la lecture (HTTP 404).');

    vi.stubGlobal('fetch', vi.fn(async () => new Response('png')));
    fireEvent.click(failed);
    expect(await screen.findByRole('button', { name: 'Enregistré' })).toHaveClass('is-ok');
    expect(fetch).toHaveBeenCalledTimes(1);
  });
});
