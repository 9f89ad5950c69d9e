// The page kit's script as text: the engine evaluates it as `ferlow-kit.js`, the renderer page embeds it.
// One source for both, so pages behave the same wherever the kit runs. (Its style sheet, ferlow-kit.css,
// reaches the renderer page through the interactive-runtime plugin.)
import script from './ferlow-kit.js?raw';

export const FERLOW_KIT_SCRIPT: string = script;
