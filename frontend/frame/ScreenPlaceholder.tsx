// Screens whose own code has not landed yet: an empty page under the screen's title.
import { Page, PageHeader } from './kit';

export function ScreenPlaceholder({ title }: { title: string }) {
  return (
    <Page>
      <PageHeader title={title} />
    </Page>
  );
}
