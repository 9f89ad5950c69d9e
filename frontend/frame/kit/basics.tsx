// The kit's shared basics: text overflow, phase colours and dots, the assistant's faces, people's initials and
// colours, keyboard access for clickable blocks and the reset every square button starts from.
import type { CSSProperties, ReactNode } from 'react';

/** Text that may overflow: one line, an ellipsis, inside a box that may shrink. */
export const TRUNCATE: CSSProperties = { minWidth: 0, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' };

/** A short text that stays on one line, whole: a time ("il y a 5 minutes", "cette minute-ci"). */
export const NO_WRAP: CSSProperties = { whiteSpace: 'nowrap' };

/** The full text repeated as a title, for strings only. */
export function titleOf(value: ReactNode): string | undefined {
  return typeof value === 'string' ? value : typeof value === 'number' ? String(value) : undefined;
}

export type Phase = 'todo' | 'doing' | 'done' | 'rejected';

const PHASE_TOKENS: Record<Phase, string> = { todo: 'new', doing: 'progress', done: 'done', rejected: 'cancelled' };

export interface PhaseColors {
  bg: string;
  text: string;
  dot: string;
}

/** Background, text and dot colours of a status phase; an unknown phase counts as todo. */
export function phaseColors(phase: string | null | undefined): PhaseColors {
  const known = phase && phase in PHASE_TOKENS ? (phase as Phase) : 'todo';
  const token = PHASE_TOKENS[known];
  return { bg: `var(--status-${token}-bg)`, text: `var(--status-${token}-text)`, dot: `var(--status-${token}-dot)` };
}

/** A phase dot; a rejected one is hollow. */
export function PhaseDot({ phase, size, style }: { phase: string | null | undefined; size: number; style?: CSSProperties }) {
  const { dot } = phaseColors(phase);
  const hollow = phase === 'rejected';
  return (
    <span
      aria-hidden="true"
      style={{
        display: 'inline-block',
        flex: 'none',
        width: size,
        height: size,
        borderRadius: '50%',
        background: hollow ? 'transparent' : dot,
        boxShadow: hollow ? `inset 0 0 0 2px ${dot}` : undefined,
        ...style,
      }}
    />
  );
}

export function Dot({ color, size = 8, style }: { color: string; size?: number; style?: CSSProperties }) {
  return (
    <span
      aria-hidden="true"
      style={{ display: 'inline-block', flex: 'none', width: size, height: size, borderRadius: '50%', background: color, ...style }}
    />
  );
}

/** The assistant's name where none is given. */
export const DEFAULT_ASSISTANT_NAME = 'l’assistant';

export const FACE_IDS = ['avatar-01', 'avatar-02', 'avatar-03', 'avatar-04', 'avatar-05', 'avatar-06', 'avatar-07'] as const;
export type FaceId = (typeof FACE_IDS)[number];

const DEFAULT_FACE_PATH = 'frontend/assets/assistant-avatars/';

declare global {
  interface Window {
    ASSISTANT_FACES?: Record<string, string>;
  }
}

/** Address of an assistant face, named by its id or by its 1-based position in FACE_IDS. */
export function faceUrl(face: string | number = 'avatar-01', basePath = DEFAULT_FACE_PATH): string {
  const id = typeof face === 'number' ? (FACE_IDS[face - 1] ?? 'avatar-01') : face || 'avatar-01';
  return window.ASSISTANT_FACES?.[id] ?? `${basePath}${id}-384.png`;
}

const PERSON_PALETTE = ['var(--blue-500)', 'var(--orange-500)', 'var(--green-600)', 'var(--blue-800)', 'var(--amber-600)'];

export function personInitials(name: string): string {
  return name
    .trim()
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((word) => word.charAt(0).toLocaleUpperCase('fr-FR'))
    .join('');
}

export function personColor(name: string): string {
  const letters = name.replace(/[^\p{L}\p{N}]/gu, '');
  if (!letters) return PERSON_PALETTE[0]!;
  return PERSON_PALETTE[letters.charCodeAt(0) % PERSON_PALETTE.length]!;
}

/** Keyboard access for a clickable block that may hold buttons of its own: Enter or Space on the block itself. */
export function clickableBlock<T extends HTMLElement>(onClick: ((event: React.MouseEvent<T>) => void) | undefined) {
  if (!onClick) return {};
  return {
    tabIndex: 0,
    onKeyDown: (event: React.KeyboardEvent<T>) => {
      if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
      event.preventDefault();
      event.currentTarget.click();
    },
  };
}

export function ringShadow(ring: string | undefined): string | undefined {
  return ring ? `0 0 0 2px ${ring}` : undefined;
}

export const UNSTYLED_BUTTON: CSSProperties = {
  border: 0,
  margin: 0,
  padding: 0,
  background: 'transparent',
  font: 'inherit',
  color: 'inherit',
  cursor: 'pointer',
};

/** A fixed square button with its content centred: icon, add and menu buttons. */
export function squareButton(size: number): CSSProperties {
  return { ...UNSTYLED_BUTTON, display: 'inline-flex', alignItems: 'center', justifyContent: 'center', flex: 'none', width: size, height: size };
}
