// The run report's module, fetched as soon as a step that can open it is shown: the click then waits only
// for the run's own reads. Kept apart from the report so that any screen showing steps can ask for it cheaply.
export const loadRunReport = () => import('./RunReport');

export function preloadRunReport(): void {
  // A failed fetch is asked again by the click itself.
  loadRunReport().catch(() => undefined);
}
