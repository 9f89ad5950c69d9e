// Notifications: requests awaiting the user's answer, then automation outputs and due items the user follows,
// those that arrived since the previous visit marked.
import { useEffect, useRef } from 'react';
import { useSession, useNavigation } from '../../core/app';
import { relativeDay, relativeTime } from '../../core/dates';
import { isAwaitingReply, listNotifications, markNotificationsSeen, notificationTime } from '../../core/data/conversations';
import type { Node, NodeType } from '../../core/data/records';
import { documentRoute } from '../../core/router';
import { kindLabel, statusOf, typeSchema } from '../../core/rules';
import { useLoad } from '../../frame/errors';
import { Alert, DocumentCard, Dot, Page, PageHeader, textSize } from '../../frame/kit';

/** Fresh: never visited before, or news after the previous visit. */
export function isFresh(node: Node, types: readonly NodeType[], previousVisit: string | null | undefined, now: number): boolean {
  if (!previousVisit) return true;
  return notificationTime(node, types, now) > Date.parse(previousVisit);
}

export function notificationsHeadline(pending: number, fresh: number): { text: string; dot: boolean }[] {
  const lines: { text: string; dot: boolean }[] = [];
  if (pending > 0) lines.push({ text: `${pending} ${pending > 1 ? 'demandes' : 'demande'} en attente de réponse`, dot: false });
  if (fresh > 0) lines.push({ text: `${fresh} ${fresh > 1 ? 'arrivés' : 'arrivé'} depuis votre dernier passage`, dot: true });
  return lines;
}

function when(node: Node, type: NodeType | undefined, now: number): { text: string; late?: boolean } {
  if (isAwaitingReply(node)) return { text: 'En attente de réponse' };
  if (node.planned_at) {
    const day = relativeDay(node.planned_at, now);
    return { text: `${typeSchema(type).planned_label || 'Date'} · ${day.text}`, late: day.late };
  }
  return { text: relativeTime(node.created_at, now).text };
}

export default function NotifsPage() {
  const { reference, me, refresh } = useSession();
  const { mobile, go } = useNavigation();
  // Read once, before the visit is recorded: what was fresh stays marked while the screen is open.
  const previousVisit = useRef(me.notifications_seen_at);
  const now = useRef(Date.now()).current;
  useEffect(() => {
    markNotificationsSeen().then(refresh, (error: unknown) => console.warn('[Kelvo] notifications non marquées', error));
    // Once per opening of the screen.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const items = useLoad(() => listNotifications(reference.types, me.id, now), [me.id]);

  if (items.failed) {
    return (
      <Page composer={!mobile}>
        <PageHeader title="Notifications" />
        <Alert onRetry={items.reload}>{items.failed.message}</Alert>
      </Page>
    );
  }
  const list = items.data ?? [];
  const typeOf = (node: Node) => reference.types.find((type) => type.type === node.type);
  const fresh = list.map((node) => isFresh(node, reference.types, previousVisit.current, now));
  const pending = list.map((node) => isAwaitingReply(node));
  const headline = notificationsHeadline(pending.filter(Boolean).length, fresh.filter(Boolean).length);
  return (
    <Page gap={14} composer={!mobile} padding={mobile ? '6px 16px 16px' : '12px 32px'}>
      <PageHeader title="Notifications">
        {headline.map((line) => (
          <span key={line.text} style={{ display: 'flex', alignItems: 'center', gap: 8, color: 'var(--text-secondary)' }}>
            {line.dot && <Dot color="var(--accent)" />}
            {line.text}
          </span>
        ))}
      </PageHeader>
      {list.map((node, index) => {
        const type = typeOf(node);
        const earlier = !pending[index] && !fresh[index] && index > 0 && (pending[index - 1] || fresh[index - 1]);
        const time = when(node, type, now);
        const status = node.status ? statusOf(type, node.status) : null;
        return (
          <div key={node.id} className="ds-column ds-gap-14">
            {earlier && <h2 style={{ margin: '8px 0 0', fontSize: textSize('md'), color: 'var(--text-secondary)' }}>Plus tôt</h2>}
            <DocumentCard
              icon={type?.icon ?? 'file-text'}
              title={node.title}
              summary={node.summary ?? undefined}
              kind={node.kind ? `${type?.label ?? node.type} · ${kindLabel(type, node.kind)}` : (type?.label ?? node.type)}
              status={status?.label}
              statusPhase={status?.phase}
              when={time.text}
              late={time.late}
              fresh={fresh[index]}
              mobile={mobile}
              onOpen={() => go(documentRoute(node, 'body'))}
            />
          </div>
        );
      })}
    </Page>
  );
}
