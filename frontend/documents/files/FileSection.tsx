// A stored file in its document: preview, open, download, replacement and transformation.
import { useEffect, useRef, useState } from 'react';
import { failure } from '../../core/api';
import { useApp } from '../../core/app';
import { transformFile, type TransformTarget } from '../../core/datasets';
import { fileSize, fileUrl, replaceFile } from '../../core/files';
import type { Node } from '../../core/data/records';
import { documentRoute } from '../../core/router';
import { ActionMenu, Button, ConfirmDialog, FileTile, Icon, Mono, Section, Text, textSize } from '../../frame/kit';
import { focusComposer } from '../discussion';
import { DownloadFeedback, useDownloadFeedback } from '../rows/DownloadFeedback';
import { downloadFile } from '../rows/downloads';
import { openStoredFile } from '../rows/openDocument';
import { TARGET_LABELS, TARGET_TYPES, describePrompt, extractionNotice, fileFacts, sectionExtension, transformTargets } from './rules';
import { FileChooser } from './FileChooser';
import { TransformDialog } from './TransformDialog';

const PREVIEWABLE = new Set(['image/jpeg', 'image/png', 'image/gif', 'image/webp', 'image/avif', 'image/svg+xml', 'image/bmp']);

/** The signed address of a previewable image; null while it loads, 'failed' when it cannot be had. */
function usePreviewUrl(documentId: string, storageKey: string, previewable: boolean): string | null | 'failed' {
  const [url, setUrl] = useState<string | null | 'failed'>(null);
  useEffect(() => {
    if (!previewable) return;
    let current = true;
    setUrl(null);
    fileUrl(documentId).then(
      (found) => current && setUrl(found),
      () => current && setUrl('failed'),
    );
    return () => {
      current = false;
    };
  }, [documentId, storageKey, previewable]);
  return url;
}

