// The assistant levels: the chip that shows an answer's level, the level picker beside the composer's field,
// and (from core/levelChoice.ts) the levels and each composer's choice.
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import { Icon, Tag } from '../frame/kit';
import { durationText, levelInfo, setLevel, useAgentLevels, useLevel } from '../core/levelChoice';
import { DEFAULT_LEVEL, type Level } from '../core/stream';

export * from '../core/levelChoice';

/** The chip under an answer given at a level other than the default, when the agent offers a choice. */
export function LevelBadge({ level, duration }: { level: string | null | undefined; duration?: number | null }) {
  const offered = useAgentLevels();
  const info = levelInfo(level);
  if (!info || info.level === DEFAULT_LEVEL || offered.length < 2) return null;
  const text = typeof duration === 'number' && Number.isFinite(duration) ? `${info.label} · ${durationText(duration)}` : info.label;
  return <Tag icon={info.icon}>{text}</Tag>;
}

const MENU_WIDTH = 348;
const PICKER_LABEL = 'Niveau de réflexion';

interface MenuPlace {
  left: number;
  bottom: number;
  width?: number;
}

function menuPlace(trigger: HTMLElement, mobile: boolean): MenuPlace {
  const parent = (trigger.offsetParent as HTMLElement | null) ?? document.body;
  const own = trigger.getBoundingClientRect();
  const box = parent.getBoundingClientRect();
  const bottom = box.bottom - own.top + 8;
  if (mobile) return { left: 0, bottom, width: box.width };
  const left = Math.max(0, Math.min(own.right - box.left - MENU_WIDTH, box.width - MENU_WIDTH));
  return { left, bottom };
}

export interface LevelPickerProps {
  slot: string;
  mobile?: boolean;
  assistantName: string;
}

export function LevelPicker({ slot, mobile = false, assistantName }: LevelPickerProps) {
  const offered = useAgentLevels();
  const chosen = useLevel(slot);
  const [place, setPlace] = useState<MenuPlace | null>(null);
  const [fromKeyboard, setFromKeyboard] = useState(false);
  const trigger = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const open = place !== null;

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (trigger.current?.contains(target) || menu.current?.contains(target)) return;
      setPlace(null);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      setPlace(null);
      trigger.current?.focus();
    };
    document.addEventListener('pointerdown', onPointer);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPointer);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const shown = offered.includes(chosen) ? chosen : offered[0];
  useLayoutEffect(() => {
    if (!open || !fromKeyboard) return;
    menu.current?.querySelector<HTMLElement>(`[data-level="${shown}"]`)?.focus({ preventScroll: true });
  }, [open, fromKeyboard, shown]);

  if (offered.length < 2 || shown === undefined) return null;
  const info = levelInfo(shown)!;
  const title = `${PICKER_LABEL} : ${info.label}`;

  const choose = (level: Level) => {
    setLevel(slot, level);
    setPlace(null);
    document.querySelector<HTMLTextAreaElement>('textarea[name="draft"]')?.focus();
  };

  const menuStyle: CSSProperties = { position: 'absolute', left: place?.left, bottom: place?.bottom, zIndex: 40 };
  if (place?.width !== undefined) Object.assign(menuStyle, { width: place.width, maxWidth: 'none' });

  return (
    <>
      <button
        ref={trigger}
        type="button"
        className={`level-trigger${shown !== DEFAULT_LEVEL ? ' on' : ''}${mobile ? ' compact' : ''}`}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-label={title}
        title={title}
        onClick={(event) => {
          if (open) {
            setPlace(null);
            return;
          }
          setFromKeyboard(event.detail === 0);
          setPlace(menuPlace(event.currentTarget, mobile));
        }}
      >
        <Icon name={info.icon} size={mobile ? 19 : 16} />
        {!mobile && <span>{info.label}</span>}
        <Icon name="chevron-down" size={13} strokeWidth={2.4} />
      </button>
      {open && (
        <div ref={menu} className="level-menu" role="menu" aria-label={PICKER_LABEL} style={menuStyle}>
          <div className="level-menu-title">{PICKER_LABEL}</div>
          {offered.map((level) => {
            const item = levelInfo(level)!;
            const checked = level === shown;
            return (
              <button
                key={level}
                type="button"
                role="menuitemradio"
                aria-checked={checked}
                className="level-item"
                data-level={level}
                onClick={() => choose(level)}
              >
                <span className="level-item-icon">
                  <Icon name={item.icon} size={18} />
                </span>
                <span className="level-item-copy">
                  <span className="level-item-label">{item.label}</span>
                  <span className="level-item-desc">{item.description(assistantName)}</span>
                </span>
                {checked && (
                  <span className="level-item-check">
                    <Icon name="check" size={17} strokeWidth={2.4} />
                  </span>
                )}
              </button>
            );
          })}
        </div>
      )}
    </>
  );
}
