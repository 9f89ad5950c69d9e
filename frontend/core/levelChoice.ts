// The assistant levels: which the agent offers and the level each composer picked, kept apart from the badge
// and the picker (levels.tsx) so that sending a message needs no interface code.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { onSessionReset } from './api';
import { DEFAULT_LEVEL, loadAgentLevels, type Level } from './stream';

export interface LevelInfo {
  level: Level;
  label: string;
  /** kit icon name */
  icon: string;
  description: (assistantName: string) => string;
}

export const LEVELS: readonly LevelInfo[] = [
  { level: 'everyday', label: 'Au quotidien', icon: 'zap', description: () => 'Retrouver, créer, répondre : en quelques secondes.' },
  {
    level: 'analysis',
    label: 'Analyse',
    icon: 'lightbulb',
    description: (assistantName) => `Comparer, synthétiser, conseiller : ${assistantName} prend le temps.`,
  },
  {
    level: 'in_depth',
    label: 'Grand dossier',
    icon: 'folder-open',
    description: () => 'Appels d’offres, documents de centaines de pages : le plus puissant, et le plus long.',
  },
];

export function levelInfo(level: string | null | undefined): LevelInfo | undefined {
  return LEVELS.find((info) => info.level === level);
}

export function isLevel(value: unknown): value is Level {
  return typeof value === 'string' && levelInfo(value) !== undefined;
}

// Slots: a conversation key, or '' for the composer that starts a new conversation.

/** Slot → chosen level; a slot without an entry is at the default level. */
export const levelBySlot = new Map<string, Level>();
const levelListeners = new Set<() => void>();

function tellLevelListeners(): void {
  for (const listener of levelListeners) listener();
}

onSessionReset(() => {
  levelBySlot.clear();
  tellLevelListeners();
});

export function levelOf(slot: string): Level {
  return levelBySlot.get(slot) ?? DEFAULT_LEVEL;
}

export function setLevel(slot: string, level: Level): void {
  if (levelOf(slot) === level) return;
  if (level === DEFAULT_LEVEL) levelBySlot.delete(slot);
  else levelBySlot.set(slot, level);
  tellLevelListeners();
}

/** Sets a slot's level only when nobody chose one for it yet. */
export function initLevel(slot: string, level: Level): void {
  if (!levelBySlot.has(slot)) setLevel(slot, level);
}

function subscribeLevels(listener: () => void): () => void {
  levelListeners.add(listener);
  return () => levelListeners.delete(listener);
}

export function useLevel(slot: string): Level {
  return useSyncExternalStore(subscribeLevels, () => levelOf(slot), () => levelOf(slot));
}

/** The levels the agent offers that this client knows, in the agent's order; empty until loaded or on failure. */
export function useAgentLevels(): Level[] {
  const [levels, setLevels] = useState<Level[]>([]);
  useEffect(() => {
    let live = true;
    void loadAgentLevels().then((offered) => {
      if (live) setLevels(offered.filter(isLevel));
    });
    return () => {
      live = false;
    };
  }, []);
  return levels;
}

/** 75 → "1 min 15 s"; at least "1 s". */
export function durationText(seconds: number): string {
  const whole = Math.max(1, Math.round(seconds));
  if (whole < 60) return `${whole} s`;
  return `${Math.floor(whole / 60)} min ${whole % 60} s`;
}
