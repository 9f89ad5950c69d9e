// Notes whose pages keep filling arrays, at start-up inside a try and in an input handler, for the benches
// that time how soon such a page is stopped.
import type { TurnPhase } from '../frontend/interactive/protocol';
import type { StandIn } from '../tests/server/server';

export const RUNAWAY: { key: string; phase: TurnPhase; script: string }[] = [
  { key: 'banc-demarrage-sans-fin', phase: 'initialization', script: 'const kept = []; for (;;) { try { kept.push(new Array(1e6).fill(1)); } catch (error) {} }' },
  { key: 'banc-saisie-sans-fin', phase: 'event', script: 'const kept = []; document.getElementById("q").addEventListener("input", () => { for (;;) kept.push(new Array(1e6).fill(1)); });' },
];

/** A page that stops as soon as it starts: the time it takes to stop is its loading, to set against the others'. */
export const STOPPING_AT_ONCE = { key: 'banc-arret-immediat', script: 'throw new Error("Arrêt dès le départ.");' };

/** The notes, titled by their keys, each with one field labelled “Recherche”. */
export async function addRunawayNotes(server: StandIn): Promise<void> {
  for (const { key, script } of [...RUNAWAY, STOPPING_AT_ONCE]) {
    await server.db.pg.query(
      `insert into nodes (type, workspace, key, title, interactive_config) values ('note', 'atelier', $1, $1,
         jsonb_build_object('policy', 'quickjs-dom-2', 'kit', 'ferlow-1-echarts-6.1.0', 'css', '', 'code_hash', 'banc',
           'body', '<input id="q" aria-label="Recherche">', 'scripts', jsonb_build_array($2::text)))`,
      [key, script],
    );
  }
}
