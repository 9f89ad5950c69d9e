// What the routes of the JSON interface share.
import type { Database } from './db/database';
import type { Faults } from './faults';
import type { RunRegistry } from './runs';
import type { Claims, SessionStore } from './tokens';
import type { Exchange, Json } from './exchange';
import type { StoredObject } from './file-routes';

export interface Settings {
  port: number;
  jwtSecret: string;
  password: string;
  accessTtlSeconds: number;
  pacingMs: number;
  allowedOrigins: string[];
  staticDir?: string;
  testEndpoints: boolean;
}

export interface MagicLink {
  userId: string;
  email: string;
  intent: string;
  destination: string;
  expiresAt: number;
}

export interface Context {
  db: Database;
  devices: SessionStore;
  runs: RunRegistry;
  faults: Faults;
  settings: Settings;
  /** sign-in links sent, by secret */
  magicLinks: Map<string, MagicLink>;
  /** the storage's objects, by key */
  storage: Map<string, StoredObject>;
}

/** A route of the JSON interface: method, path pattern (after `/api`), and whether a signed-in caller is required. */
export interface Route {
  method: string;
  path: RegExp;
  signedIn: boolean;
  handle(context: Context, exchange: Exchange, match: string[], caller: Claims | undefined): Promise<void> | void;
}

export const routes = (...list: Route[]) => list;

export async function userRow(context: Context, id: string): Promise<Json | undefined> {
  return (await context.db.pg.query<Json>('select id, email, name, role, active, created_at from users where id = $1', [id])).rows[0];
}
