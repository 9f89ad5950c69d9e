import type { CSSProperties, MouseEvent, ReactNode } from 'react';
import { Button, Card, Icon, Metric, Row, StatusPill, Table, Tag, textSize, type MetricDelta, type TableColumn, type TableRow } from '../kit';
import { expandTemplate, isEmpty, textOf, type TemplateBlock, type ViewTemplate } from './template';

export interface TemplateViewProps {
  template: ViewTemplate | null | undefined;
  data?: unknown;
  /** Receives the address of a clicked card, row or button. */
  navigate?: (href: string) => void;
}

type Navigate = (href: string) => void;
type Fields = Record<string, unknown>;

function isBlock(value: unknown): value is TemplateBlock {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && typeof (value as Fields).type === 'string';
}

function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

function fieldsOf(value: unknown): Fields {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Fields) : {};
}

function text(value: unknown): string | undefined {
  const shown = textOf(value);
  return shown === '' ? undefined : shown;
}

function hrefOf(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

function Header({ block }: { block: Fields }) {
  const status = text(block.status);
  const label = text(block.label);
  if (block.variant === 'tonal') {
    return (
      <div style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '10px 14px', background: 'var(--accent-tonal)' }}>
        <Icon
          name={text(block.icon) ?? 'file-text'}
          size={20}
          tile
          style={{ background: 'var(--surface-card)', color: 'var(--accent-tonal-text)' }}
        />
        <span style={{ flex: 1, minWidth: 0, fontSize: textSize('xs'), fontWeight: 600, color: 'var(--accent-tonal-text)' }}>{label}</span>
        {status && (
          <StatusPill phase={text(block.statusPhase) ?? 'todo'} dot size="sm">
            {status}
          </StatusPill>
        )}
      </div>
    );
  }
  const icon = text(block.icon);
  return (
    <div style={{ display: 'flex', alignItems: 'center', gap: 8, color: 'var(--text-tertiary)' }}>
      {icon && <Icon name={icon} size={15} />}
      <span
        style={{
          flex: 1,
          minWidth: 0,
          fontSize: textSize('2xs'),
          fontWeight: 600,
          textTransform: 'uppercase',
          letterSpacing: 'var(--tracking-eyebrow)',
        }}
      >
        {label}
      </span>
      {status && (
        <StatusPill phase={text(block.statusPhase) ?? 'doing'} dot size="sm">
          {status}
        </StatusPill>
      )}
    </div>
  );
}

function Facts({ block }: { block: Fields }) {
  const items = list(block.items).map(fieldsOf).filter((item) => !isEmpty(item.value));
  if (items.length === 0) return null;
  const ruled = block.variant === 'ruled';
  return (
    <dl style={{ margin: 0, display: 'flex', flexDirection: 'column', gap: ruled ? 0 : 4, fontSize: textSize(ruled ? 'xs' : 'sm') }}>
      {items.map((item, index) => (
        <div
          key={index}
          style={{
            display: 'flex',
            gap: 12,
            justifyContent: 'space-between',
            ...(ruled
              ? { padding: '7px 0', borderTop: '1px solid color-mix(in srgb, var(--accent) 22%, transparent)' }
              : null),
          }}
        >
          <dt style={{ maxWidth: '40%', color: 'var(--text-secondary)' }}>{textOf(item.label)}</dt>
          <dd
            style={{
              margin: 0,
              textAlign: 'right',
              ...(ruled ? { color: 'var(--text-body)' } : { color: 'var(--text-primary)', fontWeight: 500 }),
            }}
          >
            {textOf(item.value)}
          </dd>
        </div>
      ))}
    </dl>
  );
}

function Chips({ block }: { block: Fields }) {
  const items = list(block.items);
  if (items.length === 0) return null;
  return (
    <div className="ds-wrap ds-gap-6">
      {items.map((item, index) => {
        const chip = typeof item === 'object' && item !== null ? fieldsOf(item) : { label: item };
        return (
          <Tag key={index} icon={text(chip.icon)}>
            {textOf(chip.label)}
          </Tag>
        );
      })}
    </div>
  );
}

function List({ block, navigate }: { block: Fields; navigate: Navigate }) {
  const items = list(block.items).map(fieldsOf);
  if (items.length === 0) return null;
  return (
    <div>
      {items.map((item, index) => {
        const href = hrefOf(item.href);
        const icon = text(item.icon);
        return (
          <Row
            key={index}
            leading={icon ? <Icon name={icon} size={18} tile /> : undefined}
            title={text(item.title)}
            subtitle={text(item.subtitle)}
            trailing={text(item.trailing)}
            chevron={!!href}
            onClick={
              href
                ? (event) => {
                    event.stopPropagation();
                    navigate(href);
                  }
                : undefined
            }
            last={index === items.length - 1}
          />
        );
      })}
    </div>
  );
}

