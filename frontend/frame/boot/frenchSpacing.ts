// French typography on screen: the space before ":", ";", "?", "!" and "»", and after "«", never breaks, so that
// a sign never starts a line alone. Texts are written with ordinary spaces (in the code, from the server, in
// documents); the page's text is set right as it appears and as it changes.

const NO_BREAK = '\u00a0';
/** The thin no-break space French typography puts before ";", "?" and "!". */
const THIN_NO_BREAK = '\u202f';

/** Where text is typed or shown as written: editors, fields, code. */
const LEFT_AS_WRITTEN = '[contenteditable], textarea, input, script, style, pre, code, kbd, samp';

/** The text with the spaces around French signs made unbreakable; the same string when there is none. */
export function frenchSpacing(text: string): string {
  if (!/ [:;?!»]|« /.test(text)) return text;
  return text
    .replace(/ ([:»])/g, `${NO_BREAK}$1`)
    .replace(/ ([;?!])/g, `${THIN_NO_BREAK}$1`)
    .replace(/« /g, `«${NO_BREAK}`);
}

function mend(node: Text): void {
  const mended = frenchSpacing(node.data);
  // Only when it changes (the change is observed too); most texts hold no sign, so the ancestors are looked at last.
  if (mended === node.data) return;
  const parent = node.parentElement;
  if (parent && !parent.closest(LEFT_AS_WRITTEN)) node.data = mended;
}

function mendWithin(node: Node): void {
  if (node.nodeType === Node.TEXT_NODE) return mend(node as Text);
  if (node.nodeType !== Node.ELEMENT_NODE || (node as Element).closest(LEFT_AS_WRITTEN)) return;
  const walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
  for (let text = walker.nextNode(); text; text = walker.nextNode()) mend(text as Text);
}

/** Keeps the text under `root` (the body by default) in French typography from now on; returns the undo. */
export function installFrenchSpacing(root: Node = document.body): () => void {
  mendWithin(root);
  const observer = new MutationObserver((mutations) => {
    for (const mutation of mutations) {
      if (mutation.type === 'characterData') mendWithin(mutation.target);
      else mutation.addedNodes.forEach(mendWithin);
    }
  });
  observer.observe(root, { subtree: true, childList: true, characterData: true });
  return () => observer.disconnect();
}
