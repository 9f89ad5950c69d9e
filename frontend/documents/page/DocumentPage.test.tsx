// The page views of a document, used as a person would: editing and leaving, a refused save, printing on
// arrival, and an HTML page that keeps its scroll when its frame reloads.
import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useApp } from '../../core/app';
import type { Node } from '../../core/data/records';
import { routeHash } from '../../core/router';
import { NodeDocumentPage, type MarkdownBodySlot } from './DocumentPage';
import { WithApp, testNode, testReference } from '../../../tests/support/documents';
import { UNTIL_SEEN } from '../../../tests/support/waits';

const data = vi.hoisted(() => ({
  node: null as unknown as Node,
  reloadFails: false,
  updateNode: vi.fn(async (_id: string, _patch: Record<string, unknown>) => {}),
}));

vi.mock('../../core/data/conversations', () => ({ listFavorites: vi.fn(async () => []) }));
vi.mock('../../core/data/nodes', () => ({
  nodeByKey: vi.fn(async () => {
    if (data.reloadFails) throw new Error('HTTP 503');
    return data.node;
  }),
  updateNode: data.updateNode,
}));
vi.mock('../../core/data/relations', () => ({
  nodeRelations: vi.fn(async () => []),
  nodeRevisions: vi.fn(async () => []),
  peopleRevisions: vi.fn(async () => []),
  nodePeople: vi.fn(async () => []),
  publicationEvents: vi.fn(async () => []),
}));
vi.mock('../../core/data/publications', () => ({ activePublication: vi.fn(async () => null) }));

const reference = testReference();
const note = testNode;

/** A plain text area stands for the Markdown editor; the rendered text for the viewer. */
function body(slot: MarkdownBodySlot) {
  if (!slot.editing) return <div>{slot.content}</div>;
  return (
    <>
      <textarea aria-label="Texte" defaultValue={slot.content} onChange={(event) => slot.onChange(event.target.value)} onBlur={(event) => slot.onSave(event.target.value)} />
      <button type="button" onClick={slot.onDone}>
        Enregistrer
      </button>
    </>
  );
}

function Route() {
  return <output aria-label="route">{routeHash(useApp().route)}</output>;
}

/** The page views, and elsewhere a way to ask one to print on arrival as the reader does. */
function Screen() {
  const { route, go } = useApp();
  if (route.view === 'content' || route.view === 'edit' || route.view === 'document') return <NodeDocumentPage renderBody={body} />;
  return (
    <button type="button" onClick={() => go({ screen: 'fiche', key: 'journal', view: 'content', print: true })}>
      Imprimer depuis le lecteur
    </button>
  );
}

function mount(hash: string) {
  window.history.replaceState(null, '', '/#fiche:journal');
  window.history.pushState(null, '', `/#${hash}`);
  return render(
    <WithApp reference={reference}>
      <Screen />
      <Route />
    </WithApp>,
  );
}

/** The page's frame, once the page listens to it. */
async function pageFrame(): Promise<HTMLIFrameElement> {
  await screen.findByRole('button', { name: 'Paysage' });
  // The page listens from an effect, which runs once React has finished drawing.
  await act(async () => {});
  return document.querySelector('iframe')!;
}

const route = () => screen.getByLabelText('route').textContent;

