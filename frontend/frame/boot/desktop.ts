// What the boot takes from the desktop shell's side of the page, loaded as one module.
export { BACKDROP_BLUR, DESKTOP_SHELL, installExternalLinks } from '../../core/shell';
export { TitleBar } from '../TitleBar';
export { PageLinks } from '../PageLinks';
