import { describe, expect, it } from 'vitest';
import type { CalculatorSchema } from '../core/interactive';
import { convertValues, fieldHint, fieldShapes, initialValues } from './schemaFields';

const SCHEMA: CalculatorSchema = {
  type: 'object',
  required: ['cout', 'taux', 'pose'],
  properties: {
    cout: { type: 'number', title: 'Coût', 'x-unit': '€', minimum: 0, description: 'Matières.' },
    taux: { type: 'string', title: 'Taux', 'x-kind': 'decimal', default: '35' },
    quantite: { type: 'integer', title: 'Quantité' },
    gamme: { type: 'string', enum: ['standard', 'prestige'], 'x-enum-labels': { standard: 'Standard' } },
    pose: { title: 'Pose comprise', anyOf: [{ type: 'boolean' }, { type: 'null' }] },
    urgent: { type: 'boolean', title: 'Urgent' },
    remise: { title: 'Remise', anyOf: [{ type: 'number' }, { type: 'null' }] },
    lignes: { type: 'array', title: 'Lignes' },
    note: { type: 'string', title: 'Note' },
    livraison: { type: 'string', format: 'date', title: 'Livraison' },
    devis: { type: 'string', title: 'Devis', 'x-kind': 'file' },
  },
};
const fields = fieldShapes(SCHEMA);
const field = (key: string) => fields.find((shape) => shape.key === key)!;

describe('a calculator schema as form fields', () => {
  it('reads each property’s control, with a nullable one shaped by its first member that is not null', () => {
    expect(Object.fromEntries(fields.map((shape) => [shape.key, shape.control]))).toEqual({
      cout: 'text', taux: 'text', quantite: 'text', gamme: 'select', pose: 'tristate', urgent: 'checkbox',
      remise: 'text', lignes: 'json', note: 'text', livraison: 'date', devis: 'file',
    });
    expect(field('remise')).toMatchObject({ type: 'number', nullable: true });
    expect(field('gamme').title).toBe('gamme');
  });

  it('starts from the given value, else the default, the first choice, null when nullable, false or an empty text', () => {
    expect(initialValues(fields, { cout: 420, lignes: [{ a: 1 }] })).toEqual({
      cout: '420', taux: '35', quantite: '', gamme: 'standard', pose: null, urgent: false, remise: null,
      lignes: '[\n  {\n    "a": 1\n  }\n]', note: '', livraison: '', devis: '',
    });
  });

  it('hints with the parts a property has, joined by middle dots', () => {
    expect(fieldHint(field('cout'))).toBe('Matières. · Unité : € · Minimum : 0');
    expect(fieldHint(field('note'))).toBeUndefined();
  });
});

describe('converting what was typed', () => {
  const base = initialValues(fields, { cout: 420 });
  it.each([
    ['a comma decimal in a number', { cout: ' 12,5 ' }, { cout: 12.5 }],
    ['a decimal kind, sent as its normalised text', { taux: '12,50' }, { taux: '12.50' }],
    ['a whole number in an integer', { quantite: '12' }, { quantite: 12 }],
    ['an empty nullable number, as null', { remise: '' }, { remise: null }],
    ['valid JSON', { lignes: '[1, 2]' }, { lignes: [1, 2] }],
    ['an empty text of a text property, kept', { note: '' }, { note: '' }],
  ])('%s', (_, typed, expected) => {
    const converted = convertValues(fields, { ...base, ...typed });
    expect(converted).toHaveProperty('values');
    expect((converted as { values: object }).values).toMatchObject(expected);
  });

  it('leaves out an empty number that does not take null, and a file not chosen yet', () => {
    const converted = convertValues(fields, { ...base, quantite: '', devis: '' });
    expect((converted as { values: object }).values).not.toHaveProperty('quantite');
    expect((converted as { values: object }).values).not.toHaveProperty('devis');
  });

  it.each([
    ['letters in a number', { cout: 'abc' }, 'Le champ « Coût » doit contenir un nombre valide.'],
    ['a fraction in an integer', { quantite: '1,5' }, 'Le champ « Quantité » doit contenir un nombre valide.'],
    ['an endless number', { cout: '1e999' }, 'Le champ « Coût » doit contenir un nombre valide.'],
    ['blanks in a decimal that must be set', { taux: '  ' }, 'Le champ « Taux » doit contenir un nombre valide.'],
    ['broken JSON', { lignes: '[1,' }, 'Le champ « Lignes » doit contenir du JSON valide.'],
  ])('stops on %s', (_, typed, error) => {
    expect(convertValues(fields, { ...base, ...typed })).toEqual({ error });
  });
});
