// Text on the type scale: a run of text, a heading and a list's empty state, styled by the kit's ds- classes so
// that a screen names a step of the scale (design-tokens.css) rather than a pixel size.
import type { CSSProperties, ReactNode } from 'react';

/** A step of the type scale, smallest to largest: 11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 24, 28, 32 and 40 px. */
export type FontSize = '3xs' | '2xs' | 'xs' | 'sm' | 'md' | 'lg' | 'xl' | '2xl' | '3xl' | '4xl' | '5xl' | '6xl' | '7xl' | '8xl';
export type TextTone = 'primary' | 'secondary' | 'tertiary' | 'danger' | 'success' | 'link';
export type TextWeight = 'regular' | 'medium' | 'semibold' | 'bold';
export type Leading = 'tight' | 'snug' | 'compact' | 'normal' | 'body' | 'relaxed';

/** A step of the scale for an inline style that sets more than the text: `{ fontSize: textSize('xs'), … }`. */
export function textSize(step: FontSize): string {
  return `var(--font-size-${step})`;
}

interface TextLook {
  size?: FontSize;
  tone?: TextTone;
  weight?: TextWeight;
  leading?: Leading;
}

function textClasses(base: string, { size, tone, weight, leading }: TextLook, extra?: string): string {
  return [
    base,
    size && `ds-size-${size}`,
    tone && `ds-tone-${tone}`,
    weight && `ds-weight-${weight}`,
    leading && `ds-leading-${leading}`,
    extra,
  ]
    .filter(Boolean)
    .join(' ');
}

export interface TextProps extends TextLook {
  children?: ReactNode;
  /** A paragraph or a block where the text stands alone; a span inside a line. */
  as?: 'span' | 'p' | 'div';
  id?: string;
  title?: string;
  className?: string;
  style?: CSSProperties;
}

/** A run of text; what it does not set (size, colour) it takes from around it. */
export function Text({ children, as: Element = 'span', id, title, className, style, ...look }: TextProps) {
  return (
    <Element id={id} title={title} className={textClasses('ds-text', look, className)} style={style}>
      {children}
    </Element>
  );
}

export interface HeadingProps extends TextLook {
  children?: ReactNode;
  level?: 1 | 2 | 3 | 4;
  id?: string;
  className?: string;
  style?: CSSProperties;
}

/** A heading without the browser's margins, bold unless a weight is given. */
export function Heading({ children, level = 2, id, className, style, ...look }: HeadingProps) {
  const Element = `h${level}` as const;
  return (
    <Element id={id} className={textClasses('ds-heading', look, className)} style={style}>
      {children}
    </Element>
  );
}

/** What a list shows when nothing is in it: what is missing, in bold, then what to do about it. */
export function EmptyState({ title, children, style }: { title: ReactNode; children?: ReactNode; style?: CSSProperties }) {
  return (
    <div className="ds-empty" style={style}>
      <p className="ds-empty-title">{title}</p>
      {children && <p className="ds-empty-text">{children}</p>}
    </div>
  );
}
