// The frame's composer under a document: talking about it starts a conversation, and pages can fill it.
import type { AppContext } from '../core/app';
import type { Node, NodeType } from '../core/data/records';
import { documentRoute, type Route } from '../core/router';
import type { ComposerChip } from '../conversations/Composer';

const TITLE_CUT = 40;

/** The title cut to 40 characters (whole code points), trailing blanks removed, with "…" when cut. */
export function shortTitle(title: string): string {
  const points = Array.from(title);
  if (points.length <= TITLE_CUT) return title;
  return `${points.slice(0, TITLE_CUT).join('').trimEnd()}…`;
}

export interface Discussion {
  context: ComposerChip[];
  placeholder: string;
}

/** One chip for the document and the placeholder that names it. */
export function nodeDiscussion(
  type: Pick<NodeType, 'icon'> | undefined,
  node: Pick<Node, 'id' | 'key' | 'title' | 'type'>,
  assistantName: string,
  go: (route: Route) => void,
): Discussion {
  return {
    context: [{ key: node.key, id: node.id, label: node.title, icon: type?.icon ?? 'file-text', onClick: () => go(documentRoute(node)) }],
    placeholder: `Discuter « ${shortTitle(node.title)} » avec ${assistantName}`,
  };
}

/** Puts the text in the frame's composer and, once it is drawn, the caret at its end. */
export function focusComposer(set: AppContext['set'], text: string): void {
  set({ draft: text, chatOpen: true });
  requestAnimationFrame(() => {
    const field = document.querySelector<HTMLTextAreaElement>('textarea[name="draft"]');
    if (!field) return;
    field.focus();
    field.setSelectionRange(field.value.length, field.value.length);
  });
}
