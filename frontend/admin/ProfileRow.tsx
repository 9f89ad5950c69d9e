// One settings row of the profile and company screens: a label, its content, and an optional action.
import type { CSSProperties, InputHTMLAttributes, ReactNode } from 'react';
import { Button, textSize } from '../frame/kit';

export interface ProfileRowProps {
  label: ReactNode;
  children?: ReactNode;
  action?: ReactNode;
  editing?: boolean;
  /** The content takes the row's whole width under the label. */
  wide?: boolean;
  style?: CSSProperties;
}

export function ProfileRow({ label, children, action, editing = false, wide = false, style }: ProfileRowProps) {
  const className = ['profile-row', editing && 'profile-row--editing', wide && 'profile-row--wide'].filter(Boolean).join(' ');
  return (
    <div
      className={className}
      style={style}
    >
      <h3 className="profile-row-label" style={{ margin: 0, fontSize: textSize('md'), fontWeight: 600, color: 'var(--text-primary)', paddingTop: 2 }}>
        {label}
      </h3>
      <div className="profile-row-content" style={{ minWidth: 0, display: 'flex', flexDirection: 'column', gap: 6 }}>
        {children}
      </div>
      {action && (
        <div className="profile-row-action">
          {action}
        </div>
      )}
    </div>
  );
}

/** A row's value and hint texts. */
export function ProfileValue({ children, style }: { children: ReactNode; style?: CSSProperties }) {
  return (
    <div className="profile-value" style={{ fontSize: textSize('md'), color: 'var(--text-primary)', overflowWrap: 'anywhere', ...style }}>
      {children}
    </div>
  );
}

export function ProfileHint({ children, id, style }: { children: ReactNode; id?: string; style?: CSSProperties }) {
  return (
    <div className="profile-hint" id={id} style={{ fontSize: textSize('xs'), color: 'var(--text-secondary)', lineHeight: 1.45, ...style }}>
      {children}
    </div>
  );
}

/** An on/off setting saved at once. */
export function Switch({ label, checked, disabled = false, onChange }: { label: string; checked: boolean; disabled?: boolean; onChange: () => void }) {
  return (
    <input
      type="checkbox"
      role="switch"
      aria-label={label}
      checked={checked}
      disabled={disabled}
      onChange={onChange}
      style={{ width: 22, height: 22, margin: 4, accentColor: 'var(--accent)', cursor: disabled ? 'default' : 'pointer' }}
    />
  );
}

/** The text field of a row being edited. */
export function ProfileInput(props: InputHTMLAttributes<HTMLInputElement>) {
  return (
    <input
      {...props}
      style={{ font: 'inherit', fontSize: textSize('lg'), padding: '8px 12px', borderRadius: 'var(--radius-sm)', border: '1px solid var(--border-strong)', background: 'var(--surface-card)', color: 'var(--text-primary)', ...props.style }}
    />
  );
}

/** "Enregistrer" and "Annuler" under a row being edited; both wait while saving. */
export function EditActions({ busy, canSave = true, busyLabel, onSave, onCancel }: { busy: boolean; canSave?: boolean; busyLabel: string; onSave: () => void; onCancel: () => void }) {
  return (
    <div style={{ display: 'flex', gap: 8 }}>
      <Button size="sm" disabled={busy || !canSave} onClick={onSave}>
        {busy ? busyLabel : 'Enregistrer'}
      </Button>
      <Button size="sm" variant="plain" disabled={busy} onClick={onCancel}>
        Annuler
      </Button>
    </div>
  );
}
