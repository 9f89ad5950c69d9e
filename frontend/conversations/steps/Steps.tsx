// The assistant's tool steps as a person reads them: live while a run streams, folded into a list once the
// answer is there, each call's arguments and result on demand, and the documents a turn created or changed.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import Archive from 'lucide-react/icons/archive';
import Calculator from 'lucide-react/icons/calculator';
import CircleUser from 'lucide-react/icons/circle-user';
import FilePenLine from 'lucide-react/icons/file-pen-line';
import History from 'lucide-react/icons/history';
import Image from 'lucide-react/icons/image';
import List from 'lucide-react/icons/list';
import MessageCircleQuestionMark from 'lucide-react/icons/message-circle-question-mark';
import Play from 'lucide-react/icons/play';
import ScanEye from 'lucide-react/icons/scan-eye';
import Share2 from 'lucide-react/icons/share-2';
import Unlink from 'lucide-react/icons/unlink';
import Users from 'lucide-react/icons/users';
import type { Failure } from '../../core/api';
import { useCopy } from '../../core/useCopy';
import { calculatorTitle, nodesByKeys } from '../../core/data/nodes';
import type { Node, NodeType, ReferenceData, Workspace } from '../../core/data/records';
import { isPrivateSpace, spaceDotColor } from '../../core/rules';
import { loadToolCallDetail, prettyJson, type ToolCallDetail, type ToolStep } from '../../core/stream';
import { Alert, Icon, registerIcons, SpacePill, StatusPill, Text, textSize } from '../../frame/kit';
import { createNodeCache, useCachedNodes, type CachedNodes } from '../nodeCache';
import { preloadRunReport } from '../runs/preload';
import { isCalculatorTool, stepDetail, stepIcon, stepLabel, touchedDocuments, type TurnStep } from './labels';

// The table's icons that the first screen does not already bring.
registerIcons({ Archive, Calculator, CircleUser, FilePenLine, History, Image, List, MessageCircleQuestionMark, Play, ScanEye, Share2, Unlink, Users });

const LIVE_STEPS = 4;

