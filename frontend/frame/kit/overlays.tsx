import { useEffect, useId, useLayoutEffect, useRef, useState } from 'react';
import type { CSSProperties, KeyboardEvent as ReactKeyboardEvent, ReactNode, RefObject } from 'react';
import { createPortal } from 'react-dom';
import type { VirtualElement } from '@floating-ui/react-dom';
import { Button } from './buttons';
import { Eyebrow } from './surfaces';
import { TRUNCATE } from './basics';
import { Icon } from './icon';

// Dialogs

export type DialogTone = 'success' | 'danger' | 'info' | 'warning' | 'neutral';

const DIALOG_TONES: Record<Exclude<DialogTone, 'neutral'>, { bg: string; color: string; icon: string }> = {
  success: { bg: 'var(--success-bg)', color: 'var(--success)', icon: 'circle-check' },
  danger: { bg: 'var(--danger-bg)', color: 'var(--danger)', icon: 'circle-alert' },
  info: { bg: 'var(--info-bg)', color: 'var(--info)', icon: 'info' },
  warning: { bg: 'var(--warning-bg)', color: 'var(--warning)', icon: 'triangle-alert' },
};

const FOCUSABLE = [
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'button:not([disabled])',
  'a[href]',
  '[tabindex="0"]',
].join(',');

/** The elements a person can reach with Tab inside a container, in document order. */
export function focusableIn(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => !element.closest('fieldset[disabled], [hidden], [inert], [aria-hidden="true"]'),
  );
}

/** Only the last modal dialog of the document reacts to Escape and keeps the focus. */
export function isTopDialog(dialog: HTMLElement | null): boolean {
  if (!dialog) return false;
  const dialogs = document.querySelectorAll('[role="dialog"][aria-modal="true"]');
  return dialogs[dialogs.length - 1] === dialog;
}

/**
 * A modal dialog's focus: taken on opening and given back on closing; while the dialog is the topmost one,
 * Escape closes it, Tab and Shift+Tab cycle inside it, and focus that leaves it is brought back.
 */
export function useModalFocus(dialogRef: RefObject<HTMLElement | null>, onClose: () => void): void {
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;
  useLayoutEffect(() => {
    const dialog = dialogRef.current!;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    (focusableIn(dialog)[0] ?? dialog).focus();

    const onKeyDown = (event: KeyboardEvent) => {
      if (!isTopDialog(dialog)) return;
      if (event.key === 'Escape') {
        onCloseRef.current();
        return;
      }
      if (event.key !== 'Tab') return;
      const focusable = focusableIn(dialog);
      const first = focusable[0];
      const last = focusable[focusable.length - 1];
      const active = document.activeElement;
      if (!first || !last) {
        event.preventDefault();
        dialog.focus();
      } else if (event.shiftKey && (active === first || active === dialog || !dialog.contains(active))) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (active === last || active === dialog || !dialog.contains(active))) {
        event.preventDefault();
        first.focus();
      }
    };
    const onFocusIn = (event: FocusEvent) => {
      if (!isTopDialog(dialog) || dialog.contains(event.target as Node)) return;
      (focusableIn(dialog)[0] ?? dialog).focus();
    };
    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('focusin', onFocusIn);
    return () => {
      document.removeEventListener('keydown', onKeyDown);
      document.removeEventListener('focusin', onFocusIn);
      if (previous?.isConnected) previous.focus();
    };
  }, [dialogRef]);
}

export interface ModalProps {
  open: boolean;
  onClose: () => void;
  tone?: DialogTone;
  icon?: string;
  title?: ReactNode;
  children?: ReactNode;
  actions?: ReactNode;
  closeOnBackdrop?: boolean;
  maxWidth?: number;
  style?: CSSProperties;
}

/** The modal dialog (classes ds-overlay and ds-modal), with its focus trap; dialogs stack. */
export function Modal(props: ModalProps) {
  if (!props.open) return null;
  return createPortal(<OpenModal {...props} />, document.body);
}

