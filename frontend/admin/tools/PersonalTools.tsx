// "Ses outils": the tools a person's assistant uses, company tools to switch on or off for oneself, and the
// accounts and keys the person connects. The selected tool lives in the route (`outils` with the tool's key).
import { Suspense, lazy, useCallback, useEffect, useState, type ReactNode } from 'react';
import { useApp, useNavigation } from '../../core/app';
import { formatDate } from '../../core/dates';
import {
  deletePersonalKey,
  disableModule,
  disconnectProvider,
  enableModule,
  loadConnections,
  renamePersonalKey,
  setMcpToolEnabled,
  setMcpToolExposure,
  startConnection,
  type ProviderConnection,
} from '../../core/integrations';
import { attempt, useAction } from '../../frame/errors';
import {
  Alert,
  Button,
  Card,
  ConfirmDialog,
  Paragraph,
  Row,
  Section,
  StatusPill,
  Tag,
  Text,
  textSize,
} from '../../frame/kit';
import { ColumnSwitches, ConnectReturnNotice, StatePill, ToolHeader, ToolLogo, ToolPageFrame, ToolSwitch, ToolTable, type ToolTableRow } from './kit';
import { PersonalMcpFold } from './McpGrants';
import { PersonalKeyForm, type KeyFailure } from './PersonalKeyForm';
import { listedGroups, mcpKeyOf, moduleStateOf, toolGroups, type PersonalModule, type ToolGroup } from './personalSources';
import { isMcpOpen, mcpStateOf, modulePhrase, moduleTitle } from './rules';
import { useMcpChoices, type McpChoices } from './useMcpChoices';

const ConnectedMailboxes = lazy(() => import('../boxes/ConnectedMailboxes'));

interface Actions {
  busy: boolean;
  run: (work: () => Promise<unknown>) => void;
  reload: () => void;
}

function logoOf(group: ToolGroup, size = 34): ReactNode {
  return <ToolLogo image={group.icon_url} logo={group.provider ?? group.key} icon={group.icon ?? 'wrench'} size={size} />;
}

function whoLabel(group: ToolGroup): string {
  if (group.state.who === 'me') return 'Vous';
  return group.provider ? 'Votre entreprise' : 'Livré avec Kelvo';
}

function subLine(group: ToolGroup): string {
  if (group.modules.length > 1) {
    const on = group.modules.filter((module) => module.usable).length;
    return `${group.modules.map((module) => module.label).join(', ')} · ${on} allumé${on > 1 ? 's' : ''} sur ${group.modules.length}`;
  }
  return group.modules[0]?.blurb ?? '';
}

function isOpenToMcp(group: ToolGroup, choices: McpChoices): boolean {
  return group.modules.some((module) => {
    const key = mcpKeyOf(module);
    return key !== null && isMcpOpen(mcpStateOf(choices.personal, key));
  });
}

/** A ready tool with one module and no actions of its own is titled by what it does. */
function isSingleAction(group: ToolGroup): boolean {
  return group.state.who === 'ready' && !group.state.always && group.modules.length === 1 && !group.modules[0]!.mcp_tools;
}

const isOAuth = (group: ToolGroup) => group.kind === 'oauth2';

// ---- Connections

function DisconnectDialog({ open, title, text, onClose, onConfirm }: { open: boolean; title: string; text: string; onClose: () => void; onConfirm: () => void }) {
  return (
    <ConfirmDialog open={open} onClose={onClose} danger title={title} confirmLabel="Débrancher" onConfirm={onConfirm}>
      {text}
    </ConfirmDialog>
  );
}

