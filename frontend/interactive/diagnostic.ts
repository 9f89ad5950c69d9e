// The text a person copies, or hands to the assistant, when an interactive page stops on a fault.
import type { InteractiveDocument } from '../core/interactive';
import type { PageDiagnostic } from './protocol';

export const PHASE_LABELS: Readonly<Record<string, string>> = {
  initialization: 'Initialisation',
  event: 'Interaction',
  response: 'Réponse à une demande',
  timer: 'Minuterie',
  runtime: 'Moteur',
  render: 'Rendu',
  loading: 'Chargement',
};

const EXCERPT_CONTEXT = 2;
const EXCERPT_LINE_CHARS = 300;

export interface DiagnosedNode {
  id: string;
  title: string;
  version: number;
  interactive_config?: unknown;
}

function codeHashOf(node: DiagnosedNode): string | null {
  const config = node.interactive_config;
  if (typeof config !== 'object' || config === null) return null;
  const hash = (config as { code_hash?: unknown }).code_hash;
  return typeof hash === 'string' && hash ? hash : null;
}

/** The lines around the page script's line the trace names: "page-script-3.js:10" gives lines 8 to 12 of script 3. */
function excerpt(stack: string, scripts: readonly string[]): string[] {
  const named = /page-script-(\d+)\.js:(\d+)/.exec(stack);
  if (!named) return [];
  const index = Number(named[1]);
  const line = Number(named[2]);
  const script = scripts[index - 1];
  if (script === undefined || line < 1) return [];
  const lines = script.split('\n');
  if (line > lines.length) return [];
  const first = Math.max(1, line - EXCERPT_CONTEXT);
  const last = Math.min(lines.length, line + EXCERPT_CONTEXT);
  const shown: string[] = ['', `Extrait de page-script-${index}.js:${line} :`];
  for (let at = first; at <= last; at += 1) shown.push(`${at}: ${lines[at - 1]!.slice(0, EXCERPT_LINE_CHARS)}`);
  return shown;
}

export function interactiveDiagnostic(
  node: DiagnosedNode,
  message: string,
  diagnostic: PageDiagnostic | { phase: string; event?: string; code?: string; optionPath?: string; stack?: string },
  document: InteractiveDocument | null,
): string {
  const lines = [
    'Diagnostic de bug — contenu interactif',
    `Document : ${node.title}`,
    `Identifiant : ${node.id}`,
    `Version : ${node.version}`,
    `Empreinte du code : ${codeHashOf(node) ?? 'inconnue'}`,
    `Étape : ${PHASE_LABELS[diagnostic.phase] ?? diagnostic.phase}`,
    `Erreur : ${message}`,
  ];
  if (document) {
    lines.push(`Publication : ${document.hash}`, `Moteur : ${document.policy} / ${document.kit}`);
  }
  if (diagnostic.event) lines.push(`Action : ${diagnostic.event}`);
  if (diagnostic.code) lines.push(`Code : ${diagnostic.code}`);
  if (diagnostic.optionPath) lines.push(`Option graphique : ${diagnostic.optionPath}`);
  if (diagnostic.stack) {
    if (document) lines.push(...excerpt(diagnostic.stack, document.scripts));
    lines.push('', 'Trace technique :', diagnostic.stack);
  }
  lines.push('', 'L’état du formulaire et l’historique ne sont pas ajoutés au diagnostic.');
  return lines.join('\n');
}
