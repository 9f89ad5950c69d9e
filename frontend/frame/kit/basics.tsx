import type { CSSProperties, MouseEventHandler, ReactNode, Ref } from 'react';
import { Icon } from './icon';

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

function ringShadow(ring: string | undefined): string | undefined {
  return ring ? `0 0 0 2px ${ring}` : undefined;
}

const UNSTYLED_BUTTON: CSSProperties = {
  border: 0,
  margin: 0,
  padding: 0,
  background: 'transparent',
  font: 'inherit',
  color: 'inherit',
  cursor: 'pointer',
};

/** A fixed square button with its content centred: icon, add and menu buttons. */
function squareButton(size: number): CSSProperties {
  return { ...UNSTYLED_BUTTON, display: 'inline-flex', alignItems: 'center', justifyContent: 'center', flex: 'none', width: size, height: size };
}

// Buttons

export type ButtonVariant = 'primary' | 'plain' | 'ghost' | 'danger';
export type ButtonSize = 'sm' | 'md' | 'lg';

const BUTTON_SIZES: Record<ButtonSize, CSSProperties> = {
  sm: { minHeight: 30, padding: '6px 14px', fontSize: 13 },
  md: { minHeight: 44, padding: '6px 22px', fontSize: 16 },
  lg: { minHeight: 56, padding: '6px 30px', fontSize: 18 },
};

const BUTTON_VARIANTS: Record<ButtonVariant, CSSProperties> = {
  primary: { background: 'var(--accent)', color: 'var(--text-on-accent)', border: '1px solid transparent' },
  plain: { background: 'var(--surface-card)', color: 'var(--text-primary)', border: '1px solid var(--border-strong)' },
  ghost: { background: 'transparent', color: 'var(--accent)', border: '1px solid transparent' },
  danger: { background: 'var(--danger)', color: 'var(--text-on-accent)', border: '1px solid transparent' },
};

export interface ButtonProps {
  children?: ReactNode;
  variant?: ButtonVariant;
  size?: ButtonSize;
  fullWidth?: boolean;
  disabled?: boolean;
  label?: string;
  type?: 'button' | 'submit' | 'reset';
  onClick?: MouseEventHandler<HTMLButtonElement>;
  iconLeft?: ReactNode;
  style?: CSSProperties;
  ref?: Ref<HTMLButtonElement>;
}

/** The kit's button (class ds-button while enabled). */
export function Button({
  children,
  variant = 'primary',
  size = 'md',
  fullWidth = false,
  disabled = false,
  label,
  type = 'button',
  onClick,
  iconLeft,
  style,
  ref,
}: ButtonProps) {
  return (
    <button
      ref={ref}
      type={type}
      className={disabled ? undefined : 'ds-button'}
      disabled={disabled}
      aria-label={label}
      title={typeof children === 'string' ? children : label}
      onClick={onClick}
      style={{
        display: fullWidth ? 'flex' : 'inline-flex',
        width: fullWidth ? '100%' : undefined,
        alignItems: 'center',
        justifyContent: 'center',
        gap: 8,
        borderRadius: 'var(--radius-pill)',
        fontFamily: 'var(--font-sans)',
        fontWeight: 600,
        lineHeight: 1.3,
        cursor: disabled ? 'default' : 'pointer',
        opacity: disabled ? 0.4 : undefined,
        textAlign: 'center',
        ...BUTTON_SIZES[size],
        ...BUTTON_VARIANTS[variant],
        ...style,
      }}
    >
      {iconLeft}
      {children !== undefined && children !== null && children !== false && <span className="ds-button-label">{children}</span>}
    </button>
  );
}

export type IconButtonVariant = 'quiet' | 'filled' | 'accent';

export interface IconButtonProps {
  children: ReactNode;
  onClick?: MouseEventHandler<HTMLButtonElement>;
  size?: number;
  variant?: IconButtonVariant;
  label: string;
  style?: CSSProperties;
  ref?: Ref<HTMLButtonElement>;
}

