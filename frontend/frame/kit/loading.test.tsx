import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LOADING_DELAY_MS, LoadingState } from './loading';

describe('LoadingState', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('shows nothing for a quick load, then says it is loading', () => {
    const { container } = render(<LoadingState />);
    act(() => vi.advanceTimersByTime(LOADING_DELAY_MS - 1));
    expect(container).toBeEmptyDOMElement();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole('status')).toHaveTextContent('Chargement…');
  });

  it('never shows once the load ended first', () => {
    const { unmount, container } = render(<LoadingState label="Chargement des tâches…" />);
    unmount();
    act(() => vi.advanceTimersByTime(LOADING_DELAY_MS * 2));
    expect(container).toBeEmptyDOMElement();
  });
});
