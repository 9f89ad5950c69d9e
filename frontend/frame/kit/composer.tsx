// The message field at the bottom of the screens, and the mentions it highlights. It only presents and reports:
// the draft, sending, the queue and the mention search belong to the composer that holds it.
import {
  Fragment,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ChangeEvent,
  type ClipboardEvent,
  type CSSProperties,
  type KeyboardEvent,
  type ReactNode,
  type RefObject,
} from 'react';
import { DEFAULT_ASSISTANT_NAME } from './basics';
import { FaceImage } from './people';
import { Icon } from './icon';
import { Text, textSize } from './text';

export interface MentionPiece {
  text: string;
  /** The label matched, for a mention. */
  mention?: string;
}

const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;

function isWordCharacter(character: string | undefined): boolean {
  return character !== undefined && LETTER_OR_DIGIT.test(character);
}

/** Cuts a text into plain pieces and mentions of the labels, each label matched only as a whole word. */
export function splitMentions(text: string, labels: readonly string[]): MentionPiece[] {
  const candidates = [...new Set(labels.filter((label) => label.trim() !== ''))].sort((a, b) => b.length - a.length);
  const pieces: MentionPiece[] = [];
  let plain = '';
  let at = 0;
  while (at < text.length) {
    const found = candidates.find(
      (label) =>
        text.startsWith(label, at) &&
        !isWordCharacter([...text.slice(0, at)].pop()) &&
        !isWordCharacter([...text.slice(at + label.length)][0]),
    );
    if (found === undefined) {
      plain += text[at];
      at += 1;
      continue;
    }
    if (plain) pieces.push({ text: plain });
    plain = '';
    pieces.push({ text: found, mention: found });
    at += found.length;
  }
  if (plain || pieces.length === 0) pieces.push({ text: plain });
  return pieces;
}

const SHORT_LABEL_MAX = 22;

/** A chip's label cut to 22 characters, keeping a file name's extension. */
export function shortLabel<T>(label: T): T | string {
  if (typeof label !== 'string' || label.length <= SHORT_LABEL_MAX) return label;
  const extension = /.(\.[^.]{3,4})$/.exec(label)?.[1];
  if (extension) return `${label.slice(0, Math.max(1, SHORT_LABEL_MAX - extension.length - 1))}…${extension}`;
  return `${label.slice(0, SHORT_LABEL_MAX - 1)}…`;
}

const PULSE_ID = 'ds-mic-pulse';

if (typeof document !== 'undefined' && !document.getElementById(PULSE_ID)) {
  const style = document.createElement('style');
  style.id = PULSE_ID;
  style.textContent =
    '@keyframes dsMicPulse { 0% { box-shadow: 0 0 0 0 color-mix(in srgb, var(--danger) 55%, transparent); } ' +
    '100% { box-shadow: 0 0 0 9px color-mix(in srgb, var(--danger) 0%, transparent); } }';
  document.head.appendChild(style);
}

const HIGHLIGHT = 'color-mix(in srgb, var(--accent) 22%, transparent)';

export interface MentionTextProps {
  children?: ReactNode;
  mentions?: readonly { label: string; onClick?: () => void }[];
}

/** A sent message with its mentions as chips that open what they name. */
export function MentionText({ children, mentions = [] }: MentionTextProps) {
  if (typeof children !== 'string' || children === '') return <>{children ?? null}</>;
  const byLabel = new Map(mentions.map((mention) => [mention.label, mention]));
  return (
    <>
      {splitMentions(children, [...byLabel.keys()]).map((piece, index) => {
        const mention = piece.mention === undefined ? undefined : byLabel.get(piece.mention);
        if (!mention) return <Fragment key={index}>{piece.text}</Fragment>;
        const open = mention.onClick;
        return (
          <span
            key={index}
            className="ds-mention"
            role={open ? 'link' : undefined}
            tabIndex={open ? 0 : undefined}
            onClick={open}
            onKeyDown={
              open
                ? (event) => {
                    if (event.key === 'Enter') open();
                  }
                : undefined
            }
            style={{ padding: '1px 6px', borderRadius: 6, fontWeight: 500, cursor: open ? 'pointer' : undefined }}
          >
            {piece.text}
          </span>
        );
      })}
    </>
  );
}

