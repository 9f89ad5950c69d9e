import { useLayoutEffect, useRef, useState } from 'react';
import type { CSSProperties, MouseEventHandler, ReactNode } from 'react';
import { AssistantTag, FaceImage } from './people';
import { Button } from './buttons';
import { Card } from './surfaces';
import { clickableBlock, DEFAULT_ASSISTANT_NAME, NO_WRAP, TRUNCATE } from './basics';
import { SpacePill, StatusPill } from './spaces';
import { Tag } from './tags';
import { SearchInput } from './fields';
import type { SearchInputProps } from './fields';
import { Icon } from './icon';
import { Text, textSize } from './text';

/** "3 sur 10" while a search hides some, else "10 documents" (the singular for 0 and 1). */
export function countLabel(shown: number, total: number, singular: string, plural: string): string {
  const format = (n: number) => n.toLocaleString('fr-FR');
  if (shown < total) return `${format(shown)} sur ${format(total)}`;
  return `${format(total)} ${total > 1 ? plural : singular}`;
}

const HAIRLINE_BOTTOM: CSSProperties = { borderBottom: 'var(--hairline)' };

function Chevron({ size = 13 }: { size?: number }) {
  return <Icon name="chevron-right" size={size} strokeWidth={2.6} color="var(--icon-quiet)" />;
}

// Page

export interface PageProps {
  children?: ReactNode;
  gap?: number;
  composer?: boolean;
  padding?: string;
  style?: CSSProperties;
}

export function Page({ children, gap = 16, composer = false, padding = '28px 32px', style }: PageProps) {
  const top = padding.trim().split(/\s+/)[0] ?? '0';
  return (
    <div
      className="ds-scroll"
      style={
        {
          flex: 1,
          minHeight: 0,
          padding,
          paddingBottom: composer ? 'calc(var(--composer-h) + 30px)' : 32,
          scrollbarGutter: 'stable both-edges',
          '--page-top': top,
        } as CSSProperties
      }
    >
      <div style={{ display: 'flex', flexDirection: 'column', width: '100%', maxWidth: 'var(--column-work)', margin: '0 auto', gap, ...style }}>{children}</div>
    </div>
  );
}

export function PageHeader({ title, children, size = 'page', trailing, style }: { title: ReactNode; children?: ReactNode; size?: 'page' | 'hero'; trailing?: ReactNode; style?: CSSProperties }) {
  const hero = size === 'hero';
  return (
    <header style={{ display: 'flex', flexDirection: 'column', gap: 7, ...style }}>
      <div style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: '8px 24px', minHeight: hero ? undefined : 44 }}>
        <h1
          style={{
            flex: '1 1 180px',
            margin: 0,
            fontSize: hero ? 'var(--d-screen-title)' : 'var(--d-page-title)',
            fontWeight: 700,
            letterSpacing: hero ? 'var(--tracking-hero)' : 'var(--tracking-title)',
            lineHeight: 'var(--leading-title)',
            minWidth: 0,
          }}
        >
          {title}
        </h1>
        {trailing}
      </div>
      {children && (
        <div style={{ maxWidth: 'var(--measure-read)', fontSize: textSize(hero ? '2xl' : 'lg'), color: 'var(--text-secondary)', lineHeight: 1.45 }}>{children}</div>
      )}
    </header>
  );
}

export interface SectionProps {
  children?: ReactNode;
  label?: ReactNode;
  meta?: ReactNode;
  action?: ReactNode;
  onAction?: () => void;
  size?: 'md' | 'lg';
  padding?: string | number;
  gap?: number;
  style?: CSSProperties;
}

/** A section's padding: cards beside sections take it too, so that their text lines up. */
export const SECTION_PADDING = '20px 24px';

