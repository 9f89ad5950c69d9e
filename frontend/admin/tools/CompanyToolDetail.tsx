// The page of one tool server: how the instance connects to it, and which of its actions the assistant and
// outside assistants may use.
import { useState, type ReactNode } from 'react';
import {
  approveMcpTools,
  deleteMcpInstallation,
  disconnectMcpAccount,
  discoverMcpInstallation,
  putMcpCredential,
  putMcpToolExposure,
  putMcpToolsExposure,
  registerMcpInstallation,
  startConnection,
  updateMcpInstallation,
  type McpAdministration,
  type McpInstallation,
} from '../../core/integrations';
import { useAction } from '../../frame/errors';
import { ActionMenu, Alert, Button, ConfirmDialog, Icon, Paragraph, PasswordField, Row, Section, TextField } from '../../frame/kit';
import { AccessPill, ColumnSwitches, McpLine, StatePill, ToolHeader, ToolLogo, ToolPageFrame, ToolSwitch } from './kit';
import { NOBODY_YET, isMcpOpen, isMcpSwitchable } from './rules';
import { SetupRow } from './ToolSetup';
import { usePersonalKeyAttempt, type KeyFailure } from './PersonalKeyForm';

type Options = McpAdministration['options'];

const labelOf = (choices: readonly { value: string; label: string }[], value: string) => choices.find((choice) => choice.value === value)?.label ?? value;

/** The notice an action answered with, when it carries one. */
function noticeOf(answer: unknown): { tone?: string; message: string } | null {
  const notice = (answer as { notice?: unknown } | null)?.notice;
  return notice && typeof (notice as { message?: unknown }).message === 'string' ? (notice as { tone?: string; message: string }) : null;
}

function Notice({ notice }: { notice: { tone?: string; message: string } | null | undefined }) {
  if (!notice) return null;
  return notice.tone === 'error' ? <Alert>{notice.message}</Alert> : <Paragraph>{notice.message}</Paragraph>;
}

function CredentialForm({ installation, busy, personal, save }: { installation: McpInstallation; busy: boolean; personal: boolean; save: (values: Record<string, string>) => void }) {
  const oauth = installation.auth_mode === 'oauth2';
  const [clientId, setClientId] = useState('');
  const [secret, setSecret] = useState('');
  const ready = oauth ? clientId.trim() !== '' : secret.trim() !== '';
  const send = () => {
    const values: Record<string, string> = oauth ? { client_id: clientId.trim() } : { api_key: secret.trim() };
    if (oauth && secret.trim()) values.client_secret = secret.trim();
    setSecret('');
    save(values);
  };
  return (
    <div className="tool-setup-form">
      {oauth && <TextField label="Identifiant de l’application" value={clientId} onChange={(event) => setClientId(event.target.value)} />}
      <PasswordField
        label={oauth ? 'Secret de l’application (si nécessaire)' : personal ? 'Votre clé personnelle' : 'Clé du compte partagé'}
        name="kelvo-mcp-credential"
        value={secret}
        onChange={(event) => setSecret(event.target.value)}
      />
      <div>
        <Button disabled={!ready || busy} onClick={send}>
          Enregistrer l’accès
        </Button>
      </div>
    </div>
  );
}

/** The person's own key for a tool server, with the code its provider may ask before keeping it. */
function PersonalKeyAccess({ installation, busy, onSaved }: { installation: McpInstallation; busy: boolean; onSaved: () => void }) {
  const [failure, setFailure] = useState<KeyFailure | null>(null);
  const attempt = usePersonalKeyAttempt({ provider: installation.key, vendor: installation.label, failure, setFailure, onSaved, onReload: onSaved });
  return (
    <>
      <CredentialForm installation={installation} busy={busy || attempt.running || attempt.challenged} personal save={({ api_key: key = '' }) => attempt.send({ key })} />
      {failure && !attempt.challenged && <Alert>{failure.failed.message}</Alert>}
      {attempt.dialog}
    </>
  );
}

