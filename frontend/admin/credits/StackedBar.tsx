// A bar of stacked shares with its legend, an optional marker (a quota) and what lies beyond it.
import { useState } from 'react';
import type { CSSProperties } from 'react';
import { Icon, Text, textSize } from '../../frame/kit';
import { formatCount } from './figures';
import type { Segment } from './parts';

export interface StackedBarProps {
  segments: readonly Segment[];
  max?: number;
  marker?: number;
  markerLabel?: string;
  height?: number;
  style?: CSSProperties;
}

const amountOf = (segment: Segment) => segment.amount ?? `${formatCount(segment.value)} crédits`;
const HATCH = 'repeating-linear-gradient(135deg, rgba(255,255,255,.55) 0 3px, transparent 3px 7px)';
const OVERFLOW = 'repeating-linear-gradient(135deg, rgba(255,255,255,.8) 0 3px, transparent 3px 7px)';

export function StackedBar({ segments, max = 0, marker, markerLabel, height = 14, style }: StackedBarProps) {
  const [tip, setTip] = useState<{ segment: Segment; x: number; y: number } | null>(null);
  const total = segments.reduce((sum, segment) => sum + segment.value, 0);
  const scale = Math.max(max, total) || 1;
  const drawn = segments.filter((segment) => segment.value > 0);
  const width = (value: number) => (value / scale) * 100;
  const overflows = marker !== undefined && total > marker;
  const markerAt = marker !== undefined ? width(marker) : 0;
  return (
    <div style={{ position: 'relative', paddingTop: overflows && markerLabel ? 20 : 0, ...style }}>
      <div
        data-testid="stacked-bar"
        style={{ position: 'relative', display: 'flex', height, borderRadius: height / 2, overflow: 'hidden', background: 'var(--surface-sunken)' }}
      >
        {drawn.map((segment, index) => {
          const previous = drawn[index - 1];
          const separated = previous !== undefined && width(previous.value) >= 1 && width(segment.value) >= 1;
          return (
            <div
              key={segment.key}
              data-segment={segment.key}
              aria-label={`${segment.label} : ${amountOf(segment)}`}
              onMouseMove={(event) => setTip({ segment, x: event.clientX, y: event.clientY })}
              onMouseLeave={() => setTip(null)}
              style={{
                width: `${width(segment.value)}%`,
                flex: 'none',
                background: segment.hatched ? `${HATCH}, ${segment.color}` : segment.color,
                borderLeft: separated ? '2px solid var(--surface-card)' : undefined,
              }}
            />
          );
        })}
        {overflows && (
          <div aria-hidden="true" style={{ position: 'absolute', left: `${markerAt}%`, right: 0, top: 0, bottom: 0, background: OVERFLOW }} />
        )}
      </div>
      {overflows && (
        <>
          <div
            aria-hidden="true"
            style={{ position: 'absolute', left: `calc(${markerAt}% - 1px)`, top: (markerLabel ? 20 : 0) - 5, height: height + 10, width: 2, background: 'var(--text-primary)' }}
          />
          {markerLabel && (
            <div style={{ position: 'absolute', top: 0, left: `${markerAt}%`, transform: 'translateX(-50%)', fontSize: textSize('2xs'), fontWeight: 600, whiteSpace: 'nowrap', color: 'var(--text-primary)' }}>
              {markerLabel}
            </div>
          )}
        </>
      )}
      {tip && (
        <div
          role="tooltip"
          style={{
            position: 'fixed',
            left: tip.x + 12,
            top: tip.y + 12,
            zIndex: 30,
            display: 'flex',
            flexDirection: 'column',
            gap: 2,
            padding: '8px 10px',
            borderRadius: 'var(--radius-sm)',
            background: 'var(--surface-card)',
            boxShadow: 'var(--shadow-pop, var(--shadow-card))',
            fontSize: textSize('xs'),
            pointerEvents: 'none',
          }}
        >
          <span style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
            <span style={{ width: 10, height: 10, borderRadius: 3, background: tip.segment.color }} />
            {tip.segment.label} · <strong>{amountOf(tip.segment)}</strong>
          </span>
          {tip.segment.note && <Text tone="secondary">{tip.segment.note}</Text>}
        </div>
      )}
    </div>
  );
}

/** The segments' colours, labels and amounts. */
export function Legend({ segments, amounts = true, style }: { segments: readonly Segment[]; amounts?: boolean; style?: CSSProperties }) {
  return (
    <ul style={{ display: 'flex', flexWrap: 'wrap', gap: '6px 16px', margin: 0, padding: 0, listStyle: 'none', fontSize: textSize('xs'), color: 'var(--text-secondary)', ...style }}>
      {segments.map((segment) => (
        <li key={segment.key} style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
          {segment.icon ? (
            <Icon name={segment.icon} size={14} color={segment.color} />
          ) : (
            <span aria-hidden="true" style={{ width: 10, height: 10, borderRadius: 3, background: segment.hatched ? `${HATCH}, ${segment.color}` : segment.color }} />
          )}
          <span>{segment.label}</span>
          {amounts && <strong style={{ color: 'var(--text-primary)', fontVariantNumeric: 'tabular-nums' }}>{amountOf(segment)}</strong>}
          {segment.note && <span>{segment.note}</span>}
        </li>
      ))}
    </ul>
  );
}
