// "Espaces de travail": the person's workspaces, those they give access to without being in, and the archived
// ones to reopen. Administrators change who is in a shared workspace and at which level.
import { useState } from 'react';
import { useApp, useSession, useNavigation } from '../../core/app';
import { addMembership, removeMembership, setMembershipReadOnly, unarchiveWorkspace } from '../../core/data/admin';
import type { User, Workspace } from '../../core/data/records';
import {
  archivedSpaces,
  canWriteSpace,
  hasCapability,
  invitableAccounts,
  isPrivateSpace,
  joinableSpaces,
  memberSpaces,
  spaceDotColor,
  spaceUsers,
} from '../../core/rules';
import { focusComposer } from '../../documents/discussion';
import { useAction } from '../../frame/errors';
import {
  AddRow,
  Alert,
  AvatarStack,
  Button,
  Card,
  Eyebrow,
  Icon,
  Page,
  PageHeader,
  Paragraph,
  PersonAvatar,
  SpacePill,
  Tag,
  Text,
  textSize,
  TRUNCATE,
} from '../../frame/kit';
import { PersonPicker } from '../PersonPicker';
import { displayName } from './accountWords';
import './icons';

export const CONFIDENTIALITY_LABELS: Readonly<Record<string, string>> = {
  private: 'Vous seul',
  internal: 'Toute l’entreprise peut y être invitée',
  restricted: 'Sur invitation',
};

const frenchOrder = new Intl.Collator('fr-FR').compare;

const INTRO =
  'Un espace de travail réunit plusieurs personnes : ce qu’on y range, tout le monde dedans le voit, et personne dehors. C’est ce qui permet de mener un projet à plusieurs — un groupe de travail, un client, un métier. Votre espace personnel, lui, ne se partage pas.';

export default function WorkspacesPage() {
  const { reference, me, mobile, set, refresh } = useApp();
  const action = useAction();
  const administers = hasCapability(me.role, 'administer');
  const mine = memberSpaces(reference, me.id);
  const others = joinableSpaces(reference, me.id);
  const archived = archivedSpaces(reference);
  const change = (work: () => Promise<unknown>) => action.run(() => Promise.resolve().then(work).finally(refresh));

  return (
    <Page gap={18} composer={!mobile} padding={mobile ? '6px 16px 16px' : undefined}>
      {mobile ? <Paragraph>{INTRO}</Paragraph> : <PageHeader title="Espaces de travail">{INTRO}</PageHeader>}
      {action.failed && <Alert>{action.failed.message}</Alert>}
      {mine.map((workspace) => (
        <WorkspaceCard key={workspace.code} workspace={workspace} change={change} />
      ))}
      {administers && (
        <Card flush padding={0}>
          <AddRow line={false} onClick={() => focusComposer(set, 'J’aimerais un nouvel espace de travail : ')}>
            Un nouvel espace de travail
          </AddRow>
        </Card>
      )}
      {others.length > 0 && (
        <section aria-label="Les autres espaces" className="ds-column ds-gap-12">
          <Eyebrow>Les autres espaces</Eyebrow>
          <Paragraph size="sm">Vous n’y êtes pas : vous en donnez les accès, sans en voir les documents.</Paragraph>
          {others.map((workspace) => (
            <WorkspaceCard key={workspace.code} workspace={workspace} change={change} />
          ))}
        </section>
      )}
      {archived.length > 0 && (
        <section aria-label="Les espaces rangés" className="ds-column ds-gap-12">
          <Eyebrow>Les espaces rangés</Eyebrow>
          <Paragraph size="sm">Plus personne ne les voit, ni ce qu’ils contiennent. Rien n’est supprimé : rouvrir les rend tels qu’ils étaient.</Paragraph>
          <Card padding={0}>
            {archived.map((workspace, index) => (
              <div key={workspace.code} style={{ display: 'flex', alignItems: 'center', gap: 12, minHeight: 56, padding: '0 16px', borderTop: index ? 'var(--hairline)' : undefined }}>
                <Icon name="archive" size={18} color="var(--icon-list)" />
                <span style={{ flex: 1, fontWeight: 600, ...TRUNCATE }}>{workspace.label}</span>
                <Button size="sm" variant="plain" label={`Rouvrir ${workspace.label}`} onClick={() => change(() => unarchiveWorkspace(workspace.code))}>
                  Rouvrir
                </Button>
              </div>
            ))}
          </Card>
        </section>
      )}
    </Page>
  );
}

export interface WorkspaceCardProps {
  workspace: Workspace;
  /** Runs a change of memberships; the screen refreshes and shows a failure. */
  change: (work: () => Promise<unknown>) => void;
}

