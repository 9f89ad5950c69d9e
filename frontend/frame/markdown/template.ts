// View templates: declarative cards that tools and document types describe as data, filled from a record.

/** One block of a view template: its `type`, its `children` and the fields of its type. */
export interface TemplateBlock {
  type: string;
  children?: unknown[];
  /** In a list, repeats the block once per item of the list this placeholder names, with `item` bound. */
  $repeat?: string;
  [field: string]: unknown;
}

export type ViewTemplate = TemplateBlock;

const PLACEHOLDER = /\$\{([^}]*)\}/g;
const ONLY_PLACEHOLDER = /^\$\{([^}]*)\}$/;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The value at a dot-separated path of the data; own fields only, so a path never reaches prototypes. */
export function valueAt(data: unknown, path: string): unknown {
  let value = data;
  for (const key of path.trim().split('.')) {
    if (typeof value !== 'object' || value === null || !Object.hasOwn(value, key)) return undefined;
    value = (value as Record<string, unknown>)[key];
  }
  return value;
}

/** The text a value shows as: nothing for an absent value. */
export function textOf(value: unknown): string {
  if (value === undefined || value === null) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean' || typeof value === 'bigint') return String(value);
  return JSON.stringify(value);
}

function expandText(text: string, data: unknown): unknown {
  const only = ONLY_PLACEHOLDER.exec(text);
  if (only) return valueAt(data, only[1] ?? '');
  return text.replace(PLACEHOLDER, (_whole, path: string) => textOf(valueAt(data, path)));
}

function expandList(list: readonly unknown[], data: unknown): unknown[] {
  const expanded: unknown[] = [];
  for (const element of list) {
    if (isObject(element) && '$repeat' in element) {
      const { $repeat, ...block } = element;
      const items = typeof $repeat === 'string' ? expandText($repeat, data) : undefined;
      if (!Array.isArray(items)) continue;
      for (const item of items) expanded.push(expandTemplate(block, { ...(isObject(data) ? data : {}), item }));
    } else {
      expanded.push(expandTemplate(element, data));
    }
  }
  return expanded;
}

/** Fills a template (or any part of one) from the data: placeholders replaced, repeated blocks multiplied. */
export function expandTemplate(value: unknown, data: unknown): unknown {
  if (typeof value === 'string') return expandText(value, data);
  if (Array.isArray(value)) return expandList(value, data);
  if (isObject(value)) {
    const expanded: Record<string, unknown> = {};
    for (const [key, field] of Object.entries(value)) expanded[key] = expandTemplate(field, data);
    return expanded;
  }
  return value;
}

/** Absent, null, an empty text or an empty list. */
export function isEmpty(value: unknown): boolean {
  return value === undefined || value === null || value === '' || (Array.isArray(value) && value.length === 0);
}

function isTemplate(value: unknown): value is ViewTemplate {
  return isObject(value) && typeof value.type === 'string';
}

/** The card template of a node type from the reference data's templates: `card.<type>`, else `card.default`. */
export function cardTemplateOf(templates: Record<string, unknown>, type: string): ViewTemplate | undefined {
  const own = Object.hasOwn(templates, `card.${type}`) ? templates[`card.${type}`] : undefined;
  if (isTemplate(own)) return own;
  const fallback = Object.hasOwn(templates, 'card.default') ? templates['card.default'] : undefined;
  return isTemplate(fallback) ? fallback : undefined;
}
