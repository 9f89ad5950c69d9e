// Diagnostic frames: a stack trace cut down to script files, lines and function names, nothing else.

export interface DiagnosticFrame {
  name: string;
  file: string | null;
  line: number | null;
  column: number | null;
}

const MAX_STACK_TEXT = 32_768;
const MAX_FRAMES = 40;
const LOCATION = /(^|[\s(@])((?:(?:https?|file|capacitor|ionic|kelvo-app):\/\/|\/)[^\s()]*):(\d+):(\d+)\)?\s*$/;
const BARE_NAME = /^\s*at\s+([^():/]+?)(?:\s+\(<anonymous>\))?\s*$/;
const SCRIPT_FILE = /^[A-Za-z0-9_.-]{1,160}$/;
const SCRIPT_EXTENSION = /\.(?:js|cjs|mjs|ts|jsx|tsx)$/;
const FRAME_NAME = /^[A-Za-z0-9_$<>.]{1,120}$/;

function frameName(text: string): string {
  const name = text.trim().replace(/^at(?:\s+|$)/, '').replace(/^async\s+/, '');
  return FRAME_NAME.test(name) ? name : 'anonymous';
}

/** Names, file names and positions of a stack text: nothing else of the page leaves in a report. */
export function diagnosticFrames(stack: string): DiagnosticFrame[] {
  const frames: DiagnosticFrame[] = [];
  for (const line of stack.slice(0, MAX_STACK_TEXT).split('\n')) {
    if (frames.length === MAX_FRAMES) break;
    const located = LOCATION.exec(line);
    if (located) {
      const address = located[2]!;
      const file = address.split(/[?#]/)[0]!.split('/').pop() ?? '';
      if (!SCRIPT_FILE.test(file) || !SCRIPT_EXTENSION.test(file)) continue;
      const before = line.slice(0, located.index + located[1]!.length).replace(/[(@]$/, '');
      frames.push({ name: frameName(before), file, line: Number(located[3]), column: Number(located[4]) });
      continue;
    }
    const bare = BARE_NAME.exec(line);
    if (bare) frames.push({ name: frameName(bare[1]!), file: null, line: null, column: null });
  }
  return frames;
}