function OpenModal({ onClose, tone = 'neutral', icon, title, children, actions, closeOnBackdrop = true, maxWidth = 400, style }: ModalProps) {
  const dialogRef = useRef<HTMLDivElement>(null);
  const titleId = useId();
  useModalFocus(dialogRef, onClose);
  useLayoutEffect(() => {
    const overflow = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    return () => {
      document.body.style.overflow = overflow;
    };
  }, []);

  const toned = tone === 'neutral' ? null : DIALOG_TONES[tone];
  return (
    <div
      className="ds-overlay"
      onMouseDown={(event) => {
        if (closeOnBackdrop && event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={dialogRef}
        className="ds-modal"
        role="dialog"
        aria-modal="true"
        aria-labelledby={title ? titleId : undefined}
        tabIndex={-1}
        style={{
          width: '100%',
          maxWidth,
          maxHeight: 'calc(100vh - 48px)',
          overflowY: 'auto',
          background: 'var(--surface-card)',
          borderRadius: 'var(--radius-lg)',
          boxShadow: 'var(--shadow-float)',
          padding: 26,
          textAlign: 'left',
          outline: 'none',
          ...style,
        }}
      >
        {toned && (
          <div
            style={{
              width: 52,
              height: 52,
              marginBottom: 18,
              borderRadius: 'var(--radius-md)',
              background: toned.bg,
              color: toned.color,
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'center',
            }}
          >
            <Icon name={icon ?? toned.icon} size={26} strokeWidth={2} />
          </div>
        )}
        {!toned && icon && <Icon name={icon} size={26} strokeWidth={2} style={{ marginBottom: 18 }} />}
        {title && (
          <h2 id={titleId} style={{ margin: 0, fontSize: 20, fontWeight: 700, letterSpacing: 'var(--tracking-heading)', lineHeight: 1.25 }}>
            {title}
          </h2>
        )}
        {children !== undefined && children !== null && (
          <div style={{ fontSize: 15, lineHeight: 1.55, color: 'var(--text-secondary)', marginTop: title ? 10 : 0 }}>{children}</div>
        )}
        {actions && (
          <div style={{ display: 'flex', flexWrap: 'wrap', justifyContent: 'flex-end', gap: 10, marginTop: 24 }}>{actions}</div>
        )}
      </div>
    </div>
  );
}

export interface ConfirmDialogProps {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
  children?: ReactNode;
  danger?: boolean;
  icon?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  onConfirm: () => void;
  onCancel?: () => void;
}

export function ConfirmDialog({ open, onClose, title, children, danger = false, icon, confirmLabel, cancelLabel = 'Annuler', onConfirm, onCancel }: ConfirmDialogProps) {
  return (
    <Modal
      open={open}
      onClose={onClose}
      tone={danger ? 'danger' : 'neutral'}
      icon={icon}
      title={title}
      actions={
        <>
          <Button variant="plain" onClick={onCancel ?? onClose}>
            {cancelLabel}
          </Button>
          <Button variant={danger ? 'danger' : 'primary'} onClick={onConfirm}>
            {confirmLabel ?? (danger ? 'Supprimer' : 'Confirmer')}
          </Button>
        </>
      }
    >
      {children}
    </Modal>
  );
}

export interface PromptDialogProps {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
  children?: ReactNode;
  label?: string;
  value?: string;
  placeholder?: string;
  hint?: ReactNode;
  confirmLabel?: string;
  cancelLabel?: string;
  onConfirm: (text: string) => void;
  onCancel?: () => void;
}

export function PromptDialog({ open, onClose, title, children, label, value = '', placeholder, hint, confirmLabel = 'Enregistrer', cancelLabel = 'Annuler', onConfirm, onCancel }: PromptDialogProps) {
  const [text, setText] = useState(value);
  const inputRef = useRef<HTMLInputElement>(null);
  const inputId = useId();

  useEffect(() => {
    if (!open) return;
    setText(value);
    const frame = requestAnimationFrame(() => {
      inputRef.current?.focus();
      inputRef.current?.select();
    });
    return () => cancelAnimationFrame(frame);
    // Only an opening resets the field; a new value while open would overwrite the typing.
  }, [open]);

  return (
    <Modal
      open={open}
      onClose={onClose}
      title={title}
      actions={
        <>
          <Button variant="plain" onClick={onCancel ?? onClose}>
            {cancelLabel}
          </Button>
          <Button onClick={() => onConfirm(text)}>{confirmLabel}</Button>
        </>
      }
    >
      {children}
      <div style={{ display: 'flex', flexDirection: 'column', gap: 6, marginTop: children ? 14 : 0 }}>
        {label && (
          <label htmlFor={inputId} style={{ fontSize: 13, fontWeight: 600, color: 'var(--text-secondary)' }}>
            {label}
          </label>
        )}
        <input
          ref={inputRef}
          id={inputId}
          className="ds-input"
          value={text}
          placeholder={placeholder}
          aria-label={label ? undefined : placeholder}
          autoComplete="off"
          autoCorrect="off"
          spellCheck={false}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              onConfirm(text);
            }
          }}
          style={{
            height: 'var(--control-h-md)',
            padding: '0 16px',
            borderRadius: 'var(--radius-sm)',
            border: '1px solid var(--border-strong)',
            background: 'var(--surface-card)',
            color: 'var(--text-primary)',
            fontSize: 16,
            fontFamily: 'var(--font-sans)',
          }}
        />
        {hint && <div style={{ fontSize: 12.5, color: 'var(--text-tertiary)' }}>{hint}</div>}
      </div>
    </Modal>
  );
}

