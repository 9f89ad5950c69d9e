import { Fragment, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { CSSProperties, ReactNode } from 'react';
import { Button } from './buttons';
import { Eyebrow } from './surfaces';
import { PersonAvatar } from './people';
import { phaseColors, TRUNCATE } from './basics';
import { arrowHighlight, comboboxInputProps, matchesSearch, SearchInput } from './fields';
import { Icon } from './icon';
import { Text, textSize } from './text';

export interface SentenceOption {
  key: string;
  label: string;
  meta?: string;
  count?: number;
  dot?: string;
  phase?: string;
  avatar?: { name: string; src?: string | null };
  icon?: string;
  keepOpen?: boolean;
  searchText?: string;
}

export interface SentenceInput {
  type?: string;
  value: string;
  placeholder?: string;
  onChange: (value: string) => void;
}

export interface SentenceSlot {
  key: string;
  title: string;
  value: string;
  kind: 'one' | 'many';
  options: readonly SentenceOption[];
  rest?: readonly SentenceOption[];
  search?: { placeholder?: string; empty?: string };
  inputs?: readonly SentenceInput[];
  onRemove?: () => void;
  onPick: (key: string) => void;
  selected?: string | null | ReadonlySet<string> | readonly string[];
}

export type SentenceWord = string | SentenceSlot;

export interface SentenceProps {
  lines: readonly (readonly SentenceWord[])[];
  mobile?: boolean;
  size?: 'summary' | 'panel' | 'page';
  period?: boolean;
  after?: ReactNode;
  open?: string | null;
  onOpenChange?: (key: string | null) => void;
  style?: CSSProperties;
}

/** Ids of the search list: every character other than letters, digits, "_" and "-" becomes "-". */
export function filterListId(slotKey: string): string {
  return `filter-${slotKey.replace(/[^A-Za-z0-9_-]/g, '-')}-results`;
}

export function filterOptionId(slotKey: string, optionKey: string): string {
  return `${filterListId(slotKey)}-${optionKey.replace(/[^A-Za-z0-9_-]/g, '-')}`;
}

function isSelected(slot: SentenceSlot, key: string): boolean {
  const selected = slot.selected;
  if (selected === null || selected === undefined) return false;
  if (typeof selected === 'string') return selected === key;
  if (Array.isArray(selected)) return selected.includes(key);
  return (selected as ReadonlySet<string>).has(key);
}

/** The picker's width: searchable 318, more than 8 options 540 in two columns, else 260. */
export function pickerWidth(slot: SentenceSlot): number {
  if (slot.search) return 318;
  return slot.options.length + (slot.rest?.length ?? 0) > 8 ? 540 : 260;
}

/** Where a picker of this width opens, in the sentence's coordinates. */
export function pickerLeft(slotLeft: number, slotRight: number, width: number, sentenceWidth: number): number {
  if (slotLeft + width <= sentenceWidth) return slotLeft;
  if (slotRight - width >= 0) return slotRight - width;
  return sentenceWidth - width;
}

function composerHeight(): number {
  return parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--composer-h')) || 0;
}

/** The filter sentence: a French sentence whose underlined words open pickers. */
export function Sentence({ lines, mobile = false, size = 'page', period = false, after, open, onOpenChange, style }: SentenceProps) {
  const [ownOpen, setOwnOpen] = useState<string | null>(null);
  const openKey = open !== undefined ? open : ownOpen;
  const rootRef = useRef<HTMLDivElement>(null);
  const slotRefs = useRef(new Map<string, HTMLButtonElement>());

  const setOpen = (key: string | null) => {
    if (open === undefined) setOwnOpen(key);
    onOpenChange?.(key);
  };
  const setOpenRef = useRef(setOpen);
  setOpenRef.current = setOpen;

  useEffect(() => {
    if (!openKey) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpenRef.current(null);
    };
    document.addEventListener('pointerdown', onPointerDown);
    return () => document.removeEventListener('pointerdown', onPointerDown);
  }, [openKey]);

  const summary = size === 'summary';
  const fontSize = summary ? 14 : size === 'panel' ? 16 : mobile ? 18 : 22;
  const closeAndFocus = (key: string) => {
    setOpen(null);
    slotRefs.current.get(key)?.focus();
  };

  const renderSlot = (slot: SentenceSlot) => {
    if (summary) {
      return <span style={{ fontWeight: 600, color: 'var(--text-primary)' }}>{slot.value}</span>;
    }
    const isOpen = openKey === slot.key;
    return (
      <span style={{ display: 'inline' }}>
        <button
          ref={(element) => {
            if (element) slotRefs.current.set(slot.key, element);
            else slotRefs.current.delete(slot.key);
          }}
          type="button"
          className="ds-slot"
          aria-expanded={isOpen}
          aria-haspopup="dialog"
          title={slot.value}
          onClick={() => setOpen(isOpen ? null : slot.key)}
          style={{
            display: 'inline-flex',
            alignItems: 'center',
            gap: 3,
            maxWidth: '100%',
            verticalAlign: 'bottom',
            padding: '0 2px',
            margin: 0,
            border: 0,
            borderBottom: `3px solid ${isOpen ? 'var(--accent)' : 'var(--blue-200)'}`,
            borderRadius: '6px 6px 0 0',
            background: isOpen ? 'var(--accent-tonal)' : 'transparent',
            font: 'inherit',
            fontWeight: 700,
            color: 'var(--text-primary)',
            letterSpacing: 'inherit',
            lineHeight: 'inherit',
            cursor: 'pointer',
          }}
        >
          <span style={TRUNCATE}>{slot.value}</span>
          <Icon name={isOpen ? 'chevron-up' : 'chevron-down'} size={14} color="var(--accent)" strokeWidth={2.4} />
        </button>
        {isOpen &&
          (mobile ? (
            <MobileSheet slot={slot} onClose={() => closeAndFocus(slot.key)} onPicked={() => setOpen(null)} />
          ) : (
            <DesktopPicker slot={slot} rootRef={rootRef} slotButtons={slotRefs} onClose={() => closeAndFocus(slot.key)} onPicked={() => setOpen(null)} />
          ))}
      </span>
    );
  };

  return (
    <div
      ref={rootRef}
      style={{
        position: 'relative',
        fontSize,
        color: 'var(--text-secondary)',
        fontWeight: summary ? 400 : 500,
        lineHeight: summary ? 1.6 : 1.5,
        letterSpacing: summary ? undefined : 'var(--tracking-heading)',
        ...style,
      }}
    >
      {lines.map((line, lineIndex) => {
        const lastLine = lineIndex === lines.length - 1;
        const words = line.map((word, wordIndex) => {
          const attached = typeof word === 'string' && (word.startsWith(',') || word.startsWith('.'));
          return (
            <Fragment key={wordIndex}>
              {wordIndex > 0 && !attached && ' '}
              {typeof word === 'string' ? word : renderSlot(word)}
            </Fragment>
          );
        });
        const ending = lastLine && (
          <>
            {period && '.'}
            {after}
          </>
        );
        if (mobile) {
          return (
            <div key={lineIndex}>
              {words}
              {ending}
            </div>
          );
        }
        return (
          <Fragment key={lineIndex}>
            {lineIndex > 0 && ' '}
            <span style={{ display: 'inline-block' }}>
              {words}
              {ending}
            </span>
          </Fragment>
        );
      })}
    </div>
  );
}

