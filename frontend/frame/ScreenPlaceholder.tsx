// Screens whose own code has not landed yet: an empty page under the screen's title.
import { Page, PageHeader } from './kit';

export function ScreenPlaceholder({ title }: { title: string }) {
  return (
    <Page>
      <PageHeader title={title} />
    </Page>
  );
}

/** The outside-client consent page, before its own screen lands. */
export function McpConsentPlaceholder(_: { requestId: string | null; email: string }) {
  return <ScreenPlaceholder title="MCP" />;
}
