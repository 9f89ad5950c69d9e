import { afterEach, describe, expect, it } from 'vitest';
import { frenchSpacing, installFrenchSpacing } from './frenchSpacing';

const NO_BREAK = '\u00a0';
const THIN = '\u202f';

describe('frenchSpacing', () => {
  it.each([
    ['a colon', 'Voici ce qui me distingue :', `Voici ce qui me distingue${NO_BREAK}:`],
    ['guillemets', 'Discuter « Salon de Lyon » avec Lumi', `Discuter «${NO_BREAK}Salon de Lyon${NO_BREAK}» avec Lumi`],
    ['a question, an exclamation and a semicolon', 'Prêt ? Oui ! vos messages ;', `Prêt${THIN}? Oui${THIN}! vos messages${THIN};`],
    ['a sign opening a text after an element', ' : la suite', `${NO_BREAK}: la suite`],
    ['several signs', 'Contexte : 3 ; total : 4', `Contexte${NO_BREAK}: 3${THIN}; total${NO_BREAK}: 4`],
    ['signs without a space before them', 'https://exemple.fr/?q=1, 12:30!', 'https://exemple.fr/?q=1, 12:30!'],
    ['spaces already unbreakable', `déjà${NO_BREAK}:`, `déjà${NO_BREAK}:`],
    ['no sign at all', 'Bonjour Camille.', 'Bonjour Camille.'],
  ])('%s', (_, text, expected) => {
    expect(frenchSpacing(text)).toBe(expected);
  });
});

describe('installFrenchSpacing', () => {
  let undo = () => {};
  afterEach(() => {
    undo();
    document.body.innerHTML = '';
  });

  /** Mutation records reach the observer in a microtask. */
  const observed = () => new Promise((resolve) => setTimeout(resolve, 0));

  it('mends the text already there, text added later and text changed in place', async () => {
    document.body.innerHTML = '<p id="before">Contexte : 2</p>';
    undo = installFrenchSpacing();
    expect(document.getElementById('before')!.textContent).toBe(`Contexte${NO_BREAK}: 2`);

    const added = document.createElement('p');
    added.innerHTML = 'Une question ? <b>Voici « ceci »</b>';
    document.body.append(added);
    const changed = document.getElementById('before')!.firstChild as Text;
    changed.data = 'Total : 3';
    await observed();
    expect(added.textContent).toBe(`Une question${THIN}? Voici «${NO_BREAK}ceci${NO_BREAK}»`);
    expect(changed.data).toBe(`Total${NO_BREAK}: 3`);
  });

  it('leaves what is typed or shown as written alone: editors, fields and code', async () => {
    undo = installFrenchSpacing();
    document.body.innerHTML =
      '<div contenteditable="true"><p>Note : brouillon</p></div><div contenteditable="false"><p>Lecture : seule</p></div>' +
      '<textarea>Réponse : oui</textarea><pre>a ? b : c</pre><code>x : y</code>';
    await observed();
    expect(document.body.textContent).toBe('Note : brouillonLecture : seuleRéponse : ouia ? b : cx : y');
  });
});
