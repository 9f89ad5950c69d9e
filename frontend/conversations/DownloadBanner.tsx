// The banner inviting browser users to install the native application of their platform, until dismissed.
import { useState } from 'react';
import { isApp } from '../core/session';
import { downloadPlatform, openDownloadPage, type DownloadPlatform } from '../core/shell';
import { Icon, textSize } from '../frame/kit';

export const APP_BANNER_KEY = 'kelvo.appBanner';

const TARGETS: Record<DownloadPlatform, { device: string; icon: string; button: string; line: string }> = {
  mac: {
    device: 'Mac',
    icon: 'download',
    button: 'Télécharger pour Mac',
    line: 'Un raccourci clavier pour lancer une conversation ou la dictée sans ouvrir de fenêtre, la barre latérale, le mode compact.',
  },
  windows: { device: 'PC', icon: 'download', button: 'Télécharger pour Windows', line: 'La barre latérale, la dictée, le mode compact — sans onglet de navigateur.' },
  ios: { device: 'iPhone', icon: 'smartphone', button: 'Installer sur iPhone', line: 'Un widget pour lancer une conversation ou la dictée d’un geste.' },
  android: { device: 'téléphone', icon: 'smartphone', button: 'Installer sur Android', line: 'Un widget pour lancer une conversation ou la dictée d’un geste.' },
};

function dismissed(): boolean {
  try {
    return localStorage.getItem(APP_BANNER_KEY) === '1';
  } catch {
    return false;
  }
}

export function DownloadBanner({ mobile }: { mobile: boolean }) {
  const [hidden, setHidden] = useState(dismissed);
  const platform = downloadPlatform();
  if (hidden || isApp() || !platform) return null;
  const target = TARGETS[platform];
  const dismiss = () => {
    setHidden(true);
    try {
      localStorage.setItem(APP_BANNER_KEY, '1');
    } catch {
      // Hidden for this page at least.
    }
  };
  return (
    <div
      role="link"
      tabIndex={0}
      aria-label={`Kelvo, en mieux, sur votre ${target.device}`}
      onClick={openDownloadPage}
      onKeyDown={(event) => {
        if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
        event.preventDefault();
        openDownloadPage();
      }}
      style={{
        position: 'relative',
        display: 'flex',
        flexDirection: mobile ? 'column' : 'row',
        alignItems: mobile ? 'flex-start' : 'center',
        gap: 14,
        padding: '14px 48px 14px 16px',
        borderRadius: 'var(--radius-lg)',
        background: 'linear-gradient(120deg, var(--blue-700, #1d4ed8), var(--accent))',
        color: '#fff',
        cursor: 'pointer',
      }}
    >
      <span style={{ display: 'grid', placeItems: 'center', width: 40, height: 40, flex: 'none', borderRadius: 10, background: '#fff', color: 'var(--accent)' }}>
        <Icon name={target.icon} size={20} />
      </span>
      <span style={{ flex: 1, display: 'flex', flexDirection: 'column', gap: 2 }}>
        <strong style={{ fontSize: textSize('md') }}>Kelvo, en mieux, sur votre {target.device}</strong>
        <span style={{ fontSize: textSize('xs'), opacity: 0.9 }}>{target.line}</span>
      </span>
      <span style={{ padding: '8px 14px', borderRadius: 'var(--radius-pill)', background: '#fff', color: 'var(--accent)', fontSize: textSize('sm'), fontWeight: 600, whiteSpace: 'nowrap' }}>
        {target.button}
      </span>
      <button
        type="button"
        aria-label="Plus tard"
        title="Plus tard"
        onClick={(event) => {
          event.stopPropagation();
          dismiss();
        }}
        style={{ position: 'absolute', top: 8, right: 8, display: 'grid', placeItems: 'center', width: 30, height: 30, border: 0, borderRadius: '50%', background: 'transparent', color: '#fff', cursor: 'pointer' }}
      >
        <Icon name="x" size={17} />
      </button>
    </div>
  );
}
