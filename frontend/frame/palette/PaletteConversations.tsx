// The discuss mode's recent conversations: pages of 10, the next one when the list is scrolled to its end.
import { useEffect, useRef, useState } from 'react';
import { useSession, useNavigation } from '../../core/app';
import { recentConversations } from '../../core/data/conversations';
import { dateGroupLabel, earliestDateLabel, timeAgo } from '../../core/dates';
import { personalSpaceCode } from '../../core/rules';
import { conversationRunState, useRunSummaries } from '../../core/runs';
import { LinkedDocChips } from '../../conversations/LinkedDocChips';
import { Alert, Icon, TRUNCATE } from '../kit';
import { RunStatusPill } from '../markdown/RunStatusPill';
import { useFreshLoad } from '../navHooks';

export const CONVERSATION_PAGE = 10;
const END_SLACK_PX = 24;

interface PaletteConversationsProps {
  active: number;
  onOpen: (key: string) => void;
  /** The keys in the order listed, for the message field's arrow keys. */
  onKeys: (keys: string[]) => void;
}

export function PaletteConversations({ active, onOpen, onKeys }: PaletteConversationsProps) {
  const { me, reference } = useSession();
  const { mobile } = useNavigation();
  const summaries = useRunSummaries();
  const [size, setSize] = useState(CONVERSATION_PAGE);
  const workspace = personalSpaceCode(reference, me.id) ?? null;
  const loaded = useFreshLoad(() => recentConversations(me.id, workspace, size), [me.id, workspace, size]);
  const items = loaded.data?.items ?? [];
  const more = loaded.data?.more ?? false;
  const list = useRef<HTMLDivElement>(null);
  const rows = useRef<(HTMLButtonElement | null)[]>([]);

  useEffect(() => onKeys(items.map((item) => item.node.key)), [items, onKeys]);
  useEffect(() => {
    if (active >= 0) rows.current[active]?.scrollIntoView?.({ block: 'nearest' });
  }, [active]);

  const onScroll = () => {
    const element = list.current;
    if (!element || !more || loaded.loading || loaded.failed) return;
    if (element.scrollHeight - element.scrollTop - element.clientHeight <= END_SLACK_PX) setSize(items.length + CONVERSATION_PAGE);
  };

  let lastGroup = '';
  return (
    <div
      ref={list}
      role="list"
      aria-label="Vos conversations"
      onScroll={onScroll}
      style={{ borderTop: 'var(--hairline)', overflowY: 'auto', maxHeight: mobile ? '55vh' : 460, padding: 8 }}
    >
      {items.map((item, index) => {
        const group = dateGroupLabel(item.node.updated_at);
        const heading = group !== lastGroup ? group : null;
        lastGroup = group;
        const state = conversationRunState(item, summaries.find((summary) => summary.key === item.node.key));
        const selected = index === active;
        return (
          <div key={item.node.id} role="listitem">
            {heading && (
              <div role="heading" aria-level={3} style={{ padding: '10px 10px 4px', fontSize: 11, fontWeight: 700, textTransform: 'uppercase', color: 'var(--text-tertiary)' }}>
                {heading}
              </div>
            )}
            <button
              type="button"
              ref={(element) => {
                rows.current[index] = element;
              }}
              aria-current={selected ? 'true' : undefined}
              onClick={() => onOpen(item.node.key)}
              style={{
                display: 'flex',
                alignItems: 'center',
                gap: 12,
                width: '100%',
                minHeight: 52,
                padding: '8px 10px',
                border: 0,
                borderRadius: 12,
                font: 'inherit',
                textAlign: 'left',
                cursor: 'pointer',
                background: selected ? 'var(--surface-row-hover)' : 'transparent',
              }}
            >
              <Icon name="message-circle" size={18} tile tileSize={34} />
              <span style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 4 }}>
                <span style={mobile ? { fontSize: 14.5, fontWeight: 600, display: '-webkit-box', WebkitLineClamp: 2, WebkitBoxOrient: 'vertical', overflow: 'hidden' } : { ...TRUNCATE, fontSize: 14.5, fontWeight: 600 }}>
                  {item.node.title}
                </span>
                <span style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap' }}>
                  <RunStatusPill status={state} size="xs" />
                  <LinkedDocChips documents={[...item.links, ...item.produced]} />
                </span>
              </span>
              <span style={{ fontSize: 12.5, color: 'var(--text-tertiary)', flex: 'none' }}>{timeAgo(item.node.updated_at)}</span>
              {selected && <Icon name="arrow-right" size={17} color="var(--icon-quiet)" />}
            </button>
          </div>
        );
      })}
      {loaded.loading && (
        <div style={{ display: 'flex', justifyContent: 'center', padding: 10 }}>
          <span className="ds-composer-spinner" aria-label="Chargement" style={{ display: 'inline-flex' }}>
            <Icon name="loader-2" size={18} color="var(--icon-quiet)" />
          </span>
        </div>
      )}
      {loaded.failed && <Alert onRetry={loaded.failed.retry ? loaded.reload : undefined}>{loaded.failed.message}</Alert>}
      {!loaded.loading && !loaded.failed && !more && items.length > 0 && (
        <p style={{ margin: '10px 10px 4px', fontSize: 12.5, color: 'var(--text-tertiary)' }}>
          Votre première conversation date du {earliestDateLabel(items.map((item) => item.node.created_at))}.
        </p>
      )}
    </div>
  );
}
