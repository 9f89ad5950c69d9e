import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeRecognizer, installFakeSpeech, lastRecognizer } from '../../tests/support/fake-speech';
import { DICTATION_MESSAGES, useDictatedText, useDictation, type DictationChunk } from './dictation';

const recognizer = lastRecognizer;

function dictate() {
  const heard: DictationChunk[] = [];
  const hook = renderHook(() => useDictation((chunk) => heard.push(chunk)));
  return { heard, hook, result: () => hook.result.current };
}

beforeEach(() => {
  vi.useFakeTimers();
  installFakeSpeech();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('useDictation', () => {
  it('is unsupported where the page has no speech recognition', () => {
    vi.unstubAllGlobals();
    const { result } = dictate();
    expect(result().supported).toBe(false);
    act(() => result().start());
    expect(result().listening).toBe(false);
  });

  it('listens in French, continuously, with interim results', () => {
    const { result } = dictate();
    act(() => result().start());
    expect(result().listening).toBe(true);
    expect(recognizer()).toMatchObject({ lang: 'fr-FR', continuous: true, interimResults: true, calls: ['start'] });
  });

  it('is not listening when the recognizer refuses to start', () => {
    FakeRecognizer.refuseStart = true;
    const { result } = dictate();
    act(() => result().start());
    expect(result().listening).toBe(false);
  });

  it('hands interims on about every 150 ms, the latest one last', () => {
    const { heard, result } = dictate();
    act(() => result().start());
    for (let n = 1; n <= 10; n++) {
      recognizer().say([[`mot ${n}`, false]]);
      act(() => void vi.advanceTimersByTime(50));
    }
    act(() => void vi.advanceTimersByTime(500));
    const chunks = heard.map((entry) => entry.chunk);
    expect(chunks[0]).toBe('mot 1');
    expect(chunks.at(-1)).toBe('mot 10');
    expect(chunks.length).toBeGreaterThanOrEqual(3);
    expect(chunks.length).toBeLessThanOrEqual(5);
    expect(heard.every((entry) => !entry.isFinal)).toBe(true);
  });

  it('delivers a final sentence once when the recognizer repeats it, and drops a pending interim', () => {
    const { heard, result } = dictate();
    act(() => result().start());
    recognizer().say([['bonjour', false]]);
    recognizer().say([['bonjour à', false]]);
    recognizer().say([['Bonjour à tous.', true]]);
    recognizer().say([['Bonjour à tous.', true]]);
    act(() => void vi.advanceTimersByTime(500));
    expect(heard).toEqual([
      { chunk: 'bonjour', isFinal: false },
      { chunk: 'Bonjour à tous.', isFinal: true },
    ]);
  });

  it('reads results from the event’s index on', () => {
    const { heard, result } = dictate();
    act(() => result().start());
    recognizer().say([['déjà lu', true], ['nouveau', true]], 1);
    expect(heard).toEqual([{ chunk: 'nouveau', isFinal: true }]);
  });

  it('restarts after a cycle, and stops after two short silent cycles in a row', () => {
    const { result } = dictate();
    act(() => result().start());
    act(() => void vi.advanceTimersByTime(300));
    recognizer().endCycle();
    expect(result().listening).toBe(true);
    expect(recognizer().calls).toEqual(['start', 'start']);
    act(() => void vi.advanceTimersByTime(300));
    recognizer().endCycle();
    expect(result().listening).toBe(false);
    expect(result().error).toBe('Activez la dictée dans Réglages Système → Clavier, puis réessayez.');
    expect(recognizer().calls).toEqual(['start', 'start']);
  });

  it.each([
    ['a long cycle', () => act(() => void vi.advanceTimersByTime(1_500))],
    ['a short cycle that heard text', () => recognizer().say([['oui', false]])],
  ])('%s between two silent ones keeps listening', (_, between) => {
    const { result } = dictate();
    act(() => result().start());
    recognizer().endCycle();
    between();
    recognizer().endCycle();
    recognizer().endCycle();
    expect(result().listening).toBe(true);
  });

  it.each([
    ['network', DICTATION_MESSAGES.unavailable, true],
    ['service-not-allowed', DICTATION_MESSAGES.unavailable, true],
    ['not-allowed', 'Accès au microphone refusé. Vérifiez les permissions du navigateur.', false],
    ['audio-capture', 'Aucun microphone détecté.', false],
    ['language-not-supported', 'La langue de dictée n’est pas supportée.', false],
    ['bad-grammar', 'Erreur de reconnaissance vocale.', false],
  ])('the error %s stops with its message', (code, message, unavailable) => {
    const { result } = dictate();
    act(() => result().start());
    recognizer().fail(code);
    expect(result()).toMatchObject({ listening: false, error: message, unavailable });
  });

  it.each(['no-speech', 'aborted'])('ignores %s', (code) => {
    const { result } = dictate();
    act(() => result().start());
    recognizer().fail(code);
    expect(result()).toMatchObject({ listening: true, error: null });
  });

  it('stop lets the recognizer keep what it heard; abort drops it', () => {
    const { result } = dictate();
    act(() => result().start());
    act(() => result().stop());
    expect(recognizer().calls.at(-1)).toBe('stop');
    expect(result().listening).toBe(false);
    recognizer().endCycle();
    expect(recognizer().calls.filter((call) => call === 'start')).toHaveLength(1);
    act(() => result().start());
    act(() => result().abort());
    expect(recognizer().calls.at(-1)).toBe('abort');
  });

  it('uses the latest callback and aborts when it goes away', () => {
    const first: string[] = [];
    const second: string[] = [];
    const hook = renderHook(({ list }) => useDictation((chunk) => list.push(chunk.chunk)), { initialProps: { list: first } });
    act(() => hook.result.current.start());
    hook.rerender({ list: second });
    recognizer().say([['salut', true]]);
    expect([first, second]).toEqual([[], ['salut']]);
    hook.unmount();
    expect(recognizer().calls.at(-1)).toBe('abort');
    expect(recognizer().onresult).toBeNull();
  });
});

describe('dictated text', () => {
  function field(initial: string) {
    let text = initial;
    const hook = renderHook(() => useDictatedText(text, (next) => (text = next)));
    return { hook, text: () => text, rerender: () => hook.rerender() };
  }

  it('appends finals to the trimmed text and shows the interim after it', () => {
    const { hook, text, rerender } = field('  Note  ');
    act(() => hook.result.current.start());
    recognizer().say([['pour', false]]);
    expect(text()).toBe('Note pour');
    rerender();
    recognizer().say([['pour demain', true]]);
    expect(text()).toBe('Note pour demain ');
    rerender();
    act(() => void vi.advanceTimersByTime(200));
    recognizer().say([['matin', false]]);
    expect(text()).toBe('Note pour demain matin');
  });

  it('typing aborts the dictation and becomes the new base', () => {
    const { hook, text, rerender } = field('');
    act(() => hook.result.current.start());
    recognizer().say([['un', true]]);
    rerender();
    act(() => hook.result.current.typed('un deux'));
    expect(recognizer().calls.at(-1)).toBe('abort');
    expect(text()).toBe('un deux');
    expect(hook.result.current.listening).toBe(false);
  });
});