export interface ContextChip {
  icon?: string;
  label: ReactNode;
  type?: string;
  onClick?: () => void;
  onRemove?: () => void;
}

function ChipView({ chip }: { chip: ContextChip }) {
  const text = typeof chip.label === 'string' ? chip.label : undefined;
  const named = text ?? chip.type ?? 'cet élément';
  return (
    <span
      title={text}
      onClick={chip.onClick}
      style={{
        display: 'inline-flex',
        alignItems: 'center',
        gap: 6,
        height: 26,
        padding: chip.onRemove ? '0 4px 0 10px' : '0 10px',
        borderRadius: 'var(--radius-pill)',
        background: 'var(--surface-card)',
        border: '1px solid var(--border-strong)',
        fontSize: textSize('2xs'),
        fontWeight: 600,
        color: 'var(--text-body)',
        cursor: chip.onClick ? 'pointer' : undefined,
        maxWidth: '100%',
      }}
    >
      {chip.icon && <Icon name={chip.icon} size={13} />}
      <span style={{ whiteSpace: 'nowrap' }}>{shortLabel(chip.label)}</span>
      {chip.onRemove && (
        <button
          type="button"
          title="Retirer"
          aria-label={`Retirer ${named} du contexte`}
          onClick={(event) => {
            event.stopPropagation();
            chip.onRemove?.();
          }}
          style={{ display: 'grid', placeItems: 'center', width: 18, height: 18, border: 0, padding: 0, borderRadius: '50%', background: 'transparent', cursor: 'pointer', color: 'var(--icon-quiet)' }}
        >
          <Icon name="x" size={12} />
        </button>
      )}
    </span>
  );
}

function ContextLine({ context }: { context: readonly ContextChip[] }) {
  const [open, setOpen] = useState(false);
  const folded = context.length > 3;
  const heading = folded ? `Contexte : ${context.length} documents` : 'Contexte :';
  return (
    <div style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 8, paddingLeft: 6 }}>
      {folded ? (
        <button
          type="button"
          aria-expanded={open}
          aria-label={heading}
          onClick={() => setOpen((was) => !was)}
          style={{ display: 'inline-flex', alignItems: 'center', gap: 4, border: 0, background: 'transparent', padding: 0, cursor: 'pointer', fontSize: textSize('2xs'), fontWeight: 600, color: 'var(--text-secondary)' }}
        >
          {heading}
          <Icon name="chevron-down" size={13} style={{ transform: open ? 'rotate(180deg)' : undefined }} />
        </button>
      ) : (
        <Text size="2xs" tone="secondary" weight="semibold">{heading}</Text>
      )}
      {(!folded || open) && (
        <div className="ds-scroll" style={{ display: 'flex', flexWrap: 'wrap', gap: 8, maxHeight: 'min(180px, 25vh)', overflowY: 'auto' }}>
          {context.map((chip, index) => (
            <ChipView key={index} chip={chip} />
          ))}
        </div>
      )}
    </div>
  );
}

export interface ComposerInputProps {
  value?: string;
  name?: string;
  onChange?: (event: ChangeEvent<HTMLTextAreaElement>) => void;
  onSend?: () => void;
  onKeyDown?: (event: KeyboardEvent<HTMLTextAreaElement>) => void;
  onPaste?: (event: ClipboardEvent<HTMLTextAreaElement>) => void;
  placeholder?: string;
  face?: string | null;
  assistantName?: string;
  context?: readonly ContextChip[];
  mentions?: readonly string[];
  onAttach?: () => void;
  onDictate?: () => void;
  dictating?: boolean;
  deposits?: boolean;
  busy?: boolean;
  onStop?: () => void;
  stopping?: boolean;
  slot?: ReactNode;
  style?: CSSProperties;
}

const FIELD_FONT: CSSProperties = {
  padding: '5px 16px',
  fontFamily: 'var(--font-sans)',
  fontSize: textSize('xl'),
  lineHeight: '24px',
  letterSpacing: 'normal',
  wordSpacing: 'normal',
};
const EMPTY_HEIGHT = 34;
const MAX_HEIGHT = 130;

