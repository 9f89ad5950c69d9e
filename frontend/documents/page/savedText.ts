// A text being edited (a document's body, a table's query as JSON) and the text last stored for it. The
// stored marker moves only once the server took the text: a failed write keeps the text and the failure, and
// the next save sends it again.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { failure, type Failure } from '../../core/api';

export class TextSaver {
  private current: string;
  private stored: string;
  private inFlight: { text: string; done: Promise<boolean> } | null = null;
  private listeners = new Set<() => void>();
  private version = 0;
  failed: Failure | null = null;

  constructor(
    initial: string,
    private readonly write: (text: string) => Promise<unknown>,
  ) {
    this.current = initial;
    this.stored = initial;
  }

  get text(): string {
    return this.current;
  }

  get saving(): boolean {
    return this.inFlight !== null;
  }

  change(text: string): void {
    this.current = text;
  }

  /** Writes the current text unless the server has it already; true once it is stored. */
  save(): Promise<boolean> {
    const text = this.current;
    const pending = this.inFlight;
    if (pending && pending.text === text) return pending.done;
    if (!pending && text === this.stored) return Promise.resolve(true);
    // Writes go one after the other, so the last text typed is the one the server keeps.
    const done = (pending?.done ?? Promise.resolve(true)).then(async () => {
      if (text === this.stored) return true;
      try {
        await this.write(text);
        this.stored = text;
        this.failed = null;
        return true;
      } catch (error) {
        this.failed = failure(error);
        return false;
      }
    });
    this.inFlight = { text, done };
    this.notify();
    void done.then(() => {
      if (this.inFlight?.done === done) this.inFlight = null;
      this.notify();
    });
    return done;
  }

  /** Starts again from a text the server holds. */
  reset(text: string): void {
    this.current = text;
    this.stored = text;
    this.failed = null;
    this.notify();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  snapshot = (): number => this.version;

  private notify(): void {
    this.version += 1;
    for (const listener of [...this.listeners]) listener();
  }
}

export interface SavedText {
  change: (text: string) => void;
  save: () => Promise<boolean>;
  reset: (text: string) => void;
  saving: boolean;
  failed: Failure | null;
}

/** A `TextSaver` for one page instance; the page redraws when a save starts or ends. */
export function useSavedText(initial: string, write: (text: string) => Promise<unknown>): SavedText {
  const writeRef = useRef(write);
  writeRef.current = write;
  const [saver] = useState(() => new TextSaver(initial, (text) => writeRef.current(text)));
  useSyncExternalStore(saver.subscribe, saver.snapshot);
  return {
    change: useCallback((text: string) => saver.change(text), [saver]),
    save: useCallback(() => saver.save(), [saver]),
    reset: useCallback((text: string) => saver.reset(text), [saver]),
    saving: saver.saving,
    failed: saver.failed,
  };
}

/** While `active`, leaving (the view switching off, or the page going away) sends what is pending. */
export function useSaveOnLeave(active: boolean, save: () => Promise<boolean>): void {
  const last = useRef(save);
  last.current = save;
  useEffect(() => {
    if (!active) return;
    return () => void last.current();
  }, [active]);
}
