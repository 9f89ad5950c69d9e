import { describe, expect, it } from 'vitest';
import { linkConfirmation, type LinkConfirmation } from './linkConfirmation';

describe('linkConfirmation', () => {
  it.each<[string, LinkConfirmation | null]>([
    ['https://www.example.org/page?q=1', { title: 'Ouvrir ce lien dans votre navigateur ?', body: 'Il mène à www.example.org.', confirm: 'Ouvrir' }],
    ['http://example.org:8080/', { title: 'Ouvrir ce lien dans votre navigateur ?', body: 'Il mène à example.org:8080.', confirm: 'Ouvrir' }],
    ['mailto:ana%40example.org?subject=Bonjour', { title: 'Écrire à ana@example.org ?', body: 'Votre messagerie s’ouvre sur un nouveau message.', confirm: 'Écrire' }],
    ['mailto:', { title: 'Écrire un e-mail ?', body: 'Votre messagerie s’ouvre sur un nouveau message.', confirm: 'Écrire' }],
    ['mailto:?subject=Bonjour', { title: 'Écrire un e-mail ?', body: 'Votre messagerie s’ouvre sur un nouveau message.', confirm: 'Écrire' }],
    ['mailto:50%', { title: 'Écrire à 50% ?', body: 'Votre messagerie s’ouvre sur un nouveau message.', confirm: 'Écrire' }],
    ['tel:+33%201%2023%2045%2067%2089', { title: 'Appeler le +33 1 23 45 67 89 ?', body: 'Votre application d’appel s’ouvre.', confirm: 'Appeler' }],
    ['sms:0612345678', { title: 'Envoyer un SMS au 0612345678 ?', body: 'Votre application de messages s’ouvre.', confirm: 'Écrire' }],
    ['tel:', null],
    ['sms:', null],
    ['javascript:alert(1)', null],
    ['ftp://example.org/', null],
    ['geo:48.85,2.35', null],
    ['pas une adresse', null],
  ])('%s', (href, expected) => {
    expect(linkConfirmation(href)).toEqual(expected);
  });
});
