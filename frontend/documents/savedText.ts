// A body being edited and the text last stored for it. The stored marker moves only once the server took
// the text: a failed write keeps the text and the failure, and the next save sends it again.
import { useCallback, useRef, useState } from 'react';
import { failure, type Failure } from '../core/api';

export interface SavedText {
  /** The text being edited. */
  current: () => string;
  change: (text: string) => void;
  /** Writes the current text unless the server has it already; true once it is stored. */
  save: () => Promise<boolean>;
  /** Starts again from a text the server holds (a new version shown, editing opened). */
  reset: (text: string) => void;
  saving: boolean;
  failed: Failure | null;
}

export function useSavedText(initial: string, write: (text: string) => Promise<unknown>): SavedText {
  const current = useRef(initial);
  const stored = useRef(initial);
  const writeRef = useRef(write);
  writeRef.current = write;
  const inFlight = useRef<{ text: string; done: Promise<boolean> } | null>(null);
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState<Failure | null>(null);

  const save = useCallback((): Promise<boolean> => {
    const text = current.current;
    const pending = inFlight.current;
    if (pending && pending.text === text) return pending.done;
    if (!pending && text === stored.current) return Promise.resolve(true);
    // Writes go one after the other, so the last text typed is the one the server keeps.
    const done = (pending?.done ?? Promise.resolve(true)).then(async () => {
      if (text === stored.current) return true;
      try {
        await writeRef.current(text);
        stored.current = text;
        setFailed(null);
        return true;
      } catch (error) {
        setFailed(failure(error));
        return false;
      }
    });
    inFlight.current = { text, done };
    setSaving(true);
    void done.then(() => {
      if (inFlight.current?.done !== done) return;
      inFlight.current = null;
      setSaving(false);
    });
    return done;
  }, []);

  const change = useCallback((text: string) => {
    current.current = text;
  }, []);

  const reset = useCallback((text: string) => {
    current.current = text;
    stored.current = text;
    setFailed(null);
  }, []);

  const read = useCallback(() => current.current, []);
  return { current: read, change, save, reset, saving, failed };
}
