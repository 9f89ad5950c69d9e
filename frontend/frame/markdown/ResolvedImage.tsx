import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { Icon } from '../kit';
import { DOWNLOAD_FAILED, downloadImage, isWebAddress, type ImageResolver } from './download';

const DONE_MS = 1200;
const UNAVAILABLE = 'image indisponible';

type Shown = { state: 'ready'; url: string } | { state: 'pending' } | { state: 'missing' };

function useResolved(source: string, resolveImage: ImageResolver | undefined): Shown {
  const direct = isWebAddress(source);
  const [shown, setShown] = useState<Shown>(() =>
    direct ? { state: 'ready', url: source } : resolveImage ? { state: 'pending' } : { state: 'missing' },
  );
  useEffect(() => {
    if (direct) {
      setShown({ state: 'ready', url: source });
      return;
    }
    if (!resolveImage) {
      setShown({ state: 'missing' });
      return;
    }
    let current = true;
    setShown({ state: 'pending' });
    resolveImage(source).then(
      (url) => current && setShown({ state: 'ready', url }),
      () => current && setShown({ state: 'missing' }),
    );
    return () => {
      current = false;
    };
  }, [source, direct, resolveImage]);
  return shown;
}

type Saving = { state: 'idle' } | { state: 'pending' } | { state: 'done' } | { state: 'failed'; message: string };

function DownloadButton({ source, resolveImage }: { source: string; resolveImage?: ImageResolver }) {
  const [saving, setSaving] = useState<Saving>({ state: 'idle' });
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useEffect(() => {
    if (saving.state !== 'done') return;
    const timer = setTimeout(() => setSaving({ state: 'idle' }), DONE_MS);
    return () => clearTimeout(timer);
  }, [saving.state]);

  const save = async () => {
    // A failure says "Réessayez.": a click on it tries again. While busy or just saved, clicks do nothing.
    if (saving.state !== 'idle' && saving.state !== 'failed') return;
    setSaving({ state: 'pending' });
    try {
      await downloadImage(source, resolveImage);
      if (mounted.current) setSaving({ state: 'done' });
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : DOWNLOAD_FAILED;
      if (mounted.current) setSaving({ state: 'failed', message });
    }
  };

  const look = {
    idle: { className: '', title: 'Télécharger', icon: <Icon name="download" size={16} /> },
    pending: { className: ' is-pending', title: 'Téléchargement…', icon: <Icon name="loader-circle" size={16} /> },
    done: { className: ' is-ok', title: 'Enregistré', icon: <Icon name="check" size={16} /> },
    failed: {
      className: ' is-err',
      title: saving.state === 'failed' ? saving.message : DOWNLOAD_FAILED,
      icon: <Icon name="circle-alert" size={16} />,
    },
  }[saving.state];

  return (
    <>
      <button
        type="button"
        className={`ds-img-dl${look.className}`}
        title={look.title}
        aria-label={look.title}
        aria-busy={saving.state === 'pending'}
        data-copy-ignore=""
        onClick={save}
      >
        {look.icon}
      </button>
      {saving.state === 'done' && (
        <>
          <span className="ds-img-ring" aria-hidden data-copy-ignore="" />
          <span className="ds-img-toast" aria-hidden data-copy-ignore="">
            <Icon name="check" size={13} strokeWidth={2.4} /> Enregistré
          </span>
        </>
      )}
    </>
  );
}

const IMAGE_STYLE: CSSProperties = { display: 'block', maxWidth: '100%', borderRadius: 8 };
const QUIET_STYLE: CSSProperties = { color: 'var(--text-quiet)' };

/** An image of a message: web addresses at once, stored references through the resolver, with a download button. */
export function ResolvedImage({ src, alt, resolveImage }: { src: string; alt?: string; resolveImage?: ImageResolver }) {
  const shown = useResolved(src, resolveImage);
  if (shown.state === 'pending') return <span style={QUIET_STYLE}>…</span>;
  if (shown.state === 'missing') return <span style={QUIET_STYLE}>{alt || UNAVAILABLE}</span>;
  const stored = !isWebAddress(src);
  return (
    <span className="ds-img-wrap" data-copy-ignore={stored ? '' : undefined}>
      <img src={shown.url} alt={alt ?? ''} style={IMAGE_STYLE} />
      <DownloadButton source={src} resolveImage={resolveImage} />
    </span>
  );
}
