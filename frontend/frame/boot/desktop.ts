// What the boot takes from the desktop shell's side of the page, loaded as one module.
export { DESKTOP_SHELL, installExternalLinks } from '../../core/shell';
export { TitleBar } from '../../core/TitleBar';
export { PageLinks } from '../../core/PageLinks';
