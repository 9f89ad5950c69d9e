import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import bridge from '../../src/shell/scripts/bridge.json';
import { PageLinks } from './PageLinks';

let activation: { isActive: boolean };

function frame(attributes = 'srcdoc="<p>page</p>"'): Window {
  document.body.insertAdjacentHTML('beforeend', `<iframe ${attributes}></iframe>`);
  return (document.body.lastElementChild as HTMLIFrameElement).contentWindow!;
}

function post(source: Window, data: unknown) {
  act(() => {
    window.dispatchEvent(new MessageEvent('message', { data, source }));
  });
}

const ask = (href: string) => ({ type: 'kelvo:open-link', href });

beforeEach(() => {
  activation = { isActive: true };
  Object.defineProperty(navigator, 'userActivation', { configurable: true, get: () => activation });
  history.replaceState(null, '', '#home');
});
afterEach(() => {
  cleanup();
  document.body.innerHTML = '';
  delete (window as unknown as Record<string, unknown>)[bridge.global];
  vi.restoreAllMocks();
});

describe('links handed over by sandboxed pages', () => {
  it.each<[string, () => [Window, unknown]]>([
    ['without a click in progress', () => { activation.isActive = false; return [frame(), ask('https://example.org/')]; }],
    ['from the page itself', () => [window, ask('https://example.org/')]],
    ['from a frame that is not a sandboxed page', () => [frame('src="about:blank"'), ask('https://example.org/')]],
    ['of another type', () => [frame(), { type: 'kelvo:shortcut', href: 'https://example.org/' }]],
    ['without an address', () => [frame(), { type: 'kelvo:open-link' }]],
    ['as text', () => [frame(), 'kelvo:open-link https://example.org/']],
    ['of a scheme no one confirms', () => [frame(), ask('javascript:alert(1)')]],
  ])('are ignored %s', (_, message) => {
    render(<PageLinks />);
    const [source, data] = message();
    post(source, data);
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(location.hash).toBe('#home');
  });

  it('move the page to a document link without asking', () => {
    render(<PageLinks />);
    post(frame(), ask('kelvo://node/conversation/k42'));
    expect(location.hash).toBe('#conv:k42');
    post(frame(), ask('kelvo://node/person/ana'));
    expect(location.hash).toBe('#fiche:ana');
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it('open an outside link once the user confirms', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    render(<PageLinks />);
    post(frame(), ask('https://example.org/rapport'));
    const dialog = screen.getByRole('dialog', { name: 'Ouvrir ce lien dans votre navigateur ?' });
    expect(dialog).toHaveTextContent('Il mène à example.org.');
    await userEvent.click(screen.getByRole('button', { name: 'Ouvrir' }));
    expect(open).toHaveBeenCalledExactlyOnceWith('https://example.org/rapport', '_blank', 'noopener,noreferrer');
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it('inside the shell, send a confirmed link to the system’s handler', async () => {
    const invoke = vi.fn(() => Promise.resolve(null));
    (window as unknown as Record<string, unknown>)[bridge.global] = { invoke };
    render(<PageLinks />);
    post(frame(), ask('mailto:ana@example.org'));
    await userEvent.click(screen.getByRole('button', { name: 'Écrire' }));
    expect(invoke).toHaveBeenCalledExactlyOnceWith('plugin:opener|open_url', { url: 'mailto:ana@example.org' });
  });

  it('show one question at a time and drop requests made meanwhile', async () => {
    render(<PageLinks />);
    const page = frame();
    post(page, ask('tel:0123456789'));
    post(frame(), ask('https://example.org/'));
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    expect(screen.getByRole('dialog')).toHaveAccessibleName('Appeler le 0123456789 ?');
  });

  it.each([
    ['Annuler', () => userEvent.click(screen.getByRole('button', { name: 'Annuler' }))],
    ['Escape', () => userEvent.keyboard('{Escape}')],
  ])('stop listening to a frame whose question was closed with %s, and only to that frame', async (_, dismiss) => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    render(<PageLinks />);
    const refused = frame();
    const other = frame();
    post(refused, ask('https://example.org/'));
    await dismiss();
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    post(refused, ask('https://example.org/'));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    post(refused, ask('kelvo://node/k1'));
    expect(location.hash).toBe('#fiche:k1');
    post(other, ask('https://example.org/'));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(open).not.toHaveBeenCalled();
  });
});
