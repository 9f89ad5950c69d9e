// The properties card of a document: due date, schedule, the type's properties and who follows it.
import { useCallback, useState, type CSSProperties, type ReactNode } from 'react';
import { failure, type Failure } from '../../core/api';
import { useApp, useSession } from '../../core/app';
import { cronLabel, formatDate, formatPropertyValue, parseDate, relativeDay } from '../../core/dates';
import { setNodeProperty, updateNode } from '../../core/data/nodes';
import type { Node, NodeType, PropertyDef } from '../../core/data/records';
import { addNodePerson, nodePeople, removeNodePerson } from '../../core/data/relations';
import { canEditNode, canWriteSpace, isPrivateSpaceCode, propertyFormat, spaceLabel, spaceUsers, typeProperties, typeSchema, type Entry } from '../../core/rules';
import { openUrl } from '../../core/shell';
import { copyText } from '../../core/copy';
import { useLoad } from '../../frame/errors';
import {
  Alert,
  AvatarStack,
  Button,
  Card,
  DatePicker,
  Icon,
  isoDay,
  Menu,
  PersonAvatar,
  PropertyRow,
  textSize,
} from '../../frame/kit';
import { CONTACT_ACTIONS, isContactFormat, type ContactFormat } from './contact';
import { withTimeOfDay } from '../tasks/deadline';

type ActionRunner = (action: () => Promise<unknown>) => void;

function hasValue(value: unknown): boolean {
  return value !== null && value !== undefined && value !== '' && !(Array.isArray(value) && value.length === 0);
}

const popup = { position: 'absolute', top: '100%', left: 0, zIndex: 30, marginTop: 4 } as const;
/** The least room kept between an open calendar and the window's edge. */
const CALENDAR_MARGIN = 8;

/** A value that opens its menu or picker: one open at a time, any click elsewhere closes it. */
function MenuToggle({ menuKey, popup: kind, onOpen, children, style }: { menuKey: string; popup: 'menu' | 'dialog'; onOpen?: () => void; children: ReactNode; style?: CSSProperties }) {
  const { menu, set } = useApp();
  const open = menu === menuKey;
  return (
    <button
      type="button"
      aria-haspopup={kind}
      aria-expanded={open}
      onClick={(event) => {
        event.stopPropagation();
        if (!open) onOpen?.();
        set({ menu: open ? null : menuKey });
      }}
      style={{ display: 'inline-flex', alignItems: 'center', gap: 6, background: 'none', border: 0, padding: 0, font: 'inherit', color: 'inherit', cursor: 'pointer', textAlign: 'left', ...style }}
    >
      {children}
    </button>
  );
}

/** The due date: picking a day keeps the time of day; the row shows the new value at once and the stored one after a failure. */
export function DeadlineRow({ node, label, reload, first = false }: { node: Node; label: string; reload: () => void; first?: boolean }) {
  const { menu, set } = useApp();
  const [shown, setShown] = useState<{ value: string | null } | null>(null);
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState<Failure | null>(null);
  const value = shown ? shown.value : node.planned_at;
  const open = menu === 'echeance';
  const write = (next: string | null) => {
    set({ menu: null });
    setShown({ value: next });
    setSaving(true);
    setFailed(null);
    updateNode(node.id, { planned_at: next }).then(
      () => {
        setSaving(false);
        reload();
      },
      (error: unknown) => {
        setSaving(false);
        setShown(null);
        setFailed(failure(error));
      },
    );
  };
  const day = value ? relativeDay(value) : null;
  // Once open, the calendar is kept inside the window and brought into view: in a narrow side pane, or under a
  // row near the bottom of one, it would be cut off.
  const placeCalendar = useCallback((element: HTMLDivElement | null) => {
    if (!element) return;
    const overflow = element.getBoundingClientRect().right - (window.innerWidth - CALENDAR_MARGIN);
    if (overflow > 0) element.style.left = `${-overflow}px`;
    element.scrollIntoView?.({ block: 'nearest' });
  }, []);
  return (
    <div style={{ position: 'relative' }}>
      <PropertyRow
        first={first}
        label={label}
        late={day?.late}
        rel={day?.text}
        value={
          <MenuToggle menuKey="echeance" popup="dialog">
            <Icon name="calendar" size={16} />
            {saving ? 'Enregistrement…' : value ? formatDate(value) : 'Ajouter une échéance'}
          </MenuToggle>
        }
      />
      {open && (
        <div ref={placeCalendar} style={popup} onClick={(event) => event.stopPropagation()}>
          <DatePicker
            value={value ? localDay(value) : null}
            onPick={(picked) => write(withTimeOfDay(picked, node.planned_at))}
            onClear={value ? () => write(null) : undefined}
            onCancel={() => set({ menu: null })}
          />
        </div>
      )}
      {failed && (
        <div role="alert" style={{ color: 'var(--danger)', fontSize: textSize('xs') }}>
          {failed.message}
        </div>
      )}
    </div>
  );
}