function McpToolAccess({ installation, busy, act, mobile }: { installation: McpInstallation; busy: boolean; act: (work: () => Promise<unknown>) => void; mobile: boolean }) {
  const tools = installation.tools;
  const names = tools.map((tool) => tool.name);
  const approved = tools.filter((tool) => tool.approved).map((tool) => tool.name);
  const switchable = tools.filter((tool) => tool.external_state && isMcpSwitchable(tool.external_state));
  const width = mobile ? 70 : 94;
  return (
    <Section size="lg" label="Accès à l’outil">
      <Paragraph size="sm">Les actions qui apparaissent après le premier branchement restent désactivées.</Paragraph>
      <ColumnSwitches
        busy={busy}
        mobile={mobile}
        columns={[
          {
            title: 'Dans Kelvo',
            suffix: 'dans Kelvo',
            all: tools.length ? { on: approved.length === tools.length, onChange: (on) => act(() => approveMcpTools(installation.key, on ? names : [])) } : undefined,
          },
          {
            title: 'MCP',
            suffix: 'pour le MCP',
            all: tools.length
              ? {
                  on: switchable.length > 0 && switchable.every((tool) => isMcpOpen(tool.external_state!)),
                  disabled: switchable.length === 0,
                  onChange: (open) => act(() => putMcpToolsExposure(installation.key, open ? switchable.map((tool) => tool.name) : names, open)),
                }
              : undefined,
          },
        ]}
      />
      {tools.length === 0 ? (
        <Paragraph>Les actions apparaîtront après la découverte des outils.</Paragraph>
      ) : (
        <div>
          {tools.map((tool, at) => {
            const state = tool.external_state ?? { locked: 'État indisponible' };
            return (
              <Row
                key={tool.name}
                title={tool.label ?? tool.name}
                minHeight={52}
                padding="8px 0"
                last={at === tools.length - 1}
                trailing={
                  <span style={{ display: 'flex', gap: mobile ? 8 : 16 }}>
                    <span style={{ width, display: 'flex', justifyContent: 'center' }}>
                      <ToolSwitch
                        on={tool.approved}
                        disabled={busy}
                        label={tool.name}
                        onChange={(on) => act(() => approveMcpTools(installation.key, on ? [...approved, tool.name] : approved.filter((name) => name !== tool.name)))}
                      />
                    </span>
                    <span style={{ width, display: 'flex', justifyContent: 'center' }}>
                      <McpLine
                        busy={busy}
                        line={{ key: tool.name, label: tool.label ?? tool.name, state, onToggle: () => act(() => putMcpToolExposure(installation.key, tool.name, !state.on)) }}
                      />
                    </span>
                  </span>
                }
              />
            );
          })}
        </div>
      )}
      <Paragraph size="sm">Chaque utilisateur choisit ensuite ce qu’il ouvre au MCP, dans les limites autorisées ici.</Paragraph>
    </Section>
  );
}

export interface CompanyToolDetailProps {
  installation: McpInstallation;
  options: Options;
  refresh: () => void;
  back: () => void;
  mobile: boolean;
  notice: ReactNode;
}