export function Section({ children, label, meta, action, onAction, size = 'md', padding = SECTION_PADDING, gap = 12, style }: SectionProps) {
  const large = size === 'lg';
  return (
    <Card padding={padding} style={{ display: 'flex', flexDirection: 'column', gap, ...style }}>
      {(label || action) && (
        <div
          style={{
            display: 'flex',
            // Actions too wide to sit beside the label go under it, whole.
            flexWrap: 'wrap',
            alignItems: large ? 'center' : 'baseline',
            gap: '4px 10px',
            minHeight: large ? 34 : undefined,
          }}
        >
          {label && (
            <h2 style={{ margin: 0, fontSize: textSize(large ? 'xl' : 'sm'), fontWeight: 600, color: large ? 'var(--text-primary)' : 'var(--text-secondary)', letterSpacing: 'normal' }}>
              {label}
            </h2>
          )}
          {meta}
          {action && (
            <span style={{ marginLeft: 'auto' }}>
              {/* An action without its own handler is a control already: a button must not hold it. */}
              {large || !onAction ? (
                action
              ) : (
                <button
                  type="button"
                  className="ds-link-button"
                  onClick={onAction}
                  style={{ border: 0, padding: 0, background: 'transparent', fontSize: textSize('xs'), fontWeight: 600, color: 'var(--text-link)', fontFamily: 'var(--font-sans)' }}
                >
                  {action}
                </button>
              )}
            </span>
          )}
        </div>
      )}
      {children}
    </Card>
  );
}

export function ListCard({ children, toolbar, style }: { children?: ReactNode; toolbar?: ReactNode; style?: CSSProperties }) {
  const surface: CSSProperties = { background: 'var(--surface-card)', borderRadius: 'var(--radius-lg)', boxShadow: 'var(--shadow-card)' };
  if (!toolbar) return <div style={{ ...surface, overflow: 'hidden', ...style }}>{children}</div>;
  // The toolbar stays outside the clipped part, so that it can stick to the top of the scrolling page.
  return (
    <div style={{ ...surface, ...style }}>
      {toolbar}
      <div style={{ overflow: 'hidden', borderRadius: '0 0 var(--radius-lg) var(--radius-lg)' }}>{children}</div>
    </div>
  );
}

// Rows

export interface RowProps {
  leading?: ReactNode;
  title?: ReactNode;
  subtitle?: ReactNode;
  meta?: ReactNode;
  trailing?: ReactNode;
  when?: ReactNode;
  chevron?: boolean;
  menu?: ReactNode;
  columns?: string;
  minHeight?: number;
  padding?: string;
  align?: 'center' | 'top';
  onClick?: MouseEventHandler<HTMLDivElement>;
  last?: boolean;
  style?: CSSProperties;
}

export function Row({ leading, title, subtitle, meta, trailing, when, chevron = false, menu, columns, minHeight = 56, padding = '12px 20px', align = 'center', onClick, last = false, style }: RowProps) {
  const grid = columns !== undefined;
  const hasSubtitle = subtitle !== undefined && subtitle !== null;
  const hasMeta = meta !== undefined && meta !== null;
  const oneLineTitle = !hasSubtitle && !(hasMeta && !grid);
  const whenCell = (
    <span style={{ fontSize: textSize('xs'), color: 'var(--text-secondary)', whiteSpace: 'nowrap', textAlign: 'right', minWidth: grid ? undefined : 92 }}>{when}</span>
  );
  const main = (
    <div style={{ display: 'flex', alignItems: align === 'top' ? 'flex-start' : 'center', gap: 14, minWidth: 0, flex: grid ? undefined : hasSubtitle || hasMeta ? '1 1 0' : '1 1 140px' }}>
      {leading !== undefined && <span style={{ color: 'var(--icon-list)', display: 'inline-flex', flex: 'none' }}>{leading}</span>}
      <div style={{ display: 'flex', flexDirection: 'column', gap: 3, minWidth: 0 }}>
        {title !== undefined && (
          <div style={{ fontSize: textSize('xl'), fontWeight: 500, lineHeight: 'var(--leading-heading)', ...(oneLineTitle ? TRUNCATE : null) }} title={typeof title === 'string' ? title : undefined}>
            {title}
          </div>
        )}
        {hasSubtitle && <Text as="div" size="xs" tone="secondary">{subtitle}</Text>}
        {!grid && hasMeta && <div style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 7 }}>{meta}</div>}
      </div>
    </div>
  );
  const rowStyle: CSSProperties = {
    gap: 14,
    minHeight,
    padding,
    alignItems: align === 'top' ? 'start' : 'center',
    ...(last ? null : HAIRLINE_BOTTOM),
    cursor: onClick ? 'pointer' : undefined,
  };
  const className = onClick ? 'ds-row ds-hover' : 'ds-row';
  if (grid) {
    return (
      <div className={className} onClick={onClick} {...clickableBlock(onClick)} style={{ display: 'grid', gridTemplateColumns: menu ? `${columns} auto` : columns, ...rowStyle, ...style }}>
        {main}
        {hasMeta && <div style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 7, minWidth: 0 }}>{meta}</div>}
        <div style={{ minWidth: 0 }}>{trailing}</div>
        {when !== undefined ? whenCell : <span />}
        {chevron && <Chevron />}
        {menu}
      </div>
    );
  }
  return (
    <div className={className} onClick={onClick} {...clickableBlock(onClick)} style={{ display: 'flex', flexWrap: 'wrap', ...rowStyle, ...style }}>
      {main}
      {(trailing !== undefined || when !== undefined || chevron || menu) && (
        <div style={{ display: 'flex', alignItems: 'center', gap: 14, marginLeft: 'auto', flex: 'none' }}>
          {trailing}
          {when !== undefined && whenCell}
          {chevron && <Chevron />}
          {menu}
        </div>
      )}
    </div>
  );
}

