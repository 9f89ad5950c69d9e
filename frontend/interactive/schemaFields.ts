// A calculator's JSON Schema read as form fields: each property's shape, its starting value, its hint, and
// the conversion of what was typed into the values the server checks.
import type { CalculatorSchema } from '../core/interactive';
import type { Json, JsonObject } from '../core/data/records';

export type FieldControl = 'select' | 'tristate' | 'checkbox' | 'file' | 'text' | 'date' | 'json';

export interface FieldShape {
  key: string;
  title: string;
  type: string;
  nullable: boolean;
  required: boolean;
  control: FieldControl;
  /** a number typed as text: sent as the normalised text, not as a number */
  decimal: boolean;
  options: Json[];
  optionLabels: Record<string, string>;
  unit: string | null;
  description: string | null;
  minimum: number | null;
  maximum: number | null;
  default?: Json;
}

/** What a field holds while being edited: text for typed fields, the value itself for the others. */
export type FieldValue = Json;
export type FormValues = Record<string, FieldValue>;

function objectOf(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

const textOf = (value: unknown) => (typeof value === 'string' && value ? value : null);
const numberOf = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);

function controlOf(type: string, kind: unknown, format: unknown, options: Json[], nullable: boolean): FieldControl {
  if (kind === 'file') return 'file';
  if (options.length > 0) return 'select';
  if (type === 'boolean') return nullable ? 'tristate' : 'checkbox';
  if (type === 'object' || type === 'array') return 'json';
  return format === 'date' ? 'date' : 'text';
}

export function fieldShapes(schema: CalculatorSchema | null | undefined): FieldShape[] {
  const properties = objectOf(schema?.properties) ?? {};
  const required = new Set(Array.isArray(schema?.required) ? schema.required : []);
  return Object.entries(properties).map(([key, raw]) => {
    const property = objectOf(raw) ?? {};
    const members = Array.isArray(property.anyOf) ? property.anyOf.map(objectOf).filter((member) => member !== null) : [];
    const nullable = members.some((member) => member.type === 'null');
    // A nullable property takes its shape from its first member that is not null.
    const shape = { ...(members.find((member) => member.type !== 'null') ?? {}), ...property };
    const type = typeof shape.type === 'string' ? shape.type : 'string';
    const options = Array.isArray(shape.enum) ? (shape.enum as Json[]) : [];
    const labels = objectOf(shape['x-enum-labels']) ?? {};
    return {
      key,
      title: textOf(shape.title) ?? key,
      type,
      nullable,
      required: required.has(key),
      control: controlOf(type, shape['x-kind'], shape.format, options, nullable),
      decimal: shape['x-kind'] === 'decimal',
      options,
      optionLabels: Object.fromEntries(Object.entries(labels).filter(([, label]) => typeof label === 'string')) as Record<string, string>,
      unit: textOf(shape['x-unit']),
      description: textOf(shape.description),
      minimum: numberOf(shape.minimum),
      maximum: numberOf(shape.maximum),
      ...('default' in shape ? { default: shape.default as Json } : {}),
    };
  });
}

/** The value a field starts from: the given one, else the default, the first choice, null, false or an empty text. */
export function initialValue(field: FieldShape, given: Json | undefined): FieldValue {
  let value: Json;
  if (given !== undefined) value = given;
  else if (field.default !== undefined) value = field.default;
  else if (field.options.length > 0) value = field.options[0]!;
  else if (field.nullable) value = null;
  else value = field.type === 'boolean' ? false : '';
  if (value === null) return null;
  if (field.control === 'json') return JSON.stringify(value, null, 2);
  if (field.control === 'text' || field.control === 'date') return typeof value === 'string' ? value : String(value);
  return value;
}

export function initialValues(fields: readonly FieldShape[], given: JsonObject | null | undefined): FormValues {
  return Object.fromEntries(fields.map((field) => [field.key, initialValue(field, given?.[field.key])]));
}

/** A field is required when the schema lists it and it does not take null. */
export function isRequired(field: FieldShape): boolean {
  return field.required && !field.nullable;
}

export function fieldHint(field: FieldShape): string | undefined {
  const parts = [
    field.description,
    field.unit && `Unité : ${field.unit}`,
    field.minimum !== null && `Minimum : ${field.minimum}`,
    field.maximum !== null && `Maximum : ${field.maximum}`,
  ].filter((part): part is string => typeof part === 'string' && part !== '');
  return parts.length > 0 ? parts.join(' · ') : undefined;
}

export function optionLabel(field: FieldShape, option: Json): string {
  const key = typeof option === 'string' ? option : JSON.stringify(option);
  return Object.hasOwn(field.optionLabels, key) ? field.optionLabels[key]! : key;
}

export type Converted = { values: JsonObject } | { error: string };

const numeric = (field: FieldShape) => field.decimal || field.type === 'number' || field.type === 'integer';

/** What was typed, as the server's values; the first field that cannot be read stops it with its message. */
export function convertValues(fields: readonly FieldShape[], values: FormValues): Converted {
  const converted: JsonObject = {};
  for (const field of fields) {
    const value = values[field.key];
    // No file chosen yet: there is no key to send.
    if (value === undefined || (field.control === 'file' && value === '')) continue;
    if (value === null || typeof value !== 'string' || (field.control !== 'text' && field.control !== 'date' && field.control !== 'json')) {
      converted[field.key] = value;
      continue;
    }
    if (value === '' && (field.type !== 'string' || field.decimal)) {
      if (field.nullable) converted[field.key] = null;
      continue;
    }
    if (field.control === 'json') {
      try {
        converted[field.key] = JSON.parse(value) as Json;
      } catch {
        return { error: `Le champ « ${field.title} » doit contenir du JSON valide.` };
      }
      continue;
    }
    if (numeric(field)) {
      const text = value.trim().replaceAll(',', '.');
      const number = Number(text);
      if (text === '' || !Number.isFinite(number) || (field.type === 'integer' && !Number.isInteger(number))) {
        return { error: `Le champ « ${field.title} » doit contenir un nombre valide.` };
      }
      converted[field.key] = field.decimal ? text : number;
      continue;
    }
    converted[field.key] = value;
  }
  return { values: converted };
}
