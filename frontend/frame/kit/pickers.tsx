import { useEffect, useRef, useState } from 'react';
import type { CSSProperties, ReactNode } from 'react';
import { AvatarStack } from './people';
import { Dot, PhaseDot, phaseColors, TRUNCATE } from './basics';
import { SpacePill, StatusPill } from './spaces';
import type { Person } from './people';
import { Icon } from './icon';
import { Menu, useInsideWindow } from './overlays';
import type { MenuItem } from './overlays';

/** Open state controlled by the caller when `open` is given, else kept here; outside presses and Escape close. */
function usePopup(open: boolean | undefined, onToggle: (() => void) | undefined) {
  const [own, setOwn] = useState(false);
  const isOpen = open ?? own;
  const wrapRef = useRef<HTMLDivElement>(null);
  const popupRef = useRef<HTMLDivElement>(null);
  const shift = useInsideWindow(popupRef, isOpen);
  const toggle = () => {
    if (open === undefined) setOwn((was) => !was);
    onToggle?.();
  };
  const toggleRef = useRef(toggle);
  toggleRef.current = toggle;
  useEffect(() => {
    if (!isOpen) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!wrapRef.current?.contains(event.target as Node)) toggleRef.current();
    };
    document.addEventListener('pointerdown', onPointerDown);
    return () => document.removeEventListener('pointerdown', onPointerDown);
  }, [isOpen]);
  const onKeyDown = (event: React.KeyboardEvent) => {
    if (isOpen && event.key === 'Escape') {
      event.stopPropagation();
      toggle();
    }
  };
  /** The popup's place: moved sideways to stay inside the window. */
  const popupStyle: CSSProperties = { transform: shift ? `translateX(${shift}px)` : undefined };
  return { isOpen, toggle, wrapRef, popupRef, popupStyle, onKeyDown };
}

export interface Space {
  code: string;
  label: string;
  private?: boolean;
  dot?: string;
  meta?: string;
}

export interface SpacePickerProps {
  spaces: readonly Space[];
  value: string;
  onPick: (code: string) => void;
  people?: readonly Person[];
  label?: string;
  open?: boolean;
  onToggle?: () => void;
  align?: 'right' | 'left';
  showPeople?: boolean;
  style?: CSSProperties;
}

export function SpacePicker({ spaces, value, onPick, people = [], label = 'Où ce document est rangé', open, onToggle, align = 'right', showPeople = true, style }: SpacePickerProps) {
  const { isOpen, toggle, wrapRef, popupRef, popupStyle, onKeyDown } = usePopup(open, onToggle);
  const current = spaces.find((space) => space.code === value);
  const items: MenuItem[] = spaces.map((space) => {
    const chosen = space.code === value;
    return {
      icon: space.private ? <Icon name="lock" size={12} strokeWidth={2.2} /> : <Dot color={space.dot ?? 'var(--space-shared)'} size={9} />,
      label: (
        <span style={{ display: 'flex', flexDirection: 'column', minWidth: 0 }}>
          <span style={{ ...TRUNCATE, fontSize: 15, fontWeight: chosen ? 700 : 400 }}>{space.label}</span>
          {space.meta && <span style={{ ...TRUNCATE, fontSize: 12, color: 'var(--text-secondary)' }}>{space.meta}</span>}
        </span>
      ),
      title: space.meta ? `${space.label} — ${space.meta}` : space.label,
      trailing: chosen ? <Icon name="check" size={16} color="var(--accent)" strokeWidth={2.4} /> : undefined,
      onClick: () => {
        onPick(space.code);
        toggle();
      },
    };
  });
  const visible = showPeople && !current?.private;
  return (
    <div
      ref={wrapRef}
      onKeyDown={onKeyDown}
      style={{ position: 'relative', display: 'flex', flexDirection: 'column', alignItems: align === 'right' ? 'flex-end' : 'flex-start', gap: 8, ...style }}
    >
      <SpacePill private={current?.private} dot={current?.dot} onClick={toggle} expanded={isOpen}>
        {current?.label ?? value}
      </SpacePill>
      {isOpen && (
        <div ref={popupRef} style={{ position: 'absolute', top: 38, [align]: 0, zIndex: 30, ...popupStyle }}>
          <Menu groups={[{ label, items }]} width={310} rowHeight={46} />
        </div>
      )}
      {visible && (
        <div style={{ display: 'flex', alignItems: 'center', gap: 8, fontSize: 12, color: 'var(--text-secondary)' }}>
          Visible par
          <AvatarStack people={people} size={26} max={3} />
        </div>
      )}
    </div>
  );
}

