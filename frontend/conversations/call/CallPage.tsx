// The page of the desktop's floating call panel: one field, with dictation. It does not talk to the
// assistant: the shell hands the text to the principal window, which starts the conversation there.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useSession } from '../../core/app';
import { CALL_OPEN, sendFromCallWindow } from '../../core/shell';
import { useAction } from '../../frame/errors';
import { Alert, ComposerInput } from '../../frame/kit';
import { useDictatedText } from '../dictation';

export default function CallPage() {
  const { assistantName, avatar } = useSession();
  const [draft, setDraft] = useState('');
  const dictation = useDictatedText(draft, setDraft);
  const sending = useAction();
  const field = useRef<HTMLDivElement>(null);
  const current = useRef(dictation);
  current.current = dictation;

  // Each showing of the panel: the voice shortcut starts dictation, the text shortcut stops one left running.
  useEffect(() => {
    const opened = () => {
      field.current?.querySelector<HTMLTextAreaElement>('textarea[name=draft]')?.focus();
      if (window.location.hash.startsWith('#call/voice')) current.current.start();
      else current.current.abort();
    };
    // Hidden, the panel keeps what was heard.
    const visibility = () => {
      if (document.visibilityState === 'hidden') current.current.stop();
    };
    opened();
    window.addEventListener(CALL_OPEN, opened);
    document.addEventListener('visibilitychange', visibility);
    return () => {
      window.removeEventListener(CALL_OPEN, opened);
      document.removeEventListener('visibilitychange', visibility);
    };
  }, []);

  const send = useCallback(() => {
    const text = draft.trim();
    if (!text) return;
    if (dictation.listening) dictation.abort();
    dictation.reset();
    setDraft('');
    sending.run(async () => {
      try {
        await sendFromCallWindow(text);
      } catch (error) {
        setDraft((typed) => (typed.trim() ? `${text}\n\n${typed}` : text));
        throw error;
      }
    });
  }, [draft, dictation, sending]);

  const offersDictation = dictation.supported && !dictation.unavailable;
  return (
    <div ref={field} style={{ display: 'flex', flexDirection: 'column', gap: 8, width: '100%', boxSizing: 'border-box', padding: 12, minHeight: '100%', justifyContent: 'center' }}>
      <ComposerInput
        name="draft"
        value={draft}
        placeholder={`Écrivez à ${assistantName}, ou dictez…`}
        face={avatar}
        assistantName={assistantName}
        onChange={(event) => dictation.typed(event.currentTarget.value)}
        onSend={send}
        onDictate={offersDictation ? dictation.toggle : undefined}
        dictating={dictation.listening}
        style={{ width: '100%' }}
      />
      {offersDictation && dictation.error && <Alert>{dictation.error}</Alert>}
      {sending.failed && <Alert>{sending.failed.message}</Alert>}
    </div>
  );
}
