// A speech recognizer that unit tests drive: results, errors and the end of recognition cycles.
import { act } from '@testing-library/react';
import { vi } from 'vitest';

export class FakeRecognizer {
  static made: FakeRecognizer[] = [];
  static refuseStart = false;
  lang = '';
  continuous = false;
  interimResults = false;
  onresult: ((event: { resultIndex: number; results: unknown }) => void) | null = null;
  onerror: ((event: { error: string }) => void) | null = null;
  onend: (() => void) | null = null;
  calls: string[] = [];
  constructor() {
    FakeRecognizer.made.push(this);
  }
  start() {
    if (FakeRecognizer.refuseStart) throw new Error('InvalidStateError');
    this.calls.push('start');
  }
  stop() {
    this.calls.push('stop');
  }
  abort() {
    this.calls.push('abort');
  }
  say(pieces: [string, boolean][], resultIndex = 0) {
    const results = pieces.map(([transcript, isFinal]) => ({ isFinal, 0: { transcript } }));
    act(() => this.onresult?.({ resultIndex, results: Object.assign(results, { length: results.length }) }));
  }
  endCycle() {
    act(() => this.onend?.());
  }
  fail(error: string) {
    act(() => this.onerror?.({ error }));
  }
}

/** Installs the fake as the page's `webkitSpeechRecognition`; the latest recognizer made is `lastRecognizer()`. */
export function installFakeSpeech(): void {
  FakeRecognizer.made = [];
  FakeRecognizer.refuseStart = false;
  vi.stubGlobal('webkitSpeechRecognition', FakeRecognizer);
}

export const lastRecognizer = (): FakeRecognizer => FakeRecognizer.made.at(-1)!;