const DISC: CSSProperties = {
  position: 'relative',
  display: 'grid',
  placeItems: 'center',
  flex: 'none',
  width: 44,
  height: 44,
  borderRadius: '50%',
  border: 0,
  padding: 0,
  cursor: 'pointer',
};

function ActionButton({ busy, stopping, canStop, deposits, onStop, onSend }: { busy: boolean; stopping: boolean; canStop: boolean; deposits: boolean; onStop?: () => void; onSend?: () => void }) {
  if (busy || (stopping && canStop)) {
    const title = busy ? 'Réponse en cours' : 'Arrêt demandé…';
    return (
      <button type="button" title={title} aria-label={title} style={{ ...DISC, background: 'var(--surface-control)', cursor: 'default' }}>
        <span className="ds-composer-spinner" style={{ display: 'grid', animationDuration: '0.8s' }}>
          <Icon name="loader-circle" size={21} />
        </span>
      </button>
    );
  }
  if (canStop) {
    return (
      <button type="button" title="Arrêter la réponse" aria-label="Arrêter la réponse" onClick={onStop} style={{ ...DISC, background: 'var(--accent)' }}>
        <span
          aria-hidden="true"
          className="ds-composer-stop-ring"
          style={{
            position: 'absolute',
            inset: -7,
            borderRadius: '50%',
            background: 'conic-gradient(var(--blue-200), var(--accent))',
            mask: 'radial-gradient(farthest-side, transparent calc(100% - 2px), #000 calc(100% - 2px))',
            WebkitMask: 'radial-gradient(farthest-side, transparent calc(100% - 2px), #000 calc(100% - 2px))',
            animationDuration: '1.5s',
          }}
        />
        <span style={{ width: 13, height: 13, borderRadius: 3, background: 'var(--text-on-accent)' }} />
      </button>
    );
  }
  const title = deposits ? 'Déposer le document' : 'Envoyer';
  return (
    <button type="button" title={title} aria-label={title} onClick={onSend} style={{ ...DISC, background: 'var(--accent)', color: 'var(--text-on-accent)' }}>
      <Icon name={deposits ? 'file-plus-2' : 'send-horizontal'} size={21} />
    </button>
  );
}

/** The field's padding on both sides, out of the room the placeholder has. */
const FIELD_PADDING = 32;

/**
 * As much of the placeholder as `room` pixels show: whole words followed by "…", never a word cut in two; the
 * first word alone when nothing more fits. `measure` gives a text's width in the field's font.
 */
export function fittedPlaceholder(text: string, room: number, measure: (text: string) => number): string {
  if (measure(text) <= room) return text;
  const words = text.split(' ');
  for (let count = words.length - 1; count >= 1; count -= 1) {
    const shortened = `${words.slice(0, count).join(' ').replace(/[\s,;:«…]+$/u, '')}…`;
    if (count === 1 || measure(shortened) <= room) return shortened;
  }
  return text;
}

/** Widths of texts in an element's font, or null where the browser cannot measure (a test's document). */
function textMeasure(element: HTMLElement): ((text: string) => number) | null {
  if (typeof OffscreenCanvas === 'undefined') return null;
  const context = new OffscreenCanvas(1, 1).getContext('2d');
  if (!context) return null;
  context.font = getComputedStyle(element).font;
  return (text) => context.measureText(text).width;
}

/** The room the field has on the box's one line: the box's inner width less the other items and the gaps. */
function oneLineRoom(box: HTMLElement, field: HTMLElement): number {
  const style = getComputedStyle(box);
  const others = [...box.children].filter((item) => item !== field && !item.hasAttribute('data-spacer') && (item as HTMLElement).offsetWidth > 0) as HTMLElement[];
  const gap = Number.parseFloat(style.columnGap) || 0;
  const inner = box.clientWidth - Number.parseFloat(style.paddingLeft) - Number.parseFloat(style.paddingRight);
  return inner - others.reduce((sum, item) => sum + item.offsetWidth, 0) - gap * others.length;
}

/**
 * The placeholder the empty field shows, and whether the field takes a line of its own (as it does with text)
 * because the box's one line leaves it no room for even the first word.
 */
