// Starting a conversation with its first message, and sending the next ones from the composer under it.
// Neither waits for the answer: the run store streams it, and the caller goes on at once.
import { PublicError, failure, onSessionReset, sessionVersion, type Failure } from './api';
import type { AppContext } from './app';
import { addConversationContext, createConversation } from './data/conversations';
import { updateNode } from './data/nodes';
import { confirmChatFiles, fileIds, type ChatFile } from './files';
import { levelOf, setLevel } from './levelChoice';
import { personalSpaceCode } from './rules';
import { sendMessage } from './runs';
import { DEFAULT_LEVEL, type Level } from './stream';

export const STILL_OPENING = 'Le fil est en train de s’ouvrir ; renvoyez ce message dans un instant.';
export const NO_PRIVATE_SPACE = 'Votre espace personnel est introuvable.';

const TITLE_MAX = 60;
const TITLE_CUT = 57;
/** The slot of the composer that starts a new conversation. */
export const NEW_CONVERSATION_SLOT = '';

/** The first message as a title: cut by code points, so no character is split. */
export function conversationTitle(message: string): string {
  const points = Array.from(message);
  return points.length > TITLE_MAX ? `${points.slice(0, TITLE_CUT).join('')}…` : message;
}

/** Contexts whose conversation is being created. */
const openingContexts = new Set<string>();
onSessionReset(() => openingContexts.clear());

export interface OpenOptions {
  workspace: string;
  aboutId?: string | null;
  files?: readonly ChatFile[];
  /** ids of documents to relate to the conversation */
  context?: readonly string[];
  opened?: (key: string) => void;
  level?: Level;
}

export interface OpenedConversation {
  key: string;
  id: string;
  sessionId: string;
}

/**
 * Creates the conversation and sends its first message. Resolves once the message is handed to the run
 * store; null when there was nothing to send or the session ended meanwhile.
 */
export async function openConversation(context: string, message: string, options: OpenOptions): Promise<OpenedConversation | null> {
  const text = message.trim();
  if (!text) return null;
  if (openingContexts.has(context)) throw new PublicError('conversation_opening', STILL_OPENING, true);
  openingContexts.add(context);
  const version = sessionVersion();
  try {
    const sessionId = crypto.randomUUID();
    const files = options.files ?? [];
    const { key, id } = await createConversation({
      workspace: options.workspace,
      title: conversationTitle(text),
      sessionId,
      aboutId: options.aboutId ?? undefined,
      contextIds: [...(options.context ?? []), ...fileIds(files)],
    });
    let confirmed: ChatFile[];
    try {
      confirmed = await confirmChatFiles(id, files);
    } catch (error) {
      await updateNode(id, { archived: true }).catch(() => {});
      throw error;
    }
    if (sessionVersion() !== version) return null;
    void sendMessage(sessionId, text, {
      key,
      conversationId: id,
      context,
      level: options.level ?? DEFAULT_LEVEL,
      files: confirmed,
    });
    options.opened?.(key);
    return { key, id, sessionId };
  } finally {
    if (sessionVersion() === version) openingContexts.delete(context);
  }
}

/** What starting or continuing a conversation needs of the application. */
export type ConversationApp = Pick<AppContext, 'route' | 'me' | 'reference' | 'go' | 'restoreDraft'>;

function putBack(app: ConversationApp, version: number, text: string, problem: Failure): false {
  if (sessionVersion() === version) app.restoreDraft(text, problem);
  return false;
}

/**
 * Starts a conversation in the user's private workspace from the current screen, then goes to it.
 * Resolves true once it is open; on failure the text goes back into the draft with the failure.
 */
export async function startConversation(
  app: ConversationApp,
  text: string,
  aboutId?: string | null,
  files: readonly ChatFile[] = [],
  contextIds: readonly string[] = [],
): Promise<boolean> {
  const version = sessionVersion();
  const workspace = personalSpaceCode(app.reference, app.me.id);
  if (!workspace) return putBack(app, version, text, { message: NO_PRIVATE_SPACE, retry: false, code: 'no_private_space' });
  const level = levelOf(NEW_CONVERSATION_SLOT);
  try {
    const opened = await openConversation(`new:${app.route.screen}:${app.route.key ?? ''}`, text, {
      workspace,
      aboutId,
      files,
      context: contextIds,
      level,
      opened: (key) => {
        setLevel(key, level);
        setLevel(NEW_CONVERSATION_SLOT, DEFAULT_LEVEL);
        app.go({ screen: 'conv', key });
      },
    });
    return opened !== null;
  } catch (error) {
    return putBack(app, version, text, failure(error));
  }
}

export interface Reply {
  conversationId: string;
  key: string;
  session: string;
  text: string;
  files?: readonly ChatFile[];
  /** ids of the documents picked in the composer */
  contextIds?: readonly string[];
  /** reloads the page, to show relations just added */
  reload: () => void;
}

/**
 * Sends a message from the composer under a conversation: relates the picked documents and confirms the
 * temporary files first. Resolves true once the message is handed to the run store.
 */
export async function sendReply(app: Pick<ConversationApp, 'restoreDraft'>, reply: Reply): Promise<boolean> {
  const version = sessionVersion();
  const files = reply.files ?? [];
  const related = [...(reply.contextIds ?? []), ...fileIds(files)];
  try {
    const [, confirmed] = await Promise.all([
      addConversationContext(reply.conversationId, related),
      confirmChatFiles(reply.conversationId, files),
    ]);
    if (sessionVersion() !== version) return false;
    if (related.length > 0) reply.reload();
    void sendMessage(reply.session, reply.text, {
      key: reply.key,
      conversationId: reply.conversationId,
      level: levelOf(reply.key),
      files: confirmed,
    });
    return true;
  } catch (error) {
    if (sessionVersion() !== version) return false;
    app.restoreDraft(reply.text, failure(error));
    return false;
  }
}
