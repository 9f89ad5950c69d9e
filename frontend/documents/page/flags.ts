// What a document's body is and what the user may do with it, as every document screen reads it.
import type { Node, NodeType, ReferenceData } from '../../core/data/records';
import { canEditNode } from '../../core/rules';

export interface BodyFlags {
  editable: boolean;
  /** runs its own scripts: an interactive configuration, or a calculator */
  interactive: boolean;
  /** shown as a page of its own: interactive, or carrying HTML */
  pageLike: boolean;
  markdownBody: boolean;
  immutable: boolean;
  /** the Markdown text can be edited here */
  editableBody: boolean;
  /** a file may take the body's place */
  replaceableBody: boolean;
}

export function bodyFlags(reference: ReferenceData, userId: string, node: Node, type: NodeType | undefined): BodyFlags {
  const editable = canEditNode(reference, node, userId);
  const interactive = Boolean(node.interactive_config) || node.type === 'calculator';
  const pageLike = interactive || Boolean(node.content_html);
  const body = type?.behaviors?.body;
  const markdownBody = body === undefined || body === null || body === 'markdown';
  const immutable = type?.behaviors?.content_immutable === true;
  return {
    editable,
    interactive,
    pageLike,
    markdownBody,
    immutable,
    editableBody: editable && markdownBody && !immutable && !pageLike,
    replaceableBody: editable && markdownBody && !immutable && !interactive,
  };
}
