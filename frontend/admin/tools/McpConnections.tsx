// The outside AIs connected to a person's Kelvo: automatic connections (by consent) and keys, each row
// renamed in place and revoked after a confirmation. A new key is held here to be shown once.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { failure, type Failure } from '../../core/api';
import { formatDate, formatDateTime } from '../../core/dates';
import {
  createMcpToken,
  deleteMcpClient,
  deleteMcpToken,
  loadMcpClients,
  loadMcpTokens,
  renameMcpClient,
  renameMcpToken,
} from '../../core/signin';
import { attempt, useAction } from '../../frame/errors';
import Unlink from 'lucide-react/icons/unlink';
import { Alert, ConfirmDialog, Icon, Row, registerIcons } from '../../frame/kit';

registerIcons({ Unlink });

export interface McpConnection {
  kind: 'auto' | 'key';
  id: string;
  name: string;
  sub: string;
}

interface ClientRecord {
  id: string;
  name?: string | null;
  client_name?: string;
  granted_at?: string;
  last_used_at?: string | null;
}

interface TokenRecord {
  id: string;
  name: string;
  created_at?: string;
  expires_at?: string;
}

/** The connections in the order shown: automatic ones first, then keys. */
export function mcpConnections(clients: readonly ClientRecord[], tokens: readonly TokenRecord[]): McpConnection[] {
  return [
    ...clients.map((client) => ({
      kind: 'auto' as const,
      id: client.id,
      name: client.name || client.client_name || '',
      sub: `Connexion automatique · accord du ${formatDate(client.granted_at ?? '')} · ${client.last_used_at ? `utilisé le ${formatDateTime(client.last_used_at)}` : 'jamais utilisé'}`,
    })),
    ...tokens.map((token) => ({
      kind: 'key' as const,
      id: token.id,
      name: token.name,
      sub: `Clé · créée le ${formatDate(token.created_at ?? '')} · expire le ${formatDate(token.expires_at ?? '')}`,
    })),
  ];
}

export interface McpConnectionsModel {
  items: McpConnection[] | null;
  loadFailed: Failure | null;
  reload: () => void;
  creating: boolean;
  setCreating: (creating: boolean) => void;
  freshKey: { id: string; token: string } | null;
  hideFreshKey: () => void;
  create: (name: string) => void;
  revoking: McpConnection | null;
  setRevoking: (item: McpConnection | null) => void;
  revoke: () => void;
  rename: (item: McpConnection, name: string) => Promise<void>;
  busy: boolean;
  failed: Failure | null;
}

export function useMcpConnections(): McpConnectionsModel {
  const [clients, setClients] = useState<ClientRecord[] | null>(null);
  const [tokens, setTokens] = useState<TokenRecord[] | null>(null);
  const [loadFailed, setLoadFailed] = useState<Failure | null>(null);
  const [creating, setCreating] = useState(false);
  const [freshKey, setFreshKey] = useState<{ id: string; token: string } | null>(null);
  const [revoking, setRevoking] = useState<McpConnection | null>(null);
  const action = useAction();

  const reload = useCallback(async () => {
    const [loadedClients, loadedTokens] = await Promise.all([attempt(loadMcpClients()), attempt(loadMcpTokens())]);
    setLoadFailed(loadedClients.failed ?? loadedTokens.failed ?? null);
    if (loadedClients.ok) setClients(loadedClients.ok as ClientRecord[]);
    if (loadedTokens.ok) setTokens(loadedTokens.ok as TokenRecord[]);
  }, []);

  useEffect(() => {
    void reload();
  }, [reload]);

  const create = useCallback(
    (name: string) =>
      action.run(async () => {
        const created = (await createMcpToken(name.trim())) as { id: string; token: string };
        setFreshKey({ id: created.id, token: created.token });
        setCreating(false);
        await reload();
      }),
    [action.run, reload],
  );

  const revoke = useCallback(() => {
    const item = revoking;
    if (!item) return;
    setRevoking(null);
    action.run(async () => {
      await (item.kind === 'auto' ? deleteMcpClient(item.id) : deleteMcpToken(item.id));
      if (item.kind === 'key') setFreshKey((fresh) => (fresh?.id === item.id ? null : fresh));
      await reload();
    });
  }, [action.run, reload, revoking]);

  const rename = useCallback(
    async (item: McpConnection, name: string) => {
      await (item.kind === 'auto' ? renameMcpClient(item.id, name) : renameMcpToken(item.id, name));
      await reload();
    },
    [reload],
  );

  return {
    items: clients && tokens ? mcpConnections(clients, tokens) : null,
    loadFailed,
    reload: () => void reload(),
    creating,
    setCreating,
    freshKey,
    hideFreshKey: () => setFreshKey(null),
    create,
    revoking,
    setRevoking,
    revoke,
    rename,
    busy: action.busy,
    failed: action.failed,
  };
}

