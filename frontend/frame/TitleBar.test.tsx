import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import bridge from '../../src/shell/scripts/bridge.json';
import { TitleBar } from './TitleBar';

function layout(narrow: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: narrow,
    media: query,
    addEventListener() {},
    removeEventListener() {},
  }));
}

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  delete (window as unknown as Record<string, unknown>)[bridge.global];
});

describe('TitleBar', () => {
  it('draws nothing outside the desktop shell’s instance windows', () => {
    const { container } = render(<TitleBar shown={false} />);
    expect(container).toBeEmptyDOMElement();
  });

  it.each([
    [false, 'Format téléphone'],
    [true, 'Format bureau'],
  ])('in the narrow layout %s, offers “%s”, which asks the shell to switch', async (narrow, label) => {
    layout(narrow);
    const invoke = vi.fn(() => Promise.resolve(null));
    (window as unknown as Record<string, unknown>)[bridge.global] = { invoke };
    render(<TitleBar shown />);
    await userEvent.click(screen.getByRole('button', { name: label }));
    expect(invoke).toHaveBeenCalledExactlyOnceWith('toggle_mobile_view');
  });

  it('lets the user move the window by the bar', () => {
    layout(false);
    render(<TitleBar shown />);
    const bar = screen.getByRole('button', { name: 'Format téléphone' }).closest(`[${bridge.dragRegionAttribute}]`);
    expect(bar).toHaveStyle({ position: 'fixed', height: '44px', paddingLeft: '84px', zIndex: '50' });
  });
});
