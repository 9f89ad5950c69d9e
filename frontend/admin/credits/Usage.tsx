// The credits of a cycle: how many against the quota, by level, and what consumed the most.
import { useState } from 'react';
import { useNavigation } from '../../core/app';
import type { CreditCounts, TopConsumption } from '../../core/data';
import { documentRoute } from '../../core/router';
import { Button, Heading, Icon, Text, textSize, TRUNCATE } from '../../frame/kit';
import { formatCount, resetLabel, todayUtc } from './figures';
import { CREDIT_LEVELS, levelSegments, partColor, partSegments } from './parts';
import { Legend, StackedBar } from './StackedBar';

export function UsageHeader({ counts, markerLabel }: { counts: CreditCounts; markerLabel: string }) {
  const { mobile } = useNavigation();
  const parts = partSegments(counts);
  return (
    <div className="ds-column ds-gap-12">
      <div style={{ display: 'flex', flexDirection: mobile ? 'column' : 'row', alignItems: mobile ? 'flex-start' : 'baseline', gap: mobile ? 4 : 10 }}>
        <span style={{ display: 'flex', alignItems: 'baseline', gap: 8 }}>
          <strong style={{ fontSize: textSize(mobile ? '7xl' : '8xl'), fontWeight: 700, fontVariantNumeric: 'tabular-nums', lineHeight: 1.1 }}>{formatCount(counts.used)}</strong>
          <Text size="md" tone="secondary">
            {counts.quota > 0 ? `crédits sur ${formatCount(counts.quota)}` : 'crédits consommés'}
          </Text>
        </span>
        <span style={{ marginLeft: mobile ? 0 : 'auto', fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>{resetLabel(counts.cycle_end, todayUtc())}</span>
      </div>
      {counts.quota > 0 && (
        <>
          <StackedBar segments={parts} max={counts.quota} marker={counts.quota} markerLabel={markerLabel} height={20} />
          <Legend segments={parts} />
        </>
      )}
    </div>
  );
}

/** "Par niveau": nothing while every level is at 0. */
export function LevelsSection({ counts }: { counts: CreditCounts }) {
  const levels = levelSegments(counts);
  if (levels.every((level) => level.value === 0)) return null;
  return (
    <section aria-label="Par niveau" className="ds-column ds-gap-10">
      <Heading level={3} size="sm" tone="secondary" weight="semibold">Par niveau</Heading>
      <StackedBar segments={levels} height={12} />
      <Legend segments={levels} />
    </section>
  );
}

const MORE_STEP = 5;

/** How many rows show at first: those at or above the mean, at least one; three on mobile. */
export function firstShown(items: readonly TopConsumption[], mobile: boolean): number {
  if (mobile) return 3;
  const mean = items.reduce((sum, item) => sum + item.credits, 0) / Math.max(1, items.length);
  return Math.max(1, items.filter((item) => item.credits >= mean).length);
}

const plural = (n: number, one: string, many: string) => `${formatCount(n)} ${n > 1 ? many : one}`;

export function TopConsumers({ items }: { items: readonly TopConsumption[] }) {
  const { mobile, go } = useNavigation();
  const [shown, setShown] = useState(() => firstShown(items, mobile));
  if (items.length === 0) return <Text as="p" tone="secondary">Rien de consommé pour l’instant dans ce cycle.</Text>;
  return (
    <div style={{ display: 'flex', flexDirection: 'column' }}>
      <ul style={{ margin: 0, padding: 0, listStyle: 'none' }}>
        {items.slice(0, shown).map((item) => (
          <li key={`${item.part}-${item.node_id ?? 'none'}`}>
            <TopConsumerRow item={item} mobile={mobile} open={(key) => go(documentRoute({ key, type: item.part }))} />
          </li>
        ))}
      </ul>
      {shown < items.length && (
        <Button variant="ghost" size="sm" onClick={() => setShown((n) => n + MORE_STEP)} style={{ alignSelf: 'flex-start' }}>
          Voir plus
        </Button>
      )}
    </div>
  );
}

function TopConsumerRow({ item, mobile, open }: { item: TopConsumption; mobile: boolean; open: (key: string) => void }) {
  const conversation = item.part === 'conversation';
  const closed = item.personal || !item.key;
  const title = item.title ?? `${conversation ? 'Conversation' : 'Automatisation'} ${item.personal ? 'personnelle' : 'inaccessible'}`;
  const level = CREDIT_LEVELS.find((entry) => entry.key === item.level);
  const color = partColor(conversation ? 'conversations' : 'automations');
  const body = (
    <>
      <span
        aria-hidden="true"
        style={{ width: 28, height: 28, flex: 'none', borderRadius: 8, display: 'flex', alignItems: 'center', justifyContent: 'center', background: `color-mix(in srgb, ${color} 14%, transparent)` }}
      >
        <Icon name={conversation ? 'message-circle' : 'refresh-cw'} size={15} color={color} />
      </span>
      <span style={{ display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0, textAlign: 'left' }}>
        <span style={{ ...TRUNCATE, display: 'flex', alignItems: 'center', gap: 5, fontSize: textSize('sm') }}>
          {closed && <Icon name="lock" size={13} />}
          {title}
        </span>
        <Text size="2xs" tone="secondary">{conversation ? plural(item.runs, 'échange', 'échanges') : plural(item.runs, 'passage', 'passages')}</Text>
      </span>
      {level && (
        <span
          style={{
            display: 'inline-flex',
            alignItems: 'center',
            gap: 4,
            padding: '2px 8px',
            borderRadius: 999,
            fontSize: textSize('2xs'),
            background: `color-mix(in srgb, ${level.color} 18%, transparent)`,
            color: `color-mix(in srgb, ${level.color} 60%, black)`,
          }}
        >
          <Icon name={level.icon} size={12} />
          {mobile ? null : level.label}
        </span>
      )}
      <strong style={{ fontSize: textSize('sm'), fontVariantNumeric: 'tabular-nums', minWidth: 48, textAlign: 'right' }}>{formatCount(item.credits)}</strong>
      <Icon name="chevron-right" size={13} color="var(--icon-quiet)" />
    </>
  );
  const rowStyle = {
    display: 'flex',
    alignItems: 'center',
    gap: 10,
    width: '100%',
    minHeight: 48,
    padding: '6px 4px',
    border: 0,
    borderBottom: 'var(--hairline)',
    background: 'transparent',
    color: closed ? 'var(--text-tertiary)' : 'var(--text-primary)',
    fontFamily: 'var(--font-sans)',
  } as const;
  if (closed) return <div style={{ ...rowStyle, opacity: 0.7 }}>{body}</div>;
  return (
    <button type="button" className="ds-hover" onClick={() => open(item.key!)} style={{ ...rowStyle, cursor: 'pointer' }}>
      {body}
    </button>
  );
}
