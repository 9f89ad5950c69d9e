// Paragraph-level differences between two Markdown bodies: a count for one line of activity, and the
// added and removed paragraphs for its detail. Blank lines only separate paragraphs and never count.

export interface DiffLine {
  kind: 'added' | 'removed';
  text: string;
}

const VISIBLE = /\S/;

function paragraphs(body: string | null | undefined): string[] {
  const lines: string[] = [];
  // Bodies reach tens of thousands of lines: a plain split, and the pattern only for lines that start blank.
  for (const line of (body ?? '').split('\n')) {
    if (line.length === 0 || (line.charCodeAt(0) <= 32 && !VISIBLE.test(line))) continue;
    lines.push(line.endsWith('\r') ? line.slice(0, -1) : line);
  }
  return lines;
}

interface Matched {
  oldLines: string[];
  newLines: string[];
  /** For each new line, the number of the same text among the old lines, else -1. */
  newIds: Int32Array;
  /** For each old line, its text's number. */
  oldIds: Int32Array;
  /** By text number: whether the new body still has it. */
  kept: Uint8Array;
}

/** Numbers the old texts once, so that each line is looked up a single time. */
function match(before: string | null | undefined, after: string | null | undefined): Matched {
  const oldLines = paragraphs(before);
  const newLines = paragraphs(after);
  const numbers = new Map<string, number>();
  const oldIds = new Int32Array(oldLines.length);
  oldLines.forEach((line, index) => {
    let id = numbers.get(line);
    if (id === undefined) {
      id = numbers.size;
      numbers.set(line, id);
    }
    oldIds[index] = id;
  });
  const kept = new Uint8Array(numbers.size);
  const newIds = new Int32Array(newLines.length);
  newLines.forEach((line, index) => {
    const id = numbers.get(line) ?? -1;
    newIds[index] = id;
    if (id >= 0) kept[id] = 1;
  });
  return { oldLines, newLines, newIds, oldIds, kept };
}

const counted = (count: number, singular: string, plural: string) => `${count} ${count > 1 ? plural : singular}`;

/** "+2 lignes · −1 ligne"; "la mise en forme" when the same lines were only moved or re-spaced. */
export function lineDelta(before: string | null | undefined, after: string | null | undefined): string {
  const { newIds, oldIds, kept } = match(before, after);
  let added = 0;
  for (const id of newIds) if (id < 0) added += 1;
  let removed = 0;
  for (const id of oldIds) if (!kept[id]) removed += 1;
  if (added === 0 && removed === 0) return 'la mise en forme';
  const parts: string[] = [];
  if (added > 0) parts.push(`+${counted(added, 'ligne', 'lignes')}`);
  if (removed > 0) parts.push(`\u2212${counted(removed, 'ligne', 'lignes')}`);
  return parts.join(' · ');
}

/**
 * The added and removed paragraphs in reading order: each removed run is shown just before the next old
 * line that the new text keeps, and runs removed at the end come last.
 */
export function lineDiff(before: string | null | undefined, after: string | null | undefined): DiffLine[] {
  const { oldLines, newLines, newIds, oldIds, kept } = match(before, after);
  const removedBefore = new Map<number, string[]>();
  let pending: string[] = [];
  oldLines.forEach((line, index) => {
    const id = oldIds[index]!;
    if (!kept[id]) {
      pending.push(line);
    } else if (pending.length > 0) {
      const attached = removedBefore.get(id);
      if (attached) attached.push(...pending);
      else removedBefore.set(id, pending);
      pending = [];
    }
  });
  const diff: DiffLine[] = [];
  newLines.forEach((line, index) => {
    const id = newIds[index]!;
    if (id < 0) {
      diff.push({ kind: 'added', text: line });
      return;
    }
    const removed = removedBefore.get(id);
    if (removed) {
      for (const text of removed) diff.push({ kind: 'removed', text });
      removedBefore.delete(id);
    }
  });
  for (const text of pending) diff.push({ kind: 'removed', text });
  return diff;
}
