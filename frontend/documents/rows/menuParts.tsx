// The row menu's building blocks: an entry, a confirmation and the header.
import type { CSSProperties, ReactNode } from 'react';
import { Button, Icon, Text, textSize, TRUNCATE } from '../../frame/kit';

export interface MenuItemProps {
  icon?: ReactNode;
  label: ReactNode;
  detail?: ReactNode;
  trailing?: ReactNode;
  current?: boolean;
  /** A locked choice: shows a lock and answers a click with its reason rather than acting. */
  locked?: boolean;
  disclosure?: boolean;
  danger?: boolean;
  disabled?: boolean;
  onClick?: () => void;
}

export function MenuItem({ icon, label, detail, trailing, current = false, locked = false, disclosure = false, danger = false, disabled = false, onClick }: MenuItemProps) {
  const tone = disabled ? 'var(--text-tertiary)' : danger ? 'var(--danger)' : 'var(--text-primary)';
  return (
    <button
      type="button"
      role="menuitem"
      className="ds-menu-item"
      disabled={disabled}
      aria-current={current || undefined}
      aria-disabled={locked || undefined}
      onClick={onClick}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 11,
        width: '100%',
        minHeight: detail ? 50 : 42,
        padding: '6px 12px',
        border: 0,
        borderRadius: 'var(--radius-sm)',
        background: 'transparent',
        color: tone,
        font: 'inherit',
        fontFamily: 'var(--font-sans)',
        textAlign: 'left',
        cursor: disabled ? 'default' : 'pointer',
      }}
    >
      <span style={{ display: 'inline-flex', justifyContent: 'center', width: 20, flex: 'none', color: danger && !disabled ? 'var(--danger)' : 'var(--icon-default)' }}>
        {icon}
      </span>
      <span style={{ display: 'flex', flexDirection: 'column', flex: '1 1 auto', minWidth: 0, gap: 1 }}>
        <span style={{ ...TRUNCATE, fontSize: textSize('md'), fontWeight: current ? 700 : 550 }}>{label}</span>
        {detail && <span style={{ ...TRUNCATE, fontSize: 11.5, color: 'var(--text-tertiary)' }}>{detail}</span>}
      </span>
      {/* The current value gives way before the entry's own label does. */}
      {trailing && <span style={{ ...TRUNCATE, maxWidth: 112, flex: '0 8 auto', fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>{trailing}</span>}
      {current && <Icon name="check" size={16} strokeWidth={2.4} color="var(--accent)" />}
      {locked && <Icon name="lock" size={14} color="var(--icon-quiet)" />}
      {disclosure && <Icon name="chevron-right" size={16} color="var(--icon-quiet)" />}
    </button>
  );
}

export interface MenuConfirmProps {
  title: ReactNode;
  detail: ReactNode;
  confirmLabel: string;
  busy: boolean;
  danger?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

export function MenuConfirm({ title, detail, confirmLabel, busy, danger = false, onConfirm, onCancel }: MenuConfirmProps) {
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 10, padding: '8px 12px 10px' }}>
      <Text as="div" size="md" weight="bold">{title}</Text>
      <div style={{ fontSize: 13.5, color: 'var(--text-secondary)', lineHeight: 1.4 }}>{detail}</div>
      <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 8 }}>
        <Button variant="plain" size="sm" onClick={onCancel} disabled={busy}>
          Annuler
        </Button>
        <Button
          variant={danger ? 'danger' : 'primary'}
          size="sm"
          onClick={onConfirm}
          disabled={busy}
          iconLeft={busy ? <Icon name="loader-circle" size={15} style={SPINNING} /> : <Icon name="check" size={15} strokeWidth={2.4} />}
        >
          {confirmLabel}
        </Button>
      </div>
    </div>
  );
}

const SPINNING: CSSProperties = { animation: 'ds-spin 0.9s linear infinite' };

export interface MenuHeaderProps {
  /** A sub-view's title; at the root, the row's own tile and lines. */
  title?: string;
  onBack?: () => void;
  icon?: string;
  rowTitle: string;
  line: string;
}

export function MenuHeader({ title, onBack, icon, rowTitle, line }: MenuHeaderProps) {
  if (title !== undefined) {
    return (
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, padding: '4px 4px 8px' }}>
        <button
          type="button"
          onClick={onBack}
          aria-label="Retour"
          className="ds-menu-item"
          style={{ display: 'inline-flex', alignItems: 'center', justifyContent: 'center', width: 32, height: 32, border: 0, borderRadius: 'var(--radius-sm)', background: 'transparent', color: 'var(--icon-default)', cursor: 'pointer' }}
        >
          <Icon name="arrow-left" size={18} />
        </button>
        <Text size="md" weight="bold">{title}</Text>
      </div>
    );
  }
  return (
    <div style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '6px 8px 10px' }}>
      <Icon name={[icon ?? 'file-text', 'file-text']} size={18} tile tileSize={34} />
      {/* Sized by the entries below, not by a long title: it takes what they leave and truncates. */}
      <span style={{ display: 'flex', flexDirection: 'column', flex: '1 1 0', width: 0, minWidth: 0, gap: 2 }}>
        <span style={{ ...TRUNCATE, fontWeight: 650, fontSize: textSize('md') }}>{rowTitle}</span>
        {line && <span style={{ ...TRUNCATE, fontSize: 12.5, color: 'var(--text-secondary)' }}>{line}</span>}
      </span>
    </div>
  );
}
