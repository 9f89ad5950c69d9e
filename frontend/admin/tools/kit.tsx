// The pieces every tool screen draws with: logos, switches, the list of tools, page frame and header, state
// and audience pills, MCP lines and folds, column switches, copy-on-click values and the notice of a
// connection that came back.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import CalendarClock from 'lucide-react/icons/calendar-clock';
import LogIn from 'lucide-react/icons/log-in';
import MessageSquare from 'lucide-react/icons/message-square';
import NotebookPen from 'lucide-react/icons/notebook-pen';
import Plug from 'lucide-react/icons/plug';
import ReceiptEuro from 'lucide-react/icons/receipt-euro';
import SquareKanban from 'lucide-react/icons/square-kanban';
import {
  clearConnectOutcome,
  connectNotice,
  connectReturn,
  onConnectReturn,
  type ConnectNotice,
  type ConnectReturn,
  type McpState,
  type ToolAudience,
  type ToolSetupState,
  type ToolState,
} from '../../core/integrations';
import { failure, type Failure } from '../../core/api';
import { useCopy } from '../../documents/publishing/publication';
import { Alert, BackLink, Card, Icon, Paragraph, Row, SpacePill, StatusPill, Tag, registerIcons } from '../../frame/kit';
import { LOGO_FIT, isMcpOpen, openCountLabel } from './rules';
import './tools.css';

// The icons the tool screens draw from their data, brought with their chunk rather than the whole set.
registerIcons({ CalendarClock, LogIn, MessageSquare, NotebookPen, Plug, ReceiptEuro, SquareKanban });

// ---- Logo

export interface ToolLogoProps {
  image?: string | null;
  logo?: string | null;
  icon: string;
  size?: number;
}

/** The tool's picture, else its own local logo, else its icon on a tile: a picture that fails is skipped. */
export function ToolLogo({ image, logo, icon, size = 34 }: ToolLogoProps) {
  const [failed, setFailed] = useState<ReadonlySet<string>>(() => new Set());
  const fit = logo ? LOGO_FIT[logo] : undefined;
  const candidates: { src: string; local: boolean }[] = [];
  if (image) candidates.push({ src: image, local: false });
  if (logo && fit) candidates.push({ src: `/logos/${logo}.png`, local: true });
  const shown = candidates.find((candidate) => !failed.has(candidate.src));
  if (!shown) return <Icon name={[icon, 'wrench']} tile tileSize={size} size={Math.round(size * 0.53)} />;
  const drawn = shown.local && fit === 'inset' ? Math.round(size * 0.62) : size;
  const skip = () => setFailed((current) => new Set(current).add(shown.src));
  return (
    <span className={shown.local ? 'tool-logo tool-logo-local' : 'tool-logo'} style={{ width: size, height: size }}>
      <img src={shown.src} alt="" width={drawn} height={drawn} onError={skip} />
    </span>
  );
}

// ---- Switch

export interface ToolSwitchProps {
  on: boolean;
  disabled?: boolean;
  label: string;
  onChange: (on: boolean) => void;
}

export function ToolSwitch({ on, disabled = false, label, onChange }: ToolSwitchProps) {
  return (
    <input
      type="checkbox"
      role="switch"
      className="tool-switch"
      aria-label={label}
      checked={on}
      disabled={disabled}
      onChange={(event) => onChange(event.currentTarget.checked)}
    />
  );
}

// ---- List of tools

export interface ToolTableRow {
  key: string;
  icon: ReactNode;
  label: ReactNode;
  sub: ReactNode;
  who: ReactNode;
  tags: ReactNode;
  onOpen: () => void;
}

export function ToolTable({ rows, whoLabel, mobile }: { rows: readonly ToolTableRow[]; whoLabel: string; mobile: boolean }) {
  const chevron = <Icon name="chevron-right" size={16} color="var(--icon-list)" />;
  if (mobile) {
    return (
      <div className="tools-list">
        {rows.map((row) => (
          <button key={row.key} type="button" className="tools-item" onClick={row.onOpen}>
            {row.icon}
            <span className="tools-texts">
              <span className="tools-label">{row.label}</span>
              <span className="tools-sub tools-sub-wrap">{row.sub}</span>
              <span className="tools-tags">{row.tags}</span>
            </span>
            {chevron}
          </button>
        ))}
      </div>
    );
  }
  return (
    <div className="tools-list">
      <div className="tools-head" aria-hidden="true">
        <span>Outil</span>
        <span>{whoLabel}</span>
        <span>État</span>
        <span />
      </div>
      {rows.map((row) => (
        <button key={row.key} type="button" className="tools-row" onClick={row.onOpen}>
          <span className="tools-main">
            {row.icon}
            <span className="tools-texts">
              <span className="tools-label">{row.label}</span>
              <span className="tools-sub">{row.sub}</span>
            </span>
          </span>
          <span className="tools-who">{row.who}</span>
          <span className="tools-tags">{row.tags}</span>
          {chevron}
        </button>
      ))}
    </div>
  );
}

