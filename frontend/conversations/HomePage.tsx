// The chat home: a greeting, the person's recent conversations by day with their run states, the discovery
// card for new accounts, and in browsers a banner for the native applications.
import { memo, useCallback, useRef, useState } from 'react';
import { useApp, type AppContext } from '../core/app';
import { recentConversations, type RecentConversation } from '../core/data/conversations';
import { dateGroupLabel, earliestDateLabel, timeAgo } from '../core/dates';
import { personalSpaceCode } from '../core/rules';
import { activeRunKeys, conversationRunState, useRunSummaries, type RunSummary } from '../core/runs';
import { startConversation } from '../core/conversation';
import { Alert, Button, Heading, Icon, ListCard, OffscreenBlocks, Page, Row, textSize } from '../frame/kit';
import { RunStatusPill } from '../frame/markdown/RunStatusPill';
import { useFreshLoad } from '../frame/navHooks';
import { DiscoveryCard } from './DiscoveryCard';
import { DownloadBanner } from './DownloadBanner';
import { LinkedDocChips } from './LinkedDocChips';

export const HOME_PAGE_SIZE = 10;

/** "Bonjour Camille." for "Camille Martin"; an account without a name (an invited one) reads "Bonjour.". */
export function greeting(name: string | null | undefined): string {
  const first = (name ?? '').trim().split(/\s+/)[0];
  return first ? `Bonjour ${first}.` : 'Bonjour.';
}

/** An account younger than one calendar month still sees the discovery card under its conversations. */
export function isNewAccount(createdAt: string | null | undefined, now: number = Date.now()): boolean {
  if (!createdAt) return false;
  const created = new Date(createdAt);
  if (Number.isNaN(created.getTime())) return false;
  const monthLater = new Date(created);
  monthLater.setMonth(monthLater.getMonth() + 1);
  return now < monthLater.getTime();
}

interface ConversationRowProps {
  item: RecentConversation;
  summary: RunSummary | undefined;
  last: boolean;
  mobile: boolean;
  onOpen: (key: string) => void;
}

/** Each "Afficher plus" reads every row again: a row whose shown facts did not change is not drawn again. */
function sameRow(before: ConversationRowProps, after: ConversationRowProps): boolean {
  const a = before.item;
  const b = after.item;
  const refs = (item: RecentConversation) => [...item.links, ...item.produced].map((ref) => `${ref.id}:${ref.title}:${ref.type}`).join('|');
  return (
    before.summary === after.summary && before.last === after.last && before.mobile === after.mobile && before.onOpen === after.onOpen &&
    a.node.id === b.node.id && a.node.title === b.node.title && a.node.updated_at === b.node.updated_at &&
    a.lastTool === b.lastTool && a.lastRun?.status === b.lastRun?.status && a.lastRun?.started_at === b.lastRun?.started_at &&
    a.lastRun?.finished_at === b.lastRun?.finished_at && refs(a) === refs(b)
  );
}

const ConversationRow = memo(function ConversationRow({ item, summary, last, mobile, onOpen }: ConversationRowProps) {
  const state = conversationRunState(item, summary);
  const documents = [...item.links, ...item.produced];
  const extras = (
    <>
      <LinkedDocChips documents={documents} />
      <RunStatusPill status={state} size="xs" />
    </>
  );
  return (
    <Row
      leading={<Icon name="message-circle" size={19} />}
      title={<span style={{ fontWeight: state === 'ready' ? 600 : 500 }}>{item.node.title}</span>}
      meta={mobile ? extras : undefined}
      trailing={mobile ? undefined : <span style={{ display: 'inline-flex', alignItems: 'center', gap: 10 }}>{extras}</span>}
      when={timeAgo(item.node.updated_at)}
      last={last}
      onClick={() => onOpen(item.node.key)}
    />
  );
}, sameRow);

