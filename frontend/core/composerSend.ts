// What the frame's composer sends, says and shows on each screen: on the settings screens a message goes to
// the settings chat of that screen; everywhere else it starts a conversation.
import type { AppContext } from './app';
import { startConversation } from './conversation';
import type { ChatFile } from './files';
import { getRunSummaries, sendMessage, settingsContext } from './runs';

export type ComposerApp = Pick<AppContext, 'route' | 'me' | 'reference' | 'go' | 'restoreDraft' | 'set' | 'refresh'>;

/** The session of the settings chat bound to a context, if one was started in this page. */
export function contextSession(context: string): string | undefined {
  return getRunSummaries().find((summary) => summary.context === context)?.sessionId;
}

/** Resolves true once the message is on its way; a failure puts the text back into the draft. */
export async function sendFromComposer(app: ComposerApp, text: string, files: readonly ChatFile[] = [], contextIds: readonly string[] = []): Promise<boolean> {
  const context = settingsContext(app.route);
  if (!context) return startConversation(app, text, null, files, contextIds);
  const session = contextSession(context) ?? crypto.randomUUID();
  app.set({ chatOpen: true });
  // The assistant may have changed types or workspaces: the reference data are read again.
  void sendMessage(session, text, { context }, () => app.refresh());
  return true;
}

export function composerPlaceholder(app: Pick<AppContext, 'route' | 'reference'>): string | undefined {
  switch (app.route.screen) {
    case 'docs':
      return 'Retrouver un document, un client, une décision…';
    case 'workspaces':
      return 'Ouvrir un espace, y ajouter quelqu’un…';
    case 'types':
      return 'J’aimerais un nouveau type de document…';
    case 'type': {
      const type = app.reference.types.find((entry) => entry.type === app.route.key);
      return type ? `Ajouter une nature, un statut, une propriété à « ${type.label} »…` : undefined;
    }
    default:
      return undefined;
  }
}

export interface ComposerContextChip {
  key: string;
  label: string;
  icon?: string;
}

export function composerContext(app: Pick<AppContext, 'route' | 'reference'>): ComposerContextChip[] {
  if (app.route.screen === 'workspaces') return [{ key: 'workspaces', label: 'Espaces', icon: 'layers' }];
  if (app.route.screen === 'types') return [{ key: 'types', label: 'Types', icon: 'layout-list' }];
  if (app.route.screen === 'type') {
    const type = app.reference.types.find((entry) => entry.type === app.route.key);
    return type ? [{ key: `type:${type.type}`, label: type.label, icon: type.icon ?? undefined }] : [];
  }
  return [];
}
