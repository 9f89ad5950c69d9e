// The licences of what interactive pages ship (the engine, its binding, the document model and the charts,
// with everything they bring), gathered from the installed packages at build time into one text file.
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';

export const INTERACTIVE_PACKAGES = ['quickjs-emscripten-core', '@jitl/quickjs-ng-wasmfile-release-sync', 'linkedom', 'echarts'];

interface PackageFacts {
  name: string;
  version: string;
  license: string;
  texts: string[];
}

/** Where `name` is installed as seen from `from` (a package folder), the way Node resolves it. */
function packageFolder(name: string, from: string): string {
  for (let folder = from; ; folder = dirname(folder)) {
    const candidate = join(folder, 'node_modules', name);
    if (existsSync(join(candidate, 'package.json'))) return candidate;
    if (dirname(folder) === folder) throw new Error(`${name} is not installed`);
  }
}

function facts(folder: string): PackageFacts & { dependencies: string[] } {
  const manifest = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8')) as {
    name: string; version: string; license?: string; dependencies?: Record<string, string>;
  };
  const texts = readdirSync(folder)
    .filter((file) => /^(licen[cs]e|notice|copying)/i.test(file) && statSync(join(folder, file)).isFile())
    .sort()
    .map((file) => readFileSync(join(folder, file), 'utf8').trim());
  if (texts.length === 0) throw new Error(`${manifest.name} has no licence file`);
  return { name: manifest.name, version: manifest.version, license: manifest.license ?? 'voir le texte', texts, dependencies: Object.keys(manifest.dependencies ?? {}) };
}

/** The notices text for `roots` and their dependencies, each package once, in name order. */
export function interactiveNotices(root: string, roots: readonly string[] = INTERACTIVE_PACKAGES): string {
  const seen = new Map<string, PackageFacts>();
  const visit = (name: string, from: string) => {
    const folder = packageFolder(name, from);
    if (seen.has(folder)) return;
    const found = facts(folder);
    seen.set(folder, found);
    for (const dependency of found.dependencies) visit(dependency, folder);
  };
  for (const name of roots) visit(name, root);
  const entries = [...seen.values()].sort((a, b) => a.name.localeCompare(b.name) || a.version.localeCompare(b.version));
  const header = 'Contenu interactif : logiciels tiers et leurs licences\n';
  return `${header}\n${entries.map((entry) => `== ${entry.name} ${entry.version} (${entry.license})\n\n${entry.texts.join('\n\n')}\n`).join('\n')}`;
}
