// Contacts shared into the mobile app: sent to the server once signed in, or answered with a notice before.
import { useEffect, useState } from 'react';
import { call, responseError, type Failure } from '../core/api';
import { SHARE_RECEIVED } from '../core/shell';
import { mobileBridge } from '../core/signin';
import { Button, Modal, Toast, ToastViewport } from './kit';

export const SHARE_SIGN_IN_NOTICE = 'Connecte-toi, puis partage à nouveau';

/** A contact the app hands over: its file name, and its vCard text (none when the app could not read it). */
export interface SharedContact {
  name: string;
  content?: string | null;
}

interface SharedContactsBridge {
  take(): unknown;
  clear(): unknown;
}

function bridge(): SharedContactsBridge | undefined {
  return mobileBridge<SharedContactsBridge>('kelvoSharedContacts');
}

async function takeContacts(): Promise<SharedContact[]> {
  const taken = await bridge()?.take();
  return Array.isArray(taken) ? (taken as SharedContact[]) : [];
}

/** Drops the contacts waiting in the app; true when there were some (the person is then told to share again). */
export async function clearSharedContacts(): Promise<boolean> {
  return (await bridge()?.clear()) === true;
}

/** While `active`, runs `onShared` at once and whenever the app says contacts arrived. */
function useShareArrivals(onShared: () => void, active = true): void {
  useEffect(() => {
    if (!active || !bridge()) return;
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
    void takeContacts().then((contacts) => {
      if (contacts.length > 0) report({ message: SHARE_SIGN_IN_NOTICE, retry: false });
    });
  }, active);
}

async function sendContact(contact: SharedContact): Promise<string> {
  if (typeof contact.content !== 'string') throw new Error(`Le fichier « ${contact.name} » n’a pas pu être lu.`);
  const response = await call('/share/contact', { method: 'POST', headers: { 'content-type': 'text/vcard' }, body: contact.content });
  if (response.status === 422) {
    const answer = (await response.json().catch(() => ({}))) as { message?: unknown };
    throw new Error(typeof answer.message === 'string' ? answer.message : `HTTP ${response.status}`);
  }
  if (!response.ok) throw await responseError(response);
  const answer = (await response.json().catch(() => ({}))) as { message?: unknown };
  return typeof answer.message === 'string' ? answer.message : '';
}

/** Signed in: every shared contact is sent; each success shows a toast, failures are listed together. */
export function SharedContactsImport() {
  const [added, setAdded] = useState<{ id: number; title: string }[]>([]);
  const [failures, setFailures] = useState<string[]>([]);
  useShareArrivals(() => {
    void takeContacts().then((contacts) => {
      for (const contact of contacts) {
        sendContact(contact).then(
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
