// The form of a calculator's schema, drawn with the kit's fields in a grid of columns.
import { useId, useRef, useState, type ReactNode } from 'react';
import { failure } from '../core/api';
import { uploadDocument } from '../core/files';
import { Button, FormField, Icon, SelectField, Text, TextField, textSize } from '../frame/kit';
import { fieldHint, isRequired, optionLabel, type FieldShape, type FormValues } from './schemaFields';

const NOT_SET = 'Non renseigné';
const NULL_OPTION = '';

export interface SchemaFormProps {
  fields: readonly FieldShape[];
  values: FormValues;
  onChange: (key: string, value: FormValues[string]) => void;
  /** a name prefix, so that two forms on one page keep their fields apart */
  prefix: string;
  disabled?: boolean;
  /** the space a chosen file is filed into */
  workspace: string;
  empty?: ReactNode;
}

export function SchemaForm({ fields, values, onChange, prefix, disabled = false, workspace, empty }: SchemaFormProps) {
  if (fields.length === 0) return <Text as="p" tone="secondary">{empty}</Text>;
  return (
    <fieldset disabled={disabled} style={{ border: 0, margin: 0, padding: 0, minWidth: 0, opacity: disabled ? 0.55 : undefined }}>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(260px, 1fr))', gap: 16 }}>
        {fields.map((field) => (
          <Field key={field.key} field={field} value={values[field.key] ?? null} onChange={(value) => onChange(field.key, value)} prefix={prefix} workspace={workspace} />
        ))}
      </div>
    </fieldset>
  );
}

function labelOf(field: FieldShape): string {
  return isRequired(field) ? `${field.title} *` : field.title;
}

function Field({ field, value, onChange, prefix, workspace }: { field: FieldShape; value: FormValues[string]; onChange: (value: FormValues[string]) => void; prefix: string; workspace: string }) {
  const name = `calculator_${prefix}_${field.key}`;
  const hint = fieldHint(field);
  switch (field.control) {
    case 'select': {
      const index = field.options.findIndex((option) => JSON.stringify(option) === JSON.stringify(value));
      const options = field.options.map((option, at) => ({ value: String(at), label: optionLabel(field, option) }));
      return (
        <SelectField
          label={labelOf(field)}
          name={name}
          hint={hint}
          value={index < 0 ? NULL_OPTION : String(index)}
          options={field.nullable ? [{ value: NULL_OPTION, label: NOT_SET }, ...options] : options}
          onChange={(chosen) => onChange(chosen === NULL_OPTION ? null : field.options[Number(chosen)]!)}
        />
      );
    }
    case 'tristate':
      return (
        <SelectField
          label={labelOf(field)}
          name={name}
          hint={hint}
          value={value === true ? 'true' : value === false ? 'false' : NULL_OPTION}
          options={[
            { value: NULL_OPTION, label: NOT_SET },
            { value: 'true', label: 'Oui' },
            { value: 'false', label: 'Non' },
          ]}
          onChange={(chosen) => onChange(chosen === NULL_OPTION ? null : chosen === 'true')}
        />
      );
    case 'checkbox':
      return (
        <label style={{ display: 'flex', alignItems: 'center', gap: 10, alignSelf: 'end', minHeight: 'var(--control-h-md)', fontSize: textSize('md') }}>
          <input type="checkbox" name={name} checked={value === true} onChange={(event) => onChange(event.target.checked)} />
          {labelOf(field)}
        </label>
      );
    case 'file':
      return <FileField field={field} value={typeof value === 'string' ? value : null} onChange={onChange} hint={hint} workspace={workspace} />;
    case 'json':
      return <JsonField field={field} name={name} value={typeof value === 'string' ? value : ''} onChange={onChange} hint={hint} />;
    default:
      return (
        <TextField
          label={labelOf(field)}
          name={name}
          type={field.control === 'date' ? 'date' : 'text'}
          value={typeof value === 'string' ? value : ''}
          hint={hint}
          onChange={(event) => onChange(event.target.value)}
        />
      );
  }
}

function JsonField({ field, name, value, onChange, hint }: { field: FieldShape; name: string; value: string; onChange: (value: string) => void; hint?: string }) {
  const id = useId();
  return (
    <FormField label={labelOf(field)} hint={hint} htmlFor={id}>
      <textarea
        id={id}
        name={name}
        className="ds-input"
        rows={4}
        value={value}
        spellCheck={false}
        aria-describedby={hint ? `${id}-hint` : undefined}
        onChange={(event) => onChange(event.target.value)}
        style={{ width: '100%', padding: '10px 14px', borderRadius: 'var(--radius-sm)', border: '1px solid var(--border-strong)', fontFamily: 'var(--font-mono)', fontSize: textSize('xs'), resize: 'vertical' }}
      />
    </FormField>
  );
}

function FileField({ field, value, onChange, hint, workspace }: { field: FieldShape; value: string | null; onChange: (value: string) => void; hint?: string; workspace: string }) {
  const id = useId();
  const input = useRef<HTMLInputElement>(null);
  const [status, setStatus] = useState<string | null>(null);
  const choose = (file: File | undefined) => {
    if (!file) return;
    setStatus(`Dépôt de « ${file.name} »…`);
    uploadDocument(file, workspace).then(
      (uploaded) => {
        onChange(uploaded.key);
        setStatus(`« ${uploaded.title} » déposé.`);
      },
      (error: unknown) => setStatus(failure(error).message || 'Le fichier n’a pas pu être déposé.'),
    );
  };
  return (
    <FormField label={labelOf(field)} hint={hint} htmlFor={id}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 10, flexWrap: 'wrap' }}>
        <Button variant="plain" size="sm" iconLeft={<Icon name="paperclip" size={16} />} onClick={() => input.current?.click()}>
          Choisir un fichier
        </Button>
        {value && <span style={{ fontSize: textSize('xs'), fontFamily: 'var(--font-mono)' }}>{value}</span>}
        <input
          ref={input}
          id={id}
          type="file"
          hidden
          onChange={(event) => {
            choose(event.target.files?.[0]);
            event.target.value = '';
          }}
        />
      </div>
      {status && (
        <span role="status" style={{ fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
          {status}
        </span>
      )}
    </FormField>
  );
}
