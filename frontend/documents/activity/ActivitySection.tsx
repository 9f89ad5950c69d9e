// "Activité récente": the newest revisions, follower changes and publication events of a document.
import { useState } from 'react';
import { useSession } from '../../core/app';
import { relativeTime } from '../../core/dates';
import type { NodeType, PeopleRevision, Revision } from '../../core/data/records';
import type { NodeEvent } from '../../core/data/relations';
import { spaceLabel } from '../../core/rules';
import { ActivityItem, Icon, Section, Text } from '../../frame/kit';
import { actorName, byAssistant, followerName, personVerb, publicationEventWords, revisionObject, revisionWho } from './activity';
import '../icons';
import { RevisionDetail } from './RevisionDetail';

/** Entries the section lists at most, all kinds together. */
export const ACTIVITY_SHOWN = 8;

type Entry =
  | { kind: 'revision'; at: string; revision: Revision }
  | { kind: 'people'; at: string; revision: PeopleRevision }
  | { kind: 'publication'; at: string; event: NodeEvent };

export interface ActivitySectionProps {
  node: { title: string; type: string; workspace: string };
  type: NodeType | undefined;
  revisions: readonly Revision[];
  peopleRevisions: readonly PeopleRevision[];
  publicationEvents: readonly NodeEvent[];
  now?: number;
}

export function ActivitySection({ node, type, revisions, peopleRevisions, publicationEvents, now = Date.now() }: ActivitySectionProps) {
  const { reference, me, assistantName, avatar } = useSession();
  const [open, setOpen] = useState<string | null>(null);
  const entries: Entry[] = [
    ...revisions.map((revision): Entry => ({ kind: 'revision', at: revision.at, revision })),
    ...peopleRevisions.map((revision): Entry => ({ kind: 'people', at: revision.at, revision })),
    ...publicationEvents.map((event): Entry => ({ kind: 'publication', at: event.at, event })),
  ]
    .sort((a, b) => Date.parse(b.at) - Date.parse(a.at))
    .slice(0, ACTIVITY_SHOWN);
  if (entries.length === 0) return null;

  const face = { face: avatar, assistantName };
  return (
    <Section
      label={node.type === 'calculator' ? 'Modifications du calculateur' : 'Activité récente'}
      meta={<Text size="2xs" tone="tertiary">{`les ${entries.length} dernières`}</Text>}
      gap={0}
    >
      {entries.map((entry, index) => {
        const last = index === entries.length - 1;
        const when = relativeTime(entry.at, now).text;
        if (entry.kind === 'publication') {
          const words = publicationEventWords(entry.event, reference, me, spaceLabel(reference, entry.event.workspace ?? node.workspace, me.id));
          const created = entry.event.type === 'publication.created';
          return <ActivityItem key={`p-${entry.event.id}`} icon={<Icon name={created ? 'globe' : 'unlink'} size={18} />} {...words} when={when} last={last} />;
        }
        if (entry.kind === 'people') {
          const { revision } = entry;
          return (
            <ActivityItem
              key={`f-${revision.id}`}
              icon={<Icon name="users" size={18} />}
              who={actorName(reference, revision, me, assistantName)}
              verb={personVerb(revision, me)}
              object={followerName(reference, revision.user_id)}
              byAssistant={byAssistant(revision)}
              {...face}
              when={when}
              last={last}
            />
          );
        }
        const { revision } = entry;
        const { who, verb } = revisionWho({ revision, reference, user: me, type, assistantName });
        const detailed = revision.previous !== null && revision.previous !== undefined;
        const shown = open === revision.id;
        return (
          <ActivityItem
            key={`r-${revision.id}`}
            icon={<Icon name={[type?.icon ?? 'file-text', 'file-text']} size={18} />}
            who={who}
            verb={verb}
            object={revisionObject(revision, type, node.title, reference.users)}
            byAssistant={byAssistant(revision)}
            {...face}
            when={when}
            last={last}
            open={shown}
            onClick={detailed ? () => setOpen(shown ? null : revision.id) : undefined}
            detail={shown ? <RevisionDetail revision={revision} type={type} people={reference.users} /> : undefined}
          />
        );
      })}
    </Section>
  );
}
