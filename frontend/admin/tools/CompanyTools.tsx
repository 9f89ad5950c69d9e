// The company's "Outils" section: the list of tools and tool servers, the MCP door, and the page of one tool.
import { Suspense, lazy, useCallback, useEffect, useState, type ComponentType } from 'react';
import { useApp, useNavigation } from '../../core/app';
import {
  loadCompanyTools,
  loadMcpAdministration,
  setMcpModulesOpen,
  setModulesAdded,
  type CompanyTool,
  type CompanyToolsAnswer,
  type McpAdministration,
  type McpInstallation,
} from '../../core/integrations';
import { useAction, useLoad } from '../../frame/errors';
import { Alert, Button, Eyebrow, Icon, Paragraph, Row, Section, Tag, Text } from '../../frame/kit';
import CompanyToolDetail from './CompanyToolDetail';
import { AccessPill, ConnectReturnNotice, McpLineRow, StatePill, ToolLogo, ToolSwitch, ToolTable, type ToolTableRow } from './kit';
import NativeToolPage from './NativeToolPage';

const DabToolPage = lazy(() => import('../boxes/DabToolPage'));
import {
  MCP_INTRO,
  MCP_MODULES,
  MCP_PREFIX,
  NATIVE_PREFIX,
  NOBODY_YET,
  isMcpCapable,
  logoKey,
  isMcpOpen,
  mcpStateOf,
  nativePageKey,
  presentationOf,
  routeKeyOf,
  setupFirst,
  stateOf,
  toolKey,
  toolSubLine,
} from './rules';

/** What the store page (built with the tool servers' store) receives from this section. */
export interface ToolStoreProps {
  administration: McpAdministration;
  tools: CompanyToolsAnswer;
  refresh: () => void;
  cancel: () => void;
  open: (pageKey: string) => void;
}

function nobody() {
  return <Text size="xs" tone="tertiary">{NOBODY_YET}</Text>;
}

function mcpTag() {
  return (
    <Tag size="sm" icon="link">
      MCP
    </Tag>
  );
}

function nativeRow(tool: CompanyTool, states: CompanyToolsAnswer['mcp_states'], open: (key: string) => void): ToolTableRow {
  const presentation = presentationOf(tool);
  const exposed = isMcpCapable(tool) && tool.modules.some((module) => isMcpOpen(mcpStateOf(states, module.key)));
  const key = nativePageKey(tool);
  return {
    key,
    icon: <ToolLogo logo={logoKey(tool)} icon={tool.icon} />,
    label: (
      <>
        {tool.label}
        <Tag size="sm">Natif</Tag>
      </>
    ),
    sub: toolSubLine(tool),
    who: presentation.access ? <AccessPill access={presentation.access} /> : nobody(),
    tags: (
      <>
        <StatePill state={stateOf(presentation)} />
        {exposed && mcpTag()}
      </>
    ),
    onOpen: () => open(key),
  };
}

function installationRow(installation: McpInstallation, administration: McpAdministration, open: (key: string) => void): ToolTableRow {
  const key = `${MCP_PREFIX}${installation.key}`;
  const mode = administration.options.connection_modes.find((option) => option.value === installation.connection_mode)?.label;
  return {
    key,
    icon: installation.icon_url ? <ToolLogo image={installation.icon_url} icon="plug" /> : <Icon name="plug" tile tileSize={34} size={18} />,
    label: installation.label,
    sub: installation.blurb || mode || '',
    who: installation.access ? <AccessPill access={installation.access} /> : nobody(),
    tags: (
      <>
        <StatePill state={installation.state} />
        {installation.tools.some((tool) => tool.external_state?.on === true) && mcpTag()}
      </>
    ),
    onOpen: () => open(key),
  };
}

interface ToolListProps {
  tools: CompanyToolsAnswer;
  administration: McpAdministration | null;
  onAdd: (() => void) | null;
  open: (key: string) => void;
}

function CompanyToolList({ tools, administration, onAdd, open }: ToolListProps) {
  const { mobile } = useNavigation();
  const native = setupFirst(tools.tools.filter((tool) => presentationOf(tool).who !== 'door'));
  const rows = [
    ...native.map((tool) => nativeRow(tool, tools.mcp_states, open)),
    ...(administration?.installations ?? []).map((installation) => installationRow(installation, administration!, open)),
  ];
  return (
    <Section
      size="lg"
      label="Outils de l’entreprise"
      action={
        administration && onAdd ? (
          <Button size="sm" iconLeft={<Icon name="plus" size={16} />} onClick={onAdd}>
            Ajouter un outil
          </Button>
        ) : undefined
      }
    >
      <Paragraph>Ce que vous branchez ici sert à l’assistant de chacun.</Paragraph>
      {rows.length === 0 ? (
        <Paragraph>Aucun outil n’est ouvert à votre instance pour l’instant.</Paragraph>
      ) : (
        <ToolTable rows={rows} whoLabel="Pour qui" mobile={mobile} />
      )}
    </Section>
  );
}

