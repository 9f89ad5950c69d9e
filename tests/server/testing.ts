// Helpers for the stand-in's own tests: signing in the real way and reading run streams.
import { SEEDED_ACCOUNT } from './fixtures';
import type { StandIn } from './server';

export interface Tokens {
  access_token: string;
  refresh_token: string;
}

export async function signIn(server: StandIn, email: string = SEEDED_ACCOUNT.email): Promise<Tokens> {
  const response = await fetch(`${server.url}/api/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ email, password: server.settings.password }),
  });
  if (!response.ok) throw new Error(`sign-in failed: ${response.status}`);
  return (await response.json()) as Tokens;
}

export interface StreamedEvent {
  name: string;
  data: Record<string, unknown>;
}

/** Reads a whole event stream (until the server ends it or cuts it). */
export async function readEvents(response: Response): Promise<{ events: StreamedEvent[]; cut: boolean }> {
  const events: StreamedEvent[] = [];
  let text = '';
  let cut = false;
  const reader = response.body!.getReader();
  const decoder = new TextDecoder();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      text += decoder.decode(value, { stream: true });
    }
  } catch {
    cut = true;
  }
  for (const block of text.split(/\r?\n\r?\n/)) {
    const lines = block.split(/\r?\n/).filter((line) => line && !line.startsWith(':'));
    const name = lines.find((line) => line.startsWith('event:'))?.slice(6).trim();
    const data = lines.filter((line) => line.startsWith('data:')).map((line) => line.slice(5).trim()).join('\n');
    if (name && data) events.push({ name, data: JSON.parse(data) as Record<string, unknown> });
  }
  return { events, cut };
}

export function runForm(fields: Record<string, string>): FormData {
  const form = new FormData();
  for (const [key, value] of Object.entries(fields)) form.append(key, value);
  return form;
}
