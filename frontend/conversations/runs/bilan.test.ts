import { describe, expect, it } from 'vitest';
import type { NodeType } from '../../core/data/records';
import { bilanCsv, bilanFileName, csvCell, type ReportRow } from './bilan';

const CLIENT: NodeType = {
  type: 'client',
  label: 'Client',
  label_plural: 'Clients',
  icon: 'building-2',
  behaviors: null,
  properties_schema: { statuses: { actif: { label: 'Actif', phase: 'doing' }, perdu: { label: 'Perdu', phase: 'rejected' } }, properties: { ville: { label: 'Ville' } } },
  content_schema: null,
  deprecated_properties: null,
};

const row = (title: string, created: boolean, changes: ReportRow['changes'] = []): ReportRow => ({ id: title, key: title, title, created, type: 'client', haystack: title.toLowerCase(), changes });

describe('CSV cells', () => {
  it.each([
    ['=SUM(A1)', "'=SUM(A1)"],
    ['+33 6 12', "'+33 6 12"],
    ['-5', "'-5"],
    ['@cmd', "'@cmd"],
    ['\tcaché', "'\tcaché"],
    ['Dupont; Fils', '"Dupont; Fils"'],
    ['Le "Grand" Atelier', '"Le ""Grand"" Atelier"'],
    ['deux\nlignes', '"deux\nlignes"'],
    ['=A1;B1', `"'=A1;B1"`],
    ['Atelier Lumière', 'Atelier Lumière'],
  ])('%j → %j', (value, cell) => {
    expect(csvCell(value)).toBe(cell);
  });
});

describe('the bilan', () => {
  it('is written byte for byte: BOM, header, rows, failed lines, unlisted and hidden counts, CRLF after the last line', () => {
    const csv = bilanCsv({
      rows: [
        row('=SUM(A1)', true, [{ label: 'Statut', before: '', after: 'Actif' }, { label: 'Ville', before: '', after: 'Lyon' }]),
        row('Dupont; Fils', false, [{ label: 'Statut', before: 'Actif', after: 'Perdu' }]),
      ],
      errors: [
        { code: 'SAME_TARGET', line: 4, other_line: 2 },
        { code: 'BAD_VALUE', line: 5, field: 'status' },
      ],
      unlisted: 3,
      hidden: 1,
      type: CLIENT,
    });
    expect(csv).toBe(
      '\uFEFFDocument;Opération;Changements;Ligne;Champ;Raison\r\n' +
        "'=SUM(A1);Créé;\"Statut : Actif ; Ville : Lyon\";;;\r\n" +
        '"Dupont; Fils";Modifié;Statut : Actif → Perdu;;;\r\n' +
        ';Non écrite;;4;;vise le même document que la ligne 2\r\n' +
        ';Non écrite;;5;Statut;Statut : valeur refusée · valeurs possibles : Actif, Perdu\r\n' +
        ';Non détaillées;;;;3 autres lignes non écrites\r\n' +
        ';Non visibles;;;;1 document dans des espaces que vous ne voyez pas\r\n',
    );
  });

  it('names its file after the run', () => {
    expect(bilanFileName('5e1f0c2a-9b7d-4e0f-8a11-2c3d4e5f6a7b')).toBe('bilan-5e1f0c2a.csv');
  });
});
