// Markdown documents, read and edited. The editing library comes in its own chunk, fetched the first time a body shows.
import { lazy, Suspense, type ComponentProps } from 'react';
import type { MarkdownBodyProps } from './MarkdownBody';
import type { MarkdownEditorProps } from './MarkdownEditor';

const LazyBody = lazy(() => import('./MarkdownBody').then((module) => ({ default: module.MarkdownBody })));
const LazyEditor = lazy(() => import('./MarkdownEditor').then((module) => ({ default: module.MarkdownEditor })));

function Pending() {
  return <div className="body" aria-busy="true" style={{ minHeight: 120 }} />;
}

export function MarkdownBody(props: MarkdownBodyProps) {
  return (
    <Suspense fallback={<Pending />}>
      <LazyBody {...props} />
    </Suspense>
  );
}

export function MarkdownEditor(props: MarkdownEditorProps) {
  return (
    <Suspense fallback={<Pending />}>
      <LazyEditor {...props} />
    </Suspense>
  );
}

/** A Markdown document shown read-only, as the editor draws it. */
export function MarkdownView({ content }: { content: string }) {
  return <MarkdownBody markdown={content} editable={false} placeholder="" />;
}

export type MarkdownViewProps = ComponentProps<typeof MarkdownView>;
export type { MarkdownBodyProps, MarkdownEditorProps };
export type { CitationRenderProps, CitationRenderer } from './MarkdownEditor';
export { CitationPicker, type CitationPickerProps } from './CitationPicker';
export { EditorSaveBar } from './EditorSaveBar';
export { citationTrigger, type CitationTrigger } from './citationTrigger';
