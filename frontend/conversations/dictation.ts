// Speech to text through the browser's Web Speech interface, in French. Recognition services end a cycle
// after each silence: dictation restarts them until the user stops, and gives up after two silent cycles.
import { useCallback, useEffect, useRef, useState } from 'react';
import { DESKTOP_SHELL } from '../core/shell';

export const INTERIM_EVERY_MS = 150;
export const SILENT_CYCLE_MS = 1_000;
export const SILENT_CYCLES = 2;

export const DICTATION_MESSAGES = {
  default: 'Erreur de reconnaissance vocale.',
  'not-allowed': 'Accès au microphone refusé. Vérifiez les permissions du navigateur.',
  'audio-capture': 'Aucun microphone détecté.',
  unavailable: 'La dictée vocale n’est pas disponible sur ce navigateur (Arc, Brave…). Utilisez Chrome ou Edge.',
  unavailableWindows:
    'La dictée vocale ne répond pas dans l’application de bureau sous Windows. Vérifiez la connexion, puis réessayez ; si elle est bonne, utilisez Kelvo sur le web, dans Chrome ou Edge.',
  'language-not-supported': 'La langue de dictée n’est pas supportée.',
  silent: 'Activez la dictée dans Réglages Système → Clavier, puis réessayez.',
} as const;

export interface DictationChunk {
  chunk: string;
  isFinal: boolean;
}

export interface Dictation {
  supported: boolean;
  /** Dictation proved unusable here: the caller hides its button. */
  unavailable: boolean;
  listening: boolean;
  error: string | null;
  start: () => void;
  stop: () => void;
  abort: () => void;
  toggle: () => void;
}

// The part of the Web Speech interface dictation uses.
interface SpeechResultList {
  length: number;
  [index: number]: { isFinal: boolean; 0: { transcript: string } };
}
interface SpeechRecognizer {
  lang: string;
  continuous: boolean;
  interimResults: boolean;
  onresult: ((event: { resultIndex: number; results: SpeechResultList }) => void) | null;
  onerror: ((event: { error: string }) => void) | null;
  onend: (() => void) | null;
  start(): void;
  stop(): void;
  abort(): void;
}
type RecognizerClass = new () => SpeechRecognizer;

function recognizerClass(): RecognizerClass | undefined {
  const speech = window as unknown as { SpeechRecognition?: RecognizerClass; webkitSpeechRecognition?: RecognizerClass };
  return speech.SpeechRecognition ?? speech.webkitSpeechRecognition;
}

function errorMessage(code: string): string {
  if (code === 'network' || code === 'service-not-allowed') {
    return DESKTOP_SHELL && /Windows/.test(navigator.userAgent) ? DICTATION_MESSAGES.unavailableWindows : DICTATION_MESSAGES.unavailable;
  }
  if (code === 'not-allowed' || code === 'audio-capture' || code === 'language-not-supported') return DICTATION_MESSAGES[code];
  return DICTATION_MESSAGES.default;
}