function TemplateTable({ block }: { block: Fields }) {
  const rows = list(block.rows);
  if (rows.length === 0) return null;
  const columns = list(block.columns).map((column): TableColumn => {
    if (typeof column === 'object' && column !== null) {
      const fields = fieldsOf(column);
      return { label: textOf(fields.label), align: fields.align === 'right' ? 'right' : 'left' };
    }
    return textOf(column);
  });
  const cells = (row: unknown): string[] => list(Array.isArray(row) ? row : fieldsOf(row).cells).map(textOf);
  const tableRows: TableRow[] = rows.map(cells);
  return <Table columns={columns.length ? columns : undefined} rows={tableRows} />;
}

function Figure({ block }: { block: Fields }) {
  if (isEmpty(block.value)) return null;
  const delta = fieldsOf(block.delta);
  const shownDelta: MetricDelta | undefined = isEmpty(delta.text)
    ? undefined
    : { tone: textOf(delta.tone), text: textOf(delta.text) };
  return <Metric value={textOf(block.value)} label={text(block.label)} delta={shownDelta} />;
}

const LINK_BUTTON: CSSProperties = {
  alignSelf: 'flex-end',
  display: 'inline-flex',
  alignItems: 'center',
  gap: 4,
  padding: 0,
  border: 0,
  background: 'none',
  cursor: 'pointer',
  font: 'inherit',
  fontSize: textSize('sm'),
  fontWeight: 600,
  color: 'var(--text-link)',
};

function TemplateButton({ block, navigate }: { block: Fields; navigate: Navigate }) {
  const label = text(block.label);
  if (!label) return null;
  const href = hrefOf(block.href);
  const go = (event: MouseEvent) => {
    // Inside a clickable card, the button's own address wins.
    event.stopPropagation();
    if (href) navigate(href);
  };
  if (block.variant === 'link') {
    return (
      <button type="button" onClick={go} style={LINK_BUTTON}>
        {label}
        <Icon name="chevron-right" size={15} strokeWidth={2.4} />
      </button>
    );
  }
  return (
    <Button variant="plain" size="sm" fullWidth onClick={go}>
      {label}
    </Button>
  );
}

function Block({ block, navigate }: { block: unknown; navigate: Navigate }): ReactNode {
  if (!isBlock(block)) return null;
  const children = list(block.children).map((child, index) => <Block key={index} block={child} navigate={navigate} />);
  switch (block.type) {
    case 'card': {
      const flush = block.flush === true;
      const href = hrefOf(block.href);
      return (
        <Card
          flush={flush}
          radius={flush ? 'var(--radius-lg)' : 'var(--radius-md)'}
          onClick={href ? () => navigate(href) : undefined}
          style={{ maxWidth: 'min(100%, 520px)', display: 'flex', flexDirection: 'column', gap: flush ? 0 : 10 }}
        >
          {children}
        </Card>
      );
    }
    case 'group': {
      const gap = typeof block.gap === 'number' ? block.gap : 10;
      return (
        <div
          style={{
            display: 'flex',
            flexDirection: 'column',
            gap,
            padding: block.variant === 'body' ? '13px 16px 14px' : undefined,
          }}
        >
          {children}
        </div>
      );
    }
    case 'header':
      return (
        <>
          <Header block={block} />
          {children}
        </>
      );
    case 'title': {
      const title = text(block.text);
      const card = block.variant === 'card';
      return (
        <>
          {title && (
            <div
              style={{
                fontWeight: 600,
                ...(card
                  ? { fontSize: textSize('xl'), lineHeight: 1.3 }
                  : {
                      fontSize: 'var(--d-card-title)',
                      lineHeight: 'var(--leading-heading)',
                      letterSpacing: 'var(--tracking-card)',
                    }),
              }}
            >
              {title}
            </div>
          )}
          {children}
        </>
      );
    }
    case 'text': {
      const body = text(block.text);
      const quiet = block.variant === 'quiet' || block.variant === 'summary';
      return (
        <>
          {body && (
            <p
              style={{
                margin: 0,
                fontSize: block.variant === 'summary' ? 14 : 15,
                lineHeight: 1.5,
                color: quiet ? 'var(--text-quiet)' : undefined,
                fontWeight: block.variant === 'strong' ? 600 : undefined,
              }}
            >
              {body}
            </p>
          )}
          {children}
        </>
      );
    }
    case 'facts':
      return (
        <>
          <Facts block={block} />
          {children}
        </>
      );
    case 'chips':
      return (
        <>
          <Chips block={block} />
          {children}
        </>
      );
    case 'list':
      return (
        <>
          <List block={block} navigate={navigate} />
          {children}
        </>
      );
    case 'table':
      return (
        <>
          <TemplateTable block={block} />
          {children}
        </>
      );
    case 'figure':
      return (
        <>
          <Figure block={block} />
          {children}
        </>
      );
    case 'button':
      return (
        <>
          <TemplateButton block={block} navigate={navigate} />
          {children}
        </>
      );
    default:
      return null;
  }
}

const ignore: Navigate = () => {};

/** Draws a view template filled from the data. */
export function TemplateView({ template, data, navigate = ignore }: TemplateViewProps) {
  if (!template) return null;
  return <Block block={expandTemplate(template, data ?? {})} navigate={navigate} />;
}