function usePlaceholderFit(box: RefObject<HTMLDivElement | null>, wrap: RefObject<HTMLDivElement | null>, placeholder: string, empty: boolean, width: number): { shown: string; ownLine: boolean } {
  const [fit, setFit] = useState({ shown: placeholder, ownLine: false });
  // Measured again once the field's font has come: until then widths are the fallback font's.
  const [fontsLoaded, setFontsLoaded] = useState(0);
  useEffect(() => {
    const fonts = document.fonts;
    if (!fonts) return;
    const loaded = () => setFontsLoaded((count) => count + 1);
    fonts.addEventListener('loadingdone', loaded);
    return () => fonts.removeEventListener('loadingdone', loaded);
  }, []);
  useLayoutEffect(() => {
    const area = wrap.current?.querySelector('textarea');
    const measure = area && textMeasure(area);
    if (!empty || !measure || !box.current || !wrap.current || width <= 0) return setFit({ shown: placeholder, ownLine: false });
    const room = oneLineRoom(box.current, wrap.current) - FIELD_PADDING;
    const ownLine = measure(fittedPlaceholder(placeholder, 0, measure)) > room;
    setFit({ shown: fittedPlaceholder(placeholder, ownLine ? width - FIELD_PADDING : room, measure), ownLine });
  }, [box, wrap, placeholder, empty, width, fontsLoaded]);
  return fit;
}

