import { useId, useRef, useState } from 'react';
import type { ChangeEvent, CSSProperties, InputHTMLAttributes, KeyboardEvent, ReactNode, Ref } from 'react';
import { IconButton } from './buttons';
import { Icon } from './icon';
import { textSize } from './text';

/** The text form of a value, without accents, in lower case: what searches compare. */
export function foldText(value: unknown): string {
  if (value === null || value === undefined) return '';
  return String(value).normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLocaleLowerCase('fr-FR');
}

/** The folded words of a query; none matches everything. */
export function searchWords(query: unknown): string[] {
  return foldText(query).split(/\s+/).filter(Boolean);
}

/** The texts a search looks in, folded together once, for lists searched at every keystroke. */
export function searchHaystack(...texts: unknown[]): string {
  return texts.map(foldText).join(' ');
}

export function haystackHolds(haystack: string, words: readonly string[]): boolean {
  return words.every((word) => haystack.includes(word));
}

/** True when every word of the query occurs somewhere in the texts, accents and capitals aside. */
export function matchesSearch(query: unknown, ...texts: unknown[]): boolean {
  const words = searchWords(query);
  return !words.length || haystackHolds(searchHaystack(...texts), words);
}

function describedBy(id: string, hint: ReactNode, error: ReactNode): string | undefined {
  const ids = [hint ? `${id}-hint` : null, error ? `${id}-error` : null].filter(Boolean);
  return ids.length ? ids.join(' ') : undefined;
}

export interface FormFieldProps {
  label?: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
  htmlFor: string;
  children: ReactNode;
  style?: CSSProperties;
}

export function FormField({ label, hint, error, htmlFor, children, style }: FormFieldProps) {
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 6, ...style }}>
      {label && (
        <label htmlFor={htmlFor} style={{ fontSize: textSize('xs'), fontWeight: 600, color: 'var(--text-secondary)' }}>
          {label}
        </label>
      )}
      {children}
      {hint && (
        <div id={`${htmlFor}-hint`} style={{ fontSize: textSize('sm'), color: 'var(--text-secondary)', lineHeight: 'var(--leading-normal)' }}>
          {hint}
        </div>
      )}
      {error && (
        <div id={`${htmlFor}-error`} role="alert" style={{ fontSize: textSize('sm'), color: 'var(--danger)', lineHeight: 'var(--leading-normal)' }}>
          {error}
        </div>
      )}
    </div>
  );
}

const CONTROL_BOX: CSSProperties = {
  width: '100%',
  height: 'var(--control-h-md)',
  padding: '0 18px',
  borderRadius: 'var(--radius-sm)',
  border: '1px solid var(--border-strong)',
  background: 'var(--surface-card)',
  color: 'var(--text-primary)',
  fontSize: textSize('xl'),
  fontFamily: 'var(--font-sans)',
};

export interface TextFieldProps {
  label?: ReactNode;
  value?: string;
  name?: string;
  type?: string;
  onChange?: (event: ChangeEvent<HTMLInputElement>) => void;
  onCommit?: (value: string) => void;
  placeholder?: string;
  hint?: ReactNode;
  error?: ReactNode;
  mono?: boolean;
  autoComplete?: string;
  style?: CSSProperties;
}

export function TextField({ label, value = '', name, type = 'text', onChange, onCommit, placeholder, hint, error, mono = false, autoComplete = 'off', style }: TextFieldProps) {
  const id = useId();
  const number = type === 'number';
  return (
    <FormField label={label} hint={hint} error={error} htmlFor={id} style={style}>
      <input
        id={id}
        className="ds-input"
        name={name}
        type={number ? 'text' : type}
        inputMode={number ? 'decimal' : undefined}
        value={value}
        placeholder={placeholder}
        autoComplete={autoComplete}
        autoCorrect="off"
        spellCheck={false}
        aria-invalid={error ? true : undefined}
        aria-describedby={describedBy(id, hint, error)}
        onChange={onChange}
        onBlur={(event) => onCommit?.(event.currentTarget.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') onCommit?.(event.currentTarget.value);
        }}
        style={{
          ...CONTROL_BOX,
          borderColor: error ? 'var(--danger)' : 'var(--border-strong)',
          fontFamily: mono ? 'var(--font-mono)' : 'var(--font-sans)',
        }}
      />
    </FormField>
  );
}

export interface PasswordFieldProps {
  label?: ReactNode;
  value?: string;
  name?: string;
  onChange?: (event: ChangeEvent<HTMLInputElement>) => void;
  onEnter?: () => void;
  hint?: ReactNode;
  autoComplete?: string;
  style?: CSSProperties;
}

