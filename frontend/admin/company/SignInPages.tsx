// "À la connexion": the company's welcome page and news page, each a common note administrators choose.
import { useApp } from '../../core/app';
import { setNewsPage, setWelcomePage } from '../../core/data/admin';
import { commonNoteTitle, searchCommonNotes } from '../../core/data/nodes';
import { newsPage, welcomePageNode } from '../../core/startPages';
import { useAction } from '../../frame/errors';
import { Alert, Button, Icon, Section } from '../../frame/kit';
import { ProfileHint, ProfileRow } from '../ProfileRow';
import { NoteActions, NoteValue, useNotePicker, useNoteTitle } from './noteRow';

export type SignInPageKind = 'welcome' | 'news';

export const SIGNIN_PAGES: readonly { kind: SignInPageKind; label: string; hint: string; pickerTitle: string }[] = [
  { kind: 'welcome', label: 'Page de bienvenue', hint: 'Affichée aux nouveaux utilisateurs, à leur première connexion.', pickerTitle: 'Choisir une note de bienvenue' },
  { kind: 'news', label: 'Page d’actualité', hint: 'Affichée une seule fois à tous les utilisateurs, à leur prochaine connexion.', pickerTitle: 'Choisir une note d’actualité' },
];

export const NEWS_SHOWN_AGAIN = 'L’actualité s’affichera de nouveau à chacun, à sa prochaine connexion.';

const SETTERS: Record<SignInPageKind, (node: string | null) => Promise<void>> = { welcome: setWelcomePage, news: setNewsPage };

export function SignInPages() {
  return (
    <Section label="À la connexion" gap={0}>
      {SIGNIN_PAGES.map((page) => (
        <SignInPageRow key={page.kind} kind={page.kind} />
      ))}
    </Section>
  );
}

export function SignInPageRow({ kind }: { kind: SignInPageKind }) {
  const { reference, mobile, refresh, go, set } = useApp();
  const page = SIGNIN_PAGES.find((entry) => entry.kind === kind)!;
  const node = kind === 'welcome' ? welcomePageNode(reference.settings) : newsPage(reference.settings)?.node;
  const title = useNoteTitle(node, commonNoteTitle);
  const known = Boolean(title.data);
  const action = useAction();
  const save = SETTERS[kind];
  const commonLabel = reference.workspaces.find((workspace) => workspace.code === 'common')?.label ?? 'common';

  const picking = useNotePicker({
    title: page.pickerTitle,
    search: searchCommonNotes,
    isCurrent: (note) => note.id === node,
    onChoose: async (note) => {
      await save(note.id);
      refresh();
    },
    children: <ProfileHint>Seules les notes de l’espace commun « {commonLabel} » sont proposées.</ProfileHint>,
  });

  const showAgain = () =>
    action.run(async () => {
      await setNewsPage(node!);
      refresh();
      set({ toast: { title: NEWS_SHOWN_AGAIN } });
    });
  const remove = () =>
    action.run(async () => {
      await save(null);
      refresh();
    });

  return (
    <ProfileRow
      label={page.label}
      action={
        <NoteActions
          hasNote={Boolean(node)}
          mobile={mobile}
          menuLabel={`Actions pour « ${page.label} »`}
          before={
            known && (
              <Button size={mobile ? 'md' : 'sm'} variant="plain" iconLeft={<Icon name="eye" size={16} />} label={`Voir « ${page.label} »`} onClick={() => go({ screen: 'welcome', key: kind })}>
                Voir
              </Button>
            )
          }
          extra={kind === 'news' && known ? [{ label: 'Réafficher à tous', onClick: showAgain }] : []}
          onPick={picking.open}
          onRemove={remove}
        />
      }
    >
      <NoteValue hasNote={Boolean(node)} title={node ? title.data : undefined} />
      <ProfileHint>{page.hint}</ProfileHint>
      {title.failed && <Alert onRetry={title.reload}>{title.failed.message}</Alert>}
      {action.failed && <Alert>{action.failed.message}</Alert>}
      {picking.picker}
    </ProfileRow>
  );
}
