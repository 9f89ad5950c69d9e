// Times lineDelta and lineDiff on two 20,000-line bodies where about one line in ten was rewritten, one in
// twenty removed and one in twenty added; prints the median and the slowest of the runs, and fails past the goal.
import { performance } from 'node:perf_hooks';
import { lineDelta, lineDiff } from '../frontend/documents/activity/lineDiff';

const LINES = 20_000;
const RUNS = 15;
const GOAL_MS = 50;

function bodies(): [string, string] {
  const before: string[] = [];
  const after: string[] = [];
  for (let index = 0; index < LINES; index += 1) {
    const line = `Paragraphe ${index} : la suspension en laiton du hall mesure ${index % 97} cm et pèse ${index % 13} kg.`;
    before.push(line, '');
    if (index % 20 === 3) continue;
    after.push(index % 10 === 5 ? `${line} Modifié.` : line, '');
    if (index % 20 === 7) after.push(`Ajout après ${index}.`, '');
  }
  return [before.join('\n'), after.join('\n')];
}

function timed(name: string, work: () => unknown): number {
  const times: number[] = [];
  let answer: unknown;
  for (let run = 0; run < RUNS; run += 1) {
    const start = performance.now();
    answer = work();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)]!;
  const shown = Array.isArray(answer) ? `${answer.length} diff lines` : JSON.stringify(answer);
  console.log(`${name}, ${LINES} lines each (${shown}): median ${median.toFixed(1)} ms, first run ${first.get(name)!.toFixed(1)} ms, slowest ${times[times.length - 1]!.toFixed(1)} ms (goal ${GOAL_MS} ms)`);
  return median;
}

const first = new Map<string, number>();
function firstRun(name: string, work: () => unknown) {
  const start = performance.now();
  work();
  first.set(name, performance.now() - start);
}

const [before, after] = bodies();
firstRun('lineDiff', () => lineDiff(before, after));
firstRun('lineDelta', () => lineDelta(before, after));
const diff = timed('lineDiff', () => lineDiff(before, after));
const delta = timed('lineDelta', () => lineDelta(before, after));
if (diff >= GOAL_MS || delta >= GOAL_MS) process.exitCode = 1;