function AccountConnection({ group, actions, another = false, instance = null }: { group: ToolGroup; actions: Actions; another?: boolean; instance?: string | null }) {
  const [changing, setChanging] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [failure, setFailure] = useState<KeyFailure | null>(null);
  const provider = group.provider ?? group.key;
  const oauth = isOAuth(group);
  const connect = (again: boolean) => actions.run(async () => {
    await startConnection(provider, again);
    actions.reload();
  });
  const keyForm = (submitLabel: string, onCancel?: () => void) => (
    <PersonalKeyForm
      tool={group}
      submitLabel={submitLabel}
      failure={failure}
      setFailure={setFailure}
      onReload={actions.reload}
      onSaved={() => {
        setChanging(false);
        actions.reload();
      }}
      onCancel={onCancel}
    />
  );
  if (group.state.needsSetup) {
    return (
      <Section label={`Brancher ${group.label}`} size="lg">
        {oauth ? (
          <>
            <Paragraph>{group.vendor} vous demande votre accord, puis vous ramène ici.</Paragraph>
            <span>
              <Button disabled={actions.busy} onClick={() => connect(false)}>
                Brancher mon compte {group.vendor}
              </Button>
            </span>
          </>
        ) : (
          keyForm('Brancher')
        )}
      </Section>
    );
  }
  const labelWidth = 118;
  const first = group.modules[0];
  return (
    <Section label="Branchement" size="lg">
      <div className="ds-wrap ds-gap-8">
        {oauth && group.state.missing.length > 0 && (
          <Button variant="plain" size="sm" disabled={actions.busy} onClick={() => connect(false)}>
            Rebrancher
          </Button>
        )}
        {another && (
          <Button variant="plain" size="sm" disabled={actions.busy} onClick={() => connect(true)}>
            Ajouter un autre compte
          </Button>
        )}
        {!oauth && !changing && (
          <Button variant="plain" size="sm" disabled={actions.busy} onClick={() => setChanging(true)}>
            Changer la clé
          </Button>
        )}
        <Button variant="plain" size="sm" disabled={actions.busy} onClick={() => setConfirming(true)}>
          Débrancher
        </Button>
      </div>
      {changing && keyForm('Enregistrer', () => setChanging(false))}
      <div>
        {[
          ['Mode', oauth ? `Votre compte ${group.vendor}` : `Votre clé ${group.vendor}`],
          ['État', group.state.tag.label],
          ['Pour qui', <Tag key="who">Vous seulement</Tag>],
        ].map(([label, value]) => (
          <div key={String(label)} style={{ display: 'flex', gap: 12, padding: '8px 0', fontSize: textSize('sm') }}>
            <span style={{ width: labelWidth, flex: 'none', color: 'var(--text-secondary)' }}>{label}</span>
            <span>{value}</span>
          </div>
        ))}
      </div>
      <DisconnectDialog
        open={confirming}
        onClose={() => setConfirming(false)}
        title={oauth ? `Débrancher votre compte ${group.vendor} ?` : `Débrancher votre clé ${group.vendor} ?`}
        text={
          oauth
            ? `L’accès est retiré chez ${group.vendor}. Pour rebrancher votre compte, il faudra de nouveau votre accord.`
            : `Votre assistant n’aura plus accès à ${first?.blurb || first?.label || group.label}. Vous pourrez brancher une autre clé plus tard.`
        }
        onConfirm={() => {
          setConfirming(false);
          actions.run(async () => {
            await (oauth ? disconnectProvider(provider, instance) : deletePersonalKey(provider));
            actions.reload();
          });
        }}
      />
    </Section>
  );
}

interface OAuthAccount {
  instance: string;
  label: string;
  created_at?: string;
  complete?: boolean;
}

function OAuthAccounts({ group, accounts, actions }: { group: ToolGroup; accounts: readonly OAuthAccount[]; actions: Actions }) {
  const [removing, setRemoving] = useState<OAuthAccount | null>(null);
  const provider = group.provider ?? group.key;
  const connect = () => actions.run(async () => {
    await startConnection(provider, true);
    actions.reload();
  });
  return (
    <Section label="Comptes" size="lg" action={<Button variant="plain" size="sm" disabled={actions.busy} onClick={connect}>Ajouter un autre compte</Button>}>
      <div>
        {accounts.map((account, at) => (
          <Row
            key={account.instance}
            title={account.label}
            subtitle={account.created_at ? `Branché le ${formatDate(account.created_at)}` : undefined}
            meta={account.complete === false ? <StatusPill phase="todo" size="sm">À compléter</StatusPill> : <Tag size="sm">Branché</Tag>}
            trailing={
              <span style={{ display: 'flex', gap: 8 }}>
                {account.complete === false && (
                  <Button variant="plain" size="sm" label={`Rebrancher ${account.label}`} disabled={actions.busy} onClick={connect}>
                    Rebrancher
                  </Button>
                )}
                <Button variant="plain" size="sm" label={`Débrancher ${account.label}`} disabled={actions.busy} onClick={() => setRemoving(account)}>
                  Débrancher
                </Button>
              </span>
            }
            last={at === accounts.length - 1}
          />
        ))}
      </div>
      <Paragraph size="sm">Les sous-outils ci-dessous valent pour tous vos comptes {group.vendor}.</Paragraph>
      <DisconnectDialog
        open={removing !== null}
        onClose={() => setRemoving(null)}
        title={`Débrancher « ${removing?.label ?? ''} » ?`}
        text={`L’accès de ce compte est retiré chez ${group.vendor}. Vos autres comptes restent branchés.`}
        onConfirm={() => {
          const account = removing!;
          setRemoving(null);
          actions.run(async () => {
            await disconnectProvider(provider, account.instance);
            actions.reload();
          });
        }}
      />
    </Section>
  );
}

