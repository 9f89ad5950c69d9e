// @vitest-environment node
// The client's French texts use the typographic apostrophe (’): a straight one (') in a string or a JSX text
// shown to people is a slip. Comments are not read: they are written in English.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const root = fileURLToPath(new URL('..', import.meta.url));
/** A French elision written with a straight apostrophe: l'…, d'…, qu'…, aujourd'hui. */
const STRAIGHT_ELISION = /(?<![\p{L}])(?:[cdjlmnst]|qu|jusqu|lorsqu|puisqu|quoiqu|presqu|quelqu|aujourd)'\p{L}/iu;

function sources(folder: string, keep: (name: string) => boolean): string[] {
  return readdirSync(join(root, folder), { recursive: true, encoding: 'utf8' })
    .filter(keep)
    .map((name) => join(root, folder, name));
}

/** The string literals, template parts and JSX texts of a source that hold a straight elision, with their line. */
function straightElisions(name: string, text: string): string[] {
  const kind = name.endsWith('.tsx') ? ts.ScriptKind.TSX : name.endsWith('.js') ? ts.ScriptKind.JS : ts.ScriptKind.TS;
  const source = ts.createSourceFile(name, text, ts.ScriptTarget.Latest, true, kind);
  const found: string[] = [];
  const visit = (node: ts.Node) => {
    if ((ts.isStringLiteralLike(node) || ts.isTemplateLiteralToken(node) || ts.isJsxText(node)) && STRAIGHT_ELISION.test(node.text)) {
      const line = source.getLineAndCharacterOfPosition(node.getStart(source)).line + 1;
      found.push(`${name}:${line}: ${node.text.trim().slice(0, 80)}`);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

describe('French texts shown to people', () => {
  it('use the typographic apostrophe', () => {
    const files = [
      ...sources('frontend', (name) => /\.tsx?$/.test(name) && !/\.test\.tsx?$|\.d\.ts$/.test(name)),
      ...sources('src/shell/scripts', (name) => name.endsWith('.js')),
    ];
    expect(files.length).toBeGreaterThan(100);
    expect(files.flatMap((file) => straightElisions(relative(root, file), readFileSync(file, 'utf8')))).toEqual([]);
  });

  it.each([
    ['a string', `const a = "l'assistant";`, 1],
    ['a template', 'const a = `${x} n\'existe pas`;', 1],
    ['a JSX text', "const a = <p>C'est fait</p>;", 1],
    ['a JSX attribute', `const a = <p title="aujourd'hui" />;`, 1],
    ['a comment', "// the company's l'assistant\nconst a = 'x';", 0],
    ['an English possessive', `const a = "the account's name";`, 0],
    ['the typographic apostrophe', "const a = 'l’assistant';", 0],
  ])('tells a straight elision in %s', (_case, code, count) => {
    expect(straightElisions('sample.tsx', code)).toHaveLength(count);
  });
});
