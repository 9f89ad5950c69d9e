// What the tool store shows: the catalogue with the store's native tools, each entry's page when it already
// exists, the search and category filters, and the address rule of tools that live at the company's own host.
import { haystackHolds, searchHaystack, searchWords } from '../../frame/kit';
import type { CompanyToolsAnswer, McpInstallation } from '../../core/integrations';
import { MCP_PREFIX, nativePageKey, toolKey } from './rules';

export interface CatalogueEntry {
  key: string;
  type: 'module' | 'mcp';
  label: string;
  blurb?: string | null;
  category?: string | null;
  icon_url?: string | null;
  url?: string | null;
  auth_mode?: string | null;
  scopes?: unknown[] | null;
  logo_url?: string | null;
}

export interface StoreEntry extends CatalogueEntry {
  /** the page it opens, when the company already has it */
  page: string | null;
  /** a native tool that can be added back */
  waiting: boolean;
  /** the modules added back with it */
  modules: string[];
  /** its name and description folded once, for a search run at every keystroke over hundreds of entries */
  haystack: string;
}

export const INSTANCE_PLACEHOLDER = '{instance}';
const collator = new Intl.Collator('fr');

export function storeEntries(catalogue: readonly CatalogueEntry[], tools: CompanyToolsAnswer, installations: readonly McpInstallation[]): StoreEntry[] {
  const all: CatalogueEntry[] = [...catalogue];
  for (const stored of tools.store) {
    if (!catalogue.some((entry) => entry.type === 'module' && entry.key === stored.key)) all.push({ key: stored.key, type: 'module', label: stored.label });
  }
  const entries = all.map((entry): StoreEntry => {
    const haystack = searchHaystack(entry.label, entry.blurb);
    if (entry.type === 'module') {
      const tool = tools.tools.find((candidate) => toolKey(candidate) === entry.key);
      const stored = tools.store.find((candidate) => candidate.key === entry.key);
      return { ...entry, page: tool ? nativePageKey(tool) : null, waiting: stored !== undefined, modules: stored?.modules.map((module) => module.key) ?? [], haystack };
    }
    const installed = entry.url && !entry.url.includes(INSTANCE_PLACEHOLDER) ? installations.find((installation) => installation.url === entry.url) : undefined;
    return { ...entry, page: installed ? `${MCP_PREFIX}${installed.key}` : null, waiting: false, modules: [], haystack };
  });
  return entries
    .filter((entry) => entry.type === 'mcp' || entry.page !== null || entry.waiting)
    .sort((a, b) => collator.compare(a.label, b.label));
}

export function storeCategories(entries: readonly StoreEntry[]): string[] {
  return [...new Set(entries.map((entry) => entry.category).filter((category): category is string => Boolean(category)))].sort(collator.compare);
}

/** The entries a search keeps: every word of it, accents and capitals aside, in the name or description. */
export function matchingEntries(entries: readonly StoreEntry[], search: string): StoreEntry[] {
  const words = searchWords(search);
  return words.length ? entries.filter((entry) => haystackHolds(entry.haystack, words)) : [...entries];
}

export interface StoreGroup {
  title: string | null;
  entries: StoreEntry[];
}

export const OTHERS = 'Autres';

/** One untitled group while filtering, else one group per category and "Autres" last, empty ones dropped. */
export function storeGroups(entries: readonly StoreEntry[], search: string, category: string | null): StoreGroup[] {
  const found = matchingEntries(entries, search);
  const shown = category === null ? found : found.filter((entry) => entry.category === category);
  if (category !== null || search.trim() !== '') return shown.length ? [{ title: null, entries: shown }] : [];
  const groups = storeCategories(entries).map((title) => ({ title, entries: shown.filter((entry) => entry.category === title) }));
  groups.push({ title: OTHERS, entries: shown.filter((entry) => !entry.category) });
  return groups.filter((group) => group.entries.length > 0);
}

/** The host a person typed for their company's base: no scheme, nothing after it, in lower case. */
export function normaliseInstance(text: string): string {
  return text.trim().replace(/^https?:\/\//i, '').split(/[/?#]/, 1)[0]!.toLowerCase();
}

export function isValidInstance(host: string): boolean {
  return /^[a-z0-9-]+(\.[a-z0-9-]+)+(:\d+)?$/.test(host);
}

export function serverAddress(url: string, instance: string): string {
  return url.replaceAll(INSTANCE_PLACEHOLDER, instance || '…');
}
