// The environmental footprint of a cycle: CO2e and water, their equivalents, and where the CO2e comes from.
import { useEffect, useState } from 'react';
import { useNavigation } from '../../core/app';
import type { FootprintRow } from '../../core/data';
import { useLoad } from '../../frame/errors';
import { Alert, Heading, Icon, Section, Text, textSize } from '../../frame/kit';
import {
  FOOTPRINT_EQUIVALENTS, dayMonth, footprintEquivalent, formatFootprint, formatPercent, lastDayOf, todayUtc, type FootprintKind,
} from './figures';
import { CREDIT_LEVELS, FOOTPRINT_KINDS, partColor, type Segment } from './parts';
import { Legend, StackedBar } from './StackedBar';

export interface FootprintSectionProps {
  title: string;
  load: (offset: number) => Promise<FootprintRow | null>;
  breakdown?: boolean;
  /** The section stands alone on its page: a failure shows there rather than hiding the section. */
  alone?: boolean;
}

export function FootprintSection({ title, load, breakdown = false, alone = false }: FootprintSectionProps) {
  const { mobile } = useNavigation();
  const [offset, setOffset] = useState(0);
  const loaded = useLoad(() => load(offset), [offset]);
  // The cycle shown stays until the next one arrives.
  const [shown, setShown] = useState<{ row: FootprintRow | null } | null>(null);
  useEffect(() => {
    if (!loaded.loading && !loaded.failed) setShown({ row: loaded.data });
  }, [loaded.data, loaded.loading, loaded.failed]);

  if (loaded.failed) {
    if (!alone) return null;
    return (
      <Section label={title} size="lg">
        <Alert onRetry={loaded.reload}>{loaded.failed.message}</Alert>
      </Section>
    );
  }
  if (!shown) return null;
  const row = shown.row;
  // A cycle with no row at all, before any was shown, leaves nothing to say; once browsing, the header stays so
  // that the person can come back.
  if (!row && offset === 0) return null;
  const measured = row !== null && row.month_g !== null;
  const header = (
    <CycleHeader
      row={row}
      offset={offset}
      busy={loaded.loading}
      olderDisabled={!measured && offset > 0}
      onOlder={() => setOffset((o) => o + 1)}
      onNewer={() => setOffset((o) => Math.max(0, o - 1))}
    />
  );
  return (
    <Section label={title} size="lg" action={mobile ? undefined : header}>
      {mobile && header}
      {!measured ? (
        <Text as="p" tone="secondary">Pas encore de mesure sur ce cycle.</Text>
      ) : (
        <>
          <FootprintCard kind="co2" row={row} />
          {breakdown && <FootprintBreakdown row={row} />}
          <div style={{ borderTop: 'var(--hairline)' }} />
          <FootprintCard kind="water" row={row} />
        </>
      )}
    </Section>
  );
}

interface CycleHeaderProps {
  row: FootprintRow | null;
  offset: number;
  busy: boolean;
  olderDisabled: boolean;
  onOlder: () => void;
  onNewer: () => void;
}

function CycleHeader({ row, offset, busy, olderDisabled, onOlder, onNewer }: CycleHeaderProps) {
  const since = row?.measured_since && row.measured_since > row.cycle_start ? `, mesuré depuis le ${dayMonth(row.measured_since)}` : '';
  return (
    <div style={{ display: 'flex', alignItems: 'center', gap: 8, fontSize: textSize('xs'), color: 'var(--text-secondary)' }} aria-busy={busy}>
      <CircleButton label="Cycle précédent" icon="chevron-left" disabled={olderDisabled || busy} onClick={onOlder} />
      {row && <span>{`Du ${dayMonth(row.cycle_start)} au ${dayMonth(lastDayOf(row.cycle_end))}${since}`}</span>}
      <CircleButton label="Cycle suivant" icon="chevron-right" disabled={offset === 0 || busy} onClick={onNewer} />
    </div>
  );
}

function CircleButton({ label, icon, disabled, onClick }: { label: string; icon: string; disabled: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      disabled={disabled}
      onClick={onClick}
      className="ds-hover"
      style={{
        width: 28,
        height: 28,
        borderRadius: '50%',
        border: 'var(--hairline)',
        background: 'var(--surface-card)',
        color: 'var(--text-primary)',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        opacity: disabled ? 0.35 : 1,
        cursor: disabled ? 'default' : 'pointer',
      }}
    >
      <Icon name={icon} size={15} />
    </button>
  );
}

const approximate = (row: FootprintRow) => row.ongoing || (row.measured_since !== null && row.measured_since > row.cycle_start);