interface PickerProps {
  slot: SentenceSlot;
  onClose: () => void;
  onPicked: () => void;
}

function usePick({ slot, onPicked }: PickerProps) {
  return (option: SentenceOption) => {
    slot.onPick(option.key);
    if (slot.kind === 'one' && !option.keepOpen) onPicked();
  };
}

function DesktopPicker(props: PickerProps & { rootRef: React.RefObject<HTMLDivElement | null>; slotButtons: React.RefObject<Map<string, HTMLButtonElement>> }) {
  const { slot, rootRef, slotButtons, onClose } = props;
  const pickerRef = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const width = pickerWidth(slot);
  const pick = usePick(props);

  // Read once committed: a slot added and opened in the same change has no button before then.
  useLayoutEffect(() => {
    const root = rootRef.current;
    const button = slotButtons.current.get(slot.key);
    if (!root || !button) return;
    const box = root.getBoundingClientRect();
    const at = button.getBoundingClientRect();
    const shown = Math.min(width, box.width);
    const left = pickerLeft(at.left - box.left, at.right - box.left, shown, box.width);
    let top = at.bottom - box.top + 6;
    const height = pickerRef.current?.getBoundingClientRect().height ?? 0;
    const below = box.top + top + height;
    if (below > window.innerHeight - composerHeight() && at.top - 6 - height >= 0) top = at.top - box.top - 6 - height;
    setPlace({ left, top });
  }, [rootRef, slotButtons, slot.key, width]);

  // Once the picker is placed, its search or first input takes the focus, else its first option: a hidden
  // picker cannot hold it, so an input's own autofocus comes too early.
  const placed = place !== null;
  useEffect(() => {
    if (!placed) return;
    const picker = pickerRef.current;
    (picker?.querySelector<HTMLElement>('input') ?? picker?.querySelector<HTMLElement>('button'))?.focus({ preventScroll: true });
    // Focus once, when the picker shows.
  }, [placed]);

  const twoColumns = width === 540;
  return (
    <div
      ref={pickerRef}
      role="dialog"
      aria-label={slot.title}
      onClick={(event) => event.stopPropagation()}
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.stopPropagation();
          onClose();
        }
      }}
      className="ds-card"
      style={{
        position: 'absolute',
        zIndex: 20,
        left: place?.left ?? 0,
        top: place?.top ?? 0,
        width,
        maxWidth: '100%',
        // Until it stands under its slot, the picker is not there at all: neither seen nor clickable.
        visibility: place ? 'visible' : 'hidden',
        borderRadius: 'var(--radius-md)',
        boxShadow: 'var(--shadow-card)',
        border: 'var(--hairline)',
        fontSize: textSize('sm'),
        fontWeight: 400,
        letterSpacing: 'normal',
        lineHeight: 1.35,
        color: 'var(--text-primary)',
        padding: 6,
        ...(slot.search ? null : { maxHeight: 360, overflowY: 'auto' }),
      }}
    >
      {slot.search ? (
        <SearchList {...props} mobile={false} pick={pick} />
      ) : (
        <>
          <Eyebrow style={{ padding: '6px 10px 4px' }}>{slot.title}</Eyebrow>
          <OptionRows slot={slot} options={slot.options} pick={pick} height={36} columns={twoColumns ? 2 : 1} />
          {slot.rest && slot.rest.length > 0 && (
            <>
              <div style={{ borderTop: 'var(--hairline)', margin: '6px 0' }} />
              <OptionRows slot={slot} options={slot.rest} pick={pick} height={36} columns={twoColumns ? 2 : 1} />
            </>
          )}
          <InputsAndRemove {...props} />
        </>
      )}
    </div>
  );
}

