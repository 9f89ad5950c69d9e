// The page of one native tool: its set-up, its modules with their MCP openness, and actions waiting for approval.
import { lazy, Suspense, useEffect, useRef, useState } from 'react';
import { useSession, useNavigation } from '../../core/app';
import { MAIL_MODULES, setMcpModulesOpen, setModulesAdded, type CompanyTool, type CompanyToolsAnswer } from '../../core/integrations';
import { useAction } from '../../frame/errors';
import { Alert, Button, ConfirmDialog, Paragraph, Row, Section, StatusPill } from '../../frame/kit';
import { ColumnSwitches, McpLine, StatePill, ToolHeader, ToolLogo, ToolPageFrame, ToolSwitch, type SwitchColumn } from './kit';
import { isMcpCapable, isMcpSwitchable, isMcpOpen, isSingleAction, logoKey, mcpStateOf, modulePhrase, moduleTitle, presentationOf, stateOf } from './rules';
import ToolSetup from './ToolSetup';

const CompanyMailSection = lazy(() => import('../mail/CompanyMailSection'));

export const CONNECTED_FLASH_MS = 2_400;

export function removalText(tool: CompanyTool): string {
  if (tool.provider === 'sso_microsoft') return 'Plus personne ne pourra se connecter avec Microsoft. Vous pourrez l’ajouter à nouveau depuis le magasin.';
  return `${tool.label} rejoint le magasin : l’assistant ne s’en sert plus. Vous pourrez l’ajouter à nouveau depuis le magasin.`;
}

interface PageProps {
  tool: CompanyTool;
  states: CompanyToolsAnswer['mcp_states'];
  refresh: () => void;
  back: () => void;
}

export function ModuleAccess({ tool, states, refresh }: Omit<PageProps, 'back'>) {
  const session = useSession();
  const { mobile } = useNavigation();
  const action = useAction();
  const [confirming, setConfirming] = useState(false);
  const presentation = presentationOf(tool);
  const removable = tool.provider !== null && !tool.modules.some((module) => module.core);
  const mcpColumn = !presentation.needsSetup && isMcpCapable(tool);
  const several = tool.modules.length > 1;
  const onCount = tool.modules.filter((module) => module.on).length;
  const keys = tool.modules.map((module) => module.key);

  const write = (work: () => Promise<void>) =>
    action.run(async () => {
      await work();
      session.refresh();
      refresh();
    });
  const switchModule = (key: string, on: boolean) => {
    if (!on && removable && onCount === 1) setConfirming(true);
    else write(() => setModulesAdded([key], on));
  };
  const switchAll = (on: boolean) => {
    if (!on && removable) setConfirming(true);
    else write(() => setModulesAdded(keys, on));
  };
  const confirm = (
    <ConfirmDialog
      open={confirming}
      onClose={() => setConfirming(false)}
      title={`Retirer ${tool.label} ?`}
      confirmLabel="Retirer"
      danger
      onConfirm={() => {
        setConfirming(false);
        write(() => setModulesAdded(keys, false));
      }}
    >
      {removalText(tool)}
    </ConfirmDialog>
  );
  const failed = action.failed && <Alert>{action.failed.message}</Alert>;

  if (isSingleAction(tool)) {
    const module = tool.modules[0]!;
    return (
      <Section size="lg" label={modulePhrase(module.key, tool.label).replace(/^./, (first) => first.toUpperCase())}>
        {failed}
        {removable ? (
          <div>
            <Button variant="danger" size="sm" onClick={() => setConfirming(true)} disabled={action.busy}>
              Retirer
            </Button>
          </div>
        ) : (
          <Row
            title={moduleTitle(module, false).title}
            trailing={<ToolSwitch on={module.on} disabled={action.busy} label={`${module.on ? 'Éteindre' : 'Allumer'} ${module.label}`} onChange={(on) => switchModule(module.key, on)} />}
            padding="8px 0"
            last
          />
        )}
        {confirm}
      </Section>
    );
  }

  const switchable = tool.modules.filter((module) => isMcpSwitchable(mcpStateOf(states, module.key)));
  const columns: SwitchColumn[] = [
    { title: 'Dans Kelvo', suffix: 'dans Kelvo', all: several ? { on: onCount === tool.modules.length, onChange: switchAll } : undefined },
  ];
  if (mcpColumn) {
    columns.push({
      title: 'MCP',
      suffix: 'pour le MCP',
      all: several
        ? {
            on: switchable.length > 0 && switchable.every((module) => isMcpOpen(mcpStateOf(states, module.key))),
            disabled: switchable.length === 0,
            onChange: (open) => write(() => setMcpModulesOpen(open ? switchable.map((module) => module.key) : keys, open)),
          }
        : undefined,
    });
  }
  return (
    <Section size="lg" label={presentation.needsSetup ? `Ce que ${tool.label} pourra faire` : 'Accès à l’outil'}>
      {mcpColumn && <Paragraph size="sm">L’accès par MCP exige que l’outil soit allumé dans Kelvo.</Paragraph>}
      {failed}
      {!presentation.needsSetup && <ColumnSwitches columns={columns} busy={action.busy} mobile={mobile} />}
      <div>
        {tool.modules.map((module, at) => {
          const { title, subtitle } = moduleTitle(module, several);
          const state = mcpStateOf(states, module.key);
          return (
            <Row
              key={module.key}
              title={title}
              subtitle={subtitle ?? state.locked}
              padding="10px 0"
              last={at === tool.modules.length - 1}
              trailing={
                presentation.needsSetup ? undefined : (
                  <span style={{ display: 'flex', gap: mobile ? 8 : 16 }}>
                    <span style={{ width: mobile ? 70 : 94, display: 'flex', justifyContent: 'center' }}>
                      <ToolSwitch on={module.on} disabled={action.busy} label={`${module.on ? 'Éteindre' : 'Allumer'} ${module.label}`} onChange={(on) => switchModule(module.key, on)} />
                    </span>
                    {mcpColumn && (
                      <span style={{ width: mobile ? 70 : 94, display: 'flex', justifyContent: 'center' }}>
                        <McpLine
                          busy={action.busy}
                          line={{ key: module.key, label: several ? module.label : tool.label, state, onToggle: (open) => write(() => setMcpModulesOpen([module.key], open)) }}
                        />
                      </span>
                    )}
                  </span>
                )
              }
            />
          );
        })}
      </div>
      {presentation.needsSetup && (
        <Paragraph size="sm">
          {onCount === tool.modules.length
            ? `Tout s’allume dès que ${tool.label} est branché. Vous pourrez ensuite éteindre ce que vous voulez.`
            : `Une fois ${tool.label} branché, vous retrouverez vos interrupteurs tels que vous les avez laissés.`}
        </Paragraph>
      )}
      {confirm}
    </Section>
  );
}