export function FootprintCard({ kind, row }: { kind: FootprintKind; row: FootprintRow }) {
  const look = FOOTPRINT_KINDS[kind];
  const month = (kind === 'co2' ? row.month_g : row.month_water_ml) ?? 0;
  const measured = (kind === 'co2' ? row.measured_g : row.measured_water_ml) ?? 0;
  const today = dayMonth(todayUtc());
  const measuredShare = month === 0 ? 100 : Math.min(100, (measured / month) * 100);
  const segments: Segment[] = row.ongoing
    ? [
        { key: 'measured', label: `Mesuré au ${today}`, value: measuredShare, color: look.color, amount: formatFootprint(measured, kind) },
        { key: 'projected', label: `Projeté au ${dayMonth(lastDayOf(row.cycle_end))}`, value: 100 - measuredShare, color: look.color, hatched: true, amount: formatFootprint(Math.max(0, month - measured), kind) },
      ]
    : [{ key: 'cycle', label: 'Sur le cycle', value: 100, color: look.color, amount: formatFootprint(month, kind) }];
  const equivalents = FOOTPRINT_EQUIVALENTS.filter((equivalent) => equivalent.kind === kind);
  return (
    <div data-footprint={kind} style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <div style={{ display: 'flex', alignItems: 'center', flexWrap: 'wrap', gap: 12 }}>
        <span aria-hidden="true" style={{ position: 'relative', width: 40, height: 40, display: 'flex', alignItems: 'center', justifyContent: 'center', color: look.ink }}>
          <Icon name={look.icon} size={look.iconSize} color={look.color} />
          {look.overlay && <span style={{ position: 'absolute', fontSize: 10, fontWeight: 700, top: 15 }}>{look.overlay}</span>}
        </span>
        <span style={{ display: 'flex', alignItems: 'baseline', gap: 8, flexWrap: 'wrap' }}>
          <strong style={{ fontSize: textSize('6xl'), fontVariantNumeric: 'tabular-nums', color: look.ink }}>
            {approximate(row) ? '≈ ' : ''}
            {formatFootprint(month, kind)}
          </strong>
          <Text tone="secondary">
            {look.noun} {row.ongoing ? 'par mois' : 'sur le mois'}
          </Text>
        </span>
        <span style={{ marginLeft: 'auto', fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
          {row.ongoing ? `${formatFootprint(measured, kind)} mesurés au ${today}` : 'Cycle terminé'}
        </span>
      </div>
      <StackedBar segments={segments} max={100} height={20} />
      <ul style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(220px, 1fr))', gap: 10, margin: 0, padding: 0, listStyle: 'none' }}>
        {equivalents.map((equivalent) => {
          const { count, label } = footprintEquivalent(month, equivalent);
          return (
            <li key={equivalent.icon} style={{ display: 'flex', alignItems: 'flex-start', gap: 8, fontSize: textSize('xs') }}>
              <Icon name={equivalent.icon} size={18} color={look.color} />
              <span>
                <strong>{count}</strong> {label} <Text tone="tertiary">({equivalent.shownUnit})</Text>
              </span>
            </li>
          );
        })}
      </ul>
    </div>
  );
}

/** "D’où vient le CO2e": hosting, each level and background tasks; parts the server left empty are left out. */
export function breakdownSegments(row: FootprintRow): Segment[] {
  const month = row.month_g ?? 0;
  const hatch = row.ongoing;
  const entries: { key: string; label: string; value: number | null; color: string; icon?: string; hatched: boolean }[] = [
    { key: 'hosting', label: 'Hébergement', value: row.hosting_g, color: partColor('system'), icon: 'server', hatched: false },
    ...CREDIT_LEVELS.map((level) => ({ key: level.key, label: level.label, value: row[`${level.key}_g`], color: level.color, icon: level.icon, hatched: hatch })),
    { key: 'background', label: 'Tâches de fond', value: row.background_g, color: 'var(--chart-axis, #C3C2B7)', icon: 'cog', hatched: hatch },
  ];
  return entries
    .filter((entry): entry is typeof entry & { value: number } => entry.value !== null)
    .map((entry) => ({
      ...entry,
      amount: formatFootprint(entry.value, 'co2'),
      note: `${formatPercent(month > 0 ? entry.value / month : 0)} du mois${entry.hatched ? ', projeté' : ''}`,
    }));
}

function FootprintBreakdown({ row }: { row: FootprintRow }) {
  const segments = breakdownSegments(row);
  if (segments.length === 0) return null;
  return (
    <section aria-label="D’où vient le CO2e" className="ds-column ds-gap-10">
      <Heading level={3} size="sm" tone="secondary" weight="semibold">D’où vient le CO2e</Heading>
      <StackedBar segments={segments} height={12} />
      <Legend segments={segments} />
    </section>
  );
}

