// The tool store: an administrator adds a tool for the whole company, a native tool taken back from the
// store or a tool server from the catalogue or by its address.
import { memo, useCallback, useDeferredValue, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { failure, type Failure } from '../../core/api';
import { createMcpInstallation, loadMcpCatalogue, setModulesAdded, type McpAdministration } from '../../core/integrations';
import { useNavigation } from '../../core/app';
import { useAction } from '../../frame/errors';
import {
  Alert,
  Button,
  countLabel,
  EmptySearch,
  Heading,
  Icon,
  Modal,
  Paragraph,
  SearchBar,
  SelectField,
  Sentence,
  Tag,
  Text,
  textSize,
} from '../../frame/kit';
import LayoutGrid from 'lucide-react/icons/layout-grid';
import Plug from 'lucide-react/icons/plug';
import { registerIcons } from '../../frame/kit';
import type { ToolStoreProps } from './CompanyTools';
import { ToolLogo, ToolPageFrame } from './kit';
import {
  INSTANCE_PLACEHOLDER,
  isValidInstance,
  matchingEntries,
  normaliseInstance,
  serverAddress,
  storeCategories,
  storeEntries,
  storeGroups,
  type CatalogueEntry,
  type StoreEntry,
  type StoreGroup,
} from './storeEntries';

// Every card without a picture draws the plug, and the category filter the grid: they come with the store, not
// with the whole set.
registerIcons({ LayoutGrid, Plug });

/** The category filter's choice of every category (a category is never empty). */
const EVERY_CATEGORY = '';

type Options = McpAdministration['options'];

interface NewInstallation {
  label: string;
  url: string;
  auth_mode: string;
  connection_mode: string;
  workspace: string | null;
  scopes: unknown[];
  blurb?: string;
  logo_url?: string;
}

const CONNECTION_HINTS: Readonly<Record<string, (name: string) => string>> = {
  personal: (name) => `Chacun branche son propre compte ${name} : l’assistant agit avec ses droits.`,
  workspace: (name) => `Un seul compte ${name}, partagé avec les membres d’un espace de travail.`,
};
const AUTH_HINTS: Readonly<Record<string, string>> = {
  oauth2: 'On se connecte chez l’outil, sans mot de passe à copier.',
  api_key: 'Une clé fournie par l’outil, saisie après l’ajout.',
  none: 'Serveur ouvert : pour un outil public ou interne.',
};

export function ChoiceCard({ label, hint, badge, checked, onChoose }: { label: string; hint?: string; badge?: string; checked: boolean; onChoose: () => void }) {
  return (
    <div
      className="store-radio"
      role="radio"
      aria-checked={checked}
      tabIndex={0}
      onClick={onChoose}
      onKeyDown={(event) => {
        if (event.key === ' ' || event.key === 'Enter') {
          event.preventDefault();
          onChoose();
        }
      }}
      style={{
        display: 'flex', gap: 12, alignItems: 'flex-start', padding: '12px 14px', borderRadius: 'var(--radius-md)', cursor: 'pointer',
        border: `1px solid ${checked ? 'var(--accent)' : 'var(--border-strong)'}`, background: 'var(--surface-card)',
      }}
    >
      <span style={{ width: 18, height: 18, flex: 'none', marginTop: 1, borderRadius: '50%', boxSizing: 'border-box', border: checked ? '5px solid var(--accent)' : '1.5px solid var(--border-strong)' }} />
      <span style={{ display: 'flex', flexDirection: 'column', gap: 3 }}>
        <span style={{ display: 'flex', gap: 8, alignItems: 'center', fontWeight: 600, fontSize: textSize('md') }}>
          {label}
          {badge && <Tag size="sm">{badge}</Tag>}
        </span>
        {hint && <Text size="xs" tone="secondary">{hint}</Text>}
      </span>
    </div>
  );
}

function RadioGroup({ label, title, children }: { label: string; title?: string; children: ReactNode }) {
  return (
    <div role="radiogroup" aria-label={label} className="ds-column ds-gap-8">
      {title && <strong style={{ fontSize: textSize('md') }}>{title}</strong>}
      {children}
    </div>
  );
}

function ModeChoices({ options, name, mode, setMode }: { options: Options; name: string; mode: string; setMode: (mode: string) => void }) {
  return (
    <>
      {options.connection_modes.map((option) => (
        <ChoiceCard key={option.value} label={option.label} hint={CONNECTION_HINTS[option.value]?.(name)} checked={mode === option.value} onChoose={() => setMode(option.value)} />
      ))}
    </>
  );
}

function WorkspaceSelect({ options, workspace, setWorkspace, label = 'Espace de travail' }: { options: Options; workspace: string; setWorkspace: (id: string) => void; label?: string }) {
  return (
    <SelectField
      label={label}
      value={workspace}
      options={[{ value: '', label: 'Choisir un espace de travail' }, ...options.workspaces.map((space) => ({ value: space.id, label: space.name }))]}
      onChange={setWorkspace}
    />
  );
}

const fieldStyle = {
  height: 'var(--control-h-md)', padding: '0 14px', borderRadius: 'var(--radius-sm)', border: '1px solid var(--border-strong)',
  background: 'var(--surface-card)', color: 'var(--text-primary)', fontSize: textSize('lg'), width: '100%', boxSizing: 'border-box',
} as const;

function LabelledInput({ label, hint, value, onChange, placeholder, mono = false }: { label: string; hint?: string; value: string; onChange: (value: string) => void; placeholder?: string; mono?: boolean }) {
  return (
    <label style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
      <Text size="xs" tone="secondary" weight="semibold">{label}</Text>
      <input className="ds-input" value={value} placeholder={placeholder} autoComplete="off" spellCheck={false} onChange={(event) => onChange(event.target.value)}
        style={{ ...fieldStyle, fontFamily: mono ? 'var(--font-mono)' : undefined }} />
      {hint && <Text size="xs" tone="secondary">{hint}</Text>}
    </label>
  );
}

interface DialogProps {
  options: Options;
  busy: boolean;
  failed: Failure | null;
  save: (installation: NewInstallation) => void;
  close: () => void;
}

export function StoreAddDialog({ entry, options, busy, failed, save, close }: DialogProps & { entry: StoreEntry }) {
  const [mode, setMode] = useState(options.connection_modes[0]?.value ?? '');
  const [workspace, setWorkspace] = useState('');
  const [instance, setInstance] = useState('');
  const url = entry.url ?? '';
  const needsInstance = url.includes(INSTANCE_PLACEHOLDER);
  const host = normaliseInstance(instance);
  const address = serverAddress(url, host);
  const authMode = entry.auth_mode || 'oauth2';
  const ready = mode !== '' && (mode !== 'workspace' || workspace !== '') && (!needsInstance || isValidInstance(host)) && !busy;
  return (
    <Modal open onClose={close} maxWidth={520} title={`Ajouter ${entry.label}`}
      actions={
        <>
          <Button variant="plain" onClick={close}>Annuler</Button>
          <Button disabled={!ready} onClick={() => save({
            label: entry.label, url: address, auth_mode: authMode, connection_mode: mode, workspace: mode === 'workspace' ? workspace : null,
            scopes: entry.scopes ?? [], ...(entry.blurb ? { blurb: entry.blurb } : {}), ...(entry.logo_url ? { logo_url: entry.logo_url } : {}),
          })}>
            Ajouter
          </Button>
        </>
      }
    >
      <div className="ds-column ds-gap-16">
        <span style={{ display: 'flex', gap: 12, alignItems: 'center' }}>
          <ToolLogo image={entry.logo_url ?? entry.icon_url} icon="plug" size={48} />
          {entry.blurb && <Paragraph>{entry.blurb}</Paragraph>}
        </span>
        {needsInstance && (
          <LabelledInput label={`Adresse de votre base ${entry.label}`} placeholder="atelier-lumiere.example.net" hint="Celle que montre le navigateur quand vous l’ouvrez." value={instance} onChange={setInstance} mono />
        )}
        {needsInstance && authMode === 'oauth2' && options.client_url && (
          <Paragraph size="sm">
            Si {entry.label} demande d’approuver les applications qui s’y connectent, son administrateur y ajoute l’adresse de Kelvo : <code>{options.client_url}</code>
          </Paragraph>
        )}
        <RadioGroup label="Compte utilisé" title={`Quel compte brancher à ${entry.label} ?`}>
          <ModeChoices options={options} name={entry.label} mode={mode} setMode={setMode} />
        </RadioGroup>
        {mode === 'workspace' && <WorkspaceSelect options={options} workspace={workspace} setWorkspace={setWorkspace} />}
        <span style={{ display: 'flex', gap: 8, alignItems: 'center', fontSize: textSize('xs'), color: 'var(--text-secondary)', minWidth: 0 }}>
          <Icon name="lock" size={15} />
          {options.auth_modes.find((option) => option.value === authMode)?.label ?? authMode}
          <code title={address} style={{ overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap', minWidth: 0 }}>{address}</code>
        </span>
        {failed && <Alert>{failed.message}</Alert>}
      </div>
    </Modal>
  );
}

export function ManualToolDialog({ initialLabel, options, busy, failed, save, close }: DialogProps & { initialLabel: string }) {
  const [label, setLabel] = useState(initialLabel);
  const [url, setUrl] = useState('');
  const [auth, setAuth] = useState(options.auth_modes.some((option) => option.value === 'oauth2') ? 'oauth2' : (options.auth_modes[0]?.value ?? ''));
  const [mode, setMode] = useState(options.connection_modes[0]?.value ?? '');
  const [workspace, setWorkspace] = useState('');
  const ready = label.trim() !== '' && url.trim() !== '' && auth !== '' && mode !== '' && (mode !== 'workspace' || workspace !== '') && !busy;
  const name = label.trim() || 'de l’outil';
  return (
    <Modal open onClose={close} maxWidth={680} title="Ajouter un outil par son adresse"
      actions={
        <>
          <Button variant="plain" onClick={close}>Annuler</Button>
          <Button disabled={!ready} onClick={() => save({ label: label.trim(), url: url.trim(), auth_mode: auth, connection_mode: mode, workspace: mode === 'workspace' ? workspace : null, scopes: [] })}>
            Ajouter
          </Button>
        </>
      }
    >
      <div style={{ display: 'flex', flexDirection: 'column', gap: 18 }}>
        <Paragraph>Pour un outil absent du catalogue.</Paragraph>
        <strong>Le serveur</strong>
        <LabelledInput label="Nom de l’outil" placeholder="Mon outil interne" hint="Le nom que verront les membres." value={label} onChange={setLabel} />
        <LabelledInput label="Adresse du serveur MCP" placeholder="https://…/mcp" hint="Donnée par l’éditeur de l’outil ; elle finit souvent par /mcp." value={url} onChange={setUrl} mono />
        <strong>Comment Kelvo s’y connecte</strong>
        <Paragraph size="sm">La documentation de l’outil le précise. Dans le doute, OAuth.</Paragraph>
        <RadioGroup label="Connexion au fournisseur">
          {options.auth_modes.map((option) => (
            <ChoiceCard key={option.value} label={option.label} hint={AUTH_HINTS[option.value]} badge={option.value === 'oauth2' ? 'Recommandé' : undefined} checked={auth === option.value} onChoose={() => setAuth(option.value)} />
          ))}
        </RadioGroup>
        <RadioGroup label="Compte utilisé" title="Quel compte brancher à cet outil ?">
          <ModeChoices options={options} name={name} mode={mode} setMode={setMode} />
        </RadioGroup>
        {mode === 'workspace' && <WorkspaceSelect options={options} workspace={workspace} setWorkspace={setWorkspace} />}
        <Paragraph size="sm">
          Au premier branchement, Kelvo lit les outils que propose le serveur et les ouvre à l’assistant. Vous pourrez en fermer sur la page de l’outil.
        </Paragraph>
        {failed && <Alert>{failed.message}</Alert>}
      </div>
    </Modal>
  );
}

// Cards are drawn again only when their own entry changes, not at each key typed in the search.
const StoreCard = memo(function StoreCard({ entry, disabled, onOpen }: { entry: StoreEntry; disabled: boolean; onOpen: (entry: StoreEntry) => void }) {
  return (
    <button type="button" className="store-card" disabled={disabled} onClick={() => onOpen(entry)}
      style={{ display: 'flex', flexDirection: 'column', gap: 8, textAlign: 'left', padding: 14, borderRadius: 'var(--radius-md)', border: 'var(--hairline)', background: 'var(--surface-card)', cursor: 'pointer', font: 'inherit', color: 'inherit' }}>
      <span style={{ display: 'flex', alignItems: 'center', gap: 10, width: '100%' }}>
        <ToolLogo image={entry.icon_url ?? entry.logo_url} logo={entry.type === 'module' ? entry.key : null} icon="plug" size={34} />
        <strong style={{ flex: 1, minWidth: 0, fontSize: textSize('md') }}>{entry.label}</strong>
        {entry.page ? <Tag size="sm" icon="check">Ajouté</Tag> : entry.waiting ? <Tag size="sm" tone="accent">Ajouter</Tag> : null}
      </span>
      {entry.blurb && (
        <span style={{ fontSize: textSize('xs'), color: 'var(--text-secondary)', display: '-webkit-box', WebkitLineClamp: 2, WebkitBoxOrient: 'vertical', overflow: 'hidden' }}>{entry.blurb}</span>
      )}
    </button>
  );
});

/**
 * The shown groups, drawn again only when the search they show changes. One grid holds every group, its
 * headings spanning a row, so that going from the groups to a search's results moves the cards already drawn
 * rather than drawing hundreds again.
 */
const StoreGroups = memo(function StoreGroups({ groups, adding, onOpen }: { groups: readonly StoreGroup[]; adding: string | null; onOpen: (entry: StoreEntry) => void }) {
  return (
    <div aria-label="Outils trouvés" role="group" style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(232px, 1fr))', gap: 12 }}>
      {groups.flatMap((group, at) => [
        group.title && (
          <h3 key={`group:${group.title}`} style={{ gridColumn: '1 / -1', margin: at === 0 ? 0 : '12px 0 0', fontSize: textSize('md'), display: 'flex', gap: 8 }}>
            {group.title} <Text tone="tertiary" weight="medium">{group.entries.length}</Text>
          </h3>
        ),
        ...group.entries.map((entry) => <StoreCard key={`${entry.type}:${entry.key}`} entry={entry} disabled={adding === entry.key} onOpen={onOpen} />),
      ])}
    </div>
  );
});

interface Catalogue {
  entries: CatalogueEntry[];
  notice?: { message?: string } | null;
}

export default function ToolStore({ administration, tools, refresh, cancel, open }: ToolStoreProps) {
  const { mobile } = useNavigation();
  const [catalogue, setCatalogue] = useState<Catalogue | null>(null);
  const [loadFailed, setLoadFailed] = useState<Failure | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [search, setSearch] = useState('');
  const [category, setCategory] = useState<string | null>(null);
  const [dialog, setDialog] = useState<{ kind: 'entry'; entry: StoreEntry } | { kind: 'manual'; label: string } | null>(null);
  const [adding, setAdding] = useState<string | null>(null);
  const action = useAction();
  const searchInput = useRef<HTMLInputElement>(null);
  // Typing stays fluid with hundreds of entries: the list follows the typed text when React has time.
  const deferredSearch = useDeferredValue(search);

  useEffect(() => {
    let live = true;
    setLoadFailed(null);
    loadMcpCatalogue().then(
      (answer) => live && setCatalogue(answer as Catalogue),
      (error: unknown) => live && setLoadFailed(failure(error)),
    );
    return () => {
      live = false;
    };
  }, [attempt]);

  const entries = useMemo(() => (catalogue ? storeEntries(catalogue.entries, tools, administration.installations) : []), [catalogue, tools, administration]);
  const categories = useMemo(() => storeCategories(entries), [entries]);
  const groups = useMemo(() => storeGroups(entries, deferredSearch, category), [entries, deferredSearch, category]);
  const shown = groups.reduce((sum, group) => sum + group.entries.length, 0);

  const save = useCallback(
    (installation: NewInstallation) =>
      action.run(async () => {
        const created = (await createMcpInstallation(installation)) as { key: string };
        refresh();
        setDialog(null);
        open(`mcp:${created.key}`);
      }),
    [action.run, open, refresh],
  );

  const choose = useCallback((entry: StoreEntry) => {
    if (entry.waiting) {
      setAdding(entry.key);
      action.run(async () => {
        try {
          await setModulesAdded(entry.modules, true);
          refresh();
          open(`native:${entry.key}`);
        } finally {
          setAdding(null);
        }
      });
    } else if (entry.page) open(entry.page);
    else setDialog({ kind: 'entry', entry });
  }, [action.run, open, refresh]);

  const counts = useMemo(() => {
    const found = matchingEntries(entries, deferredSearch);
    const byCategory = new Map<string | null, number>([[null, found.length]]);
    for (const entry of found) if (entry.category) byCategory.set(entry.category, (byCategory.get(entry.category) ?? 0) + 1);
    return byCategory;
  }, [entries, deferredSearch]);
  const matching = (name: string | null) => counts.get(name) ?? 0;
  const empty = (
    <EmptySearch
      onClear={() => {
        setSearch('');
        searchInput.current?.focus();
      }}
      action={<Button size="sm" onClick={() => setDialog({ kind: 'manual', label: search.trim() })}>L’ajouter par son adresse</Button>}
    >
      Aucun outil ne correspond{search.trim() ? ` à « ${search.trim()} »` : ''}{category ? ` dans ${category}` : ''}.
    </EmptySearch>
  );

  return (
    <ToolPageFrame backText="Outils de l’entreprise" onBack={cancel} wide>
      <div style={{ display: 'flex', alignItems: 'flex-start', gap: 12, flexWrap: 'wrap' }}>
        <div style={{ flex: 1, minWidth: 0 }}>
          <Heading level={2} size="4xl">Ajouter un outil</Heading>
          <Paragraph>Choisissez un outil, puis dites qui s’y branche.</Paragraph>
        </div>
        <Button variant="plain" onClick={() => setDialog({ kind: 'manual', label: '' })}>+ Ajouter manuellement</Button>
      </div>
      {loadFailed && <Alert onRetry={loadFailed.retry ? () => setAttempt((count) => count + 1) : undefined}>{loadFailed.message}</Alert>}
      {action.failed && !dialog && <Alert>{action.failed.message}</Alert>}
      {catalogue?.notice?.message && <Paragraph>{catalogue.notice.message}</Paragraph>}
      {/* The filter sentence takes a line of its own, so that its picker of many categories has room to open. */}
      <SearchBar
        surface="card"
        mobile={mobile}
        wrap={categories.length > 1}
        search={{ value: search, onChange: setSearch, placeholder: 'Rechercher un outil, un usage…', label: 'Rechercher un outil', name: 'kelvo-store-search', inputRef: searchInput }}
        count={catalogue ? countLabel(shown, entries.length, 'outil', 'outils') : undefined}
        sentence={
          categories.length > 1 ? (
            <Sentence
              size="panel"
              mobile={mobile}
              style={{ flex: '1 1 auto', textAlign: 'right' }}
              lines={[
                [
                  'Afficher',
                  {
                    key: 'store-category',
                    title: 'Catégorie',
                    kind: 'one',
                    value: category ?? 'toutes les catégories',
                    selected: category ?? EVERY_CATEGORY,
                    options: [
                      { key: EVERY_CATEGORY, label: 'Toutes', icon: 'layout-grid', count: matching(null) },
                      ...categories.map((name) => ({ key: name, label: name, count: matching(name) })),
                    ],
                    onPick: (key) => setCategory(key === EVERY_CATEGORY ? null : key),
                  },
                ],
              ]}
            />
          ) : undefined
        }
      />
      {!catalogue && !loadFailed && (
        <>
          <p role="status" style={{ display: 'flex', alignItems: 'center', gap: 8, margin: 0, color: 'var(--text-secondary)' }}>
            <Icon name="loader-circle" size={16} style={{ animation: 'ds-spin 1s linear infinite' }} /> Chargement des outils…
          </p>
          <div className="store-skeleton" aria-label="Catalogue des outils" aria-busy="true">
            {[0, 1].map((group) => (
              <div key={group} className="store-skeleton-group" style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(232px, 1fr))', gap: 12, marginBottom: 16 }}>
                {Array.from({ length: 6 }, (_, at) => (
                  <span key={at} className="store-bone" style={{ height: 84, borderRadius: 'var(--radius-md)', background: 'var(--surface-control)' }} />
                ))}
              </div>
            ))}
          </div>
        </>
      )}
      {catalogue && groups.length === 0 && empty}
      <StoreGroups groups={groups} adding={adding} onOpen={choose} />
      {dialog?.kind === 'entry' && (
        <StoreAddDialog entry={dialog.entry} options={administration.options} busy={action.busy} failed={action.failed} save={save} close={() => setDialog(null)} />
      )}
      {dialog?.kind === 'manual' && (
        <ManualToolDialog initialLabel={dialog.label} options={administration.options} busy={action.busy} failed={action.failed} save={save} close={() => setDialog(null)} />
      )}
    </ToolPageFrame>
  );
}