function useCalculatorTitle(tool: string): string | undefined {
  const [title, setTitle] = useState<string | undefined>(undefined);
  useEffect(() => {
    if (!isCalculatorTool(tool)) return;
    let live = true;
    calculatorTitle(tool)?.then(
      (found) => live && setTitle(found),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [tool]);
  return title;
}

/** "1,5 s": at most two decimals, French notation. */
export function secondsText(seconds: number): string {
  return `${seconds.toLocaleString('fr-FR', { maximumFractionDigits: 2 })} s`;
}

function CopyBlock({ title, text }: { title: string; text: string }) {
  const { result, copy } = useCopy();
  return (
    <div className="ds-column ds-gap-4">
      <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', fontSize: textSize('2xs'), fontWeight: 600, color: 'var(--text-secondary)' }}>
        <span>{title}</span>
        <button
          type="button"
          onClick={() => void copy(text)}
          style={{ border: 0, background: 'transparent', color: 'var(--text-link)', cursor: 'pointer', fontSize: textSize('2xs') }}
        >
          {result === 'copied' ? 'Copié' : result === 'failed' ? 'La copie a échoué' : 'Copier'}
        </button>
      </div>
      <pre className="ds-scroll" style={{ margin: 0, maxHeight: 240, overflow: 'auto', padding: 10, borderRadius: 'var(--radius-sm)', background: 'var(--surface-sunken)', fontSize: textSize('2xs'), whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>
        {text}
      </pre>
    </div>
  );
}

function CallDetail({ step, session }: { step: TurnStep; session?: string | null }) {
  const stored = step.turn !== undefined;
  const [detail, setDetail] = useState<ToolCallDetail | null | 'loading'>(stored ? 'loading' : { args: step.args, result: step.result, duration: step.duration });
  useEffect(() => {
    if (!stored) return;
    if (!session || !step.turn) {
      setDetail(null);
      return;
    }
    let live = true;
    loadToolCallDetail(session, step.turn, step.id).then(
      (found) => live && setDetail(found),
      () => live && setDetail(null),
    );
    return () => {
      live = false;
    };
  }, [stored, session, step.turn, step.id]);
  if (detail === 'loading') return <Text as="div" size="xs" tone="secondary">Chargement…</Text>;
  if (detail === null) {
    return (
      <div className="ds-column ds-gap-8">
        <Text as="div" size="xs" tone="secondary">Détail indisponible.</Text>
        {step.error !== undefined && <CopyBlock title="Reçu" text={step.error} />}
      </div>
    );
  }
  const duration = detail.duration ?? step.duration;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 8, padding: '4px 0 8px 24px' }}>
      {duration !== undefined && <Text as="div" size="2xs" tone="secondary">{secondsText(duration)}</Text>}
      <CopyBlock title="Demandé" text={JSON.stringify(detail.args, null, 2)} />
      <CopyBlock title="Reçu" text={detail.result !== undefined ? prettyJson(detail.result) : (step.error ?? 'Aucun résultat.')} />
    </div>
  );
}

export interface StepRowProps {
  step: TurnStep;
  types: readonly NodeType[];
  onOpenRun?: (run: string) => void;
  /** Inside an opened list: the step can show its call. */
  open?: boolean;
  onToggle?: () => void;
  session?: string | null;
}

export function StepRow({ step, types, onOpenRun, open, onToggle, session }: StepRowProps) {
  const title = useCalculatorTitle(step.tool);
  const [before, argument, after] = stepLabel(step, types, title);
  const detail = stepDetail(step, types);
  const toggles = onToggle !== undefined && !step.run;
  const opensRun = Boolean(step.run && onOpenRun);
  useEffect(() => {
    if (opensRun) preloadRunReport();
  }, [opensRun]);
  const label = (
    <span className={step.done ? undefined : 'thinking-now'} style={{ color: step.done ? 'var(--text-secondary)' : undefined, fontSize: textSize('sm') }}>
      {before}
      {argument && <strong>{argument}</strong>}
      {after}
    </span>
  );
  const head = (
    <span style={{ display: 'flex', alignItems: 'flex-start', gap: 8, textAlign: 'left' }}>
      <span style={{ display: 'grid', placeItems: 'center', width: 18, height: 20, flex: 'none' }}>
        <Icon name={stepIcon(step)} size={step.done ? 14 : 16} color={step.done ? 'var(--icon-quiet)' : 'var(--accent)'} />
      </span>
      <span style={{ display: 'flex', flexDirection: 'column', gap: 2, minWidth: 0 }}>
        {label}
        {detail && <Text size="2xs" tone="secondary">{detail}</Text>}
        {step.error !== undefined && <Text size="2xs" tone="danger">N’a pas abouti</Text>}
        {step.createdKey && <Text size="2xs" tone="success">Document créé : {step.createdKey}</Text>}
      </span>
    </span>
  );
  return (
    <div style={{ display: 'flex', flexDirection: 'column' }}>
      {toggles ? (
        <button type="button" className="step-toggle" aria-expanded={open === true} onClick={onToggle} style={{ border: 0, background: 'transparent', padding: '4px 6px', font: 'inherit', color: 'inherit' }}>
          {head}
        </button>
      ) : (
        <div style={{ padding: '4px 6px' }}>{head}</div>
      )}
      {step.run && onOpenRun && (
        <button type="button" className="ds-link-button" onClick={() => onOpenRun(step.run!)} style={{ alignSelf: 'flex-start', marginLeft: 32, border: 0, background: 'transparent', color: 'var(--text-link)', fontSize: textSize('2xs'), padding: 0 }}>
          Voir le détail
        </button>
      )}
      {toggles && open && <CallDetail step={step} session={session} />}
    </div>
  );
}

export interface StepListProps {
  steps: readonly TurnStep[];
  types: readonly NodeType[];
  mobile?: boolean;
  onOpenRun?: (run: string) => void;
  session?: string | null;
}

interface Placement {
  up: boolean;
  width: number | undefined;
  height: number | undefined;
}

function composerHeight(): number {
  return parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--composer-h')) || 0;
}

export function StepList({ steps, types, mobile = false, onOpenRun, session }: StepListProps) {
  const [open, setOpen] = useState(false);
  const [opened, setOpened] = useState<string | null>(null);
  const [placement, setPlacement] = useState<Placement>({ up: false, width: undefined, height: undefined });
  const tag = useRef<HTMLButtonElement>(null);
  const sheet = useRef<HTMLDivElement>(null);
  const running = steps.some((step) => !step.done);

  useEffect(() => {
    if (!open) return;
    const close = (event: PointerEvent) => {
      const target = event.target as globalThis.Node;
      if (!sheet.current?.contains(target) && !tag.current?.contains(target)) setOpen(false);
    };
    document.addEventListener('pointerdown', close);
    return () => document.removeEventListener('pointerdown', close);
  }, [open]);

  useLayoutEffect(() => {
    if (!open || !tag.current) return;
    const box = tag.current.getBoundingClientRect();
    const scroller = tag.current.closest('.ds-scroll')?.getBoundingClientRect() ?? { top: 0, bottom: window.innerHeight };
    const below = scroller.bottom - composerHeight() - box.bottom - 42;
    const above = box.top - scroller.top - 42;
    const up = below < 320 && above > below;
    if (opened !== null) {
      setPlacement({ up, width: Math.min(600, window.innerWidth - box.left - 16), height: Math.min(560, Math.max(160, up ? above : below)) });
    } else {
      setPlacement({ up, width: undefined, height: undefined });
    }
  }, [open, opened]);

  if (steps.length === 0) return null;
  if (running) {
    return (
      <div style={{ display: 'flex', flexDirection: 'column' }}>
        {steps.slice(-LIVE_STEPS).map((step) => (
          <StepRow key={step.id} step={step} types={types} onOpenRun={onOpenRun} />
        ))}
      </div>
    );
  }
  const closedWidth: CSSProperties = mobile
    ? { maxWidth: 'calc(100vw - 80px)', maxHeight: 320 }
    : { minWidth: 'min(360px, 100%)', maxWidth: 460, maxHeight: 320 };
  return (
    <span style={{ position: 'relative', display: 'inline-flex' }}>
      <button
        ref={tag}
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
        style={{ display: 'inline-flex', alignItems: 'center', gap: 4, height: 24, padding: '0 8px', borderRadius: 'var(--radius-pill)', border: 'var(--hairline)', background: 'var(--surface-card)', color: 'var(--text-secondary)', fontSize: textSize('2xs'), fontWeight: 600, cursor: 'pointer' }}
      >
        {steps.length} étape{steps.length > 1 ? 's' : ''}
        <Icon name="chevron-right" size={12} style={{ transform: open ? 'rotate(90deg)' : undefined, transition: 'transform var(--dur-fast)' }} />
      </button>
      {open && (
        <div
          ref={sheet}
          className="ssheet ds-scroll"
          style={{
            position: 'absolute',
            left: 0,
            [placement.up ? 'bottom' : 'top']: 30,
            zIndex: 30,
            overflow: 'auto',
            padding: 8,
            borderRadius: 'var(--radius-md)',
            background: 'var(--surface-card)',
            boxShadow: 'var(--shadow-float)',
            ...(placement.width !== undefined ? { width: placement.width, height: placement.height } : closedWidth),
          }}
        >
          {steps.map((step) => (
            <StepRow
              key={step.id}
              step={step}
              types={types}
              onOpenRun={onOpenRun}
              session={session}
              open={opened === step.id}
              onToggle={() => setOpened((was) => (was === step.id ? null : step.id))}
            />
          ))}
        </div>
      )}
    </span>
  );
}

/** The last paragraph of the reasoning, without its bold marks. */
export function lastReasoning(reasoning: string | null | undefined): string {
  const paragraphs = (reasoning ?? '').split(/\n\s*\n/).map((paragraph) => paragraph.replaceAll('**', '').trim()).filter(Boolean);
  return paragraphs[paragraphs.length - 1] ?? '';
}

export interface ThinkingIndicatorProps {
  steps: readonly ToolStep[];
  reasoning?: string | null;
  name: string;
  types: readonly NodeType[];
  mobile?: boolean;
  onOpenRun?: (run: string) => void;
}

/** What stands in the assistant's bubble while it works. */
export function ThinkingIndicator({ steps, reasoning, name, types, mobile = false, onOpenRun }: ThinkingIndicatorProps) {
  const thought = lastReasoning(reasoning);
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 8, minWidth: mobile ? 248 : 420, maxWidth: '100%' }}>
      {steps.length === 0 ? (
        <span className="thinking-now">{name} réfléchit</span>
      ) : (
        steps.slice(-LIVE_STEPS).map((step) => <StepRow key={step.id} step={step} types={types} onOpenRun={onOpenRun} />)
      )}
      {thought && <div className="thinking-reasoning">{thought}</div>}
      <div aria-hidden="true" style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
        <span className="thinking-ghost" style={{ width: '92%' }} />
        <span className="thinking-ghost" style={{ width: '78%' }} />
        <span className="thinking-ghost" style={{ width: '55%' }} />
      </div>
    </div>
  );
}

