// Workspaces, statuses and navigation: the space pill, the status pill, the back link and the crumb trail.
import type { CSSProperties, MouseEventHandler, ReactNode } from 'react';
import { Icon } from './icon';
import { Dot, phaseColors, PhaseDot, titleOf, TRUNCATE, UNSTYLED_BUTTON } from './basics';
import { textSize } from './text';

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
    fontSize: textSize('2xs'),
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

const STATUS_SIZES: Record<PillSize, { gap: number; padding: string; fontSize: number | string; dot: number }> = {
  xs: { gap: 4, padding: '1px 7px', fontSize: 10, dot: 5 },
  sm: { gap: 6, padding: '2px 9px', fontSize: textSize('3xs'), dot: 6 },
  md: { gap: 6, padding: '3px 11px', fontSize: textSize('2xs'), dot: 7 },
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
        fontSize: textSize('md'),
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
    <nav style={{ display: 'flex', alignItems: 'center', flexWrap: 'wrap', gap: 9, fontSize: textSize('sm'), color: 'var(--text-secondary)', minWidth: 0, ...style }}>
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
