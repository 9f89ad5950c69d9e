// Sending from the document chat: in the session bound to the document once it has a conversation, else by
// creating that conversation, during which further messages wait with the person rather than open a second one.
import { PublicError } from '../core/api';
import { NO_PRIVATE_SPACE, openConversation } from '../core/conversation';
import type { Node, ReferenceData, User } from '../core/data/records';
import { personalSpaceCode } from '../core/rules';
import { getRunSummaries, sendMessage } from '../core/runs';

export function documentContext(key: string): string {
  return `document:${key}`;
}

export interface DocumentChatSender {
  /** the document's conversation is being created: sending waits */
  readonly creating: boolean;
  /** false when the message was not taken (creation under way); a failure rejects. */
  send(text: string): Promise<boolean>;
}

export function documentChatSender(
  app: { reference: ReferenceData; me: Pick<User, 'id'> },
  node: Pick<Node, 'id' | 'key'>,
  onCreating: (creating: boolean) => void = () => {},
): DocumentChatSender {
  const context = documentContext(node.key);
  let creating = false;
  return {
    get creating() {
      return creating;
    },
    async send(message) {
      const text = message.trim();
      if (!text || creating) return false;
      const bound = getRunSummaries().find((summary) => summary.context === context && summary.key);
      if (bound) {
        void sendMessage(bound.sessionId, text, { key: bound.key, conversationId: bound.conversationId, context });
        return true;
      }
      const workspace = personalSpaceCode(app.reference, app.me.id);
      if (!workspace) throw new PublicError('no_private_space', NO_PRIVATE_SPACE, false);
      creating = true;
      onCreating(true);
      try {
        return (await openConversation(context, text, { workspace, aboutId: node.id })) !== null;
      } finally {
        creating = false;
        onCreating(false);
      }
    },
  };
}