function MobileSheet(props: PickerProps) {
  const { slot, onClose } = props;
  const pick = usePick(props);
  const done = slot.kind === 'many' || (slot.inputs?.length ?? 0) > 0;
  return (
    // No box of its own: a block inside the sentence's line would push the words after the slot onto a new line.
    <div onClick={(event) => event.stopPropagation()} style={{ display: 'contents' }}>
      <div aria-hidden="true" onClick={onClose} style={{ position: 'fixed', inset: 0, zIndex: 110, background: 'var(--surface-overlay)' }} />
      <div
        role="dialog"
        aria-label={slot.title}
        className="ssheet"
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.stopPropagation();
            onClose();
          }
        }}
        style={{
          position: 'fixed',
          left: 0,
          right: 0,
          bottom: 0,
          zIndex: 111,
          maxHeight: '78vh',
          overflowY: 'auto',
          background: 'var(--surface-card)',
          borderRadius: '22px 22px 0 0',
          boxShadow: 'var(--shadow-float)',
          fontSize: textSize('md'),
          fontWeight: 400,
          letterSpacing: 'normal',
          lineHeight: 1.35,
          color: 'var(--text-primary)',
          padding: '8px 16px calc(env(safe-area-inset-bottom) + 20px)',
          display: 'flex',
          flexDirection: 'column',
          gap: 8,
        }}
      >
        <div aria-hidden="true" style={{ width: 36, height: 4, borderRadius: 2, background: 'var(--border-strong)', alignSelf: 'center', margin: '2px 0 6px' }} />
        <Text as="div" size="xl" weight="bold">{slot.title}</Text>
        {slot.search ? (
          <SearchList {...props} mobile pick={pick} />
        ) : (
          <>
            <OptionRows slot={slot} options={slot.options} pick={pick} height={46} columns={1} />
            {slot.rest && slot.rest.length > 0 && (
              <>
                <div style={{ borderTop: 'var(--hairline)', margin: '6px 0' }} />
                <OptionRows slot={slot} options={slot.rest} pick={pick} height={46} columns={1} />
              </>
            )}
            <InputsAndRemove {...props} />
          </>
        )}
        {done && (
          <Button size="lg" fullWidth onClick={onClose}>
            Terminé
          </Button>
        )}
      </div>
    </div>
  );
}