export function PasswordField({ label, value = '', name, onChange, onEnter, hint, autoComplete = 'off', style }: PasswordFieldProps) {
  const id = useId();
  const [shown, setShown] = useState(false);
  return (
    <FormField label={label} hint={hint} htmlFor={id} style={style}>
      <div style={{ position: 'relative' }}>
        <input
          id={id}
          className="ds-input"
          name={name}
          type={shown ? 'text' : 'password'}
          value={value}
          autoComplete={autoComplete}
          autoCorrect="off"
          autoCapitalize="none"
          spellCheck={false}
          aria-describedby={describedBy(id, hint, null)}
          onChange={onChange}
          onKeyDown={(event) => {
            if (event.key === 'Enter') onEnter?.();
          }}
          style={{ ...CONTROL_BOX, paddingRight: 48 }}
        />
        <button
          type="button"
          aria-label={shown ? 'Masquer le mot de passe' : 'Afficher le mot de passe'}
          onClick={() => setShown((was) => !was)}
          className="ds-icon-button"
          style={{
            position: 'absolute',
            right: 5,
            top: '50%',
            transform: 'translateY(-50%)',
            width: 34,
            height: 34,
            border: 0,
            padding: 0,
            borderRadius: '50%',
            background: 'transparent',
            color: 'var(--icon-default)',
            cursor: 'pointer',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          <Icon name={shown ? 'eye-off' : 'eye'} size={18} />
        </button>
      </div>
    </FormField>
  );
}

export interface SelectOption {
  value: string;
  label: string;
}

export interface SelectFieldProps {
  label?: ReactNode;
  value?: string;
  options: readonly SelectOption[];
  placeholder?: string;
  onChange?: (value: string) => void;
  hint?: ReactNode;
  error?: ReactNode;
  disabled?: boolean;
  name?: string;
  style?: CSSProperties;
}

export function SelectField({ label, value = '', options, placeholder, onChange, hint, error, disabled = false, name, style }: SelectFieldProps) {
  const id = useId();
  const selected = options.find((option) => option.value === value);
  return (
    <FormField label={label} hint={hint} error={error} htmlFor={id} style={{ opacity: disabled ? 0.4 : undefined, ...style }}>
      <div style={{ position: 'relative' }}>
        <select
          id={id}
          className="ds-input"
          name={name}
          value={value}
          disabled={disabled}
          title={selected?.label ?? placeholder}
          aria-invalid={error ? true : undefined}
          aria-describedby={describedBy(id, hint, error)}
          onChange={(event) => onChange?.(event.target.value)}
          style={{
            ...CONTROL_BOX,
            padding: '0 46px 0 18px',
            appearance: 'none',
            WebkitAppearance: 'none',
            borderColor: error ? 'var(--danger)' : 'var(--border-strong)',
            color: value === '' ? 'var(--text-secondary)' : 'var(--text-primary)',
            cursor: disabled ? 'default' : 'pointer',
          }}
        >
          {placeholder !== undefined && (
            <option value="" disabled>
              {placeholder}
            </option>
          )}
          {options.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
        <Icon
          name="chevron-down"
          size={18}
          color="var(--icon-default)"
          style={{ position: 'absolute', right: 16, top: '50%', transform: 'translateY(-50%)', pointerEvents: 'none' }}
        />
      </div>
    </FormField>
  );
}

export interface ToggleProps {
  label: ReactNode;
  checked?: boolean;
  onChange?: (checked: boolean) => void;
  hint?: ReactNode;
  disabled?: boolean;
  name?: string;
  style?: CSSProperties;
}

export function Toggle({ label, checked = false, onChange, hint, disabled = false, name, style }: ToggleProps) {
  const id = useId();
  return (
    <label
      htmlFor={id}
      style={{
        display: 'flex',
        alignItems: 'flex-start',
        gap: 12,
        minHeight: 'var(--tap-min)',
        padding: '10px 0',
        cursor: disabled ? 'default' : 'pointer',
        opacity: disabled ? 0.4 : undefined,
        ...style,
      }}
    >
      <input
        id={id}
        type="checkbox"
        className="ds-toggle-input"
        name={name}
        checked={checked}
        disabled={disabled}
        aria-labelledby={`${id}-label`}
        aria-describedby={hint ? `${id}-hint` : undefined}
        onChange={(event) => onChange?.(event.target.checked)}
      />
      <span
        className="ds-toggle-box"
        aria-hidden="true"
        style={{
          flex: 'none',
          width: 24,
          height: 24,
          borderRadius: 6,
          border: `2px solid ${checked ? 'var(--accent)' : 'var(--border-strong)'}`,
          background: checked ? 'var(--accent)' : 'var(--surface-card)',
          color: '#fff',
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
        }}
      >
        {checked && <Icon name="check" size={16} strokeWidth={3} />}
      </span>
      <span style={{ display: 'flex', flexDirection: 'column', gap: 2, minWidth: 0 }}>
        <span id={`${id}-label`} style={{ fontSize: textSize('xl'), color: 'var(--text-primary)', lineHeight: 1.35 }}>
          {label}
        </span>
        {hint && (
          <span id={`${id}-hint`} style={{ fontSize: textSize('sm'), color: 'var(--text-secondary)', lineHeight: 'var(--leading-normal)' }}>
            {hint}
          </span>
        )}
      </span>
    </label>
  );
}

/** What a search field says of the listbox it drives, as a combobox. */
export function comboboxInputProps(listId: string, activeId: string | undefined): InputHTMLAttributes<HTMLInputElement> {
  return { role: 'combobox', 'aria-controls': listId, 'aria-expanded': true, 'aria-autocomplete': 'list', 'aria-activedescendant': activeId };
}

/** The highlighted option after an arrow key, kept within `count` options; null for any other key. */
export function arrowHighlight(key: string, at: number, count: number): number | null {
  if (key !== 'ArrowDown' && key !== 'ArrowUp') return null;
  return Math.max(0, Math.min(count - 1, at + (key === 'ArrowDown' ? 1 : -1)));
}

export interface SearchInputProps {
  value?: string;
  onChange?: (text: string) => void;
  placeholder?: string;
  name?: string;
  label?: string;
  mobile?: boolean;
  autoFocus?: boolean;
  onClose?: () => void;
  closeButton?: boolean;
  onKeyDown?: (event: KeyboardEvent<HTMLInputElement>) => void;
  inputRef?: Ref<HTMLInputElement>;
  /** Extra attributes of the input; the field's own value and handlers stay its own. */
  inputProps?: Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'onKeyDown'>;
  style?: CSSProperties;
}

/** The search field (input class ds-search-input). */
export function SearchInput({
  value = '',
  onChange,
  placeholder,
  name,
  label,
  mobile = false,
  autoFocus = false,
  onClose,
  closeButton = false,
  onKeyDown,
  inputRef,
  inputProps,
  style,
}: SearchInputProps) {
  const accessibleName = label ?? placeholder?.replace(/…$/, '');
  const closes = closeButton && onClose;
  const ownRef = useRef<HTMLInputElement | null>(null);
  const setInput = (element: HTMLInputElement | null) => {
    ownRef.current = element;
    if (typeof inputRef === 'function') inputRef(element);
    else if (inputRef) inputRef.current = element;
  };
  const clear = () => {
    onChange?.('');
    ownRef.current?.focus();
  };
  return (
    <div
      className="ds-search-row"
      style={{ display: 'flex', alignItems: 'center', gap: 2, minHeight: mobile ? 48 : 44, flex: 1, minWidth: 0, ...style }}
    >
      <span style={{ width: 34, height: 34, flex: 'none', display: 'flex', alignItems: 'center', justifyContent: 'center', color: 'var(--text-secondary)' }}>
        <Icon name="search" size={18} />
      </span>
      <input
        {...inputProps}
        ref={setInput}
        className="ds-search-input"
        type="search"
        name={name}
        value={value}
        placeholder={placeholder}
        aria-label={accessibleName}
        autoFocus={autoFocus}
        autoComplete="off"
        autoCorrect="off"
        autoCapitalize="none"
        spellCheck={false}
        enterKeyHint="search"
        onChange={(event) => onChange?.(event.target.value)}
        onKeyDown={(event) => {
          onKeyDown?.(event);
          if (event.defaultPrevented || event.key !== 'Escape') return;
          if (onClose) {
            event.preventDefault();
            onClose();
          } else if (value) {
            onChange?.('');
            event.stopPropagation();
          }
        }}
        style={{
          flex: 1,
          minWidth: 0,
          height: mobile ? 40 : 36,
          padding: '0 12px',
          border: 0,
          background: 'transparent',
          color: 'var(--text-primary)',
          fontSize: textSize(mobile ? 'lg' : 'md'),
          fontFamily: 'var(--font-sans)',
          WebkitAppearance: 'none',
          ...inputProps?.style,
        }}
      />
      {closes ? (
        <IconButton label="Fermer la recherche" size={mobile ? 40 : 32} onClick={onClose}>
          <Icon name="x" size={17} />
        </IconButton>
      ) : value ? (
        <IconButton label="Effacer la recherche" size={mobile ? 40 : 32} onClick={clear}>
          <Icon name="x" size={17} />
        </IconButton>
      ) : null}
    </div>
  );
}