function groupByDay(items: readonly RecentConversation[]): { label: string; items: RecentConversation[] }[] {
  const groups: { label: string; items: RecentConversation[] }[] = [];
  for (const item of items) {
    const label = dateGroupLabel(item.node.updated_at);
    const group = groups[groups.length - 1];
    if (group?.label === label) group.items.push(item);
    else groups.push({ label, items: [item] });
  }
  return groups;
}

function useDiscovery(app: AppContext): () => void {
  const starting = useRef(false);
  return () => {
    // One click, one conversation, however many handlers hear it.
    if (starting.current) return;
    starting.current = true;
    void startConversation(app, 'Fais-moi découvrir l’assistant.').finally(() => {
      starting.current = false;
    });
  };
}

// A row's height, for the blocks of rows out of view until they were drawn: a home grown to hundreds of rows
// stays quick to resize and to switch between the wide and the narrow layout.
const ROW_PX = 62;
const MOBILE_ROW_PX = 84;

export default function HomePage() {
  const app = useApp();
  const { me, reference, route, mobile } = app;
  const summaries = useRunSummaries();
  const included = activeRunKeys(summaries);
  const [size, setSize] = useState(HOME_PAGE_SIZE);
  const workspace = personalSpaceCode(reference, me.id) ?? null;
  const loaded = useFreshLoad(() => recentConversations(me.id, workspace, size, included), [me.id, workspace, size, included.join('\n')]);
  const discover = useDiscovery(app);
  const { go } = app;
  const openConversation = useCallback((key: string) => go({ screen: 'conv', key }), [go]);
  const items = loaded.data?.items ?? [];
  const heading = (
    <h1 style={{ margin: 0, fontSize: mobile ? 26 : 32, fontWeight: 700, letterSpacing: 'var(--tracking-heading)' }}>{greeting(me.name)}</h1>
  );

  if (loaded.failed && items.length === 0) {
    return (
      <Page composer>
        <Alert onRetry={loaded.failed.retry ? loaded.reload : undefined}>{loaded.failed.message}</Alert>
      </Page>
    );
  }

  const discovery = <DiscoveryCard mobile={mobile} onStart={discover} />;
  if (route.screen === 'homeEmpty' || items.length === 0) {
    return (
      <Page composer gap={24}>
        <DownloadBanner mobile={mobile} />
        {heading}
        {loaded.data && discovery}
      </Page>
    );
  }

  const more = loaded.data?.more ?? false;
  return (
    <Page composer gap={20}>
      <DownloadBanner mobile={mobile} />
      {heading}
      {groupByDay(items).map((group) => (
        <section key={group.label} aria-label={group.label} className="ds-column ds-gap-8">
          <Heading level={2} size="xs" tone="secondary">{group.label}</Heading>
          <ListCard>
            <OffscreenBlocks
              items={group.items}
              size={HOME_PAGE_SIZE}
              rowHeight={mobile ? MOBILE_ROW_PX : ROW_PX}
              itemKey={(item) => item.node.id}
              renderRow={(item) => (
                <ConversationRow
                  item={item}
                  summary={summaries.find((summary) => summary.key === item.node.key)}
                  last={item === group.items[group.items.length - 1]}
                  mobile={mobile}
                  onOpen={openConversation}
                />
              )}
            />
          </ListCard>
        </section>
      ))}
      {loaded.failed ? (
        <Alert onRetry={loaded.failed.retry ? loaded.reload : undefined}>{loaded.failed.message}</Alert>
      ) : more ? (
        <Button variant="plain" disabled={loaded.loading} onClick={() => setSize((current) => current + HOME_PAGE_SIZE)} style={{ alignSelf: 'center' }}>
          Afficher plus
        </Button>
      ) : (
        <p style={{ margin: 0, textAlign: 'center', fontSize: textSize('xs'), color: 'var(--text-tertiary)' }}>
          Votre première conversation date du {earliestDateLabel(items.map((item) => item.node.created_at))}.
        </p>
      )}
      {isNewAccount(me.created_at) && discovery}
    </Page>
  );
}