function InputsAndRemove({ slot, onClose }: PickerProps) {
  return (
    <>
      {slot.inputs && slot.inputs.length > 0 && (
        <div style={{ display: 'flex', gap: 6, padding: 6 }}>
          {slot.inputs.map((input, index) => (
            <input
              key={index}
              className="ds-input"
              name={`filter-${slot.key}-${index}`}
              type={input.type ?? 'text'}
              value={input.value}
              placeholder={input.placeholder ?? 'Valeur'}
              aria-label={input.placeholder ?? 'Valeur'}
              autoFocus={index === 0}
              onChange={(event) => input.onChange(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === 'Enter' || event.key === 'Escape') {
                  event.preventDefault();
                  event.stopPropagation();
                  onClose();
                }
              }}
              style={{
                flex: 1,
                minWidth: 0,
                height: 36,
                padding: '0 10px',
                borderRadius: 'var(--radius-sm)',
                border: '1px solid var(--border-strong)',
                background: 'var(--surface-card)',
                color: 'var(--text-primary)',
                fontSize: textSize('sm'),
                fontFamily: 'var(--font-sans)',
              }}
            />
          ))}
        </div>
      )}
      {slot.onRemove && (
        <button
          type="button"
          onClick={() => {
            slot.onRemove!();
            onClose();
          }}
          style={{
            display: 'block',
            width: '100%',
            textAlign: 'left',
            border: 0,
            background: 'transparent',
            padding: '8px 10px',
            color: 'var(--danger)',
            fontWeight: 600,
            fontSize: textSize('sm'),
            fontFamily: 'var(--font-sans)',
            cursor: 'pointer',
          }}
        >
          Retirer le filtre
        </button>
      )}
    </>
  );
}

