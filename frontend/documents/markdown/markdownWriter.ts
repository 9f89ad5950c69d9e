// Writes an edited document back out as Markdown, block by block, remembering each block's text. Documents
// share their unchanged blocks from one keystroke to the next, so after the first write only the edited
// block is written again: writing a long document whole takes far longer than a frame.
import type { Node as ProseNode, Schema } from '@milkdown/kit/prose/model';

export type Serializer = (doc: ProseNode) => string;

const SLICE_MS = 12;

/**
 * Top-level blocks written together: a list right after another list is written with the one before it,
 * so that the writer can tell them apart (another bullet) and they do not merge when read again.
 */
function units(doc: ProseNode): ProseNode[][] {
  const grouped: ProseNode[][] = [];
  let previousIsList = false;
  doc.forEach((block) => {
    const isList = block.type.name === 'bullet_list' || block.type.name === 'ordered_list';
    const last = grouped.at(-1);
    if (isList && previousIsList && last) last.push(block);
    else grouped.push([block]);
    previousIsList = isList;
  });
  return grouped;
}

export class MarkdownWriter {
  private readonly written = new WeakMap<ProseNode, string>();

  constructor(
    private readonly schema: Schema,
    private readonly serialize: Serializer,
  ) {}

  private unitText(unit: ProseNode[]): string {
    const [first] = unit;
    const single = unit.length === 1 && first;
    if (single) {
      const known = this.written.get(single);
      if (known !== undefined) return known;
    }
    const text = this.serialize(this.schema.topNodeType.create(null, unit)).replace(/\n+$/, '');
    if (single) this.written.set(single, text);
    return text;
  }

  write(doc: ProseNode): string {
    const parts = units(doc).map((unit) => this.unitText(unit));
    return parts.length > 0 ? `${parts.join('\n\n')}\n` : '';
  }

  /** Writes the blocks ahead of need, a slice at a time between other work; resolves when all are known. */
  prepare(doc: ProseNode, cancelled: () => boolean): Promise<void> {
    const pending = units(doc).filter((unit) => unit.length === 1);
    return new Promise((resolve) => {
      let at = 0;
      const slice = () => {
        if (cancelled()) return resolve();
        const until = performance.now() + SLICE_MS;
        while (at < pending.length && performance.now() < until) this.unitText(pending[at++]!);
        if (at < pending.length) setTimeout(slice, 0);
        else resolve();
      };
      slice();
    });
  }
}
