// The composer under a document, on its page and in the side pane.
import { useApp } from '../../core/app';
import { startConversation } from '../../core/conversation';
import { Composer } from '../../conversations/Composer';
import { nodeDiscussion } from '../discussion';
import type { NodeData } from './nodeData';

/** The composer under a document: each message starts a conversation about it. */
export function DocumentComposer({ data }: { data: NodeData }) {
  const app = useApp();
  const discussion = nodeDiscussion(data.type, data.node, app.assistantName, app.go);
  return (
    <Composer
      context={discussion.context}
      placeholder={discussion.placeholder}
      onSend={(text, files, contextIds) => startConversation(app, text, data.node.id, files, contextIds)}
    />
  );
}
