// Vite plugin that cuts the icon set into small groups fetched on demand: a name that comes from data (a
// document type's icon) then costs a few kilobytes instead of the whole set.
import { readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';
import { iconGroup, iconKey } from '../frame/kit/iconNames';

const GROUPS = 'virtual:icon-groups';
const GROUP_PREFIX = 'virtual:icon-group/';
const ICONS_DIR = fileURLToPath(new URL('../../node_modules/lucide-react/dist/esm/icons', import.meta.url));

// The group modules name the files by path: a bare name met only when a page asks for a group would be a
// dependency the development server discovers late, and it reloads the page for it.

/** Group → icon file names (without extension); the set's older names are files of their own. */
function groupsOfTheSet(): Map<string, string[]> {
  const groups = new Map<string, string[]>();
  for (const file of readdirSync(ICONS_DIR).sort()) {
    // index.mjs lists the set rather than drawing an icon.
    if (!file.endsWith('.mjs') || file === 'index.mjs') continue;
    const name = file.slice(0, -'.mjs'.length);
    const group = iconGroup(name);
    groups.set(group, [...(groups.get(group) ?? []), name]);
  }
  return groups;
}

export function iconGroups(): Plugin {
  let groups: Map<string, string[]> | null = null;
  const groupsNow = () => (groups ??= groupsOfTheSet());
  return {
    name: 'kelvo-icon-groups',
    resolveId(id) {
      if (id === GROUPS || id.startsWith(GROUP_PREFIX)) return `\0${id}`;
      return null;
    },
    load(id) {
      if (id === `\0${GROUPS}`) {
        const loaders = [...groupsNow().keys()].map((group) => `  ${JSON.stringify(group)}: () => import(${JSON.stringify(GROUP_PREFIX + group)}),`);
        return `export default {\n${loaders.join('\n')}\n};\n`;
      }
      if (id.startsWith(`\0${GROUP_PREFIX}`)) {
        const names = groupsNow().get(id.slice(GROUP_PREFIX.length + 1)) ?? [];
        const keys = new Set<string>();
        const lines: string[] = [];
        for (const name of names) {
          const key = iconKey(name);
          if (keys.has(key)) continue;
          keys.add(key);
          lines.push(`export { default as ${key} } from ${JSON.stringify(`${ICONS_DIR}/${name}.mjs`)};`);
        }
        return `${lines.join('\n')}\n`;
      }
      return null;
    },
  };
}
