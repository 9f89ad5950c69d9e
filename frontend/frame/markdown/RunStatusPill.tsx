import type { CSSProperties } from 'react';
import { Icon, StatusPill, type PillSize } from '../kit';
import { RUN_STATES } from '../runStates';

export interface RunStatusPillProps {
  status: string | null | undefined;
  /** A completed run the person has already seen needs no pill. */
  seen?: boolean;
  size?: PillSize;
  style?: CSSProperties;
}

/** Where an assistant run stands, as a status pill. */
export function RunStatusPill({ status, seen = false, size = 'sm', style }: RunStatusPillProps) {
  const shown = status ? RUN_STATES[status] : undefined;
  if (!shown || (status === 'completed' && seen)) return null;
  if (status === 'streaming') {
    return (
      <StatusPill phase={shown.phase} size={size} style={style}>
        <span className="ds-run-spinner" style={{ display: 'inline-flex', verticalAlign: 'middle', marginRight: 6 }}>
          <Icon name="loader-circle" size={16} color="var(--status-progress-dot)" />
        </span>
        {shown.text}
      </StatusPill>
    );
  }
  return (
    <StatusPill phase={shown.phase} dot size={size} style={style}>
      {shown.text}
    </StatusPill>
  );
}
