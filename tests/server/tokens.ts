import { createHash, createHmac, randomBytes, randomUUID, timingSafeEqual } from 'node:crypto';

export interface Claims {
  sub: string;
  sid: string;
  role: string;
  email: string;
  iat: number;
  exp: number;
  /** Unique per token, as a real server's are: a refresh within the same second still gives a new token. */
  jti?: string;
}

const base64url = (data: Buffer | string) => Buffer.from(data).toString('base64url');

export function signJwt(claims: Claims, secret: string): string {
  const head = base64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
  const body = base64url(JSON.stringify(claims));
  const signature = createHmac('sha256', secret).update(`${head}.${body}`).digest('base64url');
  return `${head}.${body}.${signature}`;
}

export type Verified = { claims: Claims } | { error: 'invalid' | 'expired' };

export function verifyJwt(token: string, secret: string, nowSeconds = Date.now() / 1000): Verified {
  const parts = token.split('.');
  if (parts.length !== 3) return { error: 'invalid' };
  const [head, body, signature] = parts as [string, string, string];
  const expected = createHmac('sha256', secret).update(`${head}.${body}`).digest();
  const given = Buffer.from(signature, 'base64url');
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) return { error: 'invalid' };
  try {
    const header = JSON.parse(Buffer.from(head, 'base64url').toString('utf8')) as { alg?: string };
    if (header.alg !== 'HS256') return { error: 'invalid' };
    const claims = JSON.parse(Buffer.from(body, 'base64url').toString('utf8')) as Claims;
    if (typeof claims.exp !== 'number' || typeof claims.sub !== 'string' || typeof claims.sid !== 'string') return { error: 'invalid' };
    if (claims.exp <= nowSeconds) return { error: 'expired' };
    return { claims };
  } catch {
    return { error: 'invalid' };
  }
}

export interface SignedInDevice {
  sid: string;
  userId: string;
  email: string;
  createdAt: string;
  lastUsedAt: string;
  device: string;
  /** the address the session was opened from */
  ip?: string;
  /** SHA-256 of the one refresh token currently valid for this device */
  refreshHash: string;
}

const hash = (token: string) => createHash('sha256').update(token).digest('hex');

/** Signed-in devices and their refresh tokens; each refresh replaces the token, so an old one is refused. */
export class SessionStore {
  private readonly devices = new Map<string, SignedInDevice>();

  constructor(
    private readonly secret: () => string,
    private readonly accessTtlSeconds: () => number,
  ) {}

  open(userId: string, email: string, device: string, ip?: string) {
    const now = new Date().toISOString();
    const entry: SignedInDevice = { sid: randomUUID(), userId, email, createdAt: now, lastUsedAt: now, device, ip, refreshHash: '' };
    this.devices.set(entry.sid, entry);
    return this.issue(entry);
  }

  refresh(refreshToken: string) {
    const sid = refreshToken.split('.')[0] ?? '';
    const entry = this.devices.get(sid);
    const given = Buffer.from(hash(refreshToken));
    if (!entry || given.length !== entry.refreshHash.length || !timingSafeEqual(given, Buffer.from(entry.refreshHash))) {
      return undefined;
    }
    entry.lastUsedAt = new Date().toISOString();
    return this.issue(entry);
  }

  get(sid: string) {
    return this.devices.get(sid);
  }

  listFor(userId: string) {
    return [...this.devices.values()].filter((entry) => entry.userId === userId);
  }

  revoke(sid: string) {
    return this.devices.delete(sid);
  }

  revokeByRefresh(refreshToken: string) {
    const sid = refreshToken.split('.')[0] ?? '';
    const entry = this.devices.get(sid);
    if (entry && entry.refreshHash === hash(refreshToken)) this.devices.delete(sid);
  }

  private issue(entry: SignedInDevice) {
    const refresh = `${entry.sid}.${randomBytes(32).toString('base64url')}`;
    entry.refreshHash = hash(refresh);
    const iat = Math.floor(Date.now() / 1000);
    const claims: Claims = { sub: entry.userId, sid: entry.sid, role: 'authenticated', email: entry.email, iat, exp: iat + this.accessTtlSeconds(), jti: randomUUID() };
    return { access_token: signJwt(claims, this.secret()), refresh_token: refresh, token_type: 'bearer', expires_in: this.accessTtlSeconds() };
  }
}
