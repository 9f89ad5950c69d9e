// A document's Markdown text, as formatted text or as its source, reporting changes and asking to be saved on blur.
import { useRef, useState } from 'react';
import { CitationPicker } from './CitationPicker';
import { MarkdownEditor, type CitationRenderer } from './MarkdownEditor';

export interface MarkdownBodyProps {
  markdown: string;
  /** Asked on blur when the text differs from the one given. */
  onSave?: (markdown: string) => void;
  onChange?: (markdown: string) => void;
  /** Shows the Markdown source (the application's `source` flag). */
  source?: boolean;
  editable?: boolean;
  placeholder?: string;
  /** Draws the documents offered for a `[[` reference; by default the picker, without excluding any document. */
  renderCitation?: CitationRenderer;
}

const offerAnyDocument: CitationRenderer = (props) => <CitationPicker {...props} />;

/** Keeps its own copy of the text from the first value given; owners remount it to show another version. */
export function MarkdownBody({ markdown, onSave, onChange, source = false, editable = true, placeholder = 'Écrivez…', renderCitation = offerAnyDocument }: MarkdownBodyProps) {
  const [given] = useState(markdown);
  const [copy, setCopy] = useState(markdown);
  const copyRef = useRef(markdown);

  const update = (text: string) => {
    copyRef.current = text;
    setCopy(text);
    onChange?.(text);
  };
  const saveIfChanged = () => {
    if (copyRef.current !== given) onSave?.(copyRef.current);
  };

  if (source) {
    return (
      <textarea
        className="body-source"
        value={copy}
        disabled={!editable}
        spellCheck={false}
        autoFocus={editable}
        placeholder={placeholder}
        aria-label="Texte Markdown"
        onChange={(event) => update(event.target.value)}
        onBlur={saveIfChanged}
      />
    );
  }
  return (
    <MarkdownEditor
      markdown={copy}
      editable={editable}
      placeholder={placeholder}
      renderCitation={renderCitation}
      onChange={update}
      onBlur={saveIfChanged}
    />
  );
}
