// Tags, chips and badges.
import type { CSSProperties, MouseEventHandler, ReactNode } from 'react';
import { Icon } from './icon';
import { Dot, ringShadow, titleOf, TRUNCATE, UNSTYLED_BUTTON } from './basics';
import { textSize } from './text';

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
  const sized: CSSProperties = size === 'sm' ? { gap: 5, padding: '2px 9px', fontSize: textSize('3xs') } : { gap: 6, padding: '3px 11px', fontSize: textSize('2xs') };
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
        fontSize: textSize('xs'),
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
