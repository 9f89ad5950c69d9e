// The person's home page: the note the application opens first, chosen among all notes.
import { useSession, useNavigation } from '../../core/app';
import { saveUserSetting } from '../../core/data/admin';
import { nodeTitleByKey, searchNotes } from '../../core/data/nodes';
import { START_PAGE_KEY, startPageKey } from '../../core/startPages';
import { useAction } from '../../frame/errors';
import { Alert, Section } from '../../frame/kit';
import { ProfileRow } from '../ProfileRow';
import { NoteActions, NoteValue, useNotePicker, useNoteTitle } from './noteRow';

export default function HomePageSetting() {
  const { me, reference, refresh } = useSession();
  const { mobile } = useNavigation();
  const key = startPageKey(reference.userSettings[me.id]);
  const title = useNoteTitle(key, nodeTitleByKey);
  const action = useAction();
  const save = async (value: { key: string } | Record<string, never>) => {
    await saveUserSetting(me.id, START_PAGE_KEY, value);
    refresh();
  };
  const picking = useNotePicker({
    title: 'Choisir la page d’accueil',
    search: searchNotes,
    isCurrent: (note) => note.key === key,
    onChoose: (note) => save({ key: note.key }),
  });

  return (
    <Section label="Page d’accueil" gap={0}>
      <ProfileRow
        label="Note"
        action={
          <NoteActions
            hasNote={Boolean(key)}
            mobile={mobile}
            menuLabel="Actions pour la page d’accueil"
            onPick={picking.open}
            onRemove={() => action.run(() => save({}))}
          />
        }
      >
        <NoteValue hasNote={Boolean(key)} title={key ? title.data : undefined} />
        {title.failed && <Alert onRetry={title.reload}>{title.failed.message}</Alert>}
        {action.failed && <Alert>{action.failed.message}</Alert>}
        {picking.picker}
      </ProfileRow>
    </Section>
  );
}