function localDay(value: string): string | null {
  const date = parseDate(value);
  return Number.isNaN(date.getTime()) ? null : isoDay(date);
}

export function EnumPropertyRow({ node, property, run, reload, first = false }: { node: Node; property: Entry<PropertyDef>; run: ActionRunner; reload: () => void; first?: boolean }) {
  const { menu, set } = useApp();
  const menuKey = `propriete:${property.key}`;
  const open = menu === menuKey;
  const value = node.properties?.[property.key];
  const current = typeof value === 'string' && value ? value : null;
  const options = (property.enum as unknown[] | undefined)?.filter((option): option is string => typeof option === 'string') ?? [];
  const pick = (next: string | null) => {
    set({ menu: null });
    run(() => setNodeProperty(node.id, property.key, next).then(reload));
  };
  return (
    <div style={{ position: 'relative' }}>
      <PropertyRow
        first={first}
        label={property.label ?? property.key}
        quiet={!current}
        value={
          <MenuToggle menuKey={menuKey} popup="menu" style={{ gap: 4 }}>
            {current ?? 'Non renseigné'}
            <Icon name="chevron-down" size={14} />
          </MenuToggle>
        }
      />
      {open && (
        <div style={popup}>
          <Menu
            groups={[
              {
                items: [
                  ...options.map((option) => ({ label: option === current ? <strong>{option}</strong> : option, onClick: () => pick(option) })),
                  { label: 'Non renseigné', onClick: () => pick(null) },
                ],
              },
            ]}
          />
        </div>
      )}
    </div>
  );
}

/** A phone, address, mail address or site: a menu to open it with the system or copy it. */
export function ContactValue({ format, propertyKey, value }: { format: ContactFormat; propertyKey: string; value: string }) {
  const { menu, set } = useApp();
  const [copied, setCopied] = useState<boolean | null>(null);
  const menuKey = `contact:${propertyKey}:${value}`;
  const open = menu === menuKey;
  const action = CONTACT_ACTIONS[format];
  const link = action.link(value, navigator.userAgent);
  const items = [
    ...(link ? [{ icon: <Icon name={action.icon} size={16} />, label: action.openLabel, onClick: () => { set({ menu: null }); openUrl(link); } }] : []),
    {
      icon: <Icon name={copied === null ? 'copy' : copied ? 'check' : 'circle-alert'} size={16} />,
      label: copied === null ? action.copyLabel : copied ? 'Copié' : 'La copie a échoué',
      onClick: () => void copyText(value).then(() => setCopied(true), () => setCopied(false)),
    },
  ];
  return (
    <span style={{ position: 'relative', display: 'inline-block' }}>
      <MenuToggle menuKey={menuKey} popup="menu" onOpen={() => setCopied(null)} style={{ display: 'inline', color: 'var(--accent)', textDecoration: 'underline dashed', textUnderlineOffset: 3 }}>
        {value}
      </MenuToggle>
      {open && (
        <div style={popup} onClick={(event) => event.stopPropagation()}>
          <Menu groups={[{ items }]} />
        </div>
      )}
    </span>
  );
}

function personName(ref: ReturnType<typeof useApp>['reference'], id: string): string {
  const user = ref.users.find((candidate) => candidate.id === id);
  return user?.name || user?.email || 'Quelqu’un';
}