const ICON_BUTTON_VARIANTS: Record<IconButtonVariant, CSSProperties> = {
  quiet: { background: 'transparent', color: 'var(--text-body)', borderRadius: 'var(--radius-sm)' },
  filled: { background: 'var(--surface-control)', color: 'var(--icon-default)', borderRadius: '50%' },
  accent: { background: 'var(--accent)', color: 'var(--text-on-accent)', borderRadius: '50%' },
};

export function IconButton({ children, onClick, size = 40, variant = 'quiet', label, style, ref }: IconButtonProps) {
  return (
    <button
      ref={ref}
      type="button"
      className="ds-icon-button"
      aria-label={label}
      onClick={onClick}
      style={{
        ...squareButton(size),
        ...ICON_BUTTON_VARIANTS[variant],
        ...style,
      }}
    >
      {children}
    </button>
  );
}

export interface AddButtonProps {
  label: string;
  onClick?: MouseEventHandler<HTMLButtonElement>;
  expanded?: boolean;
  disabled?: boolean;
  size?: number;
  title?: string;
  style?: CSSProperties;
}

/** The round "add" button (class ds-add). */
export function AddButton({ label, onClick, expanded, disabled = false, size = 28, title, style }: AddButtonProps) {
  return (
    <button
      type="button"
      className="ds-add"
      aria-label={label}
      title={title ?? label}
      aria-expanded={disabled || expanded === undefined ? undefined : expanded}
      aria-disabled={disabled || undefined}
      onClick={disabled ? undefined : onClick}
      style={{
        ...squareButton(size),
        borderRadius: '50%',
        background: 'var(--surface-control)',
        color: 'var(--accent)',
        opacity: disabled ? 0.5 : undefined,
        filter: disabled ? 'grayscale(1)' : undefined,
        cursor: disabled ? 'not-allowed' : 'pointer',
        ...style,
      }}
    >
      <Icon name="plus" size={Math.round(0.57 * size)} strokeWidth={2.4} />
    </button>
  );
}

export interface RevealButtonProps {
  icon: string;
  label: string;
  tone?: 'dark' | 'accent' | 'muted';
  align?: 'right' | 'left';
  size?: number;
  iconSize?: number;
  onClick?: MouseEventHandler<HTMLButtonElement>;
  style?: CSSProperties;
}

const REVEAL_TONES = { dark: 'var(--text-body)', accent: 'var(--accent)', muted: 'var(--neutral-500)' };

/** An icon button whose label slides open on hover or keyboard focus (class ds-reveal). */
export function RevealButton({ icon, label, tone = 'dark', align = 'right', size = 34, iconSize = 20, onClick, style }: RevealButtonProps) {
  const text = (
    <span className="ds-reveal-label" aria-hidden="true" style={{ fontSize: 14, fontWeight: 550 }}>
      {label}
    </span>
  );
  return (
    <button
      type="button"
      className={`ds-reveal ds-reveal-${align}`}
      aria-label={label}
      title={label}
      onClick={onClick}
      style={{
        ...UNSTYLED_BUTTON,
        display: 'inline-flex',
        alignItems: 'center',
        color: REVEAL_TONES[tone],
        borderRadius: 'var(--radius-pill)',
        ...style,
      }}
    >
      {align === 'left' && text}
      <span style={{ display: 'inline-flex', alignItems: 'center', justifyContent: 'center', width: size, height: size, flex: 'none' }}>
        <Icon name={icon} size={iconSize} />
      </span>
      {align === 'right' && text}
    </button>
  );
}

export interface RowMenuButtonProps {
  label?: string;
  onClick?: MouseEventHandler<HTMLButtonElement>;
  expanded?: boolean;
  size?: number;
  style?: CSSProperties;
  ref?: Ref<HTMLButtonElement>;
}

/** The vertical-ellipsis button at the end of a row (class ds-row-menu). */
export function RowMenuButton({ label = 'Actions', onClick, expanded, size = 32, style, ref }: RowMenuButtonProps) {
  return (
    <button
      ref={ref}
      type="button"
      className="ds-row-menu"
      aria-label={label}
      title="Actions"
      aria-haspopup="menu"
      aria-expanded={expanded ?? false}
      onClick={onClick}
      style={{
        ...squareButton(size),
        color: undefined,
        borderRadius: '50%',
        ...style,
      }}
    >
      <Icon name="ellipsis-vertical" size={Math.round(0.56 * size)} strokeWidth={2.2} />
    </button>
  );
}

