import type { InlineCode, Link, Nodes, Paragraph, PhrasingContent, Root, RootContent, Text } from 'mdast';
import type {} from 'mdast-util-to-hast';
import { visit, SKIP } from 'unist-util-visit';

// [[key]] or [[label|node:key]] / [[label|note:key]], not glued to a preceding word character.
const WIKI_LINK = /(?<![\p{L}\p{N}_])\[\[(?:([a-z0-9][a-z0-9-]*)|([^[\]|]+)\|(?:node|note):([a-z0-9][a-z0-9-]*))\]\]/gu;
// What a streaming answer shows while a wiki link is still being written, at the very end of the text.
const UNFINISHED_WIKI_LINK = /(?<![\p{L}\p{N}_])\[\[(?:[a-z0-9-]*|[^[\]|]+\|(?:node|note|nod|not|no|n)?(?::[a-z0-9-]*)?)$/u;

// [[node:key]] or [[note:key]], the prefix in any case.
const CITATION = /\[\[(?:node|note):([A-Za-z0-9_-]+)\]\]/gi;
const UNFINISHED_CITATION = /\[\[(?:node|note|nod|not|no|n)?(?::[A-Za-z0-9_-]*)?$/i;

/** The tag of the element that stands for a cited document, rendered by the caller's `renderNode`. */
export const CITATION_TAG = 'kelvo-node';

export interface WikiLinkOptions {
  /** Removes a half-written wiki link at the very end of the last text (answers that stream in). */
  dropUnfinished?: boolean;
}

function nodeLink(key: string, text: string): Link {
  return { type: 'link', url: `node:${key}`, title: null, children: [{ type: 'text', value: text }] };
}

function splitWikiLinks(value: string): PhrasingContent[] | null {
  const parts: PhrasingContent[] = [];
  let last = 0;
  for (const match of value.matchAll(WIKI_LINK)) {
    const [whole, plainKey, label, labelledKey] = match;
    const start = match.index;
    if (start > last) parts.push({ type: 'text', value: value.slice(last, start) });
    if (plainKey) parts.push(nodeLink(plainKey, plainKey));
    else if (labelledKey) parts.push(nodeLink(labelledKey, label?.trim() || labelledKey));
    last = start + whole.length;
  }
  if (parts.length === 0) return null;
  if (last < value.length) parts.push({ type: 'text', value: value.slice(last) });
  return parts;
}

function lastText(tree: Root): Text | undefined {
  let found: Text | undefined;
  visit(tree, 'text', (node) => {
    found = node;
  });
  return found;
}

function linkTexts(node: Nodes): void {
  if (node.type === 'link' || node.type === 'linkReference' || !('children' in node)) return;
  const children: Nodes[] = [];
  for (const child of node.children) {
    const parts = child.type === 'text' ? splitWikiLinks(child.value) : null;
    if (parts) children.push(...parts);
    else {
      linkTexts(child);
      children.push(child);
    }
  }
  (node as { children: Nodes[] }).children = children;
}

/** Remark plug-in: turns wiki links in text outside links into `node:` links. */
export function wikiLinks(options: WikiLinkOptions = {}) {
  return (tree: Root) => {
    if (options.dropUnfinished) {
      const tail = lastText(tree);
      if (tail) tail.value = tail.value.replace(UNFINISHED_WIKI_LINK, '');
    }
    linkTexts(tree);
  };
}

function takeCitations(value: string, keys: string[]): string {
  const kept = value.replace(CITATION, (_whole, key: string) => {
    keys.push(key);
    return '';
  });
  return kept.replace(UNFINISHED_CITATION, '');
}

function citationCard(key: string): Paragraph {
  return { type: 'paragraph', data: { hName: CITATION_TAG, hProperties: { nodekey: key } }, children: [] };
}

function isBlank(block: RootContent): boolean {
  return block.type === 'paragraph' && block.children.every((child) => child.type === 'text' && !child.value.trim());
}

/**
 * Remark plug-in: removes citations from each top-level block's text and inline code and puts one
 * citation element per cited key right after that block, in citation order.
 */
export function nodeCitations() {
  return (tree: Root) => {
    const blocks: RootContent[] = [];
    for (const block of tree.children) {
      const keys: string[] = [];
      visit(block, (node, index, parent) => {
        if (node.type === 'text') {
          node.value = takeCitations(node.value, keys);
        } else if (node.type === 'inlineCode') {
          const code = node as InlineCode;
          code.value = takeCitations(code.value, keys);
          if (!code.value.trim() && parent && index !== undefined) {
            parent.children.splice(index, 1, { type: 'text', value: code.value } as Text);
            return SKIP;
          }
        }
        return undefined;
      });
      if (!(keys.length > 0 && isBlank(block))) blocks.push(block);
      blocks.push(...keys.map(citationCard));
    }
    tree.children = blocks;
  };
}

/** The keys of the citations in a text, in order. */
export function nodeLinkKeys(text: string): string[] {
  return Array.from(text.matchAll(CITATION), (match) => match[1] ?? '');
}
