import { useEffect, useRef, useState } from 'react';
import type { CSSProperties, KeyboardEvent } from 'react';
import { IconButton } from './buttons';
import { Icon } from './icon';
import { textSize } from './text';

export const WEEKDAY_INITIALS = ['L', 'M', 'M', 'J', 'V', 'S', 'D'] as const;
export const MONTH_NAMES = ['janvier', 'février', 'mars', 'avril', 'mai', 'juin', 'juillet', 'août', 'septembre', 'octobre', 'novembre', 'décembre'] as const;

/** A local calendar date as "YYYY-MM-DD". */
export function isoDay(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The local date of "YYYY-MM-DD", or null for anything else. */
export function parseDay(text: string | null | undefined): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text ?? '');
  if (!match) return null;
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return isoDay(date) === text ? date : null;
}

function addDays(day: string, days: number): string {
  const date = parseDay(day)!;
  return isoDay(new Date(date.getFullYear(), date.getMonth(), date.getDate() + days));
}

const ARROWS: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 };

export interface DatePickerProps {
  value?: string | null;
  onPick: (day: string) => void;
  onClear?: () => void;
  onCancel?: () => void;
  autoFocus?: boolean;
  style?: CSSProperties;
}

/** The calendar's own surface: it opens over rows, labels and sheets, which must not show through. */
const SURFACE: CSSProperties = {
  background: 'var(--surface-card)',
  border: 'var(--hairline)',
  borderRadius: 'var(--radius-md)',
  boxShadow: 'var(--shadow-float)',
  padding: 12,
  color: 'var(--text-primary)',
};

/** A month calendar on its own surface; weeks start on Monday. */
export function DatePicker({ value, onPick, onClear, onCancel, autoFocus = true, style }: DatePickerProps) {
  const today = isoDay(new Date());
  const start = parseDay(value) ? value! : today;
  const [focused, setFocused] = useState(start);
  const [month, setMonth] = useState(start.slice(0, 7));
  const gridRef = useRef<HTMLDivElement>(null);
  const moveFocus = useRef(autoFocus);

  useEffect(() => {
    if (!moveFocus.current) return;
    moveFocus.current = false;
    gridRef.current?.querySelector<HTMLElement>(`[data-day="${focused}"]`)?.focus({ preventScroll: true });
  }, [focused, month]);

  const [year, monthNumber] = month.split('-').map(Number) as [number, number];
  const first = new Date(year, monthNumber - 1, 1);
  const daysInMonth = new Date(year, monthNumber, 0).getDate();
  const blanks = (first.getDay() + 6) % 7;

  const showMonth = (offset: number) => {
    const next = isoDay(new Date(year, monthNumber - 1 + offset, 1));
    setMonth(next.slice(0, 7));
    setFocused(next);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Escape') {
      event.stopPropagation();
      onCancel?.();
      return;
    }
    const step = ARROWS[event.key];
    if (step === undefined || !(event.target as HTMLElement).dataset.day) return;
    event.preventDefault();
    const next = addDays(focused, step);
    moveFocus.current = true;
    setFocused(next);
    setMonth(next.slice(0, 7));
  };

  const days = Array.from({ length: daysInMonth }, (_, index) => isoDay(new Date(year, monthNumber - 1, index + 1)));
  const title = `${MONTH_NAMES[monthNumber - 1]} ${year}`;
  return (
    <div onKeyDown={onKeyDown} style={{ display: 'inline-flex', flexDirection: 'column', gap: 8, ...SURFACE, ...style }}>
      <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 8 }}>
        <IconButton label="Mois précédent" size={32} onClick={() => showMonth(-1)}>
          <Icon name="chevron-left" size={18} />
        </IconButton>
        <div aria-live="polite" style={{ fontSize: textSize('sm'), fontWeight: 600 }}>
          {title}
        </div>
        <IconButton label="Mois suivant" size={32} onClick={() => showMonth(1)}>
          <Icon name="chevron-right" size={18} />
        </IconButton>
      </div>
      <div ref={gridRef} role="group" aria-label={title} style={{ display: 'grid', gridTemplateColumns: 'repeat(7, 32px)', gap: 2 }}>
        {WEEKDAY_INITIALS.map((initial, index) => (
          <div key={`w${index}`} aria-hidden="true" style={{ fontSize: textSize('3xs'), textAlign: 'center', color: 'var(--text-tertiary)', fontWeight: 600 }}>
            {initial}
          </div>
        ))}
        {Array.from({ length: blanks }, (_, index) => (
          <div key={`b${index}`} />
        ))}
        {days.map((day, index) => {
          const selected = day === value;
          const isToday = day === today;
          return (
            <button
              key={day}
              type="button"
              className="ds-day"
              data-day={day}
              tabIndex={day === focused ? 0 : -1}
              aria-pressed={selected}
              aria-current={isToday && !selected ? 'date' : undefined}
              aria-label={`${index + 1} ${title}`}
              onClick={() => {
                setFocused(day);
                onPick(day);
              }}
              style={{
                width: 32,
                height: 32,
                border: 0,
                padding: 0,
                borderRadius: '50%',
                fontSize: textSize('xs'),
                fontFamily: 'var(--font-sans)',
                cursor: 'pointer',
                background: selected ? 'var(--accent)' : 'transparent',
                color: selected ? 'var(--text-on-accent)' : 'var(--text-primary)',
                fontWeight: selected ? 600 : 400,
                boxShadow: isToday && !selected ? 'inset 0 0 0 1.5px var(--border-strong)' : undefined,
              }}
            >
              {index + 1}
            </button>
          );
        })}
      </div>
      {(onClear || onCancel) && (
        <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', borderTop: 'var(--hairline)', paddingTop: 8 }}>
          {onClear ? (
            <button type="button" onClick={onClear} style={footerButton('var(--danger)')}>
              Effacer l’échéance
            </button>
          ) : (
            <span />
          )}
          <button type="button" onClick={() => onPick(today)} style={footerButton('var(--accent)')}>
            Aujourd’hui
          </button>
        </div>
      )}
    </div>
  );
}

function footerButton(color: string): CSSProperties {
  return { border: 0, padding: '6px 4px', background: 'transparent', color, fontSize: textSize('xs'), fontWeight: 600, cursor: 'pointer', fontFamily: 'var(--font-sans)' };
}