function OptionRows({ slot, options, pick, height, columns }: { slot: SentenceSlot; options: readonly SentenceOption[]; pick: (option: SentenceOption) => void; height: number; columns: number }) {
  return (
    <div style={{ display: 'grid', gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`, gap: 2 }}>
      {options.map((option) => (
        <OptionRow key={option.key} slot={slot} option={option} height={height} onPick={() => pick(option)} />
      ))}
    </div>
  );
}

interface OptionRowProps {
  slot: SentenceSlot;
  option: SentenceOption;
  height: number;
  onPick: () => void;
  listOption?: { id: string; active: boolean; onHover: () => void };
}

function OptionRow({ slot, option, height, onPick, listOption }: OptionRowProps) {
  const selected = isSelected(slot, option.key);
  const many = slot.kind === 'many';
  const mark = many ? (
    <span
      aria-hidden="true"
      style={{
        width: 16,
        height: 16,
        flex: 'none',
        borderRadius: 5,
        border: `1.5px solid ${selected ? 'var(--accent)' : 'var(--border-strong)'}`,
        background: selected ? 'var(--accent)' : 'transparent',
        color: '#fff',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      {selected && <Icon name="check" size={12} strokeWidth={3} />}
    </span>
  ) : (
    <span
      aria-hidden="true"
      style={{
        width: 16,
        height: 16,
        flex: 'none',
        borderRadius: '50%',
        border: `1.5px solid ${selected ? 'var(--accent)' : 'var(--border-strong)'}`,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      {selected && <span style={{ width: 8, height: 8, borderRadius: '50%', background: 'var(--accent)' }} />}
    </span>
  );
  const figure = option.avatar ? (
    <PersonAvatar name={option.avatar.name} src={option.avatar.src} size={26} />
  ) : option.icon ? (
    <Icon name={option.icon} size={15} color={selected ? 'var(--accent)' : undefined} />
  ) : option.dot || option.phase ? (
    <span aria-hidden="true" style={{ width: 8, height: 8, flex: 'none', borderRadius: '50%', background: option.dot ?? phaseColors(option.phase).dot }} />
  ) : null;
  return (
    <button
      type="button"
      id={listOption?.id}
      role={listOption ? 'option' : undefined}
      aria-selected={listOption ? selected : undefined}
      aria-pressed={listOption ? undefined : selected}
      data-active={listOption?.active || undefined}
      className="ds-card ds-hover ds-option"
      title={option.meta ? `${option.label} — ${option.meta}` : option.label}
      onClick={onPick}
      onMouseEnter={listOption?.onHover}
      tabIndex={listOption ? -1 : undefined}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 10,
        width: '100%',
        minHeight: option.meta ? Math.max(46, height) : height,
        padding: '4px 10px',
        border: 0,
        borderRadius: 'var(--radius-sm)',
        fontSize: 'inherit',
        fontFamily: 'var(--font-sans)',
        textAlign: 'left',
        color: option.count === 0 ? 'var(--text-tertiary)' : 'var(--text-primary)',
        cursor: 'pointer',
      }}
    >
      {mark}
      {figure}
      <span style={{ display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0 }}>
        <span style={{ ...TRUNCATE, fontWeight: option.meta && selected ? 700 : undefined }}>{option.label}</span>
        {option.meta && <span style={{ ...TRUNCATE, fontSize: textSize('2xs'), color: 'var(--text-secondary)' }}>{option.meta}</span>}
      </span>
      {option.count !== undefined && <span style={{ fontSize: textSize('2xs'), color: 'var(--text-tertiary)', flex: 'none' }}>{option.count}</span>}
    </button>
  );
}

function SearchList({ slot, onClose, mobile, pick }: PickerProps & { mobile: boolean; pick: (option: SentenceOption) => void }) {
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(0);
  const listRef = useRef<HTMLDivElement>(null);
  const fixed = slot.options.filter((option) => option.searchText === undefined);
  const results = slot.options.filter((option) => option.searchText !== undefined && matchesSearch(query, option.searchText));
  const listId = filterListId(slot.key);
  const activeOption = results[Math.min(active, results.length - 1)];
  const activeId = activeOption ? filterOptionId(slot.key, activeOption.key) : undefined;

  useEffect(() => {
    if (activeId) document.getElementById(activeId)?.scrollIntoView?.({ block: 'nearest' });
  }, [activeId]);

  return (
    <div className="ds-column ds-gap-4">
      <SearchInput
        value={query}
        onChange={(text) => {
          setQuery(text);
          setActive(0);
        }}
        placeholder={slot.search?.placeholder}
        label={slot.search?.placeholder ? undefined : slot.title}
        mobile={mobile}
        autoFocus
        inputProps={comboboxInputProps(listId, activeId)}
        onKeyDown={(event) => {
          const next = arrowHighlight(event.key, active, results.length);
          if (next !== null) {
            event.preventDefault();
            setActive(next);
          } else if (event.key === 'Enter') {
            event.preventDefault();
            if (activeOption) pick(activeOption);
          } else if (event.key === 'Escape') {
            event.preventDefault();
            event.stopPropagation();
            onClose();
          }
        }}
      />
      {fixed.length > 0 && (
        <>
          <div className="ds-column ds-gap-2">
            {fixed.map((option) => (
              <OptionRow key={option.key} slot={slot} option={option} height={mobile ? 46 : 38} onPick={() => pick(option)} />
            ))}
          </div>
          <div style={{ borderTop: 'var(--hairline)', margin: '4px 0' }} />
        </>
      )}
      {!mobile && <Eyebrow style={{ padding: '4px 10px 2px' }}>{slot.title}</Eyebrow>}
      <div
        ref={listRef}
        id={listId}
        role="listbox"
        aria-label={slot.title}
        style={{ display: 'flex', flexDirection: 'column', gap: 2, maxHeight: mobile ? '42vh' : 248, overflowY: 'auto' }}
      >
        {results.map((option, index) => {
          const id = filterOptionId(slot.key, option.key);
          return (
            <OptionRow
              key={option.key}
              slot={slot}
              option={option}
              height={mobile ? 52 : 48}
              onPick={() => pick(option)}
              listOption={{ id, active: option === activeOption, onHover: () => setActive(index) }}
            />
          );
        })}
        {results.length === 0 && (
          <div style={{ textAlign: 'center', fontSize: textSize('sm'), color: 'var(--text-secondary)', padding: '14px 10px' }}>{slot.search?.empty ?? 'Aucun résultat.'}</div>
        )}
      </div>
    </div>
  );
}
