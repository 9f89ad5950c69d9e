// The picture of an outside AI joined to Kelvo: the AI's tile, a dashed bridge with a link dot, the mascot head.
import type { CSSProperties } from 'react';
import { Icon, textSize } from '../../frame/kit';

export type MascotPose = 'open-hands' | 'pondering' | 'standing' | 'thinking' | 'waving';

const MASCOT_HEAD = '/mascot/mascot-head.webp';

const SIZES = { small: 40, medium: 56, large: 72 } as const;

function Caption({ children }: { children: string }) {
  return <span style={{ fontSize: textSize('2xs'), fontWeight: 600, color: 'var(--text-secondary)', maxWidth: 120, textAlign: 'center' }}>{children}</span>;
}

export function McpBridge({ letters, caption, size = 'small', style }: { letters: string; caption: string; size?: keyof typeof SIZES; style?: CSSProperties }) {
  const tile = SIZES[size];
  const end: CSSProperties = { display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 6 };
  return (
    <div aria-hidden="true" style={{ display: 'flex', alignItems: 'flex-start', justifyContent: 'center', gap: 10, ...style }}>
      <div style={end}>
        <span
          style={{
            width: tile, height: tile, borderRadius: 'var(--radius-tile)', display: 'grid', placeItems: 'center',
            background: 'var(--surface-control)', color: 'var(--text-primary)', fontWeight: 700, fontSize: Math.round(tile * 0.36),
          }}
        >
          {letters}
        </span>
        <Caption>{caption}</Caption>
      </div>
      <div style={{ position: 'relative', width: tile * 1.2, height: tile, display: 'grid', placeItems: 'center' }}>
        <span style={{ position: 'absolute', left: 0, right: 0, top: '50%', borderTop: '2px dashed var(--border-strong)' }} />
        <span
          style={{
            position: 'relative', width: 26, height: 26, borderRadius: '50%', display: 'grid', placeItems: 'center',
            background: 'var(--accent-tonal)', color: 'var(--accent-tonal-text)',
          }}
        >
          <Icon name="link" size={14} />
        </span>
      </div>
      <div style={end}>
        <img src={MASCOT_HEAD} alt="" width={tile} height={tile} style={{ borderRadius: '50%', background: 'var(--surface-control)', objectFit: 'cover' }} />
        <Caption>Votre Kelvo</Caption>
      </div>
    </div>
  );
}

/** The mascot in a circle, in one of its poses: standing on near white, the others on light grey. */
export function Mascot({ pose, size }: { pose: MascotPose; size: number }) {
  const standing = pose === 'standing';
  return (
    <span
      aria-hidden="true"
      style={{
        width: size, height: size, borderRadius: '50%', flex: 'none', display: 'block',
        backgroundColor: standing ? '#FBFBFA' : '#EFEFED',
        backgroundImage: `url(/mascot/mascot-${pose}.webp)`,
        backgroundRepeat: 'no-repeat',
        backgroundSize: standing ? '128%' : '122%',
        backgroundPosition: standing ? '50% 25%' : '50% 38%',
      }}
    />
  );
}