export default function CompanyToolDetail({ installation, options, refresh, back, mobile, notice }: CompanyToolDetailProps) {
  const action = useAction();
  const [actionNotice, setActionNotice] = useState<{ tone?: string; message: string } | null>(null);
  const [editing, setEditing] = useState(false);
  const [name, setName] = useState(installation.label);
  const [deleting, setDeleting] = useState(false);
  const actions = installation.actions;
  const workspace = installation.workspace ? (options.workspaces.find((entry) => entry.id === installation.workspace)?.name ?? installation.workspace) : null;

  const act = (work: () => Promise<unknown>, keepNotice = false) =>
    action.run(async () => {
      setActionNotice(null);
      const answer = await work();
      if (keepNotice) setActionNotice(noticeOf(answer));
      refresh();
    });

  return (
    <ToolPageFrame backText="Outils de l’entreprise" onBack={back}>
      {notice}
      <ToolHeader
        icon={installation.logo_url || installation.icon_url ? <ToolLogo image={installation.logo_url ?? installation.icon_url} icon="plug" size={44} /> : <Icon name="plug" tile tileSize={44} size={23} />}
        title={installation.label}
        tag={<StatePill state={installation.state} />}
        subtitle={`${labelOf(options.connection_modes, installation.connection_mode)}${workspace ? ` · ${workspace}` : ''}`}
        action={
          installation.provenance === 'legacy' ? undefined : (
            <ActionMenu
              label={`Actions sur ${installation.label}`}
              groups={[{ items: [{ icon: <Icon name="trash-2" size={16} color="var(--danger)" />, label: 'Supprimer', onClick: () => setDeleting(true) }] }]}
            />
          )
        }
      />
      {action.failed && <Alert>{action.failed.message}</Alert>}
      <Notice notice={actionNotice} />
      <Notice notice={installation.notice} />
      <Section
        size="lg"
        label="Branchement"
        action={!editing ? <Button variant="plain" size="sm" onClick={() => setEditing(true)}>Modifier</Button> : undefined}
      >
        {editing ? (
          <div className="tool-setup-form">
            <TextField label="Nom de l’outil" value={name} onChange={(event) => setName(event.target.value)} />
            <Paragraph size="sm">Pour changer de serveur, de mode de connexion ou de workspace, ajoutez une nouvelle installation.</Paragraph>
            <div style={{ display: 'flex', gap: 10 }}>
              <Button
                disabled={!name.trim() || action.busy}
                onClick={() => {
                  setEditing(false);
                  act(() => updateMcpInstallation(installation.key, { label: name.trim(), blurb: installation.blurb ?? null }));
                }}
              >
                Enregistrer
              </Button>
              <Button variant="plain" onClick={() => { setName(installation.label); setEditing(false); }}>
                Annuler
              </Button>
            </div>
          </div>
        ) : (
          <>
            <div>
              <SetupRow label="Mode" mobile={mobile} narrowWidth={90}>{labelOf(options.auth_modes, installation.auth_mode)}</SetupRow>
              <SetupRow label="État" mobile={mobile} narrowWidth={90}><StatePill state={installation.state} /></SetupRow>
              <SetupRow label="Pour qui" mobile={mobile} narrowWidth={90}>{installation.access ? <AccessPill access={installation.access} /> : NOBODY_YET}</SetupRow>
              <SetupRow label="Allumage" mobile={mobile} narrowWidth={90}>
                <ToolSwitch on={installation.enabled} disabled={action.busy} label={`${installation.label} pour l’entreprise`} onChange={(on) => act(() => updateMcpInstallation(installation.key, { enabled: on }))} />
              </SetupRow>
            </div>
            <div className="ds-wrap ds-gap-10">
              {actions.connect && <Button onClick={() => act(() => startConnection(installation.key))} disabled={action.busy}>Brancher le compte</Button>}
              {actions.discover && <Button variant="plain" onClick={() => act(() => discoverMcpInstallation(installation.key))} disabled={action.busy}>Découvrir les outils</Button>}
              {actions.register && <Button variant="plain" onClick={() => act(() => registerMcpInstallation(installation.key))} disabled={action.busy}>Configurer la connexion automatique</Button>}
              {actions.disconnect && <Button variant="plain" onClick={() => act(async () => { await disconnectMcpAccount(installation.key); }, true)} disabled={action.busy}>Débrancher le compte partagé</Button>}
            </div>
            <details className="tool-guide">
              <summary>Détails de connexion</summary>
              <Paragraph size="sm">{installation.url}</Paragraph>
              <Paragraph size="sm">{labelOf(options.auth_modes, installation.auth_mode)}</Paragraph>
            </details>
            {actions.replace_registration && (
              <div>
                <Paragraph size="sm">Après ce remplacement, chaque personne devra rebrancher son compte.</Paragraph>
                <Button variant="plain" onClick={() => act(() => registerMcpInstallation(installation.key, true))} disabled={action.busy}>Remplacer la configuration de connexion</Button>
              </div>
            )}
            {actions.credential &&
              (installation.auth_mode === 'oauth2' ? (
                <details className="tool-guide">
                  <summary>Configurer une application OAuth manuellement</summary>
                  <Paragraph size="sm">Si vous disposez déjà d’une application OAuth chez le fournisseur, renseignez ses identifiants ici.</Paragraph>
                  <CredentialForm installation={installation} busy={action.busy} personal={false} save={(values) => act(() => putMcpCredential(installation.key, values))} />
                </details>
              ) : (
                <CredentialForm installation={installation} busy={action.busy} personal={false} save={(values) => act(() => putMcpCredential(installation.key, values))} />
              ))}
            {actions.personal_key && <PersonalKeyAccess installation={installation} busy={action.busy} onSaved={refresh} />}
          </>
        )}
      </Section>
      <McpToolAccess installation={installation} busy={action.busy} act={act} mobile={mobile} />
      <ConfirmDialog
        open={deleting}
        onClose={() => setDeleting(false)}
        title={`Supprimer ${installation.label} ?`}
        confirmLabel="Supprimer l’outil"
        danger
        onConfirm={() => {
          setDeleting(false);
          action.run(async () => {
            await deleteMcpInstallation(installation.key);
            refresh();
            back();
          });
        }}
      >
        L’outil disparaît pour toute l’entreprise : ses comptes branchés et leurs jetons sont effacés de Kelvo, et l’assistant ne s’en sert plus. Pour révoquer l’accès chez le fournisseur, faites-le aussi depuis son site. Vous pourrez l’ajouter à nouveau depuis le magasin.
      </ConfirmDialog>
    </ToolPageFrame>
  );
}
