// When typing `[[` in a document opens the reference completion: pure rules, no editor needed.

/** Leaf nodes (images, inline HTML) in a block's text, so that they can neither start nor end a query. */
export const LEAF_TEXT = '\uFFFC';

// `[[` not glued to a word, then anything but brackets and line breaks up to the cursor.
const OPEN_REFERENCE = /(?<![\p{L}\p{N}_])\[\[([^[\]\r\n]*)$/u;

export interface CitationTrigger {
  /** Offset of the `[[` in the text given. */
  offset: number;
  query: string;
}

/** The open reference at the end of a block's text up to the cursor, if any. */
export function citationTrigger(textBeforeCursor: string): CitationTrigger | null {
  const match = OPEN_REFERENCE.exec(textBeforeCursor);
  if (!match) return null;
  return { offset: match.index, query: match[1] ?? '' };
}
