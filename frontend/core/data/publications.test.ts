import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFetch } from '../../../tests/support/fake-fetch';
import { API } from '../api';
import { PUBLIC_LINK_REFUSED, publicLinkAddress, publicationProof } from './publications';

afterEach(() => vi.unstubAllGlobals());

describe('publicLinkAddress', () => {
  it.each([
    ['a plain path', 'ventes/catalogue', 'abc', '/pub/ventes/catalogue?proof=abc'],
    ['escaped slashes that stay text', 'ventes/..%2F..%2Fadmin', 'p', '/pub/ventes/..%252F..%252Fadmin?proof=p'],
    ['a query and a fragment in a segment', 'a?b=c#d/e f', 'p', '/pub/a%3Fb%3Dc%23d/e%20f?proof=p'],
    ['a proof with reserved characters', 'doc', 'a+b/c=&d', '/pub/doc?proof=a%2Bb%2Fc%3D%26d'],
    ['dots inside a name', 'ventes/..catalogue.', 'p', '/pub/ventes/..catalogue.?proof=p'],
  ])('%s', (_case, path, proof, expected) => {
    expect(publicLinkAddress(path, proof)).toBe(`${API || window.location.origin}${expected}`);
  });

  it.each([
    ['climbs out of /pub/', '../../api/auth/me'],
    ['climbs one level inside', 'ventes/../catalogue'],
    ['is only a parent', '..'],
    ['holds a current-folder segment', 'ventes/./catalogue'],
    ['holds an empty segment', 'ventes//catalogue'],
    ['ends with a slash', 'ventes/'],
    ['starts with a slash', '/ventes'],
    ['is empty', ''],
  ])('refuses a path that %s, and asks no proof for it', async (_case, path) => {
    const requests = installFetch(() => new Response('{"proof":"p"}'));
    expect(() => publicLinkAddress(path, 'p')).toThrow(PUBLIC_LINK_REFUSED);
    await expect(publicationProof(path)).rejects.toThrow(PUBLIC_LINK_REFUSED);
    expect(requests).toHaveLength(0);
  });
});
