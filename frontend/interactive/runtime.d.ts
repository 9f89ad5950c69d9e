declare module 'virtual:interactive-runtime' {
  /** ECharts with the charts and components pages may use; defines the global `echarts`. */
  export const ECHARTS_SCRIPT: string;
  /** The web client's design tokens, both themes. */
  export const TOKENS_STYLE: string;
  /** The IBM Plex faces as data URLs. */
  export const FONTS_STYLE: string;
  /** The page kit's style sheet (ferlow-kit.css). */
  export const KIT_STYLE: string;
}

declare module 'virtual:interactive-dom' {
  /** linkedom and the page glue, which the engine evaluates as `interactive-dom.js` before a page starts. */
  export const DOM_SCRIPT: string;
}

declare module 'echarts/i18n/langFR-obj.js' {
  const lang: Parameters<typeof import('echarts/core').registerLocale>[1];
  export default lang;
}