export interface SearchBarProps {
  search: SearchInputProps;
  count?: ReactNode;
  sentence?: ReactNode;
  mobile?: boolean;
  wrap?: boolean;
  surface?: 'top' | 'card' | 'flat';
  style?: CSSProperties;
}

const SEARCH_SURFACES: Record<NonNullable<SearchBarProps['surface']>, CSSProperties> = {
  top: { background: 'var(--surface-card)', borderBottom: 'var(--hairline)', borderRadius: 'var(--radius-lg) var(--radius-lg) 0 0' },
  card: { background: 'var(--surface-card)', borderRadius: 'var(--radius-lg)', boxShadow: 'var(--shadow-card)' },
  flat: { background: 'var(--surface-card)', borderBottom: 'var(--hairline)' },
};

export function SearchBar({ search, count, sentence, mobile = false, wrap = false, surface = 'top', style }: SearchBarProps) {
  const wrapped = mobile || wrap;
  const hasGroup = (count !== undefined && count !== null) || (sentence !== undefined && sentence !== null);
  return (
    <div
      role="search"
      style={{
        position: 'sticky',
        top: 'calc(-1 * var(--page-top))',
        zIndex: 3,
        display: 'flex',
        flexWrap: wrapped ? 'wrap' : 'nowrap',
        alignItems: 'center',
        gap: wrapped ? 4 : 12,
        minHeight: wrapped ? undefined : 60,
        padding: wrapped ? '4px 12px 8px 20px' : '8px 16px 8px 20px',
        ...SEARCH_SURFACES[surface],
        ...style,
      }}
    >
      <SearchInput {...search} mobile={mobile} style={{ flex: wrapped ? '1 1 100%' : '1 1 auto', ...search.style }} />
      {hasGroup && (
        <div style={{ display: 'flex', alignItems: 'center', justifyContent: wrapped ? 'space-between' : undefined, gap: 12, flex: wrapped ? '1 1 100%' : 'none' }}>
          <span aria-live="polite" style={{ fontSize: textSize('xs'), color: 'var(--text-secondary)', fontVariantNumeric: 'tabular-nums', whiteSpace: 'nowrap' }}>
            {count}
          </span>
          {sentence}
        </div>
      )}
    </div>
  );
}

export function EmptySearch({ children, onClear, action, style }: { children?: ReactNode; onClear?: () => void; action?: ReactNode; style?: CSSProperties }) {
  return (
    <div style={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 12, textAlign: 'center', padding: '26px 20px 28px', ...style }}>
      <Text as="div" size="md" tone="secondary">{children}</Text>
      <div style={{ display: 'flex', alignItems: 'center', gap: 10 }}>
        <Button variant="ghost" size="sm" onClick={onClear}>
          Effacer la recherche
        </Button>
        {action}
      </div>
    </div>
  );
}

export type TableColumn = string | { label: string; align?: 'right' | 'left' };
export type TableRow = readonly ReactNode[] | { cells: readonly ReactNode[] };