function OAuthAccountSection({ group, actions }: { group: ToolGroup; actions: Actions }) {
  const [connections, setConnections] = useState<ProviderConnection[] | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  const [attemptCount, setAttemptCount] = useState(0);
  const pending = group.state.needsSetup;
  useEffect(() => {
    if (pending) return;
    let live = true;
    void attempt(loadConnections()).then((loaded) => {
      if (!live) return;
      if (loaded.failed) setFailed(loaded.failed.message);
      else {
        setFailed(null);
        setConnections(loaded.ok);
      }
    });
    return () => {
      live = false;
    };
  }, [pending, attemptCount, group]);
  if (pending) return <AccountConnection group={group} actions={actions} />;
  if (failed) return <Alert onRetry={() => setAttemptCount((count) => count + 1)}>{failed}</Alert>;
  if (!connections) return <Paragraph>Chargement des comptes…</Paragraph>;
  const accounts = (connections.find((entry) => entry.provider === (group.provider ?? group.key))?.accounts ?? []) as OAuthAccount[];
  const several = group.modules[0]?.multi_instance === true;
  if (several && accounts.length > 1) return <OAuthAccounts group={group} accounts={accounts} actions={actions} />;
  return <AccountConnection group={group} actions={actions} another={several} instance={accounts[0]?.instance ?? null} />;
}

