// Copying with a word for a moment after: "Copié", or that the copy failed.
import { useCallback, useEffect, useRef, useState } from 'react';
import { copyText } from './copy';

export type CopyResult = 'copied' | 'failed' | null;

export const COPY_RESULT_MS = 1600;

/** The last copy's result, kept for a moment, and the copy function. */
export function useCopy(): { result: CopyResult; copy: (text: string) => Promise<void> } {
  const [result, setResult] = useState<CopyResult>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = useCallback(async (text: string) => {
    let outcome: CopyResult;
    try {
      await copyText(text);
      outcome = 'copied';
    } catch {
      outcome = 'failed';
    }
    clearTimeout(timer.current);
    setResult(outcome);
    timer.current = setTimeout(() => setResult(null), COPY_RESULT_MS);
  }, []);
  return { result, copy };
}