// Banner, surfaces and text

export function Alert({ children, onRetry, style }: { children: ReactNode; onRetry?: () => void; style?: CSSProperties }) {
  return (
    <div
      role="alert"
      style={{
        display: 'flex',
        alignItems: 'flex-start',
        gap: 9,
        padding: '11px 14px',
        borderRadius: 'var(--radius-sm)',
        background: 'var(--danger-bg)',
        color: 'var(--danger)',
        fontSize: 14,
        fontWeight: 600,
        lineHeight: 1.35,
        ...style,
      }}
    >
      <Icon name="circle-alert" size={17} strokeWidth={2.2} style={{ marginTop: 1 }} />
      <span style={{ flex: 1, minWidth: 0 }}>{children}</span>
      {onRetry && (
        <button
          type="button"
          onClick={onRetry}
          style={{ ...UNSTYLED_BUTTON, textDecoration: 'underline', fontWeight: 600, flex: 'none' }}
        >
          Réessayer
        </button>
      )}
    </div>
  );
}

export interface CardProps {
  children?: ReactNode;
  padding?: number | string;
  radius?: string | number;
  flush?: boolean;
  onClick?: MouseEventHandler<HTMLDivElement>;
  style?: CSSProperties;
}

export function Card({ children, padding = 18, radius = 'var(--radius-lg)', flush = false, onClick, style }: CardProps) {
  return (
    <div
      className={onClick ? 'ds-card ds-hover' : 'ds-card'}
      onClick={onClick}
      {...clickableBlock(onClick)}
      style={{
        borderRadius: radius,
        boxShadow: 'var(--shadow-card)',
        padding: flush ? 0 : padding,
        overflow: flush ? 'hidden' : undefined,
        cursor: onClick ? 'pointer' : undefined,
        ...style,
      }}
    >
      {children}
    </div>
  );
}

export function Mono({ children, size = 12, tone = 'quiet', style }: { children: ReactNode; size?: number; tone?: 'quiet' | 'plain'; style?: CSSProperties }) {
  return (
    <span style={{ fontFamily: 'var(--font-mono)', fontSize: size, color: tone === 'quiet' ? 'var(--text-tertiary)' : undefined, ...style }}>
      {children}
    </span>
  );
}

export function Eyebrow({ children, style }: { children: ReactNode; style?: CSSProperties }) {
  return (
    <div
      style={{
        fontSize: 11,
        fontWeight: 700,
        letterSpacing: 'var(--tracking-eyebrow)',
        textTransform: 'uppercase',
        color: 'var(--text-tertiary)',
        ...style,
      }}
    >
      {children}
    </div>
  );
}

export function Paragraph({ children, size = 'md', style }: { children: ReactNode; size?: 'md' | 'sm'; style?: CSSProperties }) {
  return (
    <p
      style={{
        margin: 0,
        color: 'var(--text-secondary)',
        textWrap: 'pretty',
        fontSize: size === 'sm' ? 12 : 14,
        lineHeight: size === 'sm' ? 1.45 : 1.5,
        ...style,
      }}
    >
      {children}
    </p>
  );
}

// Tags, chips and badges

export type TagTone = 'quiet' | 'accent' | 'type' | 'plain';

const TAG_TONES: Record<TagTone, CSSProperties> = {
  quiet: { background: 'var(--surface-control)', color: 'var(--text-quiet)', border: 'var(--hairline)' },
  accent: { background: 'var(--accent-tonal)', color: 'var(--accent-tonal-text)', border: 'var(--hairline)' },
  type: { background: 'var(--surface-card)', color: 'var(--accent)', border: '1px solid var(--accent)' },
  plain: { background: 'transparent', color: 'var(--text-secondary)', border: 0, padding: 0 },
};

export interface TagProps {
  children?: ReactNode;
  icon?: string;
  dot?: string;
  tone?: TagTone;
  size?: 'md' | 'sm';
  onClick?: MouseEventHandler<HTMLElement>;
  style?: CSSProperties;
}

