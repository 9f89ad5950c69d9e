/**
 * The renderer page's design tokens from the web client's sheets: the colour sheet without its font files
 * (the page may load none; its faces come inline), and the application's own `:root` tokens (spacing,
 * radii, type scale, chart series and type colours).
 */
export function pageTokens(designTokens: string, appSheet: string): string {
  const colours = designTokens.replace(/@font-face\s*\{[^}]*\}\s*/g, '');
  const application = /:root\s*\{[^}]*\}/.exec(appSheet);
  if (!application) throw new Error('The application sheet has no :root tokens');
  return `${colours.trim()}\n${application[0]}\n`;
}
