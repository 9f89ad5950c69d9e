// The bar above a conversation: the favourite toggle, the title (renamed in place by writers) and the archive
// control; under it, the notices of the last action, of an archived thread and of a request awaiting a reply.
import { useState } from 'react';
import { useApp } from '../core/app';
import { addFavorite, isAwaitingReply, removeFavorite } from '../core/data/conversations';
import { updateNode } from '../core/data/nodes';
import type { Node } from '../core/data/records';
import { useAction } from '../frame/errors';
import { Alert, Button, Icon, textSize } from '../frame/kit';

export interface ConversationHeaderProps {
  node: Node;
  canWrite: boolean;
  /** a run of this page is going on for the thread */
  running: boolean;
  questionsOpen: boolean;
  reload: () => void;
}

export function ConversationHeader({ node, canWrite, running, questionsOpen, reload }: ConversationHeaderProps) {
  const app = useApp();
  const action = useAction();
  const [title, setTitle] = useState<string | null>(null);
  const favorite = app.favorites?.some((entry) => entry.id === node.id) ?? false;
  const awaiting = isAwaitingReply(node);

  const saveTitle = () => {
    const next = (title ?? '').trim();
    setTitle(null);
    app.set({ editing: false });
    if (!next || next === node.title) return;
    action.run(async () => {
      await updateNode(node.id, { title: next, title_frozen: true });
      reload();
      app.reloadFavorites();
    });
  };
  const setArchived = (archived: boolean) =>
    action.run(async () => {
      await updateNode(node.id, { archived });
      reload();
    });

  return (
    <>
      <header style={{ display: 'flex', alignItems: 'center', gap: 12 }}>
        <button
          type="button"
          aria-pressed={favorite}
          title={favorite ? 'Retirer des favoris' : 'Ajouter aux favoris'}
          aria-label={favorite ? 'Retirer des favoris' : 'Ajouter aux favoris'}
          disabled={app.favorites === null || action.busy}
          onClick={() =>
            action.run(async () => {
              if (favorite) await removeFavorite(node.id);
              else await addFavorite(app.me.id, node.id);
              app.reloadFavorites();
            })
          }
          style={{ display: 'grid', placeItems: 'center', width: 34, height: 34, border: 0, borderRadius: '50%', background: 'transparent', cursor: 'pointer', color: favorite ? 'var(--accent)' : 'var(--icon-quiet)' }}
        >
          <Icon name="star" size={20} filled={favorite} />
        </button>
        {title !== null ? (
          <input
            className="editable-title-input"
            aria-label="Titre de la conversation"
            autoFocus
            value={title}
            onChange={(event) => setTitle(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') event.currentTarget.blur();
            }}
            onBlur={saveTitle}
            style={{ flex: 1, fontSize: textSize('4xl'), fontWeight: 700 }}
          />
        ) : (
          <h1
            className={canWrite ? 'editable-title' : undefined}
            title={canWrite ? 'Renommer' : undefined}
            onClick={
              canWrite
                ? () => {
                    app.set({ editing: true });
                    setTitle(node.title);
                  }
                : undefined
            }
            style={{ flex: 1, minWidth: 0, margin: 0, fontSize: textSize('4xl'), fontWeight: 700, letterSpacing: 'var(--tracking-title)' }}
          >
            {node.title}
          </h1>
        )}
        {canWrite && !node.archived && (!awaiting || !running) && (
          <Button variant="plain" size="sm" disabled={action.busy} iconLeft={<Icon name="archive" size={16} />} onClick={() => setArchived(true)}>
            {awaiting ? 'Abandonner la demande' : 'Archiver'}
          </Button>
        )}
      </header>
      {action.failed && <Alert>{action.failed.message}</Alert>}
      {node.archived && (
        <Alert onRetry={undefined}>
          <span style={{ display: 'flex', alignItems: 'center', gap: 12, flexWrap: 'wrap' }}>
            Cette conversation est archivée.
            {canWrite && (
              <Button variant="plain" size="sm" disabled={action.busy} onClick={() => setArchived(false)}>
                Restaurer
              </Button>
            )}
          </span>
        </Alert>
      )}
      {awaiting && !running && !questionsOpen && (
        <div role="note" style={{ padding: '10px 14px', borderRadius: 'var(--radius-md)', background: 'var(--surface-sunken)', fontSize: textSize('sm') }}>
          {canWrite
            ? 'La demande reste en attente. Répondez dans ce fil pour la poursuivre.'
            : 'Cette demande attend une réponse d’un membre ayant l’écriture dans cet espace. Vous avez accès en lecture seule.'}
        </div>
      )}
    </>
  );
}
