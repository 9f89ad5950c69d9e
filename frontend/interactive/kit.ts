// The page kit as text: the engine evaluates the script as `ferlow-kit.js`, the renderer page embeds the
// script and the style sheet. One source for both, so pages behave the same wherever the kit runs.
import script from './ferlow-kit.js?raw';
import style from './ferlow-kit.css?raw';

export const FERLOW_KIT_SCRIPT: string = script;
export const FERLOW_KIT_STYLE: string = style;
