// Taking a queued message back into a field to change it, as the composer and the document chat do: the
// message is held out of the queue meanwhile, and the draft it replaced comes back afterwards. A message
// waiting for another person's run that can no longer be sent comes back into the field the same way.
import { useEffect, useRef, useState } from 'react';
import { clearQueue, holdQueued, releaseQueued, removeQueued, sendQueuedNow, type SessionRun } from '../core/runs';

export interface QueuedEditing {
  sessionId: string;
  id: string;
  savedDraft: string;
}

export function useQueuedEdit(record: SessionRun | undefined, draft: string, setDraft: (text: string) => void) {
  const [editing, setEditing] = useState<QueuedEditing | null>(null);
  const current = useRef(editing);
  current.current = editing;

  /** Gives the held message back to the queue (with `text` when not blank) and the field its saved draft. */
  const release = (text: string) => {
    const held = current.current;
    if (!held) return false;
    releaseQueued(held.sessionId, held.id, text);
    setDraft(held.savedDraft);
    setEditing(null);
    current.current = null;
    return true;
  };

  const edit = (id: string) => {
    if (!record) return;
    let savedDraft = draft;
    const held = current.current;
    if (held) {
      releaseQueued(held.sessionId, held.id, draft);
      savedDraft = held.savedDraft;
    }
    const text = holdQueued(record.sessionId, id);
    if (text === null) return;
    setEditing({ sessionId: record.sessionId, id, savedDraft });
    setDraft(text);
  };

  const waiting = record?.waiting ?? null;
  useEffect(() => {
    if (waiting?.unavailable) edit(waiting.id);
    // The message's state decides; the field's text at that moment is the draft to restore.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [waiting?.unavailable, waiting?.id]);

  return {
    editing,
    /** the edit under way, read from effects' clean-ups */
    current,
    edit,
    /** the edited text goes back in place of the message */
    finish: (text: string) => release(text),
    cancel: () => release(''),
    remove(id: string) {
      if (record) removeQueued(record.sessionId, id);
    },
    /** sends a queued message at once; one being edited goes back to the queue with the field's text */
    sendNow(id: string) {
      if (!record) return;
      sendQueuedNow(record.sessionId, id);
      release(draft);
    },
    /** stops the turn; the queued messages come back into the field */
    stop() {
      if (!record) return;
      const texts = clearQueue(record.sessionId);
      if (texts.length > 0) setDraft(texts.join('\n\n'));
    },
  };
}
