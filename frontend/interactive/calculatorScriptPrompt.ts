// The message that asks the assistant to save a script run as a calculator.
import type { Outcome } from '../core/data/records';

/** A fence longer than any run of backticks inside, so the content can never close it early. */
function fenced(language: string, content: string): string {
  const longest = Math.max(0, ...(content.match(/`+/g) ?? []).map((run) => run.length));
  const fence = '`'.repeat(Math.max(3, longest + 1));
  return `${fence}${language}\n${content}\n${fence}`;
}

export function calculatorScriptPrompt(outcome: Pick<Outcome, 'code' | 'keys' | 'read' | 'apply'>): string {
  const paragraphs = ['Enregistre ce script comme calculateur.', `Code du script :\n${fenced('python', typeof outcome.code === 'string' ? outcome.code : '')}`];
  if (Array.isArray(outcome.keys) && outcome.keys.length > 0) paragraphs.push(`Documents lus, par clé : ${outcome.keys.join(', ')}`);
  if (outcome.read !== undefined && outcome.read !== null) paragraphs.push(`Lecture déclarée (read) :\n${fenced('json', JSON.stringify(outcome.read, null, 2))}`);
  if (outcome.apply !== undefined && outcome.apply !== null) paragraphs.push(`Application déclarée (apply) :\n${fenced('json', JSON.stringify(outcome.apply, null, 2))}`);
  return paragraphs.join('\n\n');
}