// Menus

/** A point of the window (where a pointer pressed, say) as the reference a menu is placed against. */
export function pointAt({ x, y }: { x: number; y: number }): VirtualElement {
  const point = { x, y, left: x, top: y, right: x, bottom: y, width: 0, height: 0 };
  return { getBoundingClientRect: () => point };
}

export interface MenuItem {
  icon?: ReactNode;
  label: ReactNode;
  onClick?: () => void;
  disabled?: boolean;
  hint?: ReactNode;
  title?: string;
  trailing?: ReactNode;
}

export interface MenuGroup {
  label?: ReactNode;
  items: readonly MenuItem[];
}

export interface MenuProps {
  groups: readonly MenuGroup[];
  width?: number | string;
  rowHeight?: number;
  style?: CSSProperties;
}

/** Arrow keys move between the menu's buttons. */
function moveInMenu(event: ReactKeyboardEvent<HTMLElement>) {
  const keys = ['ArrowDown', 'ArrowUp', 'Home', 'End'];
  if (!keys.includes(event.key)) return;
  const buttons = Array.from(event.currentTarget.querySelectorAll<HTMLElement>('button:not([disabled])'));
  if (!buttons.length) return;
  event.preventDefault();
  const at = buttons.indexOf(document.activeElement as HTMLElement);
  const next =
    event.key === 'Home' ? 0 : event.key === 'End' ? buttons.length - 1 : event.key === 'ArrowDown' ? (at + 1) % buttons.length : (at - 1 + buttons.length) % buttons.length;
  buttons[next]!.focus();
}