export default function NativeToolPage({ tool, states, refresh, back }: PageProps) {
  const { mobile } = useNavigation();
  const action = useAction();
  const presentation = presentationOf(tool);
  const single = isSingleAction(tool);
  const module = tool.modules[0];
  const [connected, setConnected] = useState(false);
  const wasWaiting = useRef(presentation.needsSetup);
  useEffect(() => {
    if (wasWaiting.current && !presentation.needsSetup) {
      setConnected(true);
      const timer = setTimeout(() => setConnected(false), CONNECTED_FLASH_MS);
      wasWaiting.current = false;
      return () => clearTimeout(timer);
    }
    wasWaiting.current = presentation.needsSetup;
  }, [presentation.needsSetup]);

  return (
    <ToolPageFrame backText="Outils de l’entreprise" onBack={back}>
      <ToolHeader
        icon={<ToolLogo logo={logoKey(tool)} icon={tool.icon} size={44} />}
        title={single && module ? `Utiliser ${modulePhrase(module.key, tool.label)} dans Kelvo` : tool.label}
        tag={<StatePill state={stateOf(presentation)} />}
        subtitle={single && module ? moduleTitle(module, false).title : undefined}
      />
      {!single && presentation.intro && <Paragraph>{presentation.intro}</Paragraph>}
      {connected && (
        <div role="status">
          <Paragraph>{tool.label} est branché.</Paragraph>
        </div>
      )}
      <ToolSetup tool={tool} presentation={presentation} mobile={mobile} busy={action.busy} run={action.run} reload={refresh} autofocus />
      {action.failed && <Alert>{action.failed.message}</Alert>}
      <ModuleAccess tool={tool} states={states} refresh={refresh} />
      {tool.modules.some((module) => MAIL_MODULES.has(module.key)) && (
        <Suspense fallback={null}>
          <CompanyMailSection />
        </Suspense>
      )}
      {tool.new_tools && tool.new_tools.length > 0 && (
        <Section size="lg" label="Nouveaux outils">
          <Paragraph size="sm">Ces outils restent indisponibles tant qu’ils n’ont pas été validés.</Paragraph>
          <div>
            {tool.new_tools.map((entry, at) => (
              <Row
                key={entry.name}
                title={entry.name}
                trailing={
                  <StatusPill phase="rejected" dot size="sm">
                    Fermé
                  </StatusPill>
                }
                padding="8px 0"
                last={at === tool.new_tools!.length - 1}
              />
            ))}
          </div>
        </Section>
      )}
    </ToolPageFrame>
  );
}
