// What the company enters in its Data API Builder server, and the words of a connection test.

export interface DabConfig {
  url: string;
  audience: string;
  read_role: string;
  write_role?: string;
}

export interface DabTest {
  ok: boolean;
  entities?: number;
  status?: number | null;
  message?: string;
  at?: string;
}

/**
 * The `dab-config.json` parts that make the endpoint trust the instance's tokens: values are JSON strings,
 * so a quote or a backslash in a role cannot break the file; the write permission only with a write role.
 */
export function dabConfigText(issuer: string, audience: string, readRole: string, writeRole = ''): string {
  const quoted = JSON.stringify;
  const read = `      { "role": ${quoted(readRole)}, "actions": ["read"] }`;
  const write = writeRole.trim() === '' ? [] : [`      { "role": ${quoted(writeRole)}, "actions": ["read", "create", "update", "delete"] }`];
  return [
    '"runtime": {',
    '  "graphql": { "enabled": true, "allow-introspection": true },',
    '  "host": {',
    '    "authentication": {',
    '      "provider": "Custom",',
    '      "jwt": {',
    `        "issuer": ${quoted(issuer)},`,
    `        "audience": ${quoted(audience.trim())}`,
    '      }',
    '    }',
    '  }',
    '},',
    '"entities": {',
    '  "Facture": {',
    '    "permissions": [',
    ...(write.length ? [`${read},`, ...write] : [read]),
    '    ]',
    '  }',
    '}',
  ].join('\n');
}

/** `kelvo-dab-<name>` for an issuer `https://<name>.<product domain>`; any other issuer proposes nothing. */
export function defaultAudience(issuer: string | null | undefined, productDomain: string): string {
  if (!issuer) return '';
  let url: URL;
  try {
    url = new URL(issuer);
  } catch {
    return '';
  }
  if (url.protocol !== 'https:') return '';
  const suffix = `.${productDomain.toLowerCase()}`;
  const host = url.hostname;
  if (!host.endsWith(suffix)) return '';
  const name = host.slice(0, -suffix.length);
  return /^[a-z0-9-]+$/i.test(name) ? `kelvo-dab-${name}` : '';
}

export function dabTestText(test: DabTest): string {
  if (test.ok) {
    const count = test.entities ?? 0;
    return `Réussi · ${count} entité${count > 1 ? 's' : ''}`;
  }
  return typeof test.status === 'number' ? `Refusé · ${test.status}` : 'Échec';
}