// Documents the transcript's turns touched, shared by every view of the page.
const touchedCache = createNodeCache();

export type TouchedNodes = CachedNodes;

/** Loads, in one request, the documents that the given turns' steps touched. */
export function useTouchedNodes(turns: readonly (readonly ToolStep[])[]): TouchedNodes {
  const keys = useMemo(() => turns.flatMap((steps) => touchedDocuments(steps).map((entry) => entry.key)), [turns]);
  return useCachedNodes(touchedCache, keys, { load: nodesByKeys });
}

export interface TouchedListProps {
  steps: readonly ToolStep[];
  nodes: ReadonlyMap<string, Node>;
  failed: Failure | null;
  reload: () => void;
  reference: Pick<ReferenceData, 'types' | 'workspaces'>;
  onOpen: (node: Node) => void;
  narrow?: boolean;
  mobile?: boolean;
}

const SHOWN_BEFORE_MORE = 5;
const MORE_THAN = 6;

function TouchedRow({ node, line, types, space, onOpen }: { node: Node; line: string; types: readonly NodeType[]; space: Workspace | undefined; onOpen: (node: Node) => void }) {
  const type = types.find((entry) => entry.type === node.type);
  return (
    <button
      type="button"
      className="ds-hover"
      onClick={() => onOpen(node)}
      style={{ display: 'flex', alignItems: 'center', gap: 10, width: '100%', padding: '6px 8px', border: 0, borderRadius: 'var(--radius-sm)', background: 'transparent', textAlign: 'left', cursor: 'pointer', color: 'inherit' }}
    >
      <Icon name={type?.icon ?? 'file-text'} size={16} tile tileSize={30} />
      <span style={{ display: 'flex', flexDirection: 'column', minWidth: 0, flex: 1 }}>
        <span style={{ fontWeight: 600, fontSize: textSize('sm'), display: 'flex', alignItems: 'center', gap: 4 }}>
          {node.title}
          {node.archived && <Icon name="archive" size={13} color="var(--icon-quiet)" />}
        </span>
        {line && <Text size="2xs" tone="secondary">{line}</Text>}
      </span>
      <SpacePill private={space ? isPrivateSpace(space) : false} dot={spaceDotColor(node.workspace)}>
        {space?.label ?? node.workspace}
      </SpacePill>
      {node.status && <StatusPill size="xs">{(type?.properties_schema?.statuses?.[node.status]?.label) ?? node.status}</StatusPill>}
    </button>
  );
}