/** The name of a connection, renamed in place: Enter or leaving the field saves, Escape keeps the old name. */
function EditableName({ item, rename }: { item: McpConnection; rename: (name: string) => Promise<void> }) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(item.name);
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const focusButtonAfter = useRef(false);
  const cancelled = useRef(false);

  const start = () => {
    setDraft(item.name);
    setFailed(null);
    setEditing(true);
  };

  useEffect(() => {
    if (editing && !saving) input.current?.focus();
    if (!editing && focusButtonAfter.current) {
      focusButtonAfter.current = false;
      button.current?.focus();
    }
  }, [editing, saving]);

  const finish = async () => {
    if (cancelled.current) {
      cancelled.current = false;
      setEditing(false);
      return;
    }
    const name = draft.trim();
    if (!name || name === item.name) {
      setEditing(false);
      return;
    }
    setSaving(true);
    try {
      await rename(name);
      setEditing(false);
    } catch (error) {
      setFailed(failure(error).message);
      focusButtonAfter.current = false;
    } finally {
      setSaving(false);
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      focusButtonAfter.current = true;
      event.currentTarget.blur();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      cancelled.current = true;
      focusButtonAfter.current = true;
      event.currentTarget.blur();
    }
  };

  if (!editing) {
    return (
      <button
        ref={button}
        type="button"
        className="mcp-connection-name editable-title"
        title="Double-cliquer pour renommer"
        aria-label={`Renommer ${item.name}`}
        onDoubleClick={start}
        onPointerUp={(event) => {
          if (event.pointerType === 'touch') start();
        }}
        onClick={(event) => {
          if (event.detail === 0) start();
        }}
        style={{ border: 0, background: 'transparent', font: 'inherit', color: 'inherit', textAlign: 'left', cursor: 'text', marginLeft: -6 }}
      >
        {item.name}
      </button>
    );
  }
  return (
    <span className="ds-column ds-gap-6">
      <input
        ref={input}
        className="mcp-connection-name editable-title-input"
        aria-label={`Nom de ${item.name}`}
        value={draft}
        maxLength={100}
        spellCheck={false}
        readOnly={saving}
        onChange={(event) => setDraft(event.target.value)}
        onKeyDown={onKeyDown}
        onBlur={() => void finish()}
      />
      {saving && <span className="tool-secondary">Enregistrement…</span>}
      {failed && <Alert>{failed}</Alert>}
    </span>
  );
}

export function McpConnectionRow({ item, last, onRevoke, rename }: { item: McpConnection; last: boolean; onRevoke: () => void; rename: (name: string) => Promise<void> }) {
  return (
    <Row
      leading={<Icon name={item.kind === 'auto' ? 'link' : 'key-round'} tile tileSize={36} size={18} />}
      title={<EditableName item={item} rename={rename} />}
      subtitle={item.sub}
      trailing={
        <button
          type="button"
          className="ds-icon-button"
          aria-label={`Débrancher ${item.name}`}
          title={`Débrancher ${item.name}`}
          onClick={onRevoke}
          style={{ width: 36, height: 36, display: 'grid', placeItems: 'center', border: 0, borderRadius: 'var(--radius-sm)', background: 'transparent', color: 'var(--danger)', cursor: 'pointer' }}
        >
          <Icon name="unlink" size={18} />
        </button>
      }
      minHeight={56}
      last={last}
    />
  );
}

export function RevokeConfirmation({ model }: { model: McpConnectionsModel }) {
  const item = model.revoking;
  return (
    <ConfirmDialog
      open={item !== null}
      onClose={() => model.setRevoking(null)}
      danger
      title={item ? `Débrancher « ${item.name} » ?` : ''}
      confirmLabel="Débrancher"
      onConfirm={model.revoke}
    >
      {item?.kind === 'key'
        ? 'La clé cesse de marcher tout de suite : l’outil qui s’en sert perd l’accès à vos documents.'
        : `${item?.name ?? ''} perdra l’accès à vos documents dès sa prochaine demande. Pour le rebrancher, il faudra de nouveau votre accord.`}
    </ConfirmDialog>
  );
}