/** Why nobody can be added, or null when someone can. */
export function followersLock(app: Pick<ReturnType<typeof useApp>, 'reference' | 'me'>, node: Pick<Node, 'workspace' | 'run_as'>): string | null {
  const { reference, me } = app;
  const editable = canEditNode(reference, node, me.id);
  if (editable && spaceUsers(reference, node.workspace).length >= 2) return null;
  const space = spaceLabel(reference, node.workspace, me.id);
  if (!canWriteSpace(reference, me.id, node.workspace)) return `Vous n’avez que la lecture dans « ${space} »`;
  if (isPrivateSpaceCode(reference, node.workspace)) return 'Document personnel : vous seul y avez accès';
  if (editable) return `Personne d’autre n’a accès à « ${space} »`;
  return 'Seul celui au nom de qui elle s’exécute modifie ses destinataires';
}

export function FollowersRow({ node, reload, first = false }: { node: Node; reload: () => void; first?: boolean }) {
  const app = useApp();
  const { reference, me, mobile, menu, set } = app;
  const followers = useLoad(() => nodePeople(node.id), [node.id, node.workspace]);
  const [expanded, setExpanded] = useState(false);
  const [lockShown, setLockShown] = useState(false);
  const [changeFailed, setChangeFailed] = useState<Failure | null>(null);
  const ids = followers.data ?? [];
  const lock = followersLock(app, node);
  const open = menu === 'suivi';
  const space = spaceLabel(reference, node.workspace, me.id);
  const change = (userId: string, follow: boolean) => {
    setChangeFailed(null);
    (follow ? addNodePerson(node.id, userId, me.id) : removeNodePerson(node.id, userId)).then(
      () => {
        followers.reload();
        reload();
      },
      (error: unknown) => setChangeFailed(failure(error)),
    );
  };
  const name = (id: string) => (id === me.id ? 'Vous' : personName(reference, id));
  const members = spaceUsers(reference, node.workspace).sort((a, b) => (a.id === me.id ? -1 : b.id === me.id ? 1 : 0));
  let summary: ReactNode = 'Personne';
  if (ids.length === 1) summary = name(ids[0]!);
  else if (ids.length > 1) summary = `${ids.length} personnes`;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 6, position: 'relative' }}>
      <PropertyRow
        first={first}
        label="Suivi par"
        value={
          <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8, flexWrap: 'wrap' }}>
            {ids.length > 0 && <AvatarStack people={ids.map((id) => ({ name: personName(reference, id) }))} size={24} max={mobile ? 2 : 3} />}
            {ids.length === 0 ? (
              <span>Personne</span>
            ) : (
              <button type="button" aria-expanded={expanded} onClick={() => setExpanded(!expanded)} style={{ background: 'none', border: 0, padding: 0, font: 'inherit', color: 'inherit', cursor: 'pointer' }}>
                {summary}
              </button>
            )}
            <button
              type="button"
              aria-disabled={lock !== null}
              aria-label={lock ?? 'Ajouter quelqu’un'}
              aria-haspopup={lock ? undefined : 'menu'}
              aria-expanded={lock ? undefined : open}
              onClick={(event) => {
                event.stopPropagation();
                if (lock) setLockShown(true);
                else set({ menu: open ? null : 'suivi' });
              }}
              style={{ background: 'none', border: 0, padding: 0, cursor: 'pointer', opacity: lock ? 0.4 : 1, color: 'var(--accent)', display: 'inline-flex' }}
            >
              <Icon name="plus" size={18} />
            </button>
          </span>
        }
      />
      {lock && lockShown && (
        <div style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
          <Icon name="lock" size={14} />
          {lock}.
        </div>
      )}
      {expanded && ids.length > 0 && (
        <ul style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 4 }}>
          {ids.map((id) => (
            <li key={id} style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
              <PersonAvatar name={personName(reference, id)} size={24} />
              <span style={{ flex: 1 }}>
                {personName(reference, id)}
                {id === me.id ? ' — vous' : ''}
              </span>
              {!lock && (
                <Button variant="ghost" size="sm" onClick={() => change(id, false)}>
                  {id === me.id ? 'Me retirer' : 'Retirer'}
                </Button>
              )}
            </li>
          ))}
        </ul>
      )}
      {open && !lock && (
        <div style={{ ...popup, top: 40 }}>
          <Menu
            groups={[
              {
                label: `Ont accès à « ${space} »`,
                items: members.map((member) => {
                  const following = ids.includes(member.id);
                  return {
                    icon: <Icon name={following ? 'check' : 'user'} size={16} />,
                    label: `${member.name || member.email}${member.id === me.id ? ' — vous' : ''}`,
                    onClick: () => change(member.id, !following),
                  };
                }),
              },
            ]}
          />
        </div>
      )}
      {followers.failed && <Alert onRetry={followers.failed.retry ? followers.reload : undefined}>{followers.failed.message}</Alert>}
      {changeFailed && <Alert>{changeFailed.message}</Alert>}
    </div>
  );
}

