// The style and script kit appended to HTML pages that documents carry, shown in sandboxed frames.
import kit from './sandboxKit.js?raw';

export interface SandboxOptions {
  /** Print rules, and printing on the parent's `kelvo:print`. */
  print?: boolean;
  /** In-page anchor links scroll (otherwise they do nothing). */
  scroll?: boolean;
  /** Report the scroll position and take one back from the parent. */
  preserveScroll?: boolean;
  /** Report the document's height so the frame can fit it. */
  fit?: boolean;
}

const NARROW_STYLE = '<style>@media(max-width:1179px){main{min-width:0}}</style>';
const PAGE_MARGIN_STYLE = '<style>@page{margin:16mm}</style>';
const PRINT_STYLE =
  '<style>@layer kelvo-print{@media print{body *{max-width:100%}}}@media print{body{overflow-wrap:break-word}*{-webkit-print-color-adjust:exact!important;print-color-adjust:exact!important;color-adjust:exact!important}img,figure,tr{break-inside:avoid;page-break-inside:avoid}h1,h2,h3{break-after:avoid;page-break-after:avoid}}</style>';

export function sandboxHtml(html: string, options: SandboxOptions = {}): string {
  const settings = {
    print: options.print ?? false,
    scroll: options.scroll ?? true,
    preserveScroll: options.preserveScroll ?? false,
    fit: options.fit ?? false,
  };
  let styles = NARROW_STYLE;
  if (settings.print) styles += (/@page/i.test(html) ? '' : PAGE_MARGIN_STYLE) + PRINT_STYLE;
  const script = kit.replace('__KELVO_ARGS__', () => JSON.stringify(settings));
  return `${html}${styles}<script>${script}</script>`;
}
