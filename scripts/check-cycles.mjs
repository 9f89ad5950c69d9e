// Fails when the web client's modules import each other in a circle, or when `core` imports the frame.
//
// Type-only imports are left out: they are erased at build time and load nothing. Dynamic `import()` is kept,
// because a lazy module that imports its importer back is still a circle between the two chunks; only the
// lazy edges listed below may close one, each a recursion of the product itself.
import madge from 'madge';

const LAZY_RECURSIONS = [
  // A table in a document opens its rows' documents in the side pane, which shows tables again.
  ['documents/page/NodeView.tsx', 'documents/table/TableView.tsx'],
];

async function graph(skipAsyncImports) {
  const detective = { skipTypeImports: true, skipAsyncImports };
  const result = await madge('frontend', {
    fileExtensions: ['ts', 'tsx'],
    tsConfig: 'tsconfig.json',
    detectiveOptions: { ts: detective, tsx: detective },
  });
  return result.obj();
}

/** The strongly connected groups of more than one module, or of one module importing itself (Tarjan). */
function circles(modules) {
  let next = 0;
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const found = [];
  const visit = (from) => {
    index.set(from, next);
    low.set(from, next);
    next += 1;
    stack.push(from);
    onStack.add(from);
    for (const to of modules[from] ?? []) {
      if (!index.has(to)) {
        visit(to);
        low.set(from, Math.min(low.get(from), low.get(to)));
      } else if (onStack.has(to)) {
        low.set(from, Math.min(low.get(from), index.get(to)));
      }
    }
    if (low.get(from) !== index.get(from)) return;
    const group = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      group.push(member);
    } while (member !== from);
    if (group.length > 1 || (modules[from] ?? []).includes(from)) found.push(group.sort());
  };
  for (const module of Object.keys(modules)) if (!index.has(module)) visit(module);
  return found;
}

const all = await graph(false);
const eager = await graph(true);
const problems = [];

for (const [from, to] of LAZY_RECURSIONS) {
  if (!all[from]?.includes(to)) problems.push(`listed lazy recursion ${from} → ${to} is gone: take it off the list`);
  else if (eager[from]?.includes(to)) problems.push(`listed lazy recursion ${from} → ${to} is a static import`);
}
const allowed = Object.fromEntries(
  Object.entries(all).map(([from, tos]) => [from, tos.filter((to) => !LAZY_RECURSIONS.some(([a, b]) => a === from && b === to))]),
);
for (const group of circles(allowed)) problems.push(`circular imports between:\n    ${group.join('\n    ')}`);

for (const [from, tos] of Object.entries(all)) {
  if (!from.startsWith('core/')) continue;
  for (const to of tos) if (to.startsWith('frame/')) problems.push(`${from} imports ${to}: core does not depend on the frame`);
}

if (problems.length) {
  for (const problem of problems) console.error(`check-cycles: ${problem}`);
  process.exit(1);
}
console.log(`check-cycles: ${Object.keys(all).length} modules, no circle but the listed lazy recursion`);
