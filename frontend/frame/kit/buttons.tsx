// Buttons: the plain button, icon buttons, the add, reveal and row-menu buttons.
import type { CSSProperties, MouseEventHandler, ReactNode, Ref } from 'react';
import { Icon } from './icon';
import { squareButton, UNSTYLED_BUTTON } from './basics';
import { textSize } from './text';

export type ButtonVariant = 'primary' | 'plain' | 'ghost' | 'danger';
export type ButtonSize = 'sm' | 'md' | 'lg';

const BUTTON_SIZES: Record<ButtonSize, CSSProperties> = {
  sm: { minHeight: 30, padding: '6px 14px', fontSize: textSize('xs') },
  md: { minHeight: 44, padding: '6px 22px', fontSize: textSize('lg') },
  lg: { minHeight: 56, padding: '6px 30px', fontSize: textSize('2xl') },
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
    <span className="ds-reveal-label" aria-hidden="true" style={{ fontSize: textSize('sm'), fontWeight: 550 }}>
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
