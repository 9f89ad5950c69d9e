import { useEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { FaceImage, Icon, PersonAvatar, textSize } from '../kit';

export type MessageFrom = 'other' | 'own' | 'assistant';

/** What a copied message holds: its plain text, and optionally its formatted version. */
export interface CopyPayload {
  text: string;
  html?: string;
}

export interface MessageBubbleProps {
  children?: ReactNode;
  from: MessageFrom;
  author?: ReactNode;
  when?: ReactNode;
  face?: string;
  assistantName?: string;
  /** Another person's name, for their avatar beside the bubble. */
  avatarName?: string;
  meta?: ReactNode;
  footer?: ReactNode;
  copy?: CopyPayload;
  mobile?: boolean;
  maxWidth?: CSSProperties['maxWidth'];
  style?: CSSProperties;
}

const COPIED_MS = 2000;

/** The bubble's markup without what copies leave out (temporary image addresses, buttons). */
function copyableHtml(element: HTMLElement): string {
  const clone = element.cloneNode(true) as HTMLElement;
  clone.querySelectorAll('[data-copy-ignore]').forEach((ignored) => ignored.remove());
  return clone.innerHTML;
}

/** Writes the message as formatted text and plain text where the browser can, else as plain text. */
export async function copyMessage(payload: CopyPayload, content: HTMLElement | null): Promise<void> {
  const clipboard = navigator.clipboard;
  if (typeof ClipboardItem !== 'undefined' && clipboard?.write) {
    const html = payload.html ?? (content ? copyableHtml(content) : '');
    await clipboard.write([
      new ClipboardItem({
        'text/html': new Blob([html], { type: 'text/html' }),
        'text/plain': new Blob([payload.text], { type: 'text/plain' }),
      }),
    ]);
    return;
  }
  await clipboard.writeText(payload.text);
}

function CopyButton({ payload, content, mobile }: { payload: CopyPayload; content: () => HTMLElement | null; mobile: boolean }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const copy = async () => {
    try {
      await copyMessage(payload, content());
      if (mounted.current) setCopied(true);
    } catch {
      // Clipboard refusals stay silent: the message is still on screen to select.
    }
  };

  return (
    <span className={`ds-bubble-copy${copied || mobile ? ' is-on' : ''}`} data-copy-ignore="">
      <button type="button" aria-label="Copier le message" title="Copier le message" onClick={copy}>
        <Icon name={copied ? 'check' : 'copy'} size={16} />
      </button>
      <span role="status" className="ds-bubble-live">
        {copied ? 'Copié' : ''}
      </span>
    </span>
  );
}

const LINE_ABOVE: CSSProperties = {
  display: 'flex',
  alignItems: 'center',
  gap: 8,
  fontSize: textSize('xs'),
  fontWeight: 600,
  color: 'var(--text-secondary)',
};

function bubbleLook(own: boolean, mobile: boolean, copy = false): CSSProperties {
  const [vertical, horizontal] = mobile ? [12, 16] : [14, 20];
  const corners = own ? (mobile ? 'var(--bubble-own-m)' : 'var(--bubble-own)') : mobile ? 'var(--bubble-other-m)' : 'var(--bubble-other)';
  return {
    background: own ? 'var(--accent-tonal)' : 'var(--surface-card)',
    color: own ? 'var(--accent-tonal-text)' : 'var(--text-primary)',
    borderRadius: corners,
    // One shorthand with room for the copy button on the right: a longhand beside it would win or lose by order.
    padding: `${vertical}px ${horizontal + (copy ? 32 : 0)}px ${vertical}px ${horizontal}px`,
    fontSize: textSize(mobile ? 'lg' : 'xl'),
    boxShadow: 'none',
  };
}

/** One message of a conversation: the line above it, the bubble with its copy button, and what follows it. */
export function MessageBubble({
  children,
  from,
  author,
  when,
  face = 'avatar-01',
  assistantName,
  avatarName,
  meta,
  footer,
  copy,
  mobile = false,
  maxWidth,
  style,
}: MessageBubbleProps) {
  const own = from === 'own';
  const content = useRef<HTMLDivElement>(null);
  const look = bubbleLook(own, mobile, Boolean(copy));
  const above =
    from === 'assistant' ? (
      <div style={LINE_ABOVE}>
        {!mobile && <FaceImage face={face} size={24} name={assistantName} />}
        {author}
        {meta}
      </div>
    ) : from === 'other' ? (
      <div style={LINE_ABOVE}>
        {author}
        {when !== undefined && <> · {when}</>}
      </div>
    ) : author !== undefined ? (
      <div style={{ ...LINE_ABOVE, justifyContent: 'flex-end' }}>{author}</div>
    ) : null;

  const column = (
    <div
      style={{
        display: 'flex',
        flexDirection: 'column',
        gap: 6,
        width: '100%',
        maxWidth: maxWidth ?? (mobile ? '100%' : own ? 560 : 768),
        minWidth: 0,
        marginLeft: own ? 'auto' : undefined,
        alignItems: own ? 'flex-end' : 'stretch',
        ...(avatarName && from === 'other' && !mobile ? null : style),
      }}
    >
      {above}
      <div
        className="ds-bubble"
        style={{
          ...look,
          position: 'relative',
          lineHeight: 'var(--leading-normal)',
          minWidth: 0,
          maxWidth: '100%',
        }}
      >
        <div ref={content}>{children}</div>
        {copy && <CopyButton payload={copy} content={() => content.current} mobile={mobile} />}
      </div>
      {footer}
    </div>
  );

  if (avatarName && from === 'other' && !mobile) {
    return (
      <div style={{ display: 'flex', alignItems: 'flex-start', gap: 12, ...style }}>
        <PersonAvatar name={avatarName} size={34} />
        {column}
      </div>
    );
  }
  return column;
}

export interface DictatedMessageProps {
  children?: ReactNode;
  label?: ReactNode;
  mobile?: boolean;
  maxWidth?: number;
  style?: CSSProperties;
}

/** A message the person dictated, shown as their own message under a small note saying so. */
export function DictatedMessage({ children, label = 'Dicté, puis transcrit', mobile = false, maxWidth = 560, style }: DictatedMessageProps) {
  return (
    <div
      style={{
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'flex-end',
        gap: 6,
        marginLeft: 'auto',
        maxWidth: `min(100%, ${maxWidth}px)`,
        ...style,
      }}
    >
      <div style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: textSize('2xs'), fontWeight: 600, color: 'var(--text-secondary)' }}>
        <Icon name="mic" size={14} />
        {label}
      </div>
      <div style={{ ...bubbleLook(true, mobile), lineHeight: 1.45 }}>{children}</div>
    </div>
  );
}
