// "Ajouter une source": an existing document to add to the conversation's context, or files to add.
import { useEffect, useRef, useState } from 'react';
import { useSession, useNavigation } from '../../core/app';
import { Icon, IconButton, Text, textSize } from '../../frame/kit';
import { ContextSearchResults, hitRefusal, useContextSearch, type ContextHit } from '../contextSearch';

export interface ContextPickerProps {
  open: boolean;
  close: () => void;
  add: (hit: ContextHit) => void;
  /** opens the add sheet */
  onImport: () => void;
  present?: readonly string[];
  conversationWorkspace?: string;
  /** opens under the field rather than over it, where nothing is above (the palette) */
  below?: boolean;
}

const PICKER_NOTICES = { failed: 'La recherche a échoué. Réessayez.', noRecent: 'Aucun élément récent.' };

export function ContextPicker(props: ContextPickerProps) {
  if (!props.open) return null;
  return <OpenPicker {...props} />;
}

function OpenPicker({ close, add, onImport, present = [], conversationWorkspace, below = false }: ContextPickerProps) {
  const { reference } = useSession();
  const { mobile } = useNavigation();
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(-1);
  const search = useContextSearch(true, query);
  const panel = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const pickable = search.hits.filter((hit) => !hitRefusal(hit, present, reference.memberships, conversationWorkspace));

  useEffect(() => field.current?.focus(), []);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close();
    };
    const onPress = (event: PointerEvent) => {
      const target = event.target as Element | null;
      if (panel.current?.contains(target) || target?.closest('[aria-label="Ajouter au contexte"]')) return;
      close();
    };
    window.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onPress);
    return () => {
      window.removeEventListener('keydown', onKey);
      document.removeEventListener('pointerdown', onPress);
    };
  }, [close]);
  useEffect(() => setActive(-1), [search.hits]);

  const pick = (hit: ContextHit) => {
    if (hitRefusal(hit, present, reference.memberships, conversationWorkspace)) return;
    add(hit);
    close();
  };
  return (
    <div
      ref={panel}
      role="dialog"
      aria-label="Ajouter une source"
      style={{
        position: 'absolute',
        left: mobile ? 0 : 48,
        right: mobile ? 0 : 48,
        ...(below ? { top: '100%', marginTop: 8 } : { bottom: '100%', marginBottom: 8 }),
        maxHeight: mobile ? 'min(430px, 62vh)' : 460,
        overflowY: 'auto',
        zIndex: 40,
        display: 'flex',
        flexDirection: 'column',
        gap: 8,
        padding: 12,
        borderRadius: 'var(--radius-lg)',
        background: 'var(--surface-card)',
        boxShadow: 'var(--shadow-float)',
      }}
    >
      {mobile && (
        <div style={{ display: 'flex', alignItems: 'center' }}>
          <strong style={{ flex: 1 }}>Ajouter une source</strong>
          <IconButton label="Fermer" size={32} onClick={close}>
            <Icon name="x" size={18} />
          </IconButton>
        </div>
      )}
      <input
        ref={field}
        role="combobox"
        aria-expanded="true"
        aria-label="Rechercher un élément existant"
        className="ds-input"
        placeholder="Rechercher un document, une personne, un projet…"
        value={query}
        onChange={(event) => setQuery(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'ArrowDown') {
            event.preventDefault();
            setActive(pickable.length === 0 ? -1 : (active + 1) % pickable.length);
          } else if (event.key === 'ArrowUp') {
            event.preventDefault();
            setActive(pickable.length === 0 ? -1 : active <= 0 ? pickable.length - 1 : active - 1);
          } else if (event.key === 'Enter' && active >= 0 && pickable[active]) {
            event.preventDefault();
            pick(pickable[active]);
          }
        }}
      />
      <button
        type="button"
        onClick={onImport}
        style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '10px 12px', border: 0, borderRadius: 'var(--radius-md)', background: 'var(--surface-sunken, #f3f1ee)', cursor: 'pointer', textAlign: 'left', color: 'inherit' }}
      >
        <Icon name="upload" size={18} />
        <span>
          <strong>Ajouter un fichier ou un dossier</strong>
          <br />
          <Text size="xs" tone="secondary">Cet appareil ou une source branchée</Text>
        </span>
      </button>
      <div style={{ fontSize: textSize('2xs'), fontWeight: 600, color: 'var(--text-secondary)', textTransform: 'uppercase' }}>Dans KELVO</div>
      <ContextSearchResults
        query={query}
        search={search}
        active={active >= 0 && pickable[active] ? search.hits.indexOf(pickable[active]) : -1}
        setActive={(index) => {
          const hit = search.hits[index];
          setActive(hit ? pickable.indexOf(hit) : -1);
        }}
        pick={pick}
        present={present}
        conversationWorkspace={conversationWorkspace}
        compact
        notices={PICKER_NOTICES}
      />
    </div>
  );
}