// ---- Page frame and header

export interface ToolPageFrameProps {
  backText: string;
  onBack: () => void;
  wide?: boolean;
  children: ReactNode;
}

export function ToolPageFrame({ backText, onBack, wide = false, children }: ToolPageFrameProps) {
  const frame = useRef<HTMLDivElement>(null);
  useEffect(() => {
    frame.current?.scrollIntoView?.({ block: 'nearest' });
  }, []);
  return (
    <div ref={frame} className="tool-page" style={{ maxWidth: wide ? undefined : 860 }}>
      <div>
        <BackLink onClick={onBack}>{backText}</BackLink>
      </div>
      {children}
    </div>
  );
}

export interface ToolHeaderProps {
  icon: ReactNode;
  title: ReactNode;
  tag?: ReactNode;
  subtitle?: ReactNode;
  action?: ReactNode;
}

export function ToolHeader({ icon, title, tag, subtitle, action }: ToolHeaderProps) {
  return (
    <header className="tool-header">
      {icon}
      <div className="tool-header-texts">
        <div className="tool-header-title">
          <h2>{title}</h2>
          {tag}
        </div>
        {subtitle && <Paragraph>{subtitle}</Paragraph>}
      </div>
      {action && <div className="tool-header-action">{action}</div>}
    </header>
  );
}

// ---- Pills and set-up state

export function StatePill({ state, size = 'sm' }: { state: ToolState | null | undefined; size?: 'xs' | 'sm' | 'md' }) {
  if (!state) return null;
  if (state.phase) {
    return (
      <StatusPill phase={state.phase} dot size={size}>
        {state.label}
      </StatusPill>
    );
  }
  return <Tag size={size === 'md' ? 'md' : 'sm'}>{state.label}</Tag>;
}

const AUDIENCE_COLOURS: Readonly<Record<string, string>> = { common: 'var(--space-common)', shared: 'var(--space-shared)' };

export function AccessPill({ access }: { access: ToolAudience }) {
  const colour = AUDIENCE_COLOURS[access.space] ?? access.dot;
  if (colour) {
    return (
      <SpacePill bare dot={colour}>
        {access.label}
      </SpacePill>
    );
  }
  return (
    <span className="tool-audience">
      <Icon name="user" size={13} />
      {access.label}
    </span>
  );
}

export function SetupState({ setup }: { setup: ToolSetupState }) {
  return (
    <span className="tool-setup-state">
      <span>{setup.label}</span>
      {setup.detail && !setup.copy && <span className="tool-secondary">{setup.detail}</span>}
    </span>
  );
}

// ---- MCP lines

export interface McpLineData {
  key: string;
  label: string;
  state: McpState;
  icon?: string;
  blurb?: string;
  onToggle: (open: boolean) => void;
}

/** The wording of a line's switch: why it cannot change, else what switching does. */
export function mcpLineLabel(label: string, state: McpState): string {
  if (state.locked !== undefined) return `${label} : ${state.locked}`;
  return state.on ? `Fermer ${label} au MCP` : `Ouvrir ${label} au MCP`;
}

export function McpLine({ line, busy }: { line: McpLineData; busy: boolean }) {
  if (line.state.always) return <span className="tool-secondary">Toujours ouvert</span>;
  return (
    <ToolSwitch
      on={line.state.on === true}
      disabled={busy || line.state.locked !== undefined}
      label={mcpLineLabel(line.label, line.state)}
      onChange={line.onToggle}
    />
  );
}

export function McpLineRow({ line, busy, last = false }: { line: McpLineData; busy: boolean; last?: boolean }) {
  return (
    <Row
      leading={line.icon ? <Icon name={line.icon} size={18} /> : undefined}
      title={line.label}
      subtitle={line.state.locked ?? line.blurb}
      trailing={<McpLine line={line} busy={busy} />}
      minHeight={52}
      last={last}
    />
  );
}