export function WorkspaceCard({ workspace, change }: WorkspaceCardProps) {
  const { reference, me } = useSession();
  const { mobile } = useNavigation();
  const [open, setOpen] = useState(false);
  const isPrivate = isPrivateSpace(workspace);
  const shared = !isPrivate && workspace.code !== 'common';
  const manages = hasCapability(me.role, 'administer') && !isPrivate;
  const members = spaceUsers(reference, workspace.code).sort((a, b) => frenchOrder(displayName(a), displayName(b)));
  const count = members.length;

  return (
    <Card style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
      <section aria-label={workspace.label} className="ds-column ds-gap-10">
        <SpacePill private={isPrivate} dot={spaceDotColor(workspace.code)} bare style={{ fontSize: textSize('3xl'), fontWeight: 700, color: 'var(--text-primary)' }}>
          {workspace.label}
        </SpacePill>
        <div style={{ display: 'flex', alignItems: 'center', gap: 10, flexWrap: 'wrap', fontSize: textSize('sm'), color: 'var(--text-secondary)' }}>
          {shared ? (
            <>
              <AvatarStack people={members.map((member) => ({ name: displayName(member) }))} size={24} max={mobile ? 2 : 3} />
              <span>{`${count} ${count > 1 ? 'personnes' : 'personne'}`}</span>
              <button
                type="button"
                className="ds-link-button"
                aria-expanded={open}
                onClick={() => setOpen((value) => !value)}
                style={{ marginLeft: 'auto', display: 'inline-flex', alignItems: 'center', gap: 4, border: 0, background: 'transparent', color: 'var(--text-link)', fontWeight: 600, fontFamily: 'var(--font-sans)', cursor: 'pointer' }}
              >
                {open ? 'Masquer' : 'Qui y accède'}
                <Icon name={open ? 'chevron-up' : 'chevron-down'} size={14} />
              </button>
            </>
          ) : (
            <span>{isPrivate ? 'Vous seul' : 'Toute l’entreprise'}</span>
          )}
        </div>
        {!isPrivate && <Text size="xs" tone="tertiary">{CONFIDENTIALITY_LABELS[workspace.confidentiality ?? ''] ?? workspace.confidentiality}</Text>}
        {open && (
          <ul aria-label={`Qui accède à ${workspace.label}`} style={{ margin: 0, padding: 0, listStyle: 'none' }}>
            {members.map((member) => (
              <MemberRow key={member.id} workspace={workspace} member={member} manages={manages} change={change} />
            ))}
          </ul>
        )}
        {open && manages && <AddMember workspace={workspace} change={change} />}
      </section>
    </Card>
  );
}

function MemberRow({ workspace, member, manages, change }: { workspace: Workspace; member: User; manages: boolean; change: WorkspaceCardProps['change'] }) {
  const { reference, me } = useSession();
  const { mobile } = useNavigation();
  const name = displayName(member);
  const isMe = member.id === me.id;
  const readOnly = !canWriteSpace(reference, member.id, workspace.code);
  return (
    <li style={{ display: 'flex', alignItems: 'center', gap: 10, minHeight: 52, borderTop: 'var(--hairline)', flexWrap: 'wrap' }}>
      <PersonAvatar name={name} size={30} />
      <span style={{ display: 'flex', flexDirection: 'column', minWidth: 0, flex: 1 }}>
        <span style={{ fontWeight: 600, ...TRUNCATE }}>{isMe ? `${name} — vous` : name}</span>
        {mobile && <span style={{ fontSize: textSize('xs'), color: 'var(--text-secondary)', ...TRUNCATE }}>{member.email}</span>}
      </span>
      {!mobile && <span style={{ fontSize: textSize('xs'), color: 'var(--text-secondary)', ...TRUNCATE }}>{member.email}</span>}
      {readOnly && <Tag size="sm">Lecture seule</Tag>}
      {manages && (
        <>
          <Button
            size="sm"
            variant="plain"
            label={readOnly ? `Passer ${name} en modification` : `Passer ${name} en lecture seule`}
            onClick={() => change(() => setMembershipReadOnly(workspace.code, member.id, !readOnly))}
          >
            {readOnly ? 'Modification' : 'Lecture seule'}
          </Button>
          <Button size="sm" variant="ghost" label={isMe ? undefined : `Retirer ${name}`} onClick={() => change(() => removeMembership(workspace.code, member.id))}>
            {isMe ? 'Me retirer' : 'Retirer'}
          </Button>
        </>
      )}
    </li>
  );
}

/** Adds an active account that is not in the workspace yet, picked from a search list. */
export function AddMember({ workspace, change }: WorkspaceCardProps) {
  const { reference } = useSession();
  const [picking, setPicking] = useState(false);
  const people = invitableAccounts(reference, workspace.code);
  if (people.length === 0) return null;
  const label = `Ajouter quelqu’un à « ${workspace.label} »`;
  if (!picking) {
    return (
      <AddRow nested onClick={() => setPicking(true)}>
        {label}
      </AddRow>
    );
  }
  return (
    <PersonPicker
      people={people}
      label={workspace.label}
      onClose={() => setPicking(false)}
      onPick={(person) => {
        setPicking(false);
        change(() => addMembership(workspace.code, person.id));
      }}
    />
  );
}