function KeyAccounts({ group, actions, active }: { group: ToolGroup; actions: Actions; active: boolean }) {
  const [form, setForm] = useState<{ instance: string | null } | null>(null);
  const [renaming, setRenaming] = useState<{ instance: string; name: string } | null>(null);
  const [removing, setRemoving] = useState<string | null>(null);
  const [failure, setFailure] = useState<KeyFailure | null>(null);
  const provider = group.provider ?? group.key;
  const accounts = group.modules[0]?.accounts ?? [];
  const idle = form === null && renaming === null;
  const removed = accounts.find((account) => account.instance === removing);
  return (
    <Section
      label="Comptes"
      size="lg"
      action={idle ? <Button variant="plain" size="sm" disabled={actions.busy || !active} onClick={() => setForm({ instance: null })}>Ajouter un compte</Button> : undefined}
    >
      {!active && <Paragraph>Vos comptes restent branchés ; rallumez l’outil pour les utiliser.</Paragraph>}
      {accounts.length === 0 && <Paragraph>Aucun compte branché.</Paragraph>}
      <div>
        {accounts.map((account, at) => (
          <Row
            key={account.instance}
            title={<span style={{ color: active ? undefined : 'var(--text-tertiary)' }}>{account.label}</span>}
            subtitle={account.created_at ? `Branché le ${formatDate(account.created_at)}` : undefined}
            meta={active ? undefined : <Tag size="sm">Inactif</Tag>}
            trailing={
              idle && (
                <span style={{ display: 'flex', gap: 8 }}>
                  <Button variant="plain" size="sm" label={`Rebrancher ${account.label}`} disabled={actions.busy || !active} onClick={() => setForm({ instance: account.instance })}>
                    Rebrancher
                  </Button>
                  <Button variant="plain" size="sm" label={`Renommer ${account.label}`} disabled={actions.busy || !active} onClick={() => setRenaming({ instance: account.instance, name: account.label })}>
                    Renommer
                  </Button>
                  <Button variant="plain" size="sm" label={`Débrancher ${account.label}`} disabled={actions.busy} onClick={() => setRemoving(account.instance)}>
                    Débrancher
                  </Button>
                </span>
              )
            }
            last={at === accounts.length - 1}
          />
        ))}
      </div>
      {renaming && (
        <form
          style={{ display: 'flex', gap: 10, alignItems: 'flex-end', flexWrap: 'wrap' }}
          onSubmit={(event) => {
            event.preventDefault();
            const name = renaming.name.trim();
            if (!name) return;
            const { instance } = renaming;
            setRenaming(null);
            actions.run(async () => {
              await renamePersonalKey(provider, instance, name);
              actions.reload();
            });
          }}
        >
          <label style={{ display: 'flex', flexDirection: 'column', gap: 6, flex: 1 }}>
            <Text size="xs" tone="secondary" weight="semibold">Nom du compte</Text>
            <input className="ds-input" value={renaming.name} onChange={(event) => setRenaming({ ...renaming, name: event.target.value })} autoFocus
              style={{ height: 40, padding: '0 12px', borderRadius: 'var(--radius-sm)', border: '1px solid var(--border-strong)', fontSize: textSize('md') }} />
          </label>
          <Button type="submit" disabled={!renaming.name.trim()}>Enregistrer</Button>
          <Button variant="plain" onClick={() => setRenaming(null)}>Annuler</Button>
        </form>
      )}
      {form && (
        <PersonalKeyForm
          tool={group}
          submitLabel={form.instance ? 'Rebrancher' : 'Brancher'}
          instance={form.instance}
          named={form.instance === null}
          failure={failure}
          setFailure={setFailure}
      onReload={actions.reload}
          onSaved={() => {
            setForm(null);
            actions.reload();
          }}
          onCancel={() => setForm(null)}
        />
      )}
      <DisconnectDialog
        open={removed !== undefined}
        onClose={() => setRemoving(null)}
        title={`Débrancher « ${removed?.label ?? ''} » ?`}
        text="Votre assistant perdra l’accès à ce compte. Vous pourrez le rebrancher plus tard."
        onConfirm={() => {
          const instance = removing!;
          setRemoving(null);
          actions.run(async () => {
            await deletePersonalKey(provider, instance);
            actions.reload();
          });
        }}
      />
    </Section>
  );
}

// ---- Switches

function switchModule(module: PersonalModule, actions: Actions) {
  actions.run(async () => {
    await (module.enabled ? disableModule(module.key) : enableModule(module.key));
    actions.reload();
  });
}