/** `onChunk` is always the latest one given: changing it needs no restart. */
export function useDictation(onChunk: (chunk: DictationChunk) => void): Dictation {
  const Recognizer = recognizerClass();
  const supported = Recognizer !== undefined;
  const [listening, setListening] = useState(false);
  const [unavailable, setUnavailable] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const deliver = useRef(onChunk);
  deliver.current = onChunk;
  const recognizer = useRef<SpeechRecognizer | null>(null);
  const live = useRef(false);
  const silentCycles = useRef(0);
  const lastFinal = useRef('');
  const cycleStart = useRef(0);
  const cycleHeard = useRef(false);
  const lastInterimAt = useRef(-Infinity);
  const pending = useRef<{ timer: ReturnType<typeof setTimeout>; text: string } | null>(null);

  const cancelPending = () => {
    if (pending.current) clearTimeout(pending.current.timer);
    pending.current = null;
  };

  const end = (message: string | null) => {
    cancelPending();
    live.current = false;
    setListening(false);
    setError(message);
  };

  const startCycle = (engine: SpeechRecognizer) => {
    cycleStart.current = Date.now();
    cycleHeard.current = false;
    engine.start();
  };

  const engine = (): SpeechRecognizer | null => {
    if (recognizer.current || !Recognizer) return recognizer.current;
    const created = new Recognizer();
    created.lang = 'fr-FR';
    created.continuous = true;
    created.interimResults = true;
    created.onresult = (event) => {
      let final = '';
      let interim = '';
      for (let index = event.resultIndex; index < event.results.length; index++) {
        const result = event.results[index]!;
        if (result.isFinal) final += result[0].transcript;
        else interim += result[0].transcript;
      }
      if (final === lastFinal.current) final = '';
      if (final || interim) {
        silentCycles.current = 0;
        cycleHeard.current = true;
      }
      if (final) {
        cancelPending();
        lastFinal.current = final;
        deliver.current({ chunk: final, isFinal: true });
      }
      if (!interim) return;
      const wait = lastInterimAt.current + INTERIM_EVERY_MS - Date.now();
      if (wait <= 0) {
        cancelPending();
        lastInterimAt.current = Date.now();
        deliver.current({ chunk: interim, isFinal: false });
      } else if (pending.current) {
        pending.current.text = interim;
      } else {
        const scheduled = {
          text: interim,
          timer: setTimeout(() => {
            pending.current = null;
            lastInterimAt.current = Date.now();
            deliver.current({ chunk: scheduled.text, isFinal: false });
          }, wait),
        };
        pending.current = scheduled;
      }
    };
    created.onerror = (event) => {
      if (event.error === 'no-speech' || event.error === 'aborted') return;
      end(errorMessage(event.error));
      if (event.error === 'network' || event.error === 'service-not-allowed') setUnavailable(true);
    };
    created.onend = () => {
      if (!live.current) return;
      // A cycle with text was never silent, however short.
      if (Date.now() - cycleStart.current < SILENT_CYCLE_MS && !cycleHeard.current) {
        silentCycles.current += 1;
        if (silentCycles.current >= SILENT_CYCLES) {
          end(DICTATION_MESSAGES.silent);
          return;
        }
      } else {
        silentCycles.current = 0;
      }
      cancelPending();
      try {
        startCycle(created);
      } catch {
        end(null);
      }
    };
    recognizer.current = created;
    return created;
  };

  const start = useCallback(() => {
    const current = engine();
    if (!current) return;
    setError(null);
    silentCycles.current = 0;
    lastFinal.current = '';
    try {
      startCycle(current);
    } catch {
      return;
    }
    live.current = true;
    setListening(true);
    // The recognizer is made once per hook; its handlers read refs only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const stop = useCallback(() => {
    end(null);
    recognizer.current?.stop();
  }, []);

  const abort = useCallback(() => {
    end(null);
    recognizer.current?.abort();
  }, []);

  const toggle = useCallback(() => (live.current ? stop() : start()), [start, stop]);

  useEffect(
    () => () => {
      cancelPending();
      live.current = false;
      const current = recognizer.current;
      if (!current) return;
      current.onresult = null;
      current.onerror = null;
      current.onend = null;
      current.abort();
    },
    [],
  );

  return { supported, unavailable, listening, error, start, stop, abort, toggle };
}

/**
 * A text field fed by dictation as the composer does it: the trimmed text plus a blank is the base, final
 * pieces join the base, the interim piece shows after it; typing during dictation aborts it.
 */
export function useDictatedText(text: string, setText: (text: string) => void) {
  const base = useRef<string | null>(null);
  const current = useRef({ text, setText });
  current.current = { text, setText };
  const dictation = useDictation(({ chunk, isFinal }) => {
    if (base.current === null) base.current = current.current.text.trim() ? `${current.current.text.trim()} ` : '';
    const piece = chunk.trim();
    if (isFinal) {
      base.current = `${base.current}${piece} `;
      current.current.setText(base.current);
    } else {
      current.current.setText(`${base.current}${piece}`);
    }
  });
  const { start, abort, listening } = dictation;
  const startDictation = useCallback(() => {
    base.current = null;
    start();
  }, [start]);
  /** The user typed: dictation stops and the typed text is the new base. */
  const typed = useCallback(
    (value: string) => {
      if (listening) abort();
      base.current = null;
      current.current.setText(value);
    },
    [abort, listening],
  );
  const reset = useCallback(() => {
    base.current = null;
  }, []);
  return { ...dictation, start: startDictation, toggle: listening ? dictation.stop : startDictation, typed, reset };
}
