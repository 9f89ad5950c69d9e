// The palette's type chips: which types are offered, in which order, and how many fit in the row.
import type { NodeType } from '../../core/data/records';

export const CHIP_GAP = 6;
const TYPE_ORDER = ['project', 'folder', 'note'];

export interface TypeChip {
  type: string;
  label: string;
  icon: string;
  count: number;
}

/** Project, folder and note first, then the others. */
export function paletteTypeOrder(type: string): number {
  const at = TYPE_ORDER.indexOf(type);
  return at < 0 ? TYPE_ORDER.length : at;
}

const COLLATOR = new Intl.Collator('fr');

/** The types with documents, conversations aside: by the palette's order, then count, then label. */
export function typeChips(types: readonly NodeType[], counts: Readonly<Record<string, number>>): TypeChip[] {
  return types
    .filter((type) => type.type !== 'conversation' && (counts[type.type] ?? 0) > 0)
    .map((type) => ({ type: type.type, label: type.label, icon: type.icon || 'file', count: counts[type.type]! }))
    .sort((a, b) => paletteTypeOrder(a.type) - paletteTypeOrder(b.type) || b.count - a.count || COLLATOR.compare(a.label, b.label));
}

/**
 * How many type chips to show: all when "Tout" and every chip fit; otherwise as many as fit once "Tout" and
 * the overflow chip have their room.
 */
export function fittingChips(rowWidth: number, allWidth: number, chipWidths: readonly number[], overflowWidth: number): number {
  const everything = allWidth + chipWidths.reduce((sum, width) => sum + CHIP_GAP + width, 0);
  if (everything <= rowWidth) return chipWidths.length;
  let used = allWidth + CHIP_GAP + overflowWidth;
  let count = 0;
  for (const width of chipWidths) {
    used += CHIP_GAP + width;
    if (used > rowWidth) break;
    count += 1;
  }
  return count;
}
