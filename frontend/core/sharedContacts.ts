// Contacts shared into the mobile app: the app's bridge that hands them over, and their sending to the server.
import { call, responseError } from './api';
import { mobileBridge } from './signin';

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

/** Whether the mobile app hands over shared contacts (it does not on the desktop or in a browser). */
export function sharedContactsOffered(): boolean {
  return bridge() !== undefined;
}

export async function takeSharedContacts(): Promise<SharedContact[]> {
  const taken = await bridge()?.take();
  return Array.isArray(taken) ? (taken as SharedContact[]) : [];
}

/** Drops the contacts waiting in the app; true when there were some (the person is then told to share again). */
export async function clearSharedContacts(): Promise<boolean> {
  return (await bridge()?.clear()) === true;
}

/** Sends one contact to the server; resolves to the server's message, shown as the toast's title. */
export async function sendSharedContact(contact: SharedContact): Promise<string> {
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