beforeEach(() => {
  data.node = note();
  data.reloadFails = false;
  data.updateNode.mockReset();
  data.updateNode.mockResolvedValue(undefined);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('editing a Markdown note as a page', () => {
  it('"Enregistrer" pressed twice sends the text once, then leaves editing', async () => {
    const user = userEvent.setup();
    mount('fiche:journal/edit');
    const field = await screen.findByRole('textbox', { name: 'Texte' });
    await user.type(field, ' Mardi : câblage.');
    const save = screen.getByRole('button', { name: 'Enregistrer' });
    await user.click(save);
    await user.click(save);
    await vi.waitFor(() => expect(route()).not.toContain('/edit'), UNTIL_SEEN);
    expect(data.updateNode).toHaveBeenCalledTimes(1);
    expect(data.updateNode).toHaveBeenCalledWith('n-journal', { content: 'Lundi : vernis. Mardi : câblage.' });
  });

  it('leaving without a change saves nothing', async () => {
    const user = userEvent.setup();
    mount('fiche:journal/edit');
    await screen.findByRole('textbox', { name: 'Texte' });
    await user.click(screen.getByRole('button', { name: '← Journal de l’atelier' }));
    await vi.waitFor(() => expect(route()).not.toContain('/edit'), UNTIL_SEEN);
    expect(data.updateNode).not.toHaveBeenCalled();
  });

  it('a refused save keeps the text and the edit view, says so with a retry, and the retry stores it', async () => {
    const user = userEvent.setup();
    data.updateNode.mockRejectedValueOnce(new Error('Le serveur est momentanément indisponible. Réessayez.'));
    mount('fiche:journal/edit');
    const field = await screen.findByRole('textbox', { name: 'Texte' });
    await user.clear(field);
    await user.type(field, 'Tout réécrit.');
    await user.click(screen.getByRole('button', { name: '← Journal de l’atelier' }));
    expect(await screen.findByText('Le texte n’a pas été enregistré : Le serveur est momentanément indisponible. Réessayez.')).toBeInTheDocument();
    expect(route()).toBe('fiche:journal/edit');
    expect(screen.getByRole('textbox', { name: 'Texte' })).toHaveValue('Tout réécrit.');

    await user.click(screen.getByRole('button', { name: 'Réessayer' }));
    await vi.waitFor(() => expect(screen.queryByText(/n’a pas été enregistré/)).not.toBeInTheDocument(), UNTIL_SEEN);
    expect(data.updateNode).toHaveBeenCalledTimes(2);
    expect(data.updateNode).toHaveBeenLastCalledWith('n-journal', { content: 'Tout réécrit.' });
    await user.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await vi.waitFor(() => expect(route()).not.toContain('/edit'), UNTIL_SEEN);
    expect(data.updateNode).toHaveBeenCalledTimes(2);
  });

  it('a reload that fails while editing shows the failure above the page and leaves the editor in place', async () => {
    const user = userEvent.setup();
    mount('fiche:journal/edit');
    const field = await screen.findByRole('textbox', { name: 'Texte' });
    await user.type(field, ' Mardi');
    data.reloadFails = true;
    await user.click(document.body);
    expect(await screen.findByText('Le serveur ne répond pas.')).toBeInTheDocument();
    expect(screen.getByRole('textbox', { name: 'Texte' })).toHaveValue('Lundi : vernis. Mardi');
    await user.type(screen.getByRole('textbox', { name: 'Texte' }), ' : câblage.');

    data.reloadFails = false;
    await user.click(screen.getByRole('button', { name: 'Réessayer' }));
    await vi.waitFor(() => expect(screen.queryByText('Le serveur ne répond pas.')).not.toBeInTheDocument());
    expect(screen.getByRole('textbox', { name: 'Texte' })).toHaveValue('Lundi : vernis. Mardi : câblage.');
  });

  it('a reader sees the text and no "Modifier"', async () => {
    data.node = note({ workspace: 'ventes' });
    mount('fiche:journal/content');
    expect(await screen.findByText('Lundi : vernis.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Modifier' })).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Imprimer' })).toBeInTheDocument();
  });
});

describe('an HTML document as a page', () => {
  const message = (frame: HTMLIFrameElement | Window, data: unknown) =>
    act(() => {
      window.dispatchEvent(new MessageEvent('message', { data, source: frame instanceof Window ? frame : frame.contentWindow }));
    });

  it('returns a reloaded frame to where the reader was, hearing only its own frame', async () => {
    data.node = note({ content_html: '<h1 id="haut">Guide</h1>' });
    mount('fiche:journal/document');
    const frame = await pageFrame();
    const posted = vi.spyOn(frame.contentWindow!, 'postMessage');
    const where = { top: 1800, ratio: 0.6, anchor: { id: 'etape-30', offset: 12 } };

    message(frame, { type: 'kelvo:html-scroll', position: where });
    message(window, { type: 'kelvo:html-scroll', position: { top: 0, ratio: 0 } });
    message(frame, { type: 'kelvo:html-scroll-ready' });
    expect(posted).toHaveBeenCalledExactlyOnceWith({ type: 'kelvo:html-scroll-restore', position: where }, '*');

    message(window, { type: 'kelvo:html-scroll-ready' });
    expect(posted).toHaveBeenCalledTimes(1);
  });

  it('without a remembered position, a ready frame is left where it is', async () => {
    data.node = note({ content_html: '<p>Court</p>' });
    mount('fiche:journal/document');
    const frame = await pageFrame();
    const posted = vi.spyOn(frame.contentWindow!, 'postMessage');
    message(frame, { type: 'kelvo:html-scroll-ready' });
    expect(posted).not.toHaveBeenCalled();
  });
});

describe('printing on arrival', () => {
  let frames: FrameRequestCallback[] = [];
  const print = vi.fn();
  const step = (count = 1) =>
    act(() => {
      for (let index = 0; index < count; index += 1) {
        const due = frames;
        frames = [];
        for (const callback of due) callback(0);
      }
    });

  beforeEach(() => {
    frames = [];
    print.mockReset();
    vi.stubGlobal('print', print);
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal('cancelAnimationFrame', () => {});
  });

  it('prints once as soon as the sheet shows text', async () => {
    const user = userEvent.setup();
    mount('fiche:journal/reader');
    await user.click(screen.getByRole('button', { name: 'Imprimer depuis le lecteur' }));
    await screen.findByText('Lundi : vernis.');
    expect(route()).toBe('fiche:journal/content');
    step();
    expect(print).toHaveBeenCalledTimes(1);
    step(100);
    expect(print).toHaveBeenCalledTimes(1);
  });

  it('an empty note prints after 90 frames, once', async () => {
    data.node = note({ content: '' });
    const user = userEvent.setup();
    mount('fiche:journal/reader');
    await user.click(screen.getByRole('button', { name: 'Imprimer depuis le lecteur' }));
    await screen.findByRole('button', { name: '← Journal de l’atelier' });
    step(89);
    expect(print).not.toHaveBeenCalled();
    step();
    expect(print).toHaveBeenCalledTimes(1);
    step(100);
    expect(print).toHaveBeenCalledTimes(1);
  });

  it('an address that names the content view never prints by itself', async () => {
    mount('fiche:journal/content');
    await screen.findByText('Lundi : vernis.');
    step(120);
    expect(print).not.toHaveBeenCalled();
  });
});
