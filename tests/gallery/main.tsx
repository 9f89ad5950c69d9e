// Every component of the kit on one page, in the theme the address asks for, with the fixtures the browser tests
// drive (nested dialogs, a menu, toasts, a filter sentence near the bottom of the window).
import { StrictMode, useState } from 'react';
import type { ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { installNarrowClass } from '../../frontend/core/narrow';
import '../../frontend/frame/app.css';
import '../../frontend/frame/editor.css';
import {
  ActionMenu,
  ActivityItem,
  AddButton,
  AddRow,
  Alert,
  AssistantTag,
  AvatarStack,
  BackLink,
  Button,
  Card,
  ConfirmDialog,
  CountBadge,
  CrumbTrail,
  DatePicker,
  DocumentCard,
  EmptySearch,
  EmptyState,
  Eyebrow,
  FaceGrid,
  FaceImage,
  FACE_IDS,
  FileTile,
  FilterChip,
  Heading,
  Icon,
  IconButton,
  ListCard,
  Menu,
  Metric,
  Modal,
  Mono,
  Page,
  PageHeader,
  Paragraph,
  PasswordField,
  PersonAvatar,
  ProjectCard,
  PromptDialog,
  PropertyRow,
  RevealButton,
  Row,
  RowMenuButton,
  SearchBar,
  Section,
  SelectField,
  Sentence,
  SpacePicker,
  SpacePill,
  StatusPicker,
  StatusPill,
  SummaryCard,
  Table,
  Tag,
  Text,
  TextField,
  Toast,
  ToastViewport,
  Toggle,
  TypeGroup,
  countLabel,
} from '../../frontend/frame/kit';
import type { FontSize, SentenceOption } from '../../frontend/frame/kit';
import { Panne } from '../../frontend/frame/errors';

const FACE_COLOURS = ['#549AF7', '#F76B15', '#22C55E', '#8a5fc0', '#F5A524', '#c24d93', '#2aa392'];
window.ASSISTANT_FACES = Object.fromEntries(
  FACE_IDS.map((id, index) => [
    id,
    `data:image/svg+xml,${encodeURIComponent(
      `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 96 96"><rect width="96" height="96" fill="${FACE_COLOURS[index]}"/><circle cx="34" cy="40" r="6" fill="#fff"/><circle cx="62" cy="40" r="6" fill="#fff"/><path d="M30 62 Q48 76 66 62" stroke="#fff" stroke-width="5" fill="none" stroke-linecap="round"/></svg>`,
    )}`,
  ]),
);

const FONT_SIZES: readonly FontSize[] = ['3xs', '2xs', 'xs', 'sm', 'md', 'lg', 'xl', '2xl', '3xl', '4xl', '5xl', '6xl', '7xl', '8xl'];

const PEOPLE = [{ name: 'Élodie Martin' }, { name: 'Hugo Bernard' }, { name: 'Inès Moreau' }, { name: 'Jules Petit' }, { name: 'Karim Haddad' }];
const SPACES = [
  { code: 'sales', label: 'Commercial', meta: '12 membres', dot: 'var(--space-shared)' },
  { code: 'common', label: 'Commun', meta: 'Toute l’entreprise', dot: 'var(--space-common)' },
  { code: 'me', label: 'Personnel', private: true },
];
const STATUSES = [
  { key: 'todo', label: 'À faire', phase: 'todo' },
  { key: 'doing', label: 'En cours', phase: 'doing' },
  { key: 'done', label: 'Terminé', phase: 'done' },
  { key: 'dropped', label: 'Abandonné', phase: 'rejected', disabled: true, hint: 'Seul le responsable peut abandonner.' },
];

function Block({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Section label={title} size="lg" gap={16}>
      <div style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 14 }}>{children}</div>
    </Section>
  );
}

function Basics() {
  const [face, setFace] = useState<string>('avatar-03');
  return (
    <>
      <Block title="Icônes et boutons">
        <Icon name="file-text" />
        <Icon name={['no-such-icon', 'calendar']} />
        <Icon name="heart" filled color="var(--danger)" />
        <Icon name="folder-open-dot" tile />
        <Icon name="no-such-icon" />
        <Button>Enregistrer</Button>
        <Button variant="plain" iconLeft={<Icon name="download" size={18} />}>
          Télécharger
        </Button>
        <Button variant="ghost" size="sm">
          Annuler
        </Button>
        <Button variant="danger" size="lg">
          Supprimer
        </Button>
        <Button disabled>Désactivé</Button>
        <IconButton label="Modifier">
          <Icon name="pencil" />
        </IconButton>
        <IconButton label="Partager" variant="filled">
          <Icon name="share-2" size={18} />
        </IconButton>
        <IconButton label="Envoyer" variant="accent">
          <Icon name="arrow-up" size={18} />
        </IconButton>
        <AddButton label="Ajouter un document" />
        <AddButton label="Ajouter" expanded />
        <AddButton label="Ajouter (désactivé)" disabled />
        <RevealButton icon="copy" label="Copier le lien" />
        <RevealButton icon="sparkles" label="Demander" tone="accent" align="left" />
        <RowMenuButton />
      </Block>
      <Block title="Textes et surfaces">
        <Alert onRetry={() => {}}>La connexion au serveur a échoué.</Alert>
        <Card style={{ width: 220 }}>
          <Eyebrow>Carte</Eyebrow>
          <Paragraph>Un paragraphe de texte secondaire qui passe à la ligne proprement.</Paragraph>
        </Card>
        <Card onClick={() => {}} style={{ width: 160 }}>
          Carte cliquable <Mono>#A12</Mono>
        </Card>
        <Paragraph size="sm">Petit paragraphe.</Paragraph>
      </Block>
      <Block title="Échelle typographique">
        <div data-testid="type-scale" style={{ display: 'flex', flexDirection: 'column', gap: 6, flex: '1 1 320px' }}>
          {FONT_SIZES.map((size) => (
            <Text key={size} as="div" size={size} leading="tight">
              {`${size} · Compte rendu du lundi`}
            </Text>
          ))}
        </div>
        <div style={{ display: 'flex', flexDirection: 'column', gap: 10, flex: '1 1 320px' }}>
          <Heading level={3} size="4xl">Titre de section</Heading>
          <Heading level={4} size="md" weight="semibold" tone="secondary">
            Sous-titre discret
          </Heading>
          <Text as="p" tone="secondary" leading="body">
            Un texte secondaire sur l’échelle, <Text weight="semibold" tone="primary">un mot appuyé</Text> et{' '}
            <Text tone="danger">une alerte</Text>.
          </Text>
          <EmptyState title="Aucune tâche ici">Élargissez les filtres pour en afficher.</EmptyState>
        </div>
      </Block>
      <Block title="Étiquettes, pastilles et badges">
        <Tag>Discret</Tag>
        <Tag tone="accent" icon="sparkles">
          Accent
        </Tag>
        <Tag tone="type" icon="file-text">
          Note
        </Tag>
        <Tag tone="plain" dot="var(--type-task)">
          Simple
        </Tag>
        <Tag size="sm">Petit</Tag>
        <FilterChip name="user" label="Mes tâches" count={12} selected />
        <FilterChip name="calendar" label="Cette semaine" count={3} />
        <CountBadge>{4}</CountBadge>
        <CountBadge>{128}</CountBadge>
        <CountBadge tone="accent">7</CountBadge>
        <CountBadge tone="quiet" ring="var(--surface-card)">
          Nouveau
        </CountBadge>
        <SpacePill>Commercial</SpacePill>
        <SpacePill private>Personnel</SpacePill>
        <SpacePill onClick={() => {}} dot="var(--space-common)">
          Commun
        </SpacePill>
        <SpacePill bare>Nu</SpacePill>
        {(['todo', 'doing', 'done', 'rejected'] as const).map((phase) => (
          <StatusPill key={phase} phase={phase} dot>
            {phase}
          </StatusPill>
        ))}
        <StatusPill phase="doing" size="xs">
          xs
        </StatusPill>
        <StatusPill phase="done" size="sm" dot>
          sm
        </StatusPill>
      </Block>
      <Block title="Personnes et assistant">
        <PersonAvatar name="Élodie Martin" />
        <PersonAvatar name="hugo bernard" size={40} ring="var(--accent)" />
        <PersonAvatar name="" />
        <AvatarStack people={PEOPLE} />
        <FaceImage face={2} size={36} name="Lou" />
        <FaceImage face="avatar-05" size={36} selected />
        <AssistantTag name="Lou" face={3} />
        <AssistantTag name="Lou" size="sm" tone="plain" />
        <BackLink onClick={() => {}} />
        <BackLink tone="quiet">Projets</BackLink>
        <CrumbTrail
          scope={{ label: 'Commercial', onClick: () => {} }}
          items={[
            { label: 'Projets', icon: 'folder', onClick: () => {} },
            { label: 'Salon 2026', dot: 'var(--type-project)' },
            { label: 'Budget' },
          ]}
        />
        <FaceGrid value={face} onChange={setFace} size={64} columns={7} />
      </Block>
    </>
  );
}

const PERSON_OPTIONS: SentenceOption[] = [
  { key: 'all', label: 'Tout le monde', icon: 'users' },
  ...PEOPLE.map((person, index) => ({ key: `p${index}`, label: person.name, searchText: person.name, avatar: { name: person.name }, meta: index === 0 ? 'Direction' : undefined, count: index === 4 ? 0 : index + 2 })),
];

function Forms() {
  const [name, setName] = useState('Salon 2026');
  const [amount, setAmount] = useState('3,5');
  const [password, setPassword] = useState('');
  const [role, setRole] = useState('');
  const [weekly, setWeekly] = useState(true);
  const [query, setQuery] = useState('');
  const [day, setDay] = useState<string | null>('2026-03-18');
  const [who, setWho] = useState('all');
  const [statuses, setStatuses] = useState<string[]>(['todo', 'doing']);
  const [sort, setSort] = useState('due');
  const [space, setSpace] = useState('sales');
  const [status, setStatus] = useState('doing');
  const [done, setDone] = useState('open');
  const whoLabel = who === 'all' ? 'de tout le monde' : `de ${PERSON_OPTIONS.find((option) => option.key === who)!.label}`;
  return (
    <>
      <Block title="Champs">
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 280px)', gap: 16 }}>
          <TextField label="Nom du projet" value={name} onChange={(event) => setName(event.target.value)} hint="Visible par toute l’équipe" />
          <TextField label="Montant" type="number" mono value={amount} onChange={(event) => setAmount(event.target.value)} error={/^\d+(,\d+)?$/.test(amount) ? undefined : 'Montant invalide'} />
          <PasswordField label="Mot de passe" value={password} onChange={(event) => setPassword(event.target.value)} />
          <SelectField
            label="Rôle"
            placeholder="Choisir un rôle"
            value={role}
            onChange={setRole}
            options={[
              { value: 'admin', label: 'Administrateur' },
              { value: 'member', label: 'Membre' },
            ]}
          />
          <SelectField label="Désactivé" disabled value="" placeholder="—" options={[]} />
          <Toggle label="Recevoir le résumé" hint="Chaque lundi matin" checked={weekly} onChange={setWeekly} />
        </div>
        <div style={{ width: 360 }}>
          <SearchBar search={{ value: query, onChange: setQuery, placeholder: 'Rechercher un document…' }} count={countLabel(query ? 3 : 12, 12, 'document', 'documents')} surface="card" />
        </div>
        <DatePicker value={day} onPick={setDay} onClear={() => setDay(null)} autoFocus={false} />
      </Block>
      <Block title="Phrase de filtre">
        <Sentence
          period
          lines={[
            [
              'Les tâches',
              {
                key: 'who',
                title: 'Personne',
                value: whoLabel,
                kind: 'one',
                options: PERSON_OPTIONS,
                search: { placeholder: 'Chercher une personne…', empty: 'Personne de ce nom.' },
                selected: who,
                onPick: setWho,
              },
              ',',
              {
                key: 'status',
                title: 'Statuts',
                value: `${statuses.length} statuts`,
                kind: 'many',
                options: STATUSES.map((entry) => ({ key: entry.key, label: entry.label, phase: entry.phase })),
                selected: statuses,
                onPick: (key) => setStatuses((was) => (was.includes(key) ? was.filter((item) => item !== key) : [...was, key])),
                onRemove: () => setStatuses([]),
              },
            ],
            [
              'triées par',
              {
                key: 'sort',
                title: 'Tri',
                value: sort === 'due' ? 'échéance' : 'titre',
                kind: 'one',
                options: Array.from({ length: 9 }, (_, index) => ({ key: index ? `s${index}` : 'due', label: index ? `Critère ${index}` : 'Échéance' })),
                selected: sort,
                onPick: setSort,
              },
            ],
          ]}
        />
        <Sentence size="summary" lines={[['Les tâches', { key: 'who', title: 'Personne', value: whoLabel, kind: 'one', options: [], onPick: () => {} }, 'triées par échéance']]} period />
      </Block>
      <Block title="Sélecteurs">
        <SpacePicker spaces={SPACES} value={space} onPick={setSpace} people={PEOPLE} align="left" />
        <StatusPicker statuses={STATUSES} value={status} onPick={setStatus} />
        <StatusPicker
          statuses={[
            { key: 'open', label: 'À faire', phase: 'todo' },
            { key: 'done', label: 'Fait', phase: 'done' },
          ]}
          value={done}
          onPick={setDone}
        />
      </Block>
    </>
  );
}

interface ToastEntry {
  id: number;
  tone: string;
}

function Overlays() {
  const [first, setFirst] = useState(false);
  const [second, setSecond] = useState(false);
  const [confirm, setConfirm] = useState(false);
  const [prompt, setPrompt] = useState(false);
  const [bare, setBare] = useState(false);
  const [toasts, setToasts] = useState<ToastEntry[]>([]);
  const [chosen, setChosen] = useState('aucune');
  const [count, setCount] = useState(0);
  const addToast = (tone: string) => {
    setCount((n) => n + 1);
    setToasts((was) => [...was, { id: Date.now() + Math.random(), tone }]);
  };
  return (
    <Block title="Fenêtres, menus et messages">
      <Button onClick={() => setFirst(true)}>Ouvrir le dialogue</Button>
      <Button variant="plain" onClick={() => setConfirm(true)}>
        Supprimer…
      </Button>
      <Button variant="plain" onClick={() => setPrompt(true)}>
        Renommer…
      </Button>
      <Button variant="plain" onClick={() => setBare(true)}>
        Dialogue sans bouton
      </Button>
      <Button variant="plain" onClick={() => addToast(count % 2 ? 'info' : 'success')}>
        Afficher un message
      </Button>
      <ActionMenu
        groups={[
          {
            label: 'Document',
            items: [
              { icon: <Icon name="copy" size={17} />, label: 'Dupliquer', trailing: '⌘D', onClick: () => setChosen('Dupliquer') },
              { icon: <Icon name="archive" size={17} />, label: 'Archiver', onClick: () => setChosen('Archiver') },
            ],
          },
          { items: [{ icon: <Icon name="globe" size={17} />, label: 'Publier', disabled: true, hint: 'Réservé aux administrateurs.' }] },
        ]}
      />
      <span data-testid="chosen">Action : {chosen}</span>
      <Menu
        groups={[
          { label: 'Créer', items: [{ icon: <Icon name="file-text" size={17} />, label: 'Note', onClick: () => {} }, { icon: <Icon name="table" size={17} />, label: 'Tableau', trailing: '⌘T', onClick: () => {} }] },
          { items: [{ label: 'Importer', disabled: true, hint: 'Aucun dossier connecté.' }] },
        ]}
      />
      <Modal
        open={first}
        onClose={() => setFirst(false)}
        tone="info"
        title="Premier dialogue"
        actions={
          <>
            <Button variant="plain" onClick={() => setFirst(false)}>
              Fermer
            </Button>
            <Button onClick={() => setSecond(true)}>Ouvrir un second dialogue</Button>
          </>
        }
      >
        <TextField label="Titre" value="Note du lundi" onChange={() => {}} />
      </Modal>
      <Modal
        open={second}
        onClose={() => setSecond(false)}
        tone="success"
        title="Second dialogue"
        actions={
          <>
            <Button variant="plain" onClick={() => setSecond(false)}>
              Retour
            </Button>
            <Button onClick={() => setSecond(false)}>Valider</Button>
          </>
        }
      >
        Le dialogue du dessus garde le focus.
      </Modal>
      <Modal open={bare} onClose={() => setBare(false)} title="Information">
        Rien à cliquer ici.
      </Modal>
      <ConfirmDialog open={confirm} danger title="Supprimer le document ?" onClose={() => setConfirm(false)} onConfirm={() => setConfirm(false)}>
        Il ira à la corbeille pendant 30 jours.
      </ConfirmDialog>
      <PromptDialog open={prompt} title="Renommer" label="Nom" value="Budget 2026" hint="Visible par l’équipe" onClose={() => setPrompt(false)} onConfirm={() => setPrompt(false)} />
      <ToastViewport>
        {toasts.map((toast, index) => (
          <Toast key={toast.id} tone={toast.tone} title={`Message ${index + 1}`} duration={0} onClose={() => setToasts((was) => was.filter((entry) => entry.id !== toast.id))}>
            Le document a été enregistré.
          </Toast>
        ))}
      </ToastViewport>
    </Block>
  );
}

function Blocks() {
  const [open, setOpen] = useState(true);
  return (
    <>
      <PageHeader title="Tâches de l’équipe" trailing={<Button size="sm">Nouvelle tâche</Button>}>
        Tout ce qui est en cours, par personne et par échéance.
      </PageHeader>
      <ListCard toolbar={<SearchBar search={{ placeholder: 'Rechercher une tâche…' }} count="3 sur 10" />}>
        <Row leading={<Icon name="circle-check" />} title="Préparer le salon" subtitle="Commercial" when="demain" chevron menu={<RowMenuButton />} onClick={() => {}} />
        <Row leading={<Icon name="file-text" />} title="Compte rendu du comité de pilotage avec un titre très long qui doit être coupé" meta={<Tag size="sm">Note</Tag>} when="il y a 2 h" />
        <Row columns="1fr 140px 110px 92px" title="Budget" meta={<StatusPill phase="todo" size="sm">À faire</StatusPill>} trailing="Élodie" menu={<RowMenuButton />} last />
      </ListCard>
      <ListCard>
        <EmptySearch onClear={() => {}} action={<Button size="sm" variant="plain">Nouvelle note</Button>}>
          Aucun document ne correspond à « budjet ».
        </EmptySearch>
        <AddRow>Ajouter une tâche</AddRow>
        <AddRow nested line={false}>
          Ajouter une sous-tâche
        </AddRow>
      </ListCard>
      <Section label="Dépenses" meta={<Mono>mars</Mono>} action="Tout voir" onAction={() => {}}>
        <Table
          columns={['Poste', { label: 'Montant', align: 'right' }, 'Note']}
          rows={[['Loyer', '1 200,00 €', 'Payé'], { cells: ['Eau', '35,40 €', 'À vérifier'] }]}
        />
      </Section>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 16 }}>
        <FileTile ext="PDF" name="contrat-signé.pdf" meta="2,4 Mo" onClick={() => {}} />
        <FileTile ext="PNG" kind="image" name="maquette.png" meta="Trop lourd" warn compact />
        <FileTile ext="DOC" name="ancien.doc" meta="Supprimé" gone action={null} />
      </div>
      <Card>
        <TypeGroup
          icon="folder"
          type="Projets"
          count={12}
          items={[
            { icon: 'folder-open-dot', name: 'Salon 2026', onClick: () => {} },
            { icon: 'folder-open-dot', name: 'Recrutement', private: true },
          ]}
          more="Voir les 10 autres"
          onMore={() => {}}
        />
        <ActivityItem icon={<Icon name="pencil" size={18} />} who="Élodie" verb="a modifié" object="Budget 2026" when="il y a 5 min" />
        <ActivityItem icon={<Icon name="sparkles" size={18} />} byAssistant assistantName="Lou" face={3} who="Lou" verb="a résumé" object="Réunion client" when="hier" open={open} onClick={() => setOpen((was) => !was)} detail={<Paragraph>Trois décisions et deux actions.</Paragraph>} last />
        <PropertyRow first label="Responsable" value="Élodie Martin" link onClick={() => {}} />
        <PropertyRow label="Échéance" value="12 mars" rel="en retard" late />
        <PropertyRow label="Référence" value="TSK-0042" mono locked />
        <PropertyRow label="Notes" value="Aucune" quiet />
      </Card>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 16 }}>
        <ProjectCard name="Salon de printemps 2026" nature="Projet" status="En cours" scope="Commercial" lead="Stand réservé, reste la signalétique." byAssistant assistantName="Lou" face={3} quiet="Rien depuis 12 jours" onClick={() => {}} />
        <DocumentCard
          kind="Note"
          status="À faire"
          title="Compte rendu"
          summary="Le comité a validé le budget du salon, choisi le prestataire de signalétique et demandé un point hebdomadaire jusqu’à l’ouverture, avec un suivi des dépenses engagées."
          when="hier"
          fresh
          onOpen={() => {}}
        />
        <DocumentCard kind="Tâche" status="En cours" statusPhase="doing" title="Relancer" summary="Court résumé." when="12 mars" late onOpen={() => {}} />
      </div>
      <div style={{ display: 'grid', gridTemplateColumns: '2fr 1fr 1fr', gap: 16 }}>
        <SummaryCard by="Résumé par" assistantName="Lou" face={3}>
          Le projet avance : budget validé, prestataire choisi, signalétique à commander avant le 20.
        </SummaryCard>
        <Card>
          <Metric value="1 284" label="Documents" delta={{ tone: 'up', text: '+12 %' }} />
        </Card>
        <Card>
          <Metric value="36" label="En retard" size="sm" delta={{ tone: 'down', text: '−3' }} />
          <Metric value="4" label="Stable" size="sm" delta={{ tone: 'flat', text: '=' }} style={{ marginTop: 12 }} />
        </Card>
      </div>
    </>
  );
}

function Gallery() {
  return (
    <Page gap={20} composer>
      <PageHeader title="Ferlow" size="hero">
        Tous les composants du kit, dans le thème {document.documentElement.dataset.theme === 'dark' ? 'sombre' : 'clair'}.
      </PageHeader>
      <Basics />
      <Forms />
      <Overlays />
      <Blocks />
    </Page>
  );
}

const view = new URLSearchParams(location.search).get('view');
installNarrowClass();
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    {view === 'panne' ? <Panne detail="Le serveur ne répond pas." incident="3f2b8c1e-7d4a-4e2b-9c61-0a5d2e8f4b17" onRetry={() => {}} /> : <Gallery />}
  </StrictMode>,
);
