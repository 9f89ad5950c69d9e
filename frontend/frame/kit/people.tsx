// People and the assistant: avatars, faces and the assistant's tag.
import type { CSSProperties, MouseEventHandler, ReactNode } from 'react';
import { DEFAULT_ASSISTANT_NAME, FACE_IDS, type FaceId, faceUrl, personColor, personInitials, ringShadow, TRUNCATE, UNSTYLED_BUTTON } from './basics';
import { textSize } from './text';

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
  const sized: CSSProperties = size === 'sm' ? { gap: 6, fontSize: textSize('2xs'), padding: '3px 9px 3px 4px' } : { gap: 7, fontSize: textSize('xs'), padding: '4px 12px 4px 4px' };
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
            <span style={{ fontSize: textSize('xs'), fontWeight: 600, color: chosen ? 'var(--accent)' : undefined }}>{chosen ? 'Choisi' : '\u00a0'}</span>
          </div>
        );
      })}
    </div>
  );
}