export interface StatusChoice {
  key: string;
  label: string;
  phase: string;
  disabled?: boolean;
  hint?: string;
}

export interface StatusPickerProps {
  statuses: readonly StatusChoice[];
  value: string;
  onPick: (key: string) => void;
  open?: boolean;
  onToggle?: () => void;
  style?: CSSProperties;
}

/** The status that a value names: its status, else the first, else the value itself as a todo status. */
export function currentStatus(statuses: readonly StatusChoice[], value: string): StatusChoice {
  return statuses.find((status) => status.key === value) ?? statuses[0] ?? { key: value, label: value, phase: 'todo' };
}

export function StatusPicker({ statuses, value, onPick, open, onToggle, style }: StatusPickerProps) {
  const { isOpen, toggle, wrapRef, popupRef, popupStyle, onKeyDown } = usePopup(open, onToggle);
  const current = currentStatus(statuses, value);
  const colors = phaseColors(current.phase);

  if (statuses.length === 2) {
    const [first, second] = statuses as [StatusChoice, StatusChoice];
    const isSecond = current.key === second.key;
    const other = isSecond ? first : second;
    return (
      <button
        type="button"
        aria-pressed={isSecond}
        aria-disabled={other.disabled || undefined}
        title={other.disabled ? other.hint : undefined}
        onClick={() => {
          if (!other.disabled) onPick(other.key);
        }}
        style={{
          display: 'inline-flex',
          alignItems: 'center',
          gap: 8,
          height: 30,
          padding: '0 12px 0 6px',
          borderRadius: 'var(--radius-pill)',
          border: 'var(--hairline)',
          background: colors.bg,
          color: colors.text,
          fontSize: 13,
          fontWeight: 600,
          fontFamily: 'var(--font-sans)',
          cursor: other.disabled ? 'default' : 'pointer',
          ...style,
        }}
      >
        <span
          aria-hidden="true"
          style={{
            width: 18,
            height: 18,
            borderRadius: 5,
            border: `2px solid ${colors.dot}`,
            background: isSecond ? colors.dot : 'transparent',
            color: '#fff',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          {isSecond && <Icon name="check" size={12} strokeWidth={3} />}
        </span>
        {current.label}
      </button>
    );
  }

  const items: MenuItem[] = statuses.map((status) => {
    const chosen = status.key === current.key;
    const locked = status.disabled && !chosen;
    const label: ReactNode = <span style={{ fontWeight: chosen ? 700 : 400 }}>{status.label}</span>;
    return {
      icon: <PhaseDot phase={status.phase} size={9} />,
      label,
      title: status.label,
      disabled: locked,
      hint: locked ? status.hint : undefined,
      trailing: locked ? <Icon name="lock" size={12} /> : undefined,
      onClick: () => {
        onPick(status.key);
        toggle();
      },
    };
  });
  return (
    <div ref={wrapRef} onKeyDown={onKeyDown} style={{ position: 'relative', display: 'inline-flex', ...style }}>
      <button
        type="button"
        aria-haspopup="menu"
        aria-expanded={isOpen}
        onClick={toggle}
        style={{ border: 0, padding: 0, background: 'transparent', cursor: 'pointer', display: 'inline-flex', borderRadius: 'var(--radius-pill)' }}
      >
        <StatusPill phase={current.phase} dot>
          <span style={{ display: 'inline-flex', alignItems: 'center', gap: 4 }}>
            {current.label}
            <Icon name="chevron-down" size={12} strokeWidth={2.4} />
          </span>
        </StatusPill>
      </button>
      {isOpen && (
        <div ref={popupRef} style={{ position: 'absolute', top: 36, left: 0, zIndex: 30, ...popupStyle }}>
          <Menu groups={[{ items }]} width={250} />
        </div>
      )}
    </div>
  );
}