export function Tag({ children, icon, dot, tone = 'quiet', size = 'md', onClick, style }: TagProps) {
  const sized: CSSProperties = size === 'sm' ? { gap: 5, padding: '2px 9px', fontSize: 11 } : { gap: 6, padding: '3px 11px', fontSize: 12 };
  const iconColor = tone === 'type' ? 'var(--accent)' : 'var(--icon-list)';
  const Element = onClick ? 'button' : 'span';
  return (
    <Element
      type={onClick ? 'button' : undefined}
      onClick={onClick}
      className={onClick ? 'ds-hover' : undefined}
      title={titleOf(children)}
      style={{
        display: 'inline-flex',
        alignItems: 'center',
        borderRadius: 'var(--radius-pill)',
        fontWeight: 600,
        whiteSpace: 'nowrap',
        maxWidth: '100%',
        fontFamily: 'var(--font-sans)',
        cursor: onClick ? 'pointer' : undefined,
        ...sized,
        ...TAG_TONES[tone],
        ...style,
      }}
    >
      {dot && <Dot color={dot} size={7} />}
      {icon && <Icon name={icon} size={size === 'sm' ? 12 : 13} color={iconColor} strokeWidth={2.1} />}
      {children !== undefined && <span style={TRUNCATE}>{children}</span>}
    </Element>
  );
}

export interface FilterChipProps {
  name?: string;
  label: string;
  count?: number | string;
  selected?: boolean;
  icon?: ReactNode;
  onClick?: MouseEventHandler<HTMLButtonElement>;
  style?: CSSProperties;
}

export function FilterChip({ name, label, count, selected = false, icon, onClick, style }: FilterChipProps) {
  return (
    <button
      type="button"
      aria-pressed={selected}
      onClick={onClick}
      title={label}
      style={{
        ...UNSTYLED_BUTTON,
        display: 'inline-flex',
        alignItems: 'center',
        gap: 6,
        height: 34,
        padding: '0 13px',
        maxWidth: '100%',
        borderRadius: 'var(--radius-pill)',
        fontSize: 13,
        fontWeight: 600,
        border: `1px solid ${selected ? 'var(--accent)' : 'var(--border-strong)'}`,
        background: selected ? 'var(--accent-tonal)' : 'var(--surface-card)',
        color: selected ? 'var(--accent-tonal-text)' : 'var(--text-primary)',
        ...style,
      }}
    >
      {icon ?? (name ? <Icon name={name} size={14} /> : null)}
      <span style={TRUNCATE}>{label}</span>
      {count !== undefined && <span style={{ fontWeight: 400, opacity: 0.6 }}>{count}</span>}
    </button>
  );
}

export interface CountBadgeProps {
  children: ReactNode;
  tone?: 'danger' | 'accent' | 'quiet';
  size?: number;
  ring?: string;
  style?: CSSProperties;
}

const BADGE_TONES = {
  danger: { background: 'var(--danger)', color: 'var(--text-on-accent)' },
  accent: { background: 'var(--accent)', color: 'var(--text-on-accent)' },
  quiet: { background: 'var(--surface-control)', color: 'var(--text-secondary)' },
};

export function CountBadge({ children, tone = 'danger', size = 17, ring, style }: CountBadgeProps) {
  const numeric = typeof children === 'number' || (typeof children === 'string' && /^\d+$/.test(children));
  const over = numeric && Number(children) > 99;
  const box = over ? Math.max(size, 24) : size;
  const fontSize = over ? Math.max(10, Math.round(0.42 * box)) : Math.max(10, Math.round(0.6 * size));
  const text = numeric ? String(children) : undefined;
  return (
    <span
      title={text}
      aria-label={text}
      style={{
        display: 'inline-flex',
        alignItems: 'center',
        justifyContent: 'center',
        flex: 'none',
        minWidth: box,
        height: box,
        padding: '0 4px',
        borderRadius: 'var(--radius-pill)',
        fontSize,
        fontWeight: 700,
        lineHeight: 1,
        boxShadow: ringShadow(ring),
        ...BADGE_TONES[tone],
        ...style,
      }}
    >
      {over ? '99+' : children}
    </span>
  );
}

