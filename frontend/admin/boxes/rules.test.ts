import { describe, expect, it } from 'vitest';
import { dabConfigText, dabTestText, defaultAudience } from './dabConfig';
import { cutLabel, httpsLink, normalizeAddress, portAfterSecurity, portNumber, sameServer, serverOf } from './imapRules';
import { discoveryOf, refusalOf } from '../../core/integrations/imap';

describe('the IMAP form rules', () => {
  it.each([
    ['993 follows SSL/TLS → STARTTLS', '993', 'starttls', '143'],
    ['143 follows STARTTLS → SSL/TLS', '143', 'ssl', '993'],
    ['a typed 1993 stays', '1993', 'starttls', '1993'],
    ['an empty port stays empty', '', 'ssl', ''],
    ['choosing the same security again keeps 993', '993', 'ssl', '993'],
  ] as const)('%s', (_case, port, security, expected) => {
    expect(portAfterSecurity(port, security)).toBe(expected);
  });

  it.each([
    ['0', null],
    ['1', 1],
    ['65535', 65535],
    ['65536', null],
    ['993', 993],
    ['99a', null],
    [' 993', null],
    ['', null],
    ['-1', null],
    ['1e3', null],
  ])('port %j reads as %j', (port, expected) => {
    expect(portNumber(port)).toBe(expected);
  });

  it.each([
    ['blank host', '  ', '993', null],
    ['host trimmed', ' imap.ovh.net ', '993', { host: 'imap.ovh.net', port: 993, security: 'ssl' }],
    ['port out of range', 'imap.ovh.net', '65536', null],
  ])('a server with %s', (_case, host, port, expected) => {
    expect(serverOf(host, port, 'ssl')).toEqual(expected);
  });

  it('compares servers by host without case, port and security', () => {
    const server = { host: 'imap.ovh.net', port: 993, security: 'ssl' as const };
    expect(sameServer(server, { ...server, host: 'IMAP.ovh.net' })).toBe(true);
    expect(sameServer(server, { ...server, port: 143 })).toBe(false);
    expect(sameServer(server, { ...server, security: 'starttls' })).toBe(false);
    expect(sameServer(server, null)).toBe(false);
  });

  it('normalises addresses and cuts names at 254 characters', () => {
    expect(normalizeAddress('  Julien.Bernard@Free.FR ')).toBe('julien.bernard@free.fr');
    expect(cutLabel('x'.repeat(300))).toHaveLength(254);
  });

  it.each([
    ['https://support.google.com/apppasswords', 'https://support.google.com/apppasswords'],
    ['http://aide.example.com', null],
    ['javascript:alert(1)', null],
    ['pas une adresse', null],
    [null, null],
  ])('offers %j as a link: %j', (url, expected) => {
    expect(httpsLink(url)).toBe(expected);
  });
});

describe('the IMAP client’s readings', () => {
  it('reads a lookup that gives nothing as: not found, no provider, no server, unknown, no link', () => {
    const nothing = { found: false, provider_name: null, imap: null, app_password: 'unknown', app_password_url: null };
    expect(discoveryOf(null)).toEqual(nothing);
    expect(discoveryOf({ found: true, imap: { host: 'x', port: '993', security: 'ssl' }, app_password: 'maybe' })).toEqual({ ...nothing, found: true });
  });

  it.each([
    [{ detail: { code: 'tls_failed', message: 'La poignée de main TLS a échoué.' } }, { code: 'tls_failed', message: 'La poignée de main TLS a échoué.' }],
    [{ detail: 'Introuvable' }, null],
    [{ detail: { code: 404, message: 'x' } }, null],
    [null, null],
  ])('reads the refusal of %j', (body, expected) => {
    expect(refusalOf(body)).toEqual(expected);
  });
});

describe('Data API Builder', () => {
  it('prints the configuration with the read role only when no write role is set', () => {
    expect(dabConfigText('https://atelier.kelvo.cloud', ' kelvo-dab-atelier ', 'kelvo_reader', '  ')).toBe(
      [
        '"runtime": {',
        '  "graphql": { "enabled": true, "allow-introspection": true },',
        '  "host": {',
        '    "authentication": {',
        '      "provider": "Custom",',
        '      "jwt": {',
        '        "issuer": "https://atelier.kelvo.cloud",',
        '        "audience": "kelvo-dab-atelier"',
        '      }',
        '    }',
        '  }',
        '},',
        '"entities": {',
        '  "Facture": {',
        '    "permissions": [',
        '      { "role": "kelvo_reader", "actions": ["read"] }',
        '    ]',
        '  }',
        '}',
      ].join('\n'),
    );
  });

  it('adds the write permission and quotes a role holding " and \\ as a JSON string', () => {
    const text = dabConfigText('https://atelier.kelvo.cloud', 'aud', 'lec"teur', 'ré\\dacteur');
    expect(text.split('\n').slice(14, 18)).toEqual([
      '    "permissions": [',
      '      { "role": "lec\\"teur", "actions": ["read"] },',
      '      { "role": "ré\\\\dacteur", "actions": ["read", "create", "update", "delete"] }',
      '    ]',
    ]);
    // The permissions read back as the roles typed.
    const permissions = JSON.parse(`{${text}}`).entities.Facture.permissions;
    expect(permissions.map((entry: { role: string }) => entry.role)).toEqual(['lec"teur', 'ré\\dacteur']);
  });

  it.each([
    ['an instance of the product domain', 'https://atelier.kelvo.cloud', 'kelvo-dab-atelier'],
    ['with a path', 'https://atelier-2.kelvo.cloud/auth', 'kelvo-dab-atelier-2'],
    ['two labels before the domain', 'https://a.b.kelvo.cloud', ''],
    ['plain http', 'http://atelier.kelvo.cloud', ''],
    ['another domain', 'https://atelier.example.com', ''],
    ['a domain that only ends like it', 'https://atelierkelvo.cloud', ''],
    ['no issuer', null, ''],
    ['not an address', 'atelier', ''],
  ])('the default audience for %s', (_case, issuer, expected) => {
    expect(defaultAudience(issuer, 'kelvo.cloud')).toBe(expected);
  });

  it.each([
    [{ ok: true, entities: 1 }, 'Réussi · 1 entité'],
    [{ ok: true, entities: 12 }, 'Réussi · 12 entités'],
    [{ ok: true, entities: 0 }, 'Réussi · 0 entité'],
    [{ ok: false, status: 401 }, 'Refusé · 401'],
    [{ ok: false, message: 'Délai dépassé' }, 'Échec'],
  ])('words the test %j as %s', (test, expected) => {
    expect(dabTestText(test)).toBe(expected);
  });
});
