// Banner, surfaces and text: the alert, the card and the small text styles.
import type { CSSProperties, MouseEventHandler, ReactNode } from 'react';
import { Icon } from './icon';
import { clickableBlock, UNSTYLED_BUTTON } from './basics';
import { textSize } from './text';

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
        fontSize: textSize('sm'),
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
        fontSize: textSize('3xs'),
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
