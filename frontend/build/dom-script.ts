// linkedom as the engine evaluates it (the first part of `interactive-dom.js`, the page glue the second), made
// at build time: its one-file build turned into a plain script and minified, since the engine parses it in
// every page's worker before the page starts. linkedom gets a formatter of its own for CSS numbers, since the
// engine has no Intl of its own and the page's Intl formats in French. Its licences are in the notices file.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { minify } from 'vite';

const LINKEDOM_INTL = 'const Intl = { NumberFormat: function () { return { format: (value) => String(Number(value.toFixed(6))) }; } };';
// NEXT is linkedom's own link from a node to the next one in document order (attributes first): the snapshot
// walks it instead of building an attribute map for each element.
const EXPORTED = ['parseHTML', 'EventTarget', 'Event', 'CustomEvent', 'HTMLElement', 'NEXT'];

/** An ES module's text as a script that leaves the named exports (or top-level constants) in `globalThis.__linkedom`. */
export function moduleAsScript(source: string, names: readonly string[]): string {
  const start = source.lastIndexOf('\nexport {');
  if (start < 0) throw new Error('linkedom build without an export list');
  const end = source.indexOf('};', start);
  const exported = new Map<string, string>();
  for (const entry of source.slice(start + '\nexport {'.length, end).split(',')) {
    const [local, as] = entry.trim().split(/\s+as\s+/);
    if (local) exported.set(as ?? local, local);
  }
  const picked = names.map((name) => {
    const local = exported.get(name) ?? (new RegExp(`^const ${name} = `, 'm').test(source) ? name : undefined);
    if (!local) throw new Error(`linkedom build without ${name}`);
    return `${name}: ${local}`;
  });
  const body = source.slice(0, start).replace(/^export (const|function|class|let) /gm, '$1 ');
  return `globalThis.__linkedom = (function () {\n${LINKEDOM_INTL}\n${body}\nreturn { ${picked.join(', ')} };\n})();\n`;
}

/** linkedom's part of the script, from the installed package. */
export async function linkedomScript(): Promise<string> {
  // The package exports its one-file build (`linkedom/worker`) to imports alone.
  const linkedom = readFileSync(join(dirname(createRequire(import.meta.url).resolve('linkedom/package.json')), 'worker.js'), 'utf8');
  // Names kept: linkedom's interfaces name themselves in their errors.
  const minified = await minify('linkedom.js', moduleAsScript(linkedom, EXPORTED), { mangle: { keepNames: true } });
  if (minified.errors.length > 0) throw new Error(`linkedom did not minify: ${minified.errors[0]!.message}`);
  return minified.code;
}