// People and the assistant

export interface PersonAvatarProps {
  name?: string;
  src?: string | null;
  size?: number;
  ring?: string;
  style?: CSSProperties;
}

export function PersonAvatar({ name = '', src, size = 30, ring, style }: PersonAvatarProps) {
  const round: CSSProperties = {
    width: size,
    height: size,
    flex: 'none',
    borderRadius: '50%',
    boxShadow: ringShadow(ring),
  };
  if (src) {
    return <img src={src} alt={name} style={{ ...round, objectFit: 'cover', background: 'var(--surface-sunken)', ...style }} />;
  }
  return (
    <span
      title={name || undefined}
      style={{
        ...round,
        display: 'inline-flex',
        alignItems: 'center',
        justifyContent: 'center',
        background: personColor(name),
        color: 'var(--text-on-accent)',
        fontSize: Math.max(10, Math.round(0.38 * size)),
        fontWeight: 600,
        letterSpacing: 0,
        ...style,
      }}
    >
      {personInitials(name)}
    </span>
  );
}

export interface Person {
  name: string;
  src?: string | null;
}

export function AvatarStack({ people, size = 30, max = 3, ring = 'var(--surface-page)', style }: { people: readonly Person[]; size?: number; max?: number; ring?: string; style?: CSSProperties }) {
  // Each face covers only the edge of the one before it: initials stay whole.
  const overlap = Math.round(0.15 * size);
  const shown = people.slice(0, max);
  const rest = people.length - shown.length;
  return (
    <span style={{ display: 'inline-flex', alignItems: 'center', ...style }}>
      {shown.map((person, index) => (
        <PersonAvatar key={index} name={person.name} src={person.src} size={size} ring={ring} style={index ? { marginLeft: -overlap } : undefined} />
      ))}
      {rest > 0 && (
        <span
          style={{
            display: 'inline-flex',
            alignItems: 'center',
            justifyContent: 'center',
            width: size,
            height: size,
            marginLeft: shown.length ? -overlap : 0,
            borderRadius: '50%',
            background: 'var(--surface-control)',
            color: 'var(--text-quiet)',
            fontSize: Math.max(11, Math.round(0.4 * size)),
            fontWeight: 700,
            boxShadow: ringShadow(ring),
          }}
        >
          +{rest}
        </span>
      )}
    </span>
  );
}

export interface FaceImageProps {
  face?: string | number;
  size?: number;
  name?: string;
  src?: string;
  basePath?: string;
  selected?: boolean;
  onClick?: MouseEventHandler<HTMLElement>;
  /** Accessible name of the button form, when the face is clickable and has no name. */
  label?: string;
  style?: CSSProperties;
}

export function FaceImage({ face = 'avatar-01', size = 24, name = '', src, basePath, selected = false, onClick, label, style }: FaceImageProps) {
  const image = (
    <img
      src={src ?? faceUrl(face, basePath)}
      alt={name ? `Le visage de ${name}` : ''}
      draggable={false}
      style={{
        display: 'block',
        width: size,
        height: size,
        flex: 'none',
        borderRadius: '50%',
        objectFit: 'cover',
        background: 'var(--assistant-face-bg)',
        boxShadow: selected ? '0 0 0 3px var(--assistant-ring)' : undefined,
        ...(onClick ? null : style),
      }}
    />
  );
  if (!onClick) return image;
  return (
    <button
      type="button"
      aria-pressed={selected}
      aria-label={name ? undefined : label}
      onClick={onClick}
      style={{ ...UNSTYLED_BUTTON, borderRadius: '50%', display: 'inline-flex', ...style }}
    >
      {image}
    </button>
  );
}

export interface AssistantTagProps {
  face?: string | number;
  name?: string;
  label?: ReactNode;
  faceSize?: number;
  size?: 'md' | 'sm';
  tone?: 'tonal' | 'plain';
  style?: CSSProperties;
}