function PersonalModuleSwitches({ group, actions }: { group: ToolGroup; actions: Actions }) {
  const { mobile } = useNavigation();
  const server = group.modules.find((module) => module.mcp_tools);
  if (server) {
    const state = moduleStateOf(server);
    const openable = mcpKeyOf(server) !== null;
    const tools = server.mcp_tools ?? [];
    return (
      <Section
        label="Ce que l’assistant peut faire"
        size="lg"
        action={
          <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8, fontSize: textSize('xs') }}>
            Tout l’outil
            <ToolSwitch
              on={!state.locked && state.on === true}
              disabled={actions.busy || state.locked !== undefined}
              label={`Tout l’outil ${group.label} pour vous${state.locked ? ` : ${state.locked}` : ''}`}
              onChange={() => switchModule(server, actions)}
            />
          </span>
        }
      >
        {state.locked && <Paragraph size="sm">{state.locked}</Paragraph>}
        {openable && tools.length > 0 && <ColumnSwitches columns={[{ title: 'Pour vous', suffix: 'pour vous' }, { title: 'MCP', suffix: 'pour le MCP' }]} busy={actions.busy} mobile={mobile} />}
        {tools.length === 0 && <Paragraph>Les actions apparaîtront après leur découverte.</Paragraph>}
        {tools.map((tool) => {
          const label = tool.label || tool.name;
          const own = tool.state ?? { locked: 'État indisponible' };
          const mcp = tool.mcp_state ?? { locked: 'État indisponible' };
          return (
            <Row
              key={tool.name}
              title={label}
              meta={own.locked}
              minHeight={52}
              trailing={
                <span style={{ display: 'flex', gap: mobile ? 8 : 16 }}>
                  <span style={{ width: mobile ? 62 : 82, display: 'flex', justifyContent: 'center' }}>
                    <ToolSwitch
                      on={own.on === true}
                      disabled={actions.busy || own.locked !== undefined}
                      label={`${label} pour vous${own.locked ? ` : ${own.locked}` : ''}`}
                      onChange={(on) => actions.run(async () => {
                        await setMcpToolEnabled(server.key, tool.name, on);
                        actions.reload();
                      })}
                    />
                  </span>
                  {openable && (
                    <span style={{ width: mobile ? 62 : 82, display: 'flex', justifyContent: 'center' }}>
                      <ToolSwitch
                        on={isMcpOpen(mcp)}
                        disabled={actions.busy || mcp.locked !== undefined || mcp.always === true}
                        label={`${label} pour le MCP${mcp.locked ? ` : ${mcp.locked}` : ''}`}
                        onChange={(open) => actions.run(async () => {
                          await setMcpToolExposure(server.key, tool.name, open);
                          actions.reload();
                        })}
                      />
                    </span>
                  )}
                </span>
              }
            />
          );
        })}
      </Section>
    );
  }
  if (isSingleAction(group)) {
    const module = group.modules[0]!;
    const state = moduleStateOf(module);
    const label = state.locked ? `${module.label} : ${state.locked}` : `${state.on ? 'Éteindre' : 'Allumer'} ${module.label} pour vous`;
    return (
      <Section label={modulePhrase(module.key, module.label)} size="lg" action={<ToolSwitch on={state.on === true} disabled={actions.busy || state.locked !== undefined} label={label} onChange={() => switchModule(module, actions)} />}>
        {state.locked && <Paragraph size="sm">{state.locked}</Paragraph>}
      </Section>
    );
  }
  const pending = group.state.needsSetup;
  const several = group.modules.length > 1;
  return (
    <Section label={pending ? 'Ce que l’assistant pourra faire' : 'Ce que l’assistant peut faire'} size="lg">
      <div>
        {group.modules.map((module, at) => {
          const state = moduleStateOf(module);
          const { title, subtitle } = moduleTitle({ key: module.key, label: module.label, blurb: module.blurb, on: state.on === true }, several);
          return (
            <Row
              key={module.key}
              title={title}
              subtitle={state.locked ?? subtitle ?? undefined}
              minHeight={52}
              last={at === group.modules.length - 1}
              trailing={
                pending ? undefined : state.always ? (
                  <span className="tool-secondary">Toujours allumé</span>
                ) : (
                  <ToolSwitch
                    on={state.on === true}
                    disabled={actions.busy || state.locked !== undefined}
                    label={state.locked ? `${module.label} : ${state.locked}` : `${module.label} pour vous`}
                    onChange={() => switchModule(module, actions)}
                  />
                )
              }
            />
          );
        })}
      </div>
      {pending && (
        <Paragraph size="sm">
          {group.modules[0]?.key === 'imap'
            ? 'Une boîte branchée reste éteinte tant que vous ne l’allumez pas : vous choisissez quand l’assistant peut la lire.'
            : `Tout s’allume dès que ${isOAuth(group) ? 'votre compte est branché' : 'votre clé est branchée'}. Vous pourrez ensuite éteindre ce que vous voulez.`}
        </Paragraph>
      )}
    </Section>
  );
}

// ---- Page of one tool

