import { describe, expect, it } from 'vitest';
import { customWeightLabel, failureText, isLevel, MAIL_SUBJECTS, storedWeights, subjectWeight } from './catalogue';
import { answerParts, fromLine } from './MailDetail';
import { mixedBoxes } from './MailList';
import { automationsNote, automationSwitchable, companyWaiting, personalWaiting, settingOn } from './waiting';

const subject = (key: string) => MAIL_SUBJECTS.find((entry) => entry.key === key)!;

describe('waiting', () => {
  it.each([
    // retrieval, sorting, sorting off for me, company waiting, personal waiting
    [true, true, false, null, null],
    [true, true, true, null, 'de votre tri'],
    [true, false, false, 'du tri', 'du tri'],
    [true, false, true, 'du tri', 'du tri'],
    [false, true, false, 'de la récupération', 'de la récupération'],
    [false, false, true, 'de la récupération', 'de la récupération'],
  ])('retrieval %s, sorting %s, mine off %s → company %s, personal %s', (retrieval, sorting, off, company, personal) => {
    expect(companyWaiting({ retrieval, sorting })).toBe(company);
    expect(personalWaiting({ retrieval, sorting }, off)).toBe(personal);
  });

  it.each([
    [{ enabled: true }, true],
    [{ enabled: 'true' }, false],
    [{ enabled: 1 }, false],
    [true, false],
    [null, false],
    [[{ enabled: true }], false],
  ])('reads the setting %j as on: %s', (value, on) => {
    expect(settingOn(value)).toBe(on);
  });

  it.each([
    [false, null, true],
    [false, 'de la récupération', false],
    [true, 'de la récupération', true],
    [true, null, true],
  ])('an automation in service %s while waiting %s may switch: %s', (inService, waiting, switchable) => {
    expect(automationSwitchable(inService, waiting)).toBe(switchable);
  });

  it.each([
    [null, { retrieval: true, sorting: true }, false, 'Aucun mail n’est envoyé automatiquement.'],
    ['de votre tri', { retrieval: true, sorting: true }, true, 'Aucun mail n’est envoyé automatiquement ; allumez votre tri pour démarrer les automatisations.'],
    ['du tri', { retrieval: true, sorting: false }, true, 'Aucun mail n’est envoyé automatiquement ; activez le tri dans les outils de l’entreprise.'],
    ['de la récupération', { retrieval: false, sorting: true }, false, 'Aucun mail n’est envoyé automatiquement ; demandez à votre administrateur d’allumer le tri.'],
  ])('says what starts the automations when waiting %s', (waiting, company, admin, text) => {
    expect(automationsNote(waiting, company, admin)).toBe(text);
  });
});

describe('subject weights', () => {
  it.each([
    ['a stored level', { sales: -1 }, 'sales', -1],
    ['a custom value', { support: 3 }, 'support', 3],
    ['no stored value: the default', { sales: 1 }, 'watch', -1],
    ['a value that is not an integer', { sales: 1.5 }, 'sales', 2],
    ['a text', { sales: '1' }, 'sales', 2],
    ['a stored array', [1, 2], 'sales', 2],
    ['nothing stored', null, 'finance', 1],
  ])('reads %s', (_name, stored, key, weight) => {
    expect(subjectWeight(stored, subject(key))).toBe(weight);
  });

  it.each([
    [3, 'Personnalisé (+3)'],
    [-2, 'Personnalisé (\u22122)'],
    [10, 'Personnalisé (+10)'],
  ])('labels the custom weight %i "%s"', (weight, label) => {
    expect(isLevel(weight)).toBe(false);
    expect(customWeightLabel(weight)).toBe(label);
  });

  it('counts the four levels as not custom', () => {
    expect([2, 1, 0, -1].map(isLevel)).toEqual([true, true, true, true]);
  });

  it.each([
    [{ devis: 2 }, { devis: 2 }],
    [[1], {}],
    ['{}', {}],
    [null, {}],
  ])('keeps %j as the stored map %j', (value, map) => {
    expect(storedWeights(value)).toEqual(map);
  });
});

describe('texts', () => {
  it.each([
    ['sync', 'Synchronisation échouée.'],
    ['sync:MailCredentialsMissing', 'Accès perdu : rebranchez le compte dans « Ses outils ».'],
    ['sync:Timeout', 'Synchronisation échouée.'],
    ['drafts', 'Tri échoué.'],
    ['triage:quota', 'Tri échoué.'],
    ['after sync', 'Tri échoué.'],
    ['quota', 'Dernière passe échouée.'],
    ['', 'Dernière passe échouée.'],
  ])('tells the failure "%s" as "%s"', (code, text) => {
    expect(failureText(code)).toBe(text);
  });

  it.each([
    [{ importance: 2, urgency: 1, confidence: 0.9, probability: null }, ' · +2 importance · +1 urgence · confiance 90\u00a0%'],
    [{ importance: -1, urgency: 0, confidence: null, probability: 0.65 }, ' · \u22121 importance · probabilité 65\u00a0%'],
    [{ importance: 0, urgency: 0, confidence: null, probability: null }, ''],
    [{ importance: 0, urgency: 0, confidence: 0, probability: 0.5 }, ' · confiance 0\u00a0%'],
  ])('sums up the answer %j', (answer, text) => {
    expect(answerParts(answer)).toBe(text);
  });

  it.each([
    [{ from_name: 'Julie Caron', from_address: 'julie@devisco.fr' }, 'Julie Caron <julie@devisco.fr>'],
    [{ from_name: null, from_address: 'julie@devisco.fr' }, 'julie@devisco.fr'],
    [{ from_name: null, from_address: null }, '(inconnu)'],
  ])('writes the sender %j', (mail, text) => {
    expect(fromLine(mail)).toBe(text);
  });

  it.each([
    [['a', 'a'], false],
    [['a', 'b', 'a'], true],
    [[], false],
  ])('sees mails of boxes %j as mixed: %s', (boxes, mixed) => {
    expect(mixedBoxes(boxes.map((mailbox) => ({ mailbox })))).toBe(mixed);
  });
});
