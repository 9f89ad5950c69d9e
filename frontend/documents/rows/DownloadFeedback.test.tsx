import { act, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DownloadFeedback, useDownloadFeedback, type DownloadPhase } from './DownloadFeedback';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('download feedback', () => {
  it('goes pending, then success for 1600 ms, then leaves for 240 ms', async () => {
    const { result } = renderHook(() => useDownloadFeedback());
    let finish!: () => void;
    let running!: Promise<void>;
    act(() => {
      running = result.current.run(() => new Promise<void>((resolve) => (finish = resolve)));
    });
    expect(result.current.phase).toBe('pending');
    await act(async () => {
      finish();
      await running;
    });
    expect(result.current.phase).toBe('success');
    act(() => vi.advanceTimersByTime(1599));
    expect(result.current.phase).toBe('success');
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.phase).toBe('leaving');
    act(() => vi.advanceTimersByTime(240));
    expect(result.current.phase).toBe('idle');
  });

  it('a failed download goes back to idle and reaches the caller', async () => {
    const { result } = renderHook(() => useDownloadFeedback());
    await act(async () => {
      await expect(result.current.run(() => Promise.reject(new Error('refusé')))).rejects.toThrow('refusé');
    });
    expect(result.current.phase).toBe('idle');
  });

  it.each<[DownloadPhase, string | null, string]>([
    ['idle', null, ''],
    ['pending', 'Préparation…', 'download-feedback download-feedback-pending'],
    ['success', 'Téléchargé', 'download-feedback'],
    ['leaving', 'Téléchargé', 'download-feedback download-feedback-out'],
  ])('%s shows %s', (phase, text, className) => {
    render(<DownloadFeedback phase={phase} label="Téléchargé" />);
    const status = screen.queryByRole('status');
    if (text === null) {
      expect(status).toBeNull();
      return;
    }
    expect(status).toHaveTextContent(text);
    expect(status).toHaveAttribute('class', className);
  });
});
