import type { CSSProperties, ComponentType, SVGProps } from 'react';
import * as lucide from 'lucide-react';

type IconComponent = ComponentType<SVGProps<SVGSVGElement> & { size?: number | string; strokeWidth?: number | string }>;

// The namespace also holds the library's helpers; only the values of its icon map are icons. Looking names up in
// the whole namespace keeps the older names (AlertCircle for CircleAlert) working.
const ICON_VALUES = new Set<unknown>(Object.values(lucide.icons));
const NAMESPACE = lucide as unknown as Record<string, unknown>;

/** "circle-alert" → "CircleAlert", "loader-2" → "Loader2"; a name already in that form is unchanged. */
export function iconKey(name: string): string {
  return name
    .split('-')
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1))
    .join('');
}

export function findIcon(name: string): IconComponent | null {
  const found = NAMESPACE[iconKey(name)];
  return ICON_VALUES.has(found) ? (found as IconComponent) : null;
}

export interface IconProps {
  name: string | readonly string[];
  size?: number;
  strokeWidth?: number;
  filled?: boolean;
  color?: string;
  tile?: boolean;
  tileSize?: number;
  radius?: string | number;
  style?: CSSProperties;
}

export function Icon({
  name,
  size = 20,
  strokeWidth = 1.9,
  filled = false,
  color = 'currentColor',
  tile = false,
  tileSize = 34,
  radius = 'var(--radius-tile)',
  style,
}: IconProps) {
  const names = typeof name === 'string' ? [name] : name;
  let Found: IconComponent | null = null;
  for (const candidate of names) {
    Found = findIcon(candidate);
    if (Found) break;
  }
  const glyph = Found ? (
    <Found
      size={size}
      strokeWidth={strokeWidth}
      stroke={filled ? 'none' : color}
      fill={filled ? color : 'none'}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      style={{ flex: 'none', display: 'inline-block', verticalAlign: 'middle', ...(tile ? null : style) }}
    />
  ) : (
    <span
      aria-hidden="true"
      data-icon-missing=""
      style={{ display: 'inline-block', flex: 'none', width: size, height: size, ...(tile ? null : style) }}
    />
  );
  if (!tile) return glyph;
  return (
    <span
      style={{
        display: 'inline-flex',
        alignItems: 'center',
        justifyContent: 'center',
        flex: 'none',
        width: tileSize,
        height: tileSize,
        borderRadius: radius,
        background: 'var(--surface-sunken)',
        color: 'var(--icon-default)',
        ...style,
      }}
    >
      {glyph}
    </span>
  );
}