export function Table({ columns, rows, style }: { columns?: readonly TableColumn[]; rows: readonly TableRow[]; style?: CSSProperties }) {
  const aligns = (columns ?? []).map((column) => (typeof column === 'string' ? 'left' : (column.align ?? 'left')));
  return (
    <div style={{ overflowX: 'auto', ...style }}>
      <table style={{ width: '100%', fontSize: textSize('sm'), borderCollapse: 'collapse', fontVariantNumeric: 'tabular-nums' }}>
        {columns && columns.length > 0 && (
          <thead>
            <tr>
              {columns.map((column, index) => (
                <th
                  key={index}
                  style={{
                    fontSize: textSize('2xs'),
                    fontWeight: 600,
                    letterSpacing: 'var(--tracking-eyebrow)',
                    textTransform: 'uppercase',
                    color: 'var(--text-tertiary)',
                    whiteSpace: 'nowrap',
                    textAlign: aligns[index] === 'right' ? 'right' : 'left',
                    padding: '7px 0',
                    paddingRight: index < columns.length - 1 ? 12 : 0,
                    borderBottom: 'var(--hairline)',
                  }}
                >
                  {typeof column === 'string' ? column : column.label}
                </th>
              ))}
            </tr>
          </thead>
        )}
        <tbody>
          {rows.map((row, rowIndex) => {
            const cells = 'cells' in row ? row.cells : (row as readonly ReactNode[]);
            return (
              <tr key={rowIndex}>
                {cells.map((cell, index) => {
                  const right = aligns[index] === 'right';
                  return (
                    <td
                      key={index}
                      style={{
                        padding: '7px 0',
                        paddingRight: index < cells.length - 1 ? 12 : 0,
                        borderBottom: '1px solid var(--border-hairline)',
                        verticalAlign: 'top',
                        color: index === 0 ? 'var(--text-primary)' : 'var(--text-quiet)',
                        textAlign: right ? 'right' : 'left',
                        fontFamily: right ? 'var(--font-mono)' : undefined,
                      }}
                    >
                      {cell}
                    </td>
                  );
                })}
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

// Files, groups and activity

export interface FileTileProps {
  ext?: string;
  name: string;
  meta?: ReactNode;
  kind?: 'document' | 'image';
  chevron?: boolean;
  action?: ReactNode;
  warn?: boolean;
  gone?: boolean;
  compact?: boolean;
  title?: string;
  width?: number | string;
  onClick?: MouseEventHandler<HTMLDivElement>;
  style?: CSSProperties;
}

export function FileTile({ ext = 'PDF', name, meta, kind = 'document', chevron = true, action, warn, gone, compact, title, width, onClick, style }: FileTileProps) {
  const image = kind === 'image';
  return (
    <div
      className={onClick ? 'ds-hover' : undefined}
      title={title ?? name}
      onClick={onClick}
      {...clickableBlock(onClick)}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: compact ? 10 : 12,
        width,
        border: 'var(--hairline)',
        borderRadius: 'var(--radius-md)',
        padding: compact ? '6px 7px' : '10px 12px',
        background: 'var(--surface-card)',
        cursor: onClick ? 'pointer' : undefined,
        minWidth: 0,
        ...style,
      }}
    >
      <span
        aria-hidden="true"
        style={{
          flex: 'none',
          width: compact ? 26 : 34,
          height: compact ? 32 : 42,
          borderRadius: 'var(--radius-xs)',
          display: 'flex',
          alignItems: 'flex-end',
          justifyContent: 'center',
          paddingBottom: 4,
          fontSize: compact ? 8 : 9,
          fontWeight: 700,
          background: image ? 'var(--complement-tonal)' : 'var(--surface-sunken)',
          color: image ? 'var(--complement-tonal-text)' : 'var(--text-secondary)',
          border: image ? undefined : 'var(--hairline)',
          opacity: gone ? 0.5 : undefined,
        }}
      >
        {ext}
      </span>
      <span style={{ display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0, gap: 2 }}>
        <span
          style={{
            ...TRUNCATE,
            fontSize: compact ? 13.5 : 15,
            fontWeight: 600,
            textDecoration: gone ? 'line-through' : undefined,
            color: gone ? 'var(--text-tertiary)' : undefined,
          }}
        >
          {name}
        </span>
        {meta !== undefined && meta !== null && (
          <span style={{ ...TRUNCATE, fontSize: textSize('2xs'), color: warn ? 'var(--warning)' : 'var(--text-secondary)', fontWeight: warn ? 600 : undefined }}>{meta}</span>
        )}
      </span>
      {action !== undefined ? action : chevron ? <Chevron /> : null}
    </div>
  );
}

export interface TypeGroupItem {
  icon?: string;
  name: string;
  private?: boolean;
  onClick?: () => void;
}

export interface TypeGroupProps {
  icon?: string;
  type: string;
  count?: number;
  items: readonly TypeGroupItem[];
  more?: ReactNode;
  onMore?: () => void;
  onClick?: () => void;
  style?: CSSProperties;
}

export function TypeGroup({ icon, type, count, items, more, onMore, onClick, style }: TypeGroupProps) {
  const header = (
    <>
      {icon && <Icon name={icon} size={17} color="var(--icon-list)" />}
      <Text size="md" weight="semibold">{type}</Text>
      {count !== undefined && (
        <span style={{ fontSize: textSize('2xs'), fontWeight: 600, color: 'var(--icon-list)', background: 'var(--surface-control)', borderRadius: 'var(--radius-pill)', padding: '1px 8px' }}>
          {count}
        </span>
      )}
    </>
  );
  const plain: CSSProperties = { display: 'flex', alignItems: 'center', gap: 8, border: 0, padding: 0, background: 'transparent', textAlign: 'left', fontFamily: 'var(--font-sans)', color: 'var(--text-primary)' };
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 9, borderTop: 'var(--hairline)', paddingTop: 12, ...style }}>
      {onClick ? (
        <button type="button" onClick={onClick} style={{ ...plain, cursor: 'pointer' }}>
          {header}
        </button>
      ) : (
        <div style={plain}>{header}</div>
      )}
      {items.map((item, index) => {
        const line = (
          <>
            {item.icon && <Icon name={item.icon} size={15} color="var(--icon-list)" />}
            <span style={{ ...TRUNCATE, flex: 1, fontSize: textSize('sm'), color: 'var(--text-body)' }} title={item.name}>
              {item.name}
            </span>
            {item.private && (
              <Tag size="sm" style={{ gap: 4 }}>
                <span style={{ display: 'inline-flex', alignItems: 'center', gap: 4 }}>
                  <Icon name="lock" size={10} strokeWidth={2.4} />
                  Personnel
                </span>
              </Tag>
            )}
          </>
        );
        return item.onClick ? (
          <button key={index} type="button" className="ds-hover" onClick={item.onClick} style={{ ...plain, cursor: 'pointer', borderRadius: 'var(--radius-xs)' }}>
            {line}
          </button>
        ) : (
          <div key={index} style={plain}>
            {line}
          </div>
        );
      })}
      {more && (
        <button type="button" className="ds-link-button" onClick={onMore} style={{ ...plain, fontSize: textSize('xs'), fontWeight: 600, color: 'var(--text-link)' }}>
          {more}
        </button>
      )}
    </div>
  );
}

export interface ActivityItemProps {
  icon?: ReactNode;
  who: ReactNode;
  verb: ReactNode;
  object?: ReactNode;
  when?: ReactNode;
  byAssistant?: boolean;
  face?: string | number;
  assistantName?: string;
  detail?: ReactNode;
  open?: boolean;
  onClick?: () => void;
  last?: boolean;
  style?: CSSProperties;
}

export function ActivityItem({ icon, who, verb, object, when, byAssistant = false, face = 'avatar-01', assistantName, detail, open = false, onClick, last = false, style }: ActivityItemProps) {
  const line = (
    <>
      {icon !== undefined && <span style={{ display: 'inline-flex', flex: 'none', width: 32, justifyContent: 'center', color: 'var(--icon-list)' }}>{icon}</span>}
      <span style={{ display: 'flex', flexDirection: 'column', gap: 2, flex: 1, minWidth: 0 }}>
        <span style={{ display: 'flex', alignItems: 'center', gap: 5, fontSize: textSize('2xs'), color: 'var(--text-secondary)' }}>
          {byAssistant && <FaceImage face={face} size={16} name={assistantName} />}
          <span>
            <Text tone="primary" weight="semibold">{who}</Text> {verb}
          </span>
        </span>
        {object !== undefined && <Text size="md" tone="primary" weight="medium">{object}</Text>}
      </span>
      {onClick && (
        <span style={{ display: 'inline-flex', transform: open ? 'rotate(180deg)' : undefined, transition: 'transform var(--dur-fast) var(--ease-out)' }}>
          <Icon name="chevron-down" size={14} strokeWidth={2.4} color="var(--icon-quiet)" />
        </span>
      )}
      {when !== undefined && <span style={{ fontSize: textSize('2xs'), color: 'var(--text-secondary)', whiteSpace: 'nowrap' }}>{when}</span>}
    </>
  );
  const lineStyle: CSSProperties = { display: 'flex', alignItems: 'center', gap: 12, width: '100%', textAlign: 'left' };
  return (
    <div style={{ padding: '11px 0', ...(last ? null : HAIRLINE_BOTTOM), ...style }}>
      {onClick ? (
        <button
          type="button"
          aria-expanded={open}
          onClick={onClick}
          style={{ ...lineStyle, border: 0, padding: 0, background: 'transparent', cursor: 'pointer', fontFamily: 'var(--font-sans)', color: 'inherit' }}
        >
          {line}
        </button>
      ) : (
        <div style={lineStyle}>{line}</div>
      )}
      {detail !== undefined && detail !== null && <div style={{ paddingLeft: 44, marginTop: 8 }}>{detail}</div>}
    </div>
  );
}

export function AddRow({ children, onClick, nested = false, line = true, style }: { children: ReactNode; onClick?: () => void; nested?: boolean; line?: boolean; style?: CSSProperties }) {
  return (
    <button
      type="button"
      className="ds-hover"
      onClick={onClick}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 12,
        width: '100%',
        minHeight: nested ? 52 : 62,
        padding: nested ? '0 8px' : '0 16px',
        marginTop: nested ? 6 : 0,
        border: 0,
        borderTop: line ? '1px dashed var(--border-strong)' : 0,
        background: 'transparent',
        textAlign: 'left',
        cursor: 'pointer',
        fontFamily: 'var(--font-sans)',
        ...style,
      }}
    >
      <span style={{ width: 32, height: 32, flex: 'none', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
        <Icon name="plus" size={19} color="var(--accent)" strokeWidth={2.2} />
      </span>
      <span
        style={{
          fontSize: textSize('md'),
          fontWeight: 600,
          color: 'var(--accent)',
          display: '-webkit-box',
          WebkitBoxOrient: 'vertical',
          WebkitLineClamp: 2,
          overflow: 'hidden',
        }}
      >
        {children}
      </span>
    </button>
  );
}

export interface PropertyRowProps {
  label: ReactNode;
  value: ReactNode;
  labelWidth?: number;
  mono?: boolean;
  link?: boolean;
  quiet?: boolean;
  rel?: ReactNode;
  late?: boolean;
  locked?: boolean;
  weight?: number;
  first?: boolean;
  onClick?: () => void;
  style?: CSSProperties;
}

export function PropertyRow({ label, value, labelWidth = 106, mono, link, quiet, rel, late, locked, weight, first = false, onClick, style }: PropertyRowProps) {
  const valueStyle: CSSProperties = {
    fontSize: textSize('lg'),
    fontFamily: mono ? 'var(--font-mono)' : undefined,
    fontWeight: weight ?? (mono ? 600 : link ? 500 : 400),
    color: link ? 'var(--text-link)' : quiet ? 'var(--text-secondary)' : 'var(--text-body)',
    textDecoration: link ? 'underline dashed' : undefined,
    textUnderlineOffset: link ? 3 : undefined,
  };
  return (
    <div style={{ display: 'flex', alignItems: 'baseline', gap: 12, padding: '11px 0', borderTop: first ? undefined : 'var(--hairline)', ...style }}>
      <span style={{ width: labelWidth, maxWidth: '40%', flex: 'none', fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>{label}</span>
      <span style={{ flex: 1, minWidth: 0, display: 'flex', alignItems: 'baseline', flexWrap: 'wrap', gap: 0 }}>
        {onClick ? (
          <button type="button" onClick={onClick} style={{ ...valueStyle, border: 0, padding: 0, background: 'transparent', cursor: 'pointer', textAlign: 'left' }}>
            {value}
          </button>
        ) : (
          <span style={valueStyle}>{value}</span>
        )}
        {rel !== undefined && rel !== null && (
          <span style={{ fontSize: textSize('lg'), whiteSpace: 'pre-wrap', color: late ? 'var(--warning)' : 'var(--text-secondary)', fontWeight: late ? 600 : undefined }}>
            {' · '}
            {rel}
          </span>
        )}
        {locked && (
          <span role="img" aria-label="Ne se modifie pas" title="Ne se modifie pas" style={{ marginLeft: 8, color: 'var(--icon-quiet)', display: 'inline-flex' }}>
            <Icon name="lock" size={12} />
          </span>
        )}
      </span>
    </div>
  );
}

// Cards

export interface ProjectCardProps {
  icon?: string;
  name: ReactNode;
  nature?: ReactNode;
  status?: ReactNode;
  statusPhase?: string;
  scope?: ReactNode;
  private?: boolean;
  dot?: string;
  lead?: ReactNode;
  byAssistant?: boolean;
  face?: string | number;
  assistantName?: string;
  quiet?: ReactNode;
  onClick?: () => void;
  style?: CSSProperties;
}

export function ProjectCard({ icon = 'folder-open-dot', name, nature, status, statusPhase = 'doing', scope, private: isPrivate, dot, lead, byAssistant, face = 'avatar-01', assistantName = DEFAULT_ASSISTANT_NAME, quiet, onClick, style }: ProjectCardProps) {
  return (
    <div
      className={onClick ? 'ds-card ds-hover' : 'ds-card'}
      onClick={onClick}
      {...clickableBlock(onClick)}
      style={{
        display: 'flex',
        flexDirection: 'column',
        gap: 12,
        padding: 20,
        borderRadius: 'var(--radius-lg)',
        boxShadow: 'var(--shadow-card)',
        cursor: onClick ? 'pointer' : undefined,
        ...style,
      }}
    >
      <div style={{ fontSize: textSize('3xl'), fontWeight: 700, letterSpacing: 'var(--tracking-card)', display: '-webkit-box', WebkitBoxOrient: 'vertical', WebkitLineClamp: 2, overflow: 'hidden' }}>
        {name}
      </div>
      {lead && (
        <div style={{ display: 'flex', alignItems: 'center', gap: 7, fontSize: textSize('sm'), color: 'var(--text-quiet)' }}>
          {byAssistant && <FaceImage face={face} size={20} name={assistantName} />}
          <span>{lead}</span>
        </div>
      )}
      {quiet && <div style={{ fontSize: textSize('xs'), fontWeight: 600, color: 'var(--warning)' }}>{quiet}</div>}
      <div style={{ marginTop: 'auto', borderTop: 'var(--hairline)', paddingTop: 12, display: 'flex', alignItems: 'center', flexWrap: 'wrap', gap: 8 }}>
        {nature && (
          <Tag tone="type" icon={icon}>
            {nature}
          </Tag>
        )}
        {status && (
          <StatusPill phase={statusPhase} dot>
            {status}
          </StatusPill>
        )}
        {scope && (
          <SpacePill bare private={isPrivate} dot={dot} style={{ marginLeft: 'auto' }}>
            {scope}
          </SpacePill>
        )}
      </div>
    </div>
  );
}

export interface DocumentCardProps {
  icon?: string;
  kind?: ReactNode;
  status?: ReactNode;
  statusPhase?: string;
  title: ReactNode;
  summary?: ReactNode;
  when?: ReactNode;
  late?: boolean;
  fresh?: boolean;
  action?: ReactNode;
  onOpen?: () => void;
  mobile?: boolean;
  style?: CSSProperties;
}

export function DocumentCard({ icon = 'file-text', kind, status, statusPhase = 'todo', title, summary, when, late, fresh, action = 'Lire la suite', onOpen, mobile = false, style }: DocumentCardProps) {
  const summaryRef = useRef<HTMLDivElement>(null);
  const [cut, setCut] = useState(false);

  useLayoutEffect(() => {
    const element = summaryRef.current;
    if (!element) return;
    const measure = () => setCut(element.scrollHeight - element.clientHeight > 1);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [summary]);

  return (
    <div
      className={onOpen ? 'ds-card ds-hover' : 'ds-card'}
      onClick={onOpen}
      style={{
        display: 'flex',
        flexDirection: 'column',
        gap: 8,
        padding: mobile ? '14px 16px' : '16px 20px 14px',
        borderRadius: 'var(--radius-lg)',
        boxShadow: 'var(--shadow-card)',
        cursor: onOpen ? 'pointer' : undefined,
        ...style,
      }}
    >
      <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        <h3 style={{ margin: 0, fontSize: textSize(mobile ? 'xl' : '2xl'), fontWeight: 600, letterSpacing: 'var(--tracking-card)', minWidth: 0 }}>
          {onOpen ? (
            <button type="button" onClick={(event) => { event.stopPropagation(); onOpen(); }} style={{ border: 0, padding: 0, background: 'transparent', font: 'inherit', color: 'inherit', textAlign: 'left', cursor: 'pointer', letterSpacing: 'inherit' }}>
              {title}
            </button>
          ) : (
            title
          )}
        </h3>
        {fresh && <span aria-hidden="true" style={{ width: mobile ? 8 : 9, height: mobile ? 8 : 9, flex: 'none', borderRadius: '50%', background: 'var(--danger)' }} />}
      </div>
      {summary !== undefined && summary !== null && (
        <div
          ref={summaryRef}
          style={{ fontSize: textSize(mobile ? 'sm' : 'md'), color: 'var(--text-quiet)', lineHeight: 1.45, display: '-webkit-box', WebkitBoxOrient: 'vertical', WebkitLineClamp: 2, overflow: 'hidden' }}
        >
          {summary}
        </div>
      )}
      {cut && (
        <span style={{ display: 'inline-flex', alignItems: 'center', gap: 3, fontSize: textSize('sm'), fontWeight: 600, color: 'var(--text-link)' }}>
          {action}
          <Icon name="chevron-right" size={14} strokeWidth={2.4} />
        </span>
      )}
      <div style={{ borderTop: 'var(--hairline)', paddingTop: 10, marginTop: 'auto', display: 'flex', alignItems: 'center', flexWrap: 'wrap', gap: 8 }}>
        {kind && (
          <Tag tone="type" icon={icon}>
            {kind}
          </Tag>
        )}
        {status && (
          <StatusPill phase={statusPhase} dot>
            {status}
          </StatusPill>
        )}
        {when !== undefined && (
          <span style={{ ...NO_WRAP, marginLeft: 'auto', fontSize: textSize('xs'), color: late ? 'var(--warning)' : 'var(--text-secondary)', fontWeight: late ? 600 : undefined }}>{when}</span>
        )}
      </div>
    </div>
  );
}

export function SummaryCard({ label = 'Résumé', face = 'avatar-01', assistantName = DEFAULT_ASSISTANT_NAME, by, children, style }: { label?: ReactNode; face?: string | number; assistantName?: string; by?: string; children?: ReactNode; style?: CSSProperties }) {
  return (
    <Card padding="18px 24px 20px" style={{ display: 'flex', flexDirection: 'column', gap: 10, ...style }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 10, flexWrap: 'wrap' }}>
        <Text size="sm" tone="secondary" weight="semibold">{label}</Text>
        {by && <AssistantTag size="sm" face={face} name={assistantName} label={`${by} ${assistantName}`} />}
      </div>
      <div style={{ fontSize: textSize('2xl'), lineHeight: 1.55, color: 'var(--text-body)' }}>{children}</div>
    </Card>
  );
}

export interface MetricDelta {
  tone: 'up' | 'down' | 'flat' | string;
  text: ReactNode;
}

const DELTA_TONES: Record<string, CSSProperties> = {
  up: { color: 'var(--success)', background: 'var(--success-bg)' },
  down: { color: 'var(--danger)', background: 'var(--danger-bg)' },
};

export function Metric({ value, label, delta, size = 'md', style }: { value: ReactNode; label?: ReactNode; delta?: MetricDelta; size?: 'md' | 'sm'; style?: CSSProperties }) {
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 6, alignItems: 'flex-start', ...style }}>
      <span style={{ fontSize: size === 'sm' ? 24 : 34, fontWeight: 600, lineHeight: 1.1, fontVariantNumeric: 'tabular-nums' }}>{value}</span>
      {label && <Text size="sm" tone="secondary">{label}</Text>}
      {delta && (
        <span
          style={{
            fontSize: textSize('xs'),
            fontWeight: 600,
            border: 'var(--hairline)',
            borderRadius: 'var(--radius-pill)',
            padding: '2px 9px',
            ...(DELTA_TONES[delta.tone] ?? { color: 'var(--text-secondary)', background: 'var(--surface-sunken)' }),
          }}
        >
          {delta.text}
        </span>
      )}
    </div>
  );
}