export function Menu({ groups, width = 250, rowHeight = 38, style }: MenuProps) {
  const [hintShown, setHintShown] = useState<string | null>(null);
  const hintId = useId();
  return (
    <div
      role="menu"
      onKeyDown={moveInMenu}
      style={{
        // A width in pixels is the least: the menu grows to show its entries whole, as far as its container allows.
        ...(typeof width === 'number' ? { width: 'max-content', minWidth: width } : { width }),
        maxWidth: '100%',
        background: 'var(--surface-card)',
        borderRadius: 'var(--radius-md)',
        boxShadow: 'var(--shadow-card)',
        border: 'var(--hairline)',
        padding: 6,
        ...style,
      }}
    >
      {groups.map((group, groupIndex) => (
        <div
          key={groupIndex}
          role="group"
          aria-label={typeof group.label === 'string' ? group.label : undefined}
          style={groupIndex ? { borderTop: 'var(--hairline)', marginTop: 6, paddingTop: 6 } : undefined}
        >
          {group.label && <Eyebrow style={{ padding: '6px 12px 4px' }}>{group.label}</Eyebrow>}
          {group.items.map((item, itemIndex) => {
            const key = `${groupIndex}-${itemIndex}`;
            const hintOpen = hintShown === key;
            const rowTitle = typeof item.hint === 'string' ? item.hint : (item.title ?? (typeof item.label === 'string' ? item.label : undefined));
            const rowStyle: CSSProperties = {
              display: 'flex',
              alignItems: 'center',
              gap: 11,
              width: '100%',
              minHeight: rowHeight,
              padding: '6px 12px',
              borderRadius: 'var(--radius-sm)',
              fontSize: 15,
              textAlign: 'left',
              color: item.disabled ? 'var(--text-tertiary)' : 'var(--text-primary)',
              background: 'transparent',
              border: 0,
              font: 'inherit',
              fontFamily: 'var(--font-sans)',
            };
            const content = (
              <>
                {item.icon}
                <span style={{ display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0, gap: 2 }}>
                  <span style={TRUNCATE}>{item.label}</span>
                  {item.disabled && item.hint && hintOpen && (
                    // Wraps within the menu's width rather than widening it.
                    <span id={`${hintId}-${key}`} style={{ width: 0, minWidth: '100%', fontSize: 13, color: 'var(--text-secondary)', whiteSpace: 'normal' }}>
                      {item.hint}
                    </span>
                  )}
                </span>
                {item.trailing && (
                  <span style={{ fontFamily: 'var(--font-mono)', fontSize: 13, color: 'var(--text-secondary)', flex: 'none' }}>{item.trailing}</span>
                )}
              </>
            );
            if (item.disabled && item.hint) {
              return (
                <button
                  key={key}
                  type="button"
                  role="menuitem"
                  aria-disabled="true"
                  aria-expanded={hintOpen}
                  aria-describedby={hintOpen ? `${hintId}-${key}` : undefined}
                  title={rowTitle}
                  className="ds-menu-item"
                  onClick={() => setHintShown(hintOpen ? null : key)}
                  style={{ ...rowStyle, cursor: 'pointer', fontSize: 15 }}
                >
                  {content}
                </button>
              );
            }
            if (item.onClick && !item.disabled) {
              return (
                <button
                  key={key}
                  type="button"
                  role="menuitem"
                  title={rowTitle}
                  className="ds-menu-item ds-hover"
                  onClick={item.onClick}
                  style={{ ...rowStyle, cursor: 'pointer', fontSize: 15 }}
                >
                  {content}
                </button>
              );
            }
            return (
              <div key={key} role="menuitem" aria-disabled={item.disabled || undefined} title={rowTitle} style={rowStyle}>
                {content}
              </div>
            );
          })}
        </div>
      ))}
    </div>
  );
}

export interface ActionMenuProps {
  groups: readonly MenuGroup[];
  width?: number;
  align?: 'right' | 'left';
  size?: 'sm' | 'md';
  label?: string;
  style?: CSSProperties;
}

const VIEWPORT_MARGIN = 12;

/**
 * How far a popup moves sideways to stay 12 pixels inside the window (one opened by a control near a phone's
 * edge, for instance), measured when it opens, where it lies before any move.
 */
export function useInsideWindow(popup: RefObject<HTMLElement | null>, open: boolean): number {
  const [shift, setShift] = useState(0);
  useLayoutEffect(() => {
    if (!open || !popup.current) return setShift(0);
    const { left, right } = popup.current.getBoundingClientRect();
    setShift(left < VIEWPORT_MARGIN ? VIEWPORT_MARGIN - left : Math.min(0, window.innerWidth - VIEWPORT_MARGIN - right));
  }, [popup, open]);
  return shift;
}