/** The pill where the user writes to the assistant, with its buttons and the context chips above it. */
export function ComposerInput({
  value = '',
  name,
  onChange,
  onSend,
  onKeyDown,
  onPaste,
  placeholder = 'Écrivez ou dictez…',
  face = 'avatar-01',
  assistantName = DEFAULT_ASSISTANT_NAME,
  context = [],
  mentions = [],
  onAttach,
  onDictate,
  dictating = false,
  deposits = false,
  busy = false,
  onStop,
  stopping = false,
  slot,
  style,
}: ComposerInputProps) {
  const field = useRef<HTMLTextAreaElement>(null);
  const mirror = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  const empty = value === '';

  useLayoutEffect(() => {
    const element = field.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  useLayoutEffect(() => {
    const element = field.current;
    if (!element) return;
    element.style.height = `${EMPTY_HEIGHT}px`;
    element.style.height = empty ? `${EMPTY_HEIGHT}px` : `${Math.min(MAX_HEIGHT, Math.max(EMPTY_HEIGHT, element.scrollHeight))}px`;
    if (mirror.current) mirror.current.scrollTop = element.scrollTop;
  }, [value, empty, width]);

  // A narrow field shows fewer words rather than a word cut in two ("Écrive"); too narrow for one, it takes its own line.
  const box = useRef<HTMLDivElement>(null);
  const fieldWrap = useRef<HTMLDivElement>(null);
  const placeholderFit = usePlaceholderFit(box, fieldWrap, placeholder, empty, width);
  const ownLine = !empty || placeholderFit.ownLine;

  const handleKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    onKeyDown?.(event);
    if (event.defaultPrevented) return;
    if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing && event.keyCode !== 229) {
      event.preventDefault();
      onSend?.();
    }
  };

  const handlePaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    onPaste?.(event);
    if (event.defaultPrevented) return;
    const text = event.clipboardData?.getData('text/plain') ?? '';
    if (!text) return;
    const element = event.currentTarget;
    const before = element.value;
    setTimeout(() => {
      // The browser pasted nothing (rich content it could not put in a text area): insert the plain text.
      if (element.value !== before) return;
      element.focus();
      document.execCommand('insertText', false, text);
    }, 0);
  };

  const highlighted = mentions.length > 0;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 8, ...style }}>
      {context.length > 0 && <ContextLine context={context} />}
      <div
        ref={box}
        style={{
          display: 'flex',
          flexWrap: 'wrap',
          alignItems: 'center',
          rowGap: 8,
          columnGap: 12,
          background: 'var(--surface-card)',
          boxShadow: 'var(--shadow-card)',
          borderRadius: ownLine ? 'var(--radius-lg)' : 'var(--radius-pill)',
          padding: ownLine ? '10px 7px 7px 14px' : '7px 7px 7px 12px',
          // Not the padding: a growing height is published to the whole page, which would restyle it each frame.
          transition: 'border-radius var(--dur-fast)',
        }}
      >
        {face !== null && <FaceImage face={face} size={34} name={assistantName} />}
        {onAttach && <AttachButton onAttach={onAttach} />}
        {/* With text (or no room for a word beside the buttons), the field takes the first line, the buttons the next. */}
        <div ref={fieldWrap} style={{ position: 'relative', flex: ownLine ? '1 1 100%' : '1 1 0', minWidth: 0, order: ownLine ? -1 : undefined }}>
          {highlighted && (
            <div
              ref={mirror}
              aria-hidden="true"
              style={{
                ...FIELD_FONT,
                position: 'absolute',
                inset: 0,
                overflow: 'hidden',
                whiteSpace: 'pre-wrap',
                overflowWrap: 'anywhere',
                color: 'transparent',
                scrollbarGutter: 'stable',
                pointerEvents: 'none',
              }}
            >
              {splitMentions(value, mentions).map((piece, index) =>
                piece.mention === undefined ? (
                  <Fragment key={index}>{piece.text}</Fragment>
                ) : (
                  <span key={index} style={{ background: HIGHLIGHT, borderRadius: 4, boxShadow: `0 0 0 2px ${HIGHLIGHT}`, boxDecorationBreak: 'clone', WebkitBoxDecorationBreak: 'clone' }}>
                    {piece.text}
                  </span>
                ),
              )}
              {'\u200b'}
            </div>
          )}
          <textarea
            ref={field}
            className="ds-scroll"
            rows={1}
            name={name}
            value={value}
            placeholder={placeholderFit.shown}
            // Named by the whole placeholder, however much of it shows.
            aria-label={placeholderFit.shown === placeholder ? undefined : placeholder}
            autoComplete="off"
            onChange={onChange}
            readOnly={!onChange}
            onKeyDown={handleKeyDown}
            onPaste={handlePaste}
            onScroll={(event) => {
              if (mirror.current) mirror.current.scrollTop = event.currentTarget.scrollTop;
            }}
            style={{
              ...FIELD_FONT,
              position: 'relative',
              display: 'block',
              width: '100%',
              height: EMPTY_HEIGHT,
              border: 0,
              outline: 'none',
              resize: 'none',
              background: 'transparent',
              color: 'var(--text-primary)',
              scrollbarGutter: highlighted ? 'stable' : undefined,
              boxShadow: 'none',
            }}
          />
        </div>
        {ownLine && <span data-spacer="" style={{ flex: 1 }} />}
        {slot}
        {onDictate && (
          <button
            type="button"
            title={dictating ? 'Arrêter la dictée' : 'Dicter'}
            aria-label={dictating ? 'Arrêter la dictée' : 'Dicter'}
            onClick={onDictate}
            style={{
              ...DISC,
              background: dictating ? 'var(--danger)' : 'var(--surface-control)',
              color: dictating ? 'var(--text-on-accent)' : 'var(--icon-default)',
              animation: dictating ? 'dsMicPulse 1.5s infinite' : undefined,
            }}
          >
            <Icon name="mic" size={22} />
          </button>
        )}
        <ActionButton busy={busy} stopping={stopping} canStop={Boolean(onStop) && empty} deposits={deposits} onStop={onStop} onSend={onSend} />
      </div>
      <span role="status" style={VISUALLY_HIDDEN}>
        {busy ? 'Réponse en cours' : ''}
      </span>
    </div>
  );
}

function AttachButton({ onAttach }: { onAttach: () => void }) {
  return (
    <button
      type="button"
      title="Ajouter au contexte"
      aria-label="Ajouter au contexte"
      onClick={onAttach}
      style={{ display: 'grid', placeItems: 'center', flex: 'none', width: 28, height: 28, border: 0, padding: 0, background: 'transparent', cursor: 'pointer', color: 'var(--icon-quiet)' }}
    >
      <Icon name="plus" size={20} />
    </button>
  );
}

/** Read by assistive technology, not drawn. */
export const VISUALLY_HIDDEN: CSSProperties = {
  position: 'absolute',
  width: 1,
  height: 1,
  overflow: 'hidden',
  clip: 'rect(0 0 0 0)',
  whiteSpace: 'nowrap',
};
