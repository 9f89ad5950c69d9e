// What a person opens to outside AIs: the instance's own capabilities and their tools, on the MCP tab, and
// the MCP fold of one personal tool's page.
import type { ReactNode } from 'react';
import { Alert, Eyebrow, Paragraph, Row, Section } from '../../frame/kit';
import { McpFold, McpLine, McpLineRow, ToolLogo, type McpLineData } from './kit';
import { MCP_MODULES, isMcpOpen, mcpStateOf, openCountLabel } from './rules';
import { mcpKeyOf, type PersonalModule, type ToolGroup } from './personalSources';
import type { McpChoices } from './useMcpChoices';

function logoOf(group: ToolGroup, size = 30): ReactNode {
  return <ToolLogo image={group.icon_url} logo={group.provider ?? group.key} icon={group.icon ?? 'wrench'} size={size} />;
}

function keyLine(choices: McpChoices, key: string, label: string, blurb?: string | null): McpLineData {
  return { key, label, blurb: blurb ?? undefined, state: mcpStateOf(choices.personal, key), onToggle: (open) => choices.setKeyOpen(key, open) };
}

function actionLines(module: PersonalModule, choices: McpChoices): McpLineData[] {
  return (module.mcp_tools ?? []).map((action) => ({
    key: action.name,
    label: action.label || action.name,
    state: action.mcp_state ?? mcpStateOf({}, action.name),
    onToggle: (open) => choices.setToolOpen(module.key, action.name, open),
  }));
}

function HeadRow({ group, lines }: { group: ToolGroup; lines: readonly McpLineData[] }) {
  const open = lines.filter((line) => isMcpOpen(line.state)).length;
  return <Row leading={logoOf(group)} title={group.label} trailing={<span className="tool-secondary">{openCountLabel(open, lines.length)}</span>} minHeight={52} />;
}

function IndentedRows({ lines, busy }: { lines: readonly McpLineData[]; busy: boolean }) {
  return (
    <div style={{ paddingLeft: 46 }}>
      {lines.map((line) => (
        <McpLineRow key={line.key} line={line} busy={busy} />
      ))}
    </div>
  );
}

/** The modules of a group that may be opened to outside AIs. */
function capableModules(group: ToolGroup): PersonalModule[] {
  return group.modules.filter((module) => mcpKeyOf(module) !== null);
}

export function McpGrants({ groups, choices }: { groups: readonly ToolGroup[]; choices: McpChoices }) {
  const mine = groups.filter((group) => group.key !== 'knowledge_base');
  const shown = mine.filter(
    (group) => capableModules(group).length > 0 && group.modules.some((module) => Boolean(module.mcp_key) || module.connected === true),
  );
  const never = mine.filter((group) => capableModules(group).length === 0);
  return (
    <Section label="Accès accordés au MCP" size="lg">
      <Paragraph>Toutes les IA branchées disposent des accès ci-dessous.</Paragraph>
      {choices.failed && <Alert onRetry={choices.failed.retry ? choices.reload : undefined}>{choices.failed.message}</Alert>}
      <Eyebrow>Dans Kelvo</Eyebrow>
      <div>
        {MCP_MODULES.map((module) => (
          <McpLineRow key={module.key} line={{ ...keyLine(choices, module.key, module.label, module.blurb), icon: module.icon }} busy={choices.busy} />
        ))}
      </div>
      {shown.length > 0 && <Eyebrow>Dans vos outils</Eyebrow>}
      {shown.map((group) => {
        const server = group.modules.find((module) => module.mcp_tools);
        if (server) {
          const lines = actionLines(server, choices);
          return (
            <div key={group.key}>
              <HeadRow group={group} lines={lines} />
              <IndentedRows lines={lines} busy={choices.busy} />
            </div>
          );
        }
        const modules = capableModules(group);
        if (modules.length === 1) {
          const line = keyLine(choices, mcpKeyOf(modules[0]!)!, group.label);
          return (
            <Row
              key={group.key}
              leading={logoOf(group)}
              title={group.label}
              subtitle={line.state.locked}
              trailing={<McpLine line={line} busy={choices.busy} />}
              minHeight={52}
            />
          );
        }
        const lines = modules.map((module) => keyLine(choices, mcpKeyOf(module)!, module.label, module.blurb));
        return (
          <div key={group.key}>
            <HeadRow group={group} lines={lines} />
            <IndentedRows lines={lines} busy={choices.busy} />
          </div>
        );
      })}
      {never.length > 0 && (
        <Paragraph size="sm">
          Jamais ouverts : {never.map((group) => group.label).join(', ')}. Ils tournent sur le compte de votre entreprise.
        </Paragraph>
      )}
    </Section>
  );
}

const DOCUMENTS_NOTE = 'ChatGPT, Claude ou Cursor, une fois branchés sur votre compte : vos documents leur sont toujours ouverts.';
const TOOL_NOTE = 'Rend cet outil disponible aux IA branchées à votre compte Kelvo par MCP, comme ChatGPT, Claude ou Cursor.';

/** The MCP fold of a personal tool's page; tool servers open their actions in their own list instead. */
export function PersonalMcpFold({ group, choices }: { group: ToolGroup; choices: McpChoices }) {
  const modules = capableModules(group);
  if (group.modules.some((module) => module.mcp_tools) || group.state.needsSetup || choices.enabled !== true || modules.length === 0) return null;
  const several = group.modules.length > 1;
  const lines = modules.map((module) =>
    keyLine(choices, mcpKeyOf(module)!, several ? module.label : group.label, several ? module.blurb : undefined),
  );
  return (
    <>
      {choices.failed && <Alert>{choices.failed.message}</Alert>}
      <McpFold note={group.key === 'knowledge_base' ? DOCUMENTS_NOTE : TOOL_NOTE} lines={lines} busy={choices.busy} />
    </>
  );
}