/** The properties card. */
export function PropertiesSection({ node, type, run, reload }: { node: Node; type: NodeType | undefined; run: ActionRunner; reload: () => void }) {
  const { reference, me } = useSession();
  const editable = canEditNode(reference, node, me.id);
  const schema = typeSchema(type);
  const rows: ((first: boolean) => ReactNode)[] = [];
  const plannedLabel = schema.planned_label;
  if (plannedLabel) {
    rows.push((first) =>
      editable ? (
        <DeadlineRow key="planned_at" first={first} node={node} label={plannedLabel} reload={reload} />
      ) : (
        <PropertyRow key="planned_at" first={first} label={plannedLabel} value={node.planned_at ? formatDate(node.planned_at) : 'Non définie'} />
      ),
    );
  }
  if (type?.behaviors?.schedulable) {
    rows.push((first) => <PropertyRow key="cron" first={first} label="Exécutée" value={cronLabel(node.cron, true)} />);
    const runner = node.run_as ? reference.users.find((user) => user.id === node.run_as) : undefined;
    rows.push((first) =>
      <PropertyRow
        key="run_as"
        first={first}
        label="au nom de"
        quiet={!node.run_as}
        value={
          node.run_as ? (
            <span style={{ display: 'inline-flex', alignItems: 'center', gap: 6 }}>
              <PersonAvatar name={runner?.name ?? ''} size={22} />
              {node.run_as === me.id ? 'Vous' : runner?.name || 'Quelqu’un'}
            </span>
          ) : (
            'qui la mettra en service'
          )
        }
      />,
    );
  }
  for (const property of typeProperties(type)) {
    if (property.hidden) continue;
    const value = node.properties?.[property.key];
    const format = propertyFormat(property);
    const pickable = Array.isArray(property.enum) && (format === undefined || format === 'text') && !property.immutable && editable;
    if (pickable) {
      rows.push((first) => <EnumPropertyRow key={property.key} first={first} node={node} property={property} run={run} reload={reload} />);
      continue;
    }
    if (!hasValue(value)) continue;
    const label = property.label ?? property.key;
    if (isContactFormat(format)) {
      const values = (Array.isArray(value) ? value : [value]).map(String);
      rows.push((first) =>
        <PropertyRow
          key={property.key}
          first={first}
          label={label}
          value={
            <span style={{ display: 'inline-flex', flexDirection: 'column', gap: 4 }}>
              {values.map((item) => (
                <ContactValue key={item} format={format} propertyKey={property.key} value={item} />
              ))}
            </span>
          }
        />,
      );
      continue;
    }
    rows.push((first) =>
      <PropertyRow
        key={property.key}
        first={first}
        label={label}
        locked={property.immutable === true}
        mono={format === 'integer' || format === 'number'}
        value={formatPropertyValue(value, format, reference.users)}
      />,
    );
  }
  rows.push((first) => <FollowersRow key="followers" first={first} node={node} reload={reload} />);
  return (
    <Card padding="8px 20px 10px">
      <div style={{ display: 'flex', flexDirection: 'column' }}>{rows.map((row, index) => row(index === 0))}</div>
    </Card>
  );
}
