import { afterEach, describe, expect, it, vi } from 'vitest';
import { openDocument } from './openDocument';

vi.mock('../../core/files', async (original) => ({ ...(await original<typeof import('../../core/files')>()), fileUrl: vi.fn() }));
vi.mock('../../core/shell', async (original) => ({ ...(await original<typeof import('../../core/shell')>()), openExternal: vi.fn(() => false) }));
const { fileUrl } = await import('../../core/files');
const { openExternal } = await import('../../core/shell');

const SIGNED = 'https://stockage.exemple.fr/plan.pdf?sig=1';
const file = { id: 'f-1', type: 'file', key: 'plan-pdf', content: null, content_html: null };

/** A blank window that records, in order, what happened to it. */
function blankWindow() {
  const steps: string[] = [];
  const opened = {
    set opener(value: unknown) {
      steps.push(`opener=${String(value)}`);
    },
    location: {
      set href(url: string) {
        steps.push(`go ${url}`);
      },
    },
    close: () => steps.push('close'),
  };
  vi.spyOn(window, 'open').mockReturnValue(opened as unknown as Window);
  return steps;
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.mocked(openExternal).mockReturnValue(false);
});

describe('opening a stored file', () => {
  it('opens the window at once, cuts it from this page, then sends it to the signed URL', async () => {
    const steps = blankWindow();
    let answer!: (url: string) => void;
    vi.mocked(fileUrl).mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const opening = openDocument(file, vi.fn());
    // Opened while the click is still the user's, before the URL arrives.
    expect(window.open).toHaveBeenCalledWith('', '_blank');
    expect(steps).toEqual([]);
    answer(SIGNED);
    await opening;
    expect(steps).toEqual(['opener=null', `go ${SIGNED}`]);
  });

  it('closes the blank window when the shell opens the URL itself', async () => {
    const steps = blankWindow();
    vi.mocked(fileUrl).mockResolvedValue(SIGNED);
    vi.mocked(openExternal).mockReturnValue(true);
    await openDocument(file, vi.fn());
    expect(openExternal).toHaveBeenCalledWith(SIGNED);
    expect(steps).toEqual(['close']);
  });

  it('closes the blank window and passes the failure on when the URL cannot be had', async () => {
    const steps = blankWindow();
    vi.mocked(fileUrl).mockRejectedValue(new Error('Ce document ne porte pas de fichier.'));
    await expect(openDocument(file, vi.fn())).rejects.toThrow('Ce document ne porte pas de fichier.');
    expect(steps).toEqual(['close']);
  });

  it('any other document opens its page, without a window', async () => {
    const go = vi.fn();
    const open = vi.spyOn(window, 'open');
    await openDocument({ id: 'n', type: 'note', key: 'cr', content: '# CR', content_html: null }, go);
    expect(go).toHaveBeenCalledWith({ screen: 'fiche', key: 'cr', view: 'content' });
    expect(open).not.toHaveBeenCalled();
  });
});