export function FileSection({ node, editable, onReplaced }: { node: Node; editable: boolean; onReplaced: () => void }) {
  const { mobile, reference, go, set, reloadFavorites } = useApp();
  const facts = fileFacts(node.content_json, node.properties, node.title);
  const extension = sectionExtension(facts.filename);
  const size = fileSize(facts.size);
  const previewable = PREVIEWABLE.has(facts.mimeType);
  const preview = usePreviewUrl(node.id, facts.storageKey, previewable);
  const [imageFailed, setImageFailed] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [replacing, setReplacing] = useState<File | null>(null);
  const [progress, setProgress] = useState<number | null>(null);
  const [target, setTarget] = useState<TransformTarget | null>(null);
  const [transforming, setTransforming] = useState(false);
  const chooser = useRef<HTMLInputElement>(null);
  const download = useDownloadFeedback();
  const targets = editable && !node.archived ? transformTargets(facts.filename, node.content) : [];
  const notice = extractionNotice(node.content_json, node.content);

  const open = () => {
    setError(null);
    openStoredFile(node.id).catch((reason: unknown) => setError(failure(reason).message));
  };
  const startDownload = () => {
    setError(null);
    download.run(() => downloadFile(node.id, facts.filename || 'fichier')).catch((reason: unknown) => setError(failure(reason).message));
  };
  const replace = async (file: File) => {
    setReplacing(null);
    setError(null);
    setProgress(0);
    try {
      await replaceFile(node.id, file, setProgress);
      onReplaced();
    } catch (reason) {
      setError(failure(reason).message);
    } finally {
      setProgress(null);
    }
  };
  const transform = async (to: TransformTarget, summary?: string) => {
    setTarget(null);
    setError(null);
    setTransforming(true);
    try {
      const created = await transformFile(node.key, to, summary);
      reloadFavorites();
      // The file is gone: its page follows the document it became.
      go(documentRoute({ type: created.type ?? TARGET_TYPES[to], key: created.key }));
      if (to === 'dataset') focusComposer(set, describePrompt(created.title));
    } catch (reason) {
      setError(failure(reason).message);
    } finally {
      setTransforming(false);
    }
  };

  const tile = (
    <FileTile
      ext={extension}
      name={facts.filename}
      kind={facts.mimeType.startsWith('image/') ? 'image' : 'document'}
      meta={[facts.mimeType, size].filter(Boolean).join(' · ')}
      onClick={open}
    />
  );
  const showImage = previewable && typeof preview === 'string' && preview !== 'failed' && !imageFailed;
  const typeIcon = (to: TransformTarget) => reference.types.find((type) => type.type === TARGET_TYPES[to])?.icon ?? 'file-text';
  const actions = (
    <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8 }}>
      <DownloadFeedback phase={download.phase} label={mobile ? 'Téléchargement lancé' : `${extension} · téléchargement lancé`} />
      <Button variant="plain" size="sm" iconLeft={<Icon name="download" size={16} />} onClick={startDownload}>
        Télécharger
      </Button>
      {editable && (
        <ActionMenu
          width={mobile ? 240 : targets.length > 0 ? 300 : 250}
          groups={[
            {
              items: [
                { icon: <Icon name="refresh-cw" size={16} />, label: 'Remplacer le fichier…', onClick: () => chooser.current?.click() },
                ...targets.map((to) => ({ icon: <Icon name={typeIcon(to)} size={16} />, label: `Transformer en ${TARGET_LABELS[to]}`, onClick: () => setTarget(to) })),
              ],
            },
          ]}
        />
      )}
    </span>
  );
  return (
    <Section label="Fichier" action={actions}>
      <FileChooser ref={chooser} onChoose={([file]) => setReplacing(file!)} />
      {previewable && preview === null ? null : showImage ? (
        <figure style={{ margin: 0, display: 'flex', flexDirection: 'column', gap: 8 }}>
          <button type="button" aria-label={`Agrandir « ${facts.filename} »`} onClick={open} style={{ border: 0, padding: 0, background: 'none', cursor: 'zoom-in' }}>
            <img src={preview} alt="" onError={() => setImageFailed(true)} style={{ maxHeight: 480, maxWidth: '100%', objectFit: 'contain' }} />
          </button>
          <figcaption style={{ fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
            {node.title !== facts.filename && (
              <>
                <strong>{node.title}</strong>
                {' · '}
              </>
            )}
            {[facts.filename, size].join(' · ')}
          </figcaption>
        </figure>
      ) : (
        tile
      )}
      {progress !== null && (
        <span role="status" style={{ display: 'inline-flex', alignItems: 'center', gap: 6 }}>
          <Icon name="refresh-cw" size={14} />
          Envoi… {Math.round(progress * 100)} %
        </span>
      )}
      {transforming && (
        <span role="status" style={{ display: 'inline-flex', alignItems: 'center', gap: 6 }}>
          <Icon name="loader-circle" size={14} />
          Transformation…
        </span>
      )}
      {error && <Text as="p" tone="danger">{error}</Text>}
      {notice && (
        <p style={{ margin: 0, display: 'flex', gap: 6, alignItems: 'flex-start', fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
          <Icon name="info" size={14} />
          {notice}
        </p>
      )}
      {facts.storageKey && <Mono size={11}>{facts.storageKey}</Mono>}
      <ConfirmDialog
        open={replacing !== null}
        onClose={() => setReplacing(null)}
        danger
        title={`Remplacer « ${facts.filename || 'ce fichier'} » ?`}
        confirmLabel="Remplacer"
        onConfirm={() => replacing && void replace(replacing)}
      >
        « {replacing?.name} » prend sa place. La version actuelle est perdue, sans retour possible.
      </ConfirmDialog>
      {target && (
        <TransformDialog
          target={target}
          fileName={facts.filename}
          unreadPages={facts.unreadPages.length}
          confirm={(summary) => void transform(target, summary)}
          close={() => setTarget(null)}
        />
      )}
    </Section>
  );
}
