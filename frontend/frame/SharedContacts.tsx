// Contacts shared into the mobile app: imported with a toast each once signed in, or answered with a notice before.
import { useEffect, useState } from 'react';
import type { Failure } from '../core/api';
import { SHARE_RECEIVED } from '../core/shell';
import { SHARE_SIGN_IN_NOTICE, sendSharedContact, sharedContactsOffered, takeSharedContacts } from '../core/sharedContacts';
import { Button, Modal, Toast, ToastViewport } from './kit';

/** While `active`, runs `onShared` at once and whenever the app says contacts arrived. */
function useShareArrivals(onShared: () => void, active = true): void {
  useEffect(() => {
    if (!active || !sharedContactsOffered()) return;
    onShared();
    window.addEventListener(SHARE_RECEIVED, onShared);
    return () => window.removeEventListener(SHARE_RECEIVED, onShared);
    // The caller's function is read once: it only reports what it took.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active]);
}

/** Signed out (`active`): contacts shared now cannot be kept; they are dropped and the person told to sign in first. */
export function useSharedContactsNotice(report: (notice: Failure) => void, active = true): void {
  useShareArrivals(() => {
    void takeSharedContacts().then((contacts) => {
      if (contacts.length > 0) report({ message: SHARE_SIGN_IN_NOTICE, retry: false });
    });
  }, active);
}

/** Signed in: every shared contact is sent; each success shows a toast, failures are listed together. */
export function SharedContactsImport() {
  const [added, setAdded] = useState<{ id: number; title: string }[]>([]);
  const [failures, setFailures] = useState<string[]>([]);
  useShareArrivals(() => {
    void takeSharedContacts().then((contacts) => {
      for (const contact of contacts) {
        sendSharedContact(contact).then(
          (title) => setAdded((shown) => [...shown, { id: Date.now() + Math.random(), title }]),
          (error: unknown) => setFailures((listed) => [...listed, error instanceof Error ? error.message : String(error)]),
        );
      }
    });
  });
  return (
    <>
      {added.length > 0 && (
        <ToastViewport>
          {added.map((toast) => (
            <Toast key={toast.id} title={toast.title} onClose={() => setAdded((shown) => shown.filter((item) => item.id !== toast.id))} />
          ))}
        </ToastViewport>
      )}
      <Modal
        open={failures.length > 0}
        onClose={() => setFailures([])}
        tone="danger"
        title="Contact non ajouté"
        actions={<Button onClick={() => setFailures([])}>Fermer</Button>}
      >
        {failures.map((message, index) => (
          <p key={index} style={{ margin: 0 }}>
            {message}
          </p>
        ))}
      </Modal>
    </>
  );
}