export function AssistantTag({ face = 'avatar-01', name = DEFAULT_ASSISTANT_NAME, label, faceSize = 20, size = 'md', tone = 'tonal', style }: AssistantTagProps) {
  const sized: CSSProperties = size === 'sm' ? { gap: 6, fontSize: 12, padding: '3px 9px 3px 4px' } : { gap: 7, fontSize: 13, padding: '4px 12px 4px 4px' };
  const toned: CSSProperties =
    tone === 'plain'
      ? { background: 'transparent', padding: 0 }
      : { background: 'var(--assistant-tonal)', color: 'var(--assistant-tonal-text)', border: 'var(--hairline)' };
  return (
    <span
      style={{
        display: 'inline-flex',
        alignItems: 'center',
        borderRadius: 'var(--radius-pill)',
        fontWeight: 600,
        whiteSpace: 'nowrap',
        maxWidth: '100%',
        ...sized,
        ...toned,
        ...style,
      }}
    >
      <FaceImage face={face} size={faceSize} />
      <span style={TRUNCATE}>{label ?? name}</span>
    </span>
  );
}

export interface FaceGridProps {
  value?: string;
  onChange?: (face: FaceId) => void;
  size?: number;
  columns?: number;
  gap?: number;
  basePath?: string;
  style?: CSSProperties;
}

export function FaceGrid({ value = 'avatar-01', onChange, size = 96, columns = 3, gap = 16, basePath, style }: FaceGridProps) {
  return (
    <div style={{ display: 'grid', gridTemplateColumns: `repeat(${columns}, 1fr)`, gap, justifyItems: 'center', ...style }}>
      {FACE_IDS.map((id, index) => {
        const chosen = id === value;
        return (
          <div key={id} style={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 8 }}>
            <FaceImage face={id} size={size} basePath={basePath} selected={chosen} label={`Visage ${index + 1}`} onClick={() => onChange?.(id)} />
            <span style={{ fontSize: 13, fontWeight: 600, color: chosen ? 'var(--accent)' : undefined }}>{chosen ? 'Choisi' : '\u00a0'}</span>
          </div>
        );
      })}
    </div>
  );
}

// Workspaces, statuses and navigation

export interface SpacePillProps {
  children: ReactNode;
  private?: boolean;
  variant?: 'bare' | 'filled' | 'control';
  bare?: boolean;
  dotSize?: number;
  dot?: string;
  onClick?: MouseEventHandler<HTMLButtonElement>;
  expanded?: boolean;
  style?: CSSProperties;
}

export function SpacePill({ children, private: isPrivate = false, variant, bare = false, dotSize = 8, dot = 'var(--space-shared)', onClick, expanded, style }: SpacePillProps) {
  const shape = bare ? 'bare' : (variant ?? (onClick ? 'control' : 'filled'));
  const shaped: CSSProperties =
    shape === 'bare'
      ? { background: 'none', border: 0, padding: 0 }
      : shape === 'filled'
        ? { background: 'var(--surface-control)', border: 'var(--hairline)', padding: '2px 11px 2px 9px' }
        : { background: 'var(--surface-card)', border: '1px solid var(--border-strong)', padding: '5px 12px 5px 11px' };
  const content = (
    <>
      {isPrivate ? <Icon name="lock" size={12} strokeWidth={2.2} /> : <Dot color={dot} size={dotSize} />}
      <span style={TRUNCATE}>{children}</span>
      {shape === 'control' && <Icon name="chevron-down" size={12} strokeWidth={2.4} />}
    </>
  );
  const common: CSSProperties = {
    display: 'inline-flex',
    alignItems: 'center',
    gap: 7,
    maxWidth: '100%',
    borderRadius: 'var(--radius-pill)',
    fontSize: 12,
    fontWeight: 600,
    color: 'var(--text-body)',
    whiteSpace: 'nowrap',
    ...shaped,
  };
  if (onClick) {
    return (
      <button
        type="button"
        className="ds-hover"
        onClick={onClick}
        aria-expanded={expanded}
        title={titleOf(children)}
        style={{ ...UNSTYLED_BUTTON, ...common, ...style }}
      >
        {content}
      </button>
    );
  }
  return (
    <span title={titleOf(children)} style={{ ...common, ...style }}>
      {content}
    </span>
  );
}

export type PillSize = 'xs' | 'sm' | 'md';