export function McpFold({ note, lines, busy }: { note: ReactNode; lines: readonly McpLineData[]; busy: boolean }) {
  if (lines.length === 1) {
    const line = lines[0]!;
    return (
      <Card flush>
        <Row title="MCP" subtitle={line.state.locked ?? note} trailing={<McpLine line={line} busy={busy} />} last />
      </Card>
    );
  }
  const open = lines.filter((line) => isMcpOpen(line.state)).length;
  return (
    <Card flush>
      <details className="tools-fold">
        <summary>
          <Icon name="chevron-right" size={16} />
          <span className="tools-fold-title">MCP</span>
          <span className="tool-secondary">{openCountLabel(open, lines.length)}</span>
        </summary>
        <div className="tools-fold-body">
          <Paragraph size="sm" style={{ padding: '0 20px 8px' }}>
            {note}
          </Paragraph>
          {lines.map((line, at) => (
            <McpLineRow key={line.key} line={line} busy={busy} last={at === lines.length - 1} />
          ))}
        </div>
      </details>
    </Card>
  );
}

// ---- Column switches

export interface SwitchColumn {
  title: string;
  suffix: string;
  all?: { on: boolean; disabled?: boolean; onChange: (on: boolean) => void };
}

/** The wording of a column's "all" switch: MCP columns open and close, the others light up and go out. */
export function allSwitchLabel(column: Pick<SwitchColumn, 'title' | 'suffix'>, on: boolean): string {
  if (column.title === 'MCP') return `${on ? 'Tout fermer' : 'Tout ouvrir'} ${column.suffix}`;
  return `${on ? 'Tout éteindre' : 'Tout allumer'} ${column.suffix}`;
}

export function ColumnSwitches({ columns, busy, mobile }: { columns: readonly SwitchColumn[]; busy: boolean; mobile: boolean }) {
  return (
    <div className="tool-columns" style={{ gap: mobile ? 8 : 16 }}>
      {columns.map((column) => (
        <div key={column.title} className="tool-column" style={{ width: mobile ? 70 : 94 }}>
          {column.all && (
            <ToolSwitch
              on={column.all.on}
              disabled={busy || column.all.disabled}
              label={allSwitchLabel(column, column.all.on)}
              onChange={column.all.onChange}
            />
          )}
          <span className="tool-column-title">{column.title}</span>
        </div>
      ))}
    </div>
  );
}

// ---- Copy-on-click value

export function CopyValue({ value, children, icon = false }: { value: string; children?: ReactNode; icon?: boolean }) {
  const { result, copy } = useCopy();
  const shown = result === 'copied' ? 'Copié' : result === 'failed' ? 'La copie a échoué' : (children ?? value);
  return (
    <button
      type="button"
      className="tool-copy"
      title={`Copier ${value}`}
      onClick={(event) => {
        event.stopPropagation();
        void copy(value);
      }}
    >
      <span>{shown}</span>
      {icon && <Icon name={result === 'copied' ? 'check' : 'copy'} size={14} />}
    </button>
  );
}

// ---- Notice of a connection that came back

type NoticeState = { notice: ConnectNotice } | { failed: Failure } | null;

// The server gives a return's outcome once: screens mounted again (or twice in development) share the answer.
const outcomes = new WeakMap<ConnectReturn, Promise<ConnectNotice>>();

function outcomeOf(pending: ConnectReturn): Promise<ConnectNotice> {
  let outcome = outcomes.get(pending);
  if (!outcome) {
    outcome = connectNotice(pending);
    outcomes.set(pending, outcome);
  }
  return outcome;
}

/** The outcome of a pending connection return; a new return from the shell reloads the screen's data. */
export function ConnectReturnNotice({ onReturn }: { onReturn: () => void }) {
  const [state, setState] = useState<NoticeState>(null);
  const onReturnRef = useRef(onReturn);
  onReturnRef.current = onReturn;
  useEffect(() => {
    let current = 0;
    const show = (pending: ConnectReturn | null) => {
      const ticket = ++current;
      if (!pending) return;
      outcomeOf(pending).then(
        (notice) => {
          if (ticket === current) setState({ notice });
        },
        (error: unknown) => {
          if (ticket === current) setState({ failed: failure(error) });
        },
      );
    };
    show(connectReturn());
    const stop = onConnectReturn((pending) => {
      show(pending);
      onReturnRef.current();
    });
    return () => {
      current++;
      stop();
    };
  }, []);
  if (!state) return null;
  if ('failed' in state) return <Alert>{state.failed.message}</Alert>;
  if (state.notice.tone === 'error') return <Alert>{state.notice.message}</Alert>;
  return (
    <div className="tool-notice" role="status">
      <Icon name="circle-check" size={18} />
      <span>{state.notice.message}</span>
      <button
        type="button"
        className="tool-notice-close"
        aria-label="Fermer"
        onClick={() => {
          clearConnectOutcome();
          setState(null);
        }}
      >
        <Icon name="x" size={16} />
      </button>
    </div>
  );
}
