// The hidden file input behind a "choose a file" action; emptied after each choice so the same file can come again.
import type { Ref } from 'react';

export function FileChooser({
  ref,
  accept,
  multiple = false,
  capture,
  onChoose,
}: {
  ref: Ref<HTMLInputElement>;
  accept?: string;
  multiple?: boolean;
  /** which camera takes the picture, where the device offers one */
  capture?: 'environment' | 'user';
  onChoose: (files: File[]) => void;
}) {
  return (
    <input
      ref={ref}
      type="file"
      hidden
      aria-hidden="true"
      tabIndex={-1}
      accept={accept}
      multiple={multiple}
      capture={capture}
      onChange={(event) => {
        const chosen = [...(event.currentTarget.files ?? [])];
        event.currentTarget.value = '';
        if (chosen.length > 0) onChoose(chosen);
      }}
    />
  );
}
