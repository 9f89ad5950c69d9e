// The cycle's consumption as a share of the company's quota, drawn day by day, with where it heads.
import { useNavigation } from '../../core/app';
import type { CompanyCredits, DailyCredits } from '../../core/data';
import type { CreditAlertSetting } from './alerts';
import { addDays, formatCount, formatPercent, lastDayOf, longDay, shortMonthDay, todayUtc } from './figures';
import { gridStep, projectCredits } from './projection';
import { textSize } from '../../frame/kit';

const GEOMETRY = {
  desktop: { width: 760, height: 270, left: 48, right: 112, top: 18, bottom: 28, step: 0.25 },
  mobile: { width: 360, height: 240, left: 40, right: 6, top: 20, bottom: 26, step: 0.5 },
};

const ALERT_COLOR = '#F5A524';

export interface CreditProjectionProps {
  daily: readonly DailyCredits[];
  company: CompanyCredits;
  alerts: Pick<CreditAlertSetting, 'thresholds' | 'block_threshold'>;
}

export function CreditProjection({ daily, company, alerts }: CreditProjectionProps) {
  const { mobile } = useNavigation();
  const g = mobile ? GEOMETRY.mobile : GEOMETRY.desktop;
  const { span, counted, curve, credits, consumed, projected } = projectCredits(daily, company, todayUtc());
  const lastDay = lastDayOf(company.cycle_end);
  const lines = [
    { key: 'quota', label: 'Quota crédits', at: 1, color: 'var(--text-primary)', dash: undefined },
    ...alerts.thresholds
      .filter((t) => t < 100)
      .map((t) => ({ key: `alert-${t}`, label: `Alerte ${t} %`, at: t / 100, color: ALERT_COLOR, dash: '8 5' })),
    ...(alerts.block_threshold !== null ? [{ key: 'block', label: 'Blocage', at: alerts.block_threshold / 100, color: 'var(--danger)', dash: '8 5' }] : []),
  ];
  const top = Math.max(projected, ...lines.map((line) => line.at)) * 1.06;
  const step = gridStep(top, g.step);
  const plotWidth = g.width - g.left - g.right;
  const plotHeight = g.height - g.top - g.bottom;
  const x = (day: number) => g.left + (span > 1 ? (day / (span - 1)) * plotWidth : 0);
  const y = (share: number) => g.top + plotHeight - (share / top) * plotHeight;
  const grid: number[] = [];
  for (let k = 1; k * step <= top + 1e-9; k++) grid.push(k * step);
  const dayMarks = (mobile ? [0] : [0, 7, 14, 21]).filter((day) => day < span - 3);
  const todayIndex = counted - 1;
  const path = curve.map((share, day) => `${day === 0 ? 'M' : 'L'}${x(day)},${y(share)}`).join(' ');
  const area = `${path} L${x(todayIndex)},${y(0)} L${x(0)},${y(0)} Z`;
  const label = `Consommé ${formatPercent(consumed)} du quota ; ${formatPercent(projected)} prévus au ${longDay(lastDay)}`;
  return (
    <figure style={{ margin: 0, display: 'flex', flexDirection: 'column', gap: 8 }}>
      <svg role="img" aria-label={label} viewBox={`0 0 ${g.width} ${g.height}`} style={{ width: '100%', height: 'auto', overflow: 'visible', fontFamily: 'var(--font-sans)' }}>
        {grid.map((share) => (
          <g key={share} data-grid={share}>
            <line x1={g.left} x2={g.width - g.right} y1={y(share)} y2={y(share)} stroke="var(--border-subtle, #E6E5DF)" strokeWidth={1} />
            <text x={g.left - 6} y={y(share) + 4} textAnchor="end" fontSize={11} fill="var(--text-tertiary)">
              {formatPercent(share)}
            </text>
          </g>
        ))}
        <path d={area} fill="var(--accent-soft)" />
        <line x1={g.left} x2={g.width - g.right} y1={y(0)} y2={y(0)} stroke="var(--text-tertiary)" strokeWidth={1} />
        {lines.map((line) => (
          <g key={line.key} data-line={line.key}>
            <line x1={g.left} x2={g.width - g.right} y1={y(line.at)} y2={y(line.at)} stroke={line.color} strokeWidth={2.5} strokeDasharray={line.dash} />
            <text
              x={mobile ? g.left + 4 : g.width - g.right + 6}
              y={mobile ? y(line.at) - 5 : y(line.at) + 4}
              fontSize={11}
              fontWeight={600}
              fill={line.color}
            >
              {line.label}
            </text>
          </g>
        ))}
        <line x1={x(todayIndex)} x2={x(todayIndex)} y1={g.top} y2={y(0)} stroke="var(--text-secondary)" strokeDasharray="2 4" strokeWidth={1.5} />
        <text x={x(todayIndex)} y={g.top - 4} textAnchor="middle" fontSize={11} fill="var(--text-secondary)">
          aujourd’hui
        </text>
        <line
          data-projection
          x1={x(todayIndex)}
          y1={y(consumed)}
          x2={x(span - 1)}
          y2={y(projected)}
          stroke="var(--accent)"
          strokeWidth={2.5}
          strokeDasharray="7 6"
          opacity={0.75}
        />
        <path d={path} fill="none" stroke="var(--accent)" strokeWidth={3} strokeLinejoin="round" strokeLinecap="round" />
        {curve.map((share, day) => (
          <circle key={day} cx={x(day)} cy={y(share)} r={10} fill="transparent">
            <title>{`${longDay(addDays(company.cycle_start, day))} : ${formatPercent(share)} du quota, ${formatCount(credits[day]!)} crédits`}</title>
          </circle>
        ))}
        {dayMarks.map((day) => (
          <text key={day} x={x(day)} y={g.height - 8} fontSize={11} textAnchor={day === 0 ? 'start' : 'middle'} fill="var(--text-tertiary)">
            {shortMonthDay(addDays(company.cycle_start, day))}
          </text>
        ))}
        <text x={x(span - 1)} y={g.height - 8} fontSize={11} fontWeight={700} textAnchor="end" fill="var(--text-secondary)">
          {shortMonthDay(lastDay)}
        </text>
      </svg>
      <figcaption style={{ display: 'flex', flexWrap: 'wrap', gap: '4px 18px', fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
        <span>
          Consommé : <strong style={{ color: 'var(--text-primary)' }}>{formatPercent(consumed)}</strong>
        </span>
        <span>
          Au rythme actuel : <strong style={{ color: 'var(--text-primary)' }}>{formatPercent(projected)}</strong> au {longDay(lastDay)}
        </span>
      </figcaption>
    </figure>
  );
}