export function PersonalToolPage({ group, actions, choices, onBack }: { group: ToolGroup; actions: Actions; choices: McpChoices; onBack: () => void }) {
  const single = isSingleAction(group);
  const own = group.state.who === 'me';
  const only = group.modules.length === 1 ? group.modules[0]! : null;
  const imap = only?.key === 'imap';
  const multiSwitch = own && !imap && only?.multi_instance === true;
  const onlyState = only ? moduleStateOf(only) : null;
  const connected = group.state.connected;
  const switchOn = connected && !onlyState?.locked && onlyState?.on === true;
  const active = !(connected && multiSwitch && !switchOn);
  let connection: ReactNode = null;
  if (own && imap) connection = <Suspense fallback={null}><ConnectedMailboxes onReload={actions.reload} /></Suspense>;
  else if (own && multiSwitch && !isOAuth(group)) connection = <KeyAccounts group={group} actions={actions} active={active} />;
  else if (own && isOAuth(group)) connection = <OAuthAccountSection group={group} actions={actions} />;
  else if (own) connection = <AccountConnection group={group} actions={actions} />;
  return (
    <ToolPageFrame backText="Ses outils" onBack={onBack}>
      <ToolHeader
        icon={logoOf(group, 44)}
        title={single ? `Utiliser ${modulePhrase(only!.key, only!.label)} pour vous` : group.label}
        tag={<StatePill state={group.state.tag} />}
        subtitle={single ? moduleTitle({ key: only!.key, label: only!.label, blurb: only!.blurb, on: true }, false).title : undefined}
      />
      {!single && group.state.intro && <Paragraph>{group.state.intro}</Paragraph>}
      {multiSwitch && (
        <Section
          label={`Utiliser ${group.vendor}`}
          size="lg"
          action={
            <ToolSwitch
              on={switchOn}
              disabled={actions.busy || !connected || onlyState?.locked !== undefined}
              label={`Allumer ${group.vendor} pour votre assistant`}
              onChange={() => switchModule(only!, actions)}
            />
          }
        >
          <Paragraph size="sm">
            {onlyState?.locked ??
              (connected ? 'Ce réglage allume ou éteint tous vos comptes, pour votre assistant et le MCP.' : 'Branchez un compte pour allumer ce connecteur.')}
          </Paragraph>
        </Section>
      )}
      {connection}
      {!multiSwitch && <PersonalModuleSwitches group={group} actions={actions} />}
      <PersonalMcpFold group={group} choices={choices} />
    </ToolPageFrame>
  );
}

// ---- The tab

export function PersonalTools() {
  const { sources, sourcesFailed, sourcesLoading, reloadSources, route, go, mobile } = useApp();
  const choices = useMcpChoices();
  const action = useAction();
  const [asked, setAsked] = useState(false);

  // The list is read again each time the tab opens.
  useEffect(() => {
    reloadSources();
    setAsked(true);
  }, [reloadSources]);

  const reload = useCallback(() => {
    reloadSources();
    choices.reload();
  }, [reloadSources, choices.reload]);

  const actions: Actions = { busy: action.busy, run: action.run, reload };
  const groups = listedGroups(toolGroups(sources));
  const selectedKey = route.screen === 'outils' ? route.key : undefined;
  const selected = selectedKey ? groups.find((group) => group.key === selectedKey) : undefined;
  const known = asked && !sourcesLoading && (sources !== null || sourcesFailed !== null);

  if (!known) return null;
  const notices = (
    <>
      <ConnectReturnNotice onReturn={reload} />
      {sourcesFailed && <Alert onRetry={reloadSources}>{sourcesFailed.message}</Alert>}
      {action.failed && <Alert>{action.failed.message}</Alert>}
    </>
  );
  if (selected) {
    return (
      <div className="ds-column ds-gap-16">
        {notices}
        <PersonalToolPage group={selected} actions={actions} choices={choices} onBack={() => go({ screen: 'outils' })} />
      </div>
    );
  }
  const rows: ToolTableRow[] = groups.map((group) => ({
    key: group.key,
    icon: logoOf(group),
    label: group.label,
    sub: subLine(group),
    who: <span className="tool-secondary">{whoLabel(group)}</span>,
    tags: (
      <>
        <StatePill state={group.state.tag} />
        {isOpenToMcp(group, choices) && <Tag size="sm" icon="link">MCP</Tag>}
      </>
    ),
    onOpen: () => go({ screen: 'outils', key: group.key }),
  }));
  return (
    <div className="ds-column ds-gap-16">
      {notices}
      <Paragraph>
        Ce dont votre assistant se sert, pour vous seul. Les outils de l’entreprise y sont déjà ; vos propres comptes, vous les branchez ici.
      </Paragraph>
      {rows.length === 0 ? <Paragraph>Aucun outil pour l’instant.</Paragraph> : (
        <Card>
          <ToolTable rows={rows} whoLabel="Branché par" mobile={mobile} />
        </Card>
      )}
      <Paragraph size="sm">Vos documents dans ChatGPT, Claude ou Cursor : Mon profil › MCP.</Paragraph>
    </div>
  );
}
