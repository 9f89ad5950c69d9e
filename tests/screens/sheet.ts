// The contact sheet's page: every shot's pictures side by side under its route, the faults first.

export interface Picture {
  file: string;
  caption: string;
  width: number;
}

export interface Taken {
  name: string;
  route: string;
  pictures: Picture[];
  faults: string[];
}

const escape = (value: string) => value.replace(/[&<>"]/g, (character) => `&#${character.charCodeAt(0)};`);

/** Pictures at a third of their size: a desktop and a phone shot fit side by side on one screen. */
const SCALE = 1 / 3;

export function contactSheet(taken: Taken[], when: Date): string {
  const faults = taken.filter((shot) => shot.faults.length > 0);
  const count = taken.reduce((sum, shot) => sum + shot.pictures.length, 0);
  const faultList = faults.length
    ? `<ul class="faults">${faults.map((shot) => `<li><a href="#${escape(shot.name)}">${escape(shot.name)}</a>: ${shot.faults.map(escape).join(' · ')}</li>`).join('')}</ul>`
    : '';
  const sections = taken
    .map(
      (shot) => `<section id="${escape(shot.name)}"${shot.faults.length ? ' class="fault"' : ''}>
  <h2>${escape(shot.name)} <code>${escape(shot.route || '(page d’accueil)')}</code></h2>
  ${shot.faults.map((fault) => `<p class="fault-text">${escape(fault)}</p>`).join('')}
  <div class="row">${shot.pictures
    .map(
      (picture) =>
        `<figure><a href="${escape(picture.file)}"><img src="${escape(picture.file)}" width="${Math.round(picture.width * SCALE)}" loading="lazy" alt=""></a><figcaption>${escape(picture.caption)}</figcaption></figure>`,
    )
    .join('')}</div>
</section>`,
    )
    .join('\n');
  return `<!doctype html>
<html lang="fr">
<head>
<meta charset="utf-8">
<title>Écrans de Kelvo</title>
<style>
  body { font: 14px/1.4 system-ui, sans-serif; margin: 24px; background: #f4f4f2; color: #1c1c1a; }
  h1 { font-size: 20px; margin: 0 0 4px; }
  h2 { font-size: 15px; margin: 0 0 8px; }
  code { font-size: 13px; color: #5c5c57; margin-left: 8px; }
  section { margin: 0 0 28px; padding: 12px 16px; background: #fff; border-radius: 10px; }
  section.fault { outline: 2px solid #dc2626; }
  .row { display: flex; gap: 14px; align-items: flex-start; flex-wrap: wrap; }
  figure { margin: 0; }
  img { display: block; border: 1px solid #e0e0de; border-radius: 4px; height: auto; }
  figcaption { font-size: 12px; color: #7d7d78; margin-top: 3px; }
  .faults, .fault-text { color: #b91c1c; }
</style>
</head>
<body>
<h1>Écrans de Kelvo</h1>
<p>${taken.length} écrans, ${count} images, ${escape(when.toISOString())}${faults.length ? `, ${faults.length} en défaut` : ''}.</p>
${faultList}
${sections}
</body>
</html>
`;
}