/** Under an answer: the documents its steps created, then those they changed. */
export function TouchedList({ steps, nodes, failed, reload, reference, onOpen, narrow = false, mobile = false }: TouchedListProps) {
  const { types } = reference;
  const [all, setAll] = useState(false);
  const touched = touchedDocuments(steps).filter((entry) => nodes.has(entry.key));
  if (touched.length === 0) return failed && touchedDocuments(steps).length > 0 ? <Alert onRetry={reload}>{failed.message}</Alert> : null;
  const shown = all || touched.length <= MORE_THAN ? touched : touched.slice(0, SHOWN_BEFORE_MORE);
  const created = shown.filter((entry) => entry.created);
  const changed = shown.filter((entry) => !entry.created);
  const createdCount = touched.filter((entry) => entry.created).length;
  const changedCount = touched.length - createdCount;
  const heading = (text: string) => (
    <div style={{ fontSize: textSize('2xs'), fontVariant: 'all-small-caps', fontWeight: 600, color: 'var(--text-secondary)', letterSpacing: '0.04em', padding: '4px 8px' }}>{text}</div>
  );
  const row = (entry: (typeof touched)[number]) => {
    const node = nodes.get(entry.key)!;
    const type = types.find((candidate) => candidate.type === node.type);
    const kind = node.kind ? (type?.properties_schema?.kinds?.[node.kind]?.label ?? node.kind) : '';
    const line = entry.created ? (mobile ? '' : kind) : entry.changes.join(' · ');
    return <TouchedRow key={entry.key} node={node} line={line} types={types} space={reference.workspaces.find((space) => space.code === node.workspace)} onOpen={onOpen} />;
  };
  return (
    <div style={{ width: '100%', maxWidth: narrow ? undefined : 780, display: 'flex', flexDirection: 'column', gap: 2 }}>
      {created.length > 0 && heading(createdCount === 1 ? '1 document créé' : `${createdCount} documents créés`)}
      {created.map(row)}
      {changed.length > 0 && heading(changedCount === 1 ? '1 document modifié' : `${changedCount} documents modifiés`)}
      {changed.map(row)}
      {shown.length < touched.length && (
        <button type="button" className="ds-link-button" onClick={() => setAll(true)} style={{ alignSelf: 'flex-start', border: 0, background: 'transparent', color: 'var(--text-link)', fontSize: textSize('xs'), padding: '4px 8px' }}>
          Voir les {touched.length - shown.length} autres
        </button>
      )}
    </div>
  );
}