const STATUS_SIZES: Record<PillSize, { gap: number; padding: string; fontSize: number; dot: number }> = {
  xs: { gap: 4, padding: '1px 7px', fontSize: 10, dot: 5 },
  sm: { gap: 6, padding: '2px 9px', fontSize: 11, dot: 6 },
  md: { gap: 6, padding: '3px 11px', fontSize: 12, dot: 7 },
};

export function StatusPill({ children, phase = 'doing', dot = false, size = 'md', style }: { children: ReactNode; phase?: string; dot?: boolean; size?: PillSize; style?: CSSProperties }) {
  const colors = phaseColors(phase);
  const sized = STATUS_SIZES[size];
  return (
    <span
      title={titleOf(children)}
      style={{
        display: 'inline-flex',
        alignItems: 'center',
        gap: sized.gap,
        padding: sized.padding,
        fontSize: sized.fontSize,
        fontWeight: 600,
        borderRadius: 'var(--radius-pill)',
        background: colors.bg,
        color: colors.text,
        border: 'var(--hairline)',
        whiteSpace: 'nowrap',
        maxWidth: '100%',
        ...style,
      }}
    >
      {dot && <PhaseDot phase={phase} size={sized.dot} />}
      <span style={TRUNCATE}>{children}</span>
    </span>
  );
}

export function BackLink({ children = 'Retour', tone = 'accent', onClick, style }: { children?: ReactNode; tone?: 'accent' | 'quiet'; onClick?: MouseEventHandler<HTMLButtonElement>; style?: CSSProperties }) {
  return (
    <button
      type="button"
      onClick={onClick}
      style={{
        ...UNSTYLED_BUTTON,
        display: 'inline-flex',
        alignItems: 'center',
        gap: 2,
        fontSize: 15,
        color: tone === 'accent' ? 'var(--accent)' : 'var(--text-secondary)',
        fontWeight: tone === 'accent' ? 500 : 600,
        padding: 8,
        margin: -8,
        borderRadius: 'var(--radius-sm)',
        ...style,
      }}
    >
      <Icon name="chevron-left" size={17} strokeWidth={2.4} />
      {children}
    </button>
  );
}

export interface CrumbItem {
  label: string;
  dot?: string;
  icon?: string;
  onClick?: () => void;
}

export interface CrumbScope {
  label: string;
  private?: boolean;
  onClick?: () => void;
}

export function CrumbTrail({ items, scope, style }: { items: readonly CrumbItem[]; scope?: CrumbScope; style?: CSSProperties }) {
  return (
    <nav style={{ display: 'flex', alignItems: 'center', flexWrap: 'wrap', gap: 9, fontSize: 14, color: 'var(--text-secondary)', minWidth: 0, ...style }}>
      {scope && (
        <SpacePill private={scope.private} onClick={scope.onClick}>
          {scope.label}
        </SpacePill>
      )}
      {items.map((item, index) => {
        const last = index === items.length - 1;
        const labelStyle: CSSProperties = {
          ...TRUNCATE,
          color: item.onClick ? 'var(--text-link)' : last ? 'var(--text-primary)' : undefined,
          fontWeight: last ? 600 : 500,
        };
        return (
          <span key={index} style={{ display: 'inline-flex', alignItems: 'center', gap: 9, minWidth: 0 }}>
            {index > 0 && (
              <span aria-hidden="true" style={{ color: 'var(--icon-quiet)' }}>
                ›
              </span>
            )}
            <span style={{ display: 'inline-flex', alignItems: 'center', gap: 6, minWidth: 0 }}>
              {item.dot ? <Dot color={item.dot} size={8} /> : item.icon ? <Icon name={item.icon} size={14} color="var(--icon-quiet)" /> : null}
              {item.onClick ? (
                <button type="button" onClick={item.onClick} title={item.label} aria-current={last ? 'page' : undefined} style={{ ...UNSTYLED_BUTTON, ...labelStyle }}>
                  {item.label}
                </button>
              ) : (
                <span title={item.label} aria-current={last ? 'page' : undefined} style={labelStyle}>
                  {item.label}
                </span>
              )}
            </span>
          </span>
        );
      })}
    </nav>
  );
}