/** A "more" button that opens a menu of further actions. */
export function ActionMenu({ groups, width = 250, align = 'right', size = 'sm', label = 'Autres actions', style }: ActionMenuProps) {
  const [open, setOpen] = useState(false);
  const wrapRef = useRef<HTMLSpanElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const popupRef = useRef<HTMLDivElement>(null);
  const side = size === 'md' ? 40 : 34;
  const shift = useInsideWindow(popupRef, open);

  useEffect(() => {
    if (!open) return;
    popupRef.current?.querySelector<HTMLElement>('button:not([disabled])')?.focus();
    const onPointerDown = (event: PointerEvent) => {
      if (!wrapRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', onPointerDown);
    return () => document.removeEventListener('pointerdown', onPointerDown);
  }, [open]);

  const closingGroups = groups.map((group) => ({
    ...group,
    items: group.items.map((item) =>
      item.onClick && !item.disabled
        ? {
            ...item,
            onClick: () => {
              setOpen(false);
              item.onClick!();
            },
          }
        : item,
    ),
  }));

  return (
    <span ref={wrapRef} style={{ position: 'relative', display: 'inline-flex', ...style }}>
      <Button
        ref={buttonRef}
        variant="plain"
        size="sm"
        label={label}
        onClick={() => setOpen((was) => !was)}
        style={{ width: side, height: side, minHeight: side, padding: 0 }}
        iconLeft={<Icon name="more-horizontal" size={18} />}
      />
      {open && (
        <div
          ref={popupRef}
          onKeyDown={(event) => {
            if (event.key !== 'Escape') return;
            event.stopPropagation();
            setOpen(false);
            buttonRef.current?.focus();
          }}
          style={{
            position: 'absolute',
            top: 'calc(100% + 6px)',
            [align === 'left' ? 'left' : 'right']: 0,
            zIndex: 30,
            width: 'max-content',
            minWidth: width,
            maxWidth: `calc(100vw - ${2 * VIEWPORT_MARGIN}px)`,
            transform: shift ? `translateX(${shift}px)` : undefined,
          }}
        >
          <Menu groups={closingGroups} width="100%" />
        </div>
      )}
    </span>
  );
}

// Toasts

export interface ToastProps {
  tone?: 'success' | 'info' | string;
  title?: ReactNode;
  children?: ReactNode;
  duration?: number;
  onClose: () => void;
}

export const TOAST_LEAVE_MS = 240;

/** A toast (class ds-toast): shown, then leaving, then closed through onClose. */
export function Toast({ tone = 'success', title, children, duration = 3200, onClose }: ToastProps) {
  const [leaving, setLeaving] = useState(false);
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  useEffect(() => {
    if (!duration) return;
    const timer = setTimeout(() => setLeaving(true), duration);
    return () => clearTimeout(timer);
  }, [duration]);

  useEffect(() => {
    if (!leaving) return;
    const timer = setTimeout(() => onCloseRef.current(), TOAST_LEAVE_MS);
    return () => clearTimeout(timer);
  }, [leaving]);

  const info = tone === 'info';
  return (
    <div role="status" className={`ds-toast ${leaving ? 'ds-toast-out' : 'ds-toast-in'}`}>
      <span
        style={{
          width: 26,
          height: 26,
          flex: 'none',
          borderRadius: '50%',
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          background: info ? 'var(--info-bg)' : 'var(--success-bg)',
          color: info ? 'var(--info)' : 'var(--success)',
        }}
      >
        <Icon name={info ? 'info' : 'circle-check'} size={16} strokeWidth={2.2} />
      </span>
      <div style={{ flex: 1, minWidth: 0 }}>
        {title && <div style={{ fontSize: 14.5, fontWeight: 600 }}>{title}</div>}
        {children !== undefined && children !== null && (
          <div style={{ fontSize: 13, color: 'var(--text-secondary)', lineHeight: 1.45, marginTop: title ? 3 : 0 }}>{children}</div>
        )}
      </div>
      <button
        type="button"
        aria-label="Fermer"
        onClick={() => setLeaving(true)}
        style={{
          flex: 'none',
          width: 24,
          height: 24,
          border: 0,
          padding: 0,
          borderRadius: '50%',
          background: 'transparent',
          color: 'var(--icon-quiet)',
          cursor: 'pointer',
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
        }}
      >
        <Icon name="x" size={16} />
      </button>
    </div>
  );
}

export function ToastViewport({ children, style }: { children?: ReactNode; style?: CSSProperties }) {
  return (
    <div className="ds-toast-viewport" style={style}>
      {children}
    </div>
  );
}