function CompanyMcpSection({ door, states, refresh }: { door: CompanyTool; states: CompanyToolsAnswer['mcp_states']; refresh: () => void }) {
  const app = useApp();
  const action = useAction();
  const doorKey = door.modules[0]?.key ?? 'mcp';
  const on = door.modules[0]?.on === true;
  const write = (work: () => Promise<void>) =>
    action.run(async () => {
      await work();
      app.refresh();
      refresh();
    });
  return (
    <Section size="lg" label="MCP">
      <Paragraph>
        {MCP_INTRO} Kelvo fonctionne déjà avec ses propres IA : le MCP sert aux autres, que chaque utilisateur branche de son côté. Elles agissent en son nom, dans la limite des accès autorisés ici.
      </Paragraph>
      {action.failed && <Alert>{action.failed.message}</Alert>}
      <div>
        <Row
          title="Autoriser le MCP"
          subtitle="pour toute l’entreprise"
          trailing={
            <ToolSwitch
              on={on}
              disabled={action.busy}
              label={`${on ? 'Fermer' : 'Ouvrir'} le MCP pour toute l’entreprise`}
              onChange={(next) => write(() => setModulesAdded([doorKey], next))}
            />
          }
          padding="12px 0"
          last={!on}
        />
        {on && (
          <>
            <Eyebrow style={{ margin: '16px 0 4px' }}>Dans Kelvo</Eyebrow>
            {MCP_MODULES.map((module, at) => (
              <McpLineRow
                key={module.key}
                busy={action.busy}
                last={at === MCP_MODULES.length - 1}
                line={{
                  ...module,
                  state: mcpStateOf(states, module.key),
                  onToggle: (open) => write(() => setMcpModulesOpen([module.key], open)),
                }}
              />
            ))}
          </>
        )}
      </div>
      <Paragraph size="sm">
        {on
          ? 'Ici, l’entreprise autorise. Chaque personne ouvre ensuite pour elle-même ce qu’elle veut dans Mon profil → MCP : Notifications et Automatisations y restent fermées tant qu’elle ne les a pas ouvertes. Les outils s’ouvrent depuis leur fiche et portent l’étiquette « MCP » dans le tableau ci-dessus.'
          : 'Fermé : personne ne peut brancher d’IA à Kelvo.'}
      </Paragraph>
    </Section>
  );
}

/** The tool a page key names: a native tool (with or without `native:`), else a tool server (with or without `mcp:`). */
export function selectedPage(
  key: string,
  tools: CompanyToolsAnswer,
  administration: McpAdministration,
): { native: CompanyTool } | { installation: McpInstallation } | null {
  const native = key.startsWith(MCP_PREFIX) ? undefined : tools.tools.find((tool) => toolKey(tool) === routeKeyOf(key));
  if (native) return { native };
  const installation = key.startsWith(NATIVE_PREFIX) ? undefined : administration.installations.find((entry) => entry.key === routeKeyOf(key));
  return installation ? { installation } : null;
}

export interface CompanyToolsProps {
  /** The store page; the button that opens it shows only when it is given. */
  ToolStore?: ComponentType<ToolStoreProps>;
}

export default function CompanyTools({ ToolStore }: CompanyToolsProps) {
  const app = useApp();
  const tools = useLoad(loadCompanyTools, []);
  const administration = useLoad(loadMcpAdministration, []);
  const [storeOpen, setStoreOpen] = useState(false);
  const routeKey = app.route.screen === 'company' && app.route.key && app.route.key !== 'tools' ? app.route.key : null;

  const refresh = useCallback(() => {
    tools.reload();
    administration.reload();
    app.reloadSources();
  }, [tools.reload, administration.reload, app.reloadSources]);
  const open = useCallback((pageKey: string) => {
    setStoreOpen(false);
    app.go({ screen: 'company', key: routeKeyOf(pageKey) });
  }, [app.go]);
  const back = useCallback(() => app.go({ screen: 'company', key: 'tools' }), [app.go]);

  const selected = routeKey && tools.data && administration.data ? selectedPage(routeKey, tools.data, administration.data) : null;
  const unknownPage = routeKey !== null && tools.data !== null && administration.data !== null && selected === null;
  useEffect(() => {
    if (unknownPage) back();
  }, [unknownPage, back]);

  const notice = <ConnectReturnNotice onReturn={refresh} />;
  const failures = (
    <>
      {tools.failed && <Alert onRetry={tools.failed.retry ? tools.reload : undefined}>{tools.failed.message}</Alert>}
      {administration.failed && <Alert onRetry={administration.failed.retry ? administration.reload : undefined}>{administration.failed.message}</Alert>}
    </>
  );

  if (selected && 'installation' in selected) {
    return (
      <CompanyToolDetail
        installation={selected.installation}
        options={administration.data!.options}
        refresh={refresh}
        back={back}
        mobile={app.mobile}
        notice={notice}
      />
    );
  }
  if (storeOpen && ToolStore && tools.data && administration.data) {
    return (
      <>
        {notice}
        <ToolStore administration={administration.data} tools={tools.data} refresh={refresh} cancel={() => setStoreOpen(false)} open={open} />
      </>
    );
  }
  if (selected && 'native' in selected) {
    return (
      <>
        {notice}
        {selected.native.provider === 'dab' ? (
          <Suspense fallback={null}>
            <DabToolPage tool={selected.native} states={tools.data!.mcp_states} refresh={refresh} back={back} />
          </Suspense>
        ) : (
          <NativeToolPage tool={selected.native} states={tools.data!.mcp_states} refresh={refresh} back={back} />
        )}
      </>
    );
  }
  const door = tools.data?.tools.find((tool) => presentationOf(tool).who === 'door');
  return (
    <>
      {notice}
      {failures}
      {tools.data && (
        <CompanyToolList tools={tools.data} administration={administration.data} onAdd={ToolStore ? () => setStoreOpen(true) : null} open={open} />
      )}
      {door && tools.data && <CompanyMcpSection door={door} states={tools.data.mcp_states} refresh={refresh} />}
    </>
  );
}
