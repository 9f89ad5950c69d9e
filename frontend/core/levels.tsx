// The assistant levels: which the agent offers, the level each composer picked, the badge under an answer
// and the picker beside the field.
import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore, type CSSProperties } from 'react';
import { Icon, Tag } from '../frame/kit';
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

/** The chip under an answer given at a level other than the default, when the agent offers a choice. */
export function LevelBadge({ level, duration }: { level: string | null | undefined; duration?: number | null }) {
  const offered = useAgentLevels();
  const info = levelInfo(level);
  if (!info || info.level === DEFAULT_LEVEL || offered.length < 2) return null;
  const text = typeof duration === 'number' && Number.isFinite(duration) ? `${info.label} · ${durationText(duration)}` : info.label;
  return <Tag icon={info.icon} size="sm">{text}</Tag>;
}

const MENU_WIDTH = 348;
const PICKER_LABEL = 'Niveau de réflexion';

interface MenuPlace {
  left: number;
  bottom: number;
  width?: number;
}

function menuPlace(trigger: HTMLElement, mobile: boolean): MenuPlace {
  const parent = (trigger.offsetParent as HTMLElement | null) ?? document.body;
  const own = trigger.getBoundingClientRect();
  const box = parent.getBoundingClientRect();
  const bottom = box.bottom - own.top + 8;
  if (mobile) return { left: 0, bottom, width: box.width };
  const left = Math.max(0, Math.min(own.right - box.left - MENU_WIDTH, box.width - MENU_WIDTH));
  return { left, bottom };
}

export interface LevelPickerProps {
  slot: string;
  mobile?: boolean;
  assistantName: string;
}

export function LevelPicker({ slot, mobile = false, assistantName }: LevelPickerProps) {
  const offered = useAgentLevels();
  const chosen = useLevel(slot);
  const [place, setPlace] = useState<MenuPlace | null>(null);
  const [fromKeyboard, setFromKeyboard] = useState(false);
  const trigger = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const open = place !== null;

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (trigger.current?.contains(target) || menu.current?.contains(target)) return;
      setPlace(null);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      setPlace(null);
      trigger.current?.focus();
    };
    document.addEventListener('pointerdown', onPointer);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPointer);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const shown = offered.includes(chosen) ? chosen : offered[0];
  useLayoutEffect(() => {
    if (!open || !fromKeyboard) return;
    menu.current?.querySelector<HTMLElement>(`[data-level="${shown}"]`)?.focus({ preventScroll: true });
  }, [open, fromKeyboard, shown]);

  if (offered.length < 2 || shown === undefined) return null;
  const info = levelInfo(shown)!;
  const title = `${PICKER_LABEL} : ${info.label}`;

  const choose = (level: Level) => {
    setLevel(slot, level);
    setPlace(null);
    document.querySelector<HTMLTextAreaElement>('textarea[name="draft"]')?.focus();
  };

  const menuStyle: CSSProperties = { position: 'absolute', left: place?.left, bottom: place?.bottom, zIndex: 40 };
  if (place?.width !== undefined) Object.assign(menuStyle, { width: place.width, maxWidth: 'none' });

  return (
    <>
      <button
        ref={trigger}
        type="button"
        className={`level-trigger${shown !== DEFAULT_LEVEL ? ' on' : ''}${mobile ? ' compact' : ''}`}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-label={title}
        title={title}
        onClick={(event) => {
          if (open) {
            setPlace(null);
            return;
          }
          setFromKeyboard(event.detail === 0);
          setPlace(menuPlace(event.currentTarget, mobile));
        }}
      >
        <Icon name={info.icon} size={mobile ? 19 : 16} />
        {!mobile && <span>{info.label}</span>}
        <Icon name="chevron-down" size={13} strokeWidth={2.4} />
      </button>
      {open && (
        <div ref={menu} className="level-menu" role="menu" aria-label={PICKER_LABEL} style={menuStyle}>
          <div className="level-menu-title">{PICKER_LABEL}</div>
          {offered.map((level) => {
            const item = levelInfo(level)!;
            const checked = level === shown;
            return (
              <button
                key={level}
                type="button"
                role="menuitemradio"
                aria-checked={checked}
                className="level-item"
                data-level={level}
                onClick={() => choose(level)}
              >
                <span className="level-item-icon">
                  <Icon name={item.icon} size={18} />
                </span>
                <span className="level-item-copy">
                  <span className="level-item-label">{item.label}</span>
                  <span className="level-item-desc">{item.description(assistantName)}</span>
                </span>
                {checked && (
                  <span className="level-item-check">
                    <Icon name="check" size={17} strokeWidth={2.4} />
                  </span>
                )}
              </button>
            );
          })}
        </div>
      )}
    </>
  );
}
