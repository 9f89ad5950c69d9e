// The profile's MCP tab: how to connect an outside AI to Kelvo (an address to paste, or a key shown once),
// what connected AIs may reach, and the AIs connected, each renamed or revoked here.
import { Fragment, useState, type ReactNode } from 'react';
import { useApp } from '../../core/app';
import { MCP_KEY_PREFIX, mcpAddress } from '../../core/signin';
import { Alert, Button, Card, Icon, Paragraph, Section, Text, textSize } from '../../frame/kit';
import { CopyBox } from './CopyBox';
import { McpBridge } from './McpBridge';
import { McpConnectionRow, RevokeConfirmation, useMcpConnections } from './McpConnections';
import { McpGrants } from './McpGrants';
import { ToolHeader } from './kit';
import { listedGroups, toolGroups } from './personalSources';
import { MCP_INTRO } from './rules';
import { useMcpChoices } from './useMcpChoices';

/** The outside web assistant named in the automatic-connection card, by its domain (a company setting). */
export const WEB_ASSISTANT_SETTING = 'mcp.web_assistant_domain';
const DEFAULT_WEB_ASSISTANT = 'claude.ai';

const WORKFLOW_REQUEST =
  'Aide-moi à concevoir dans Kelvo un traitement qui revient : ce qui arrive, ce qu’il faut contrôler ou rapprocher, ce qu’il faut livrer. Commence par lire la compétence « Concevoir un workflow » (concevoir-un-workflow-1337).';

/** An address that may break after each "/". */
function breakableAddress(address: string): ReactNode {
  return address.split('/').map((part, at, parts) => (
    <Fragment key={at}>
      {part}
      {at < parts.length - 1 && (
        <>
          /<wbr />
        </>
      )}
    </Fragment>
  ));
}

function Fold({ summary, children }: { summary: string; children: ReactNode }) {
  return (
    <details className="tools-fold">
      <summary style={{ padding: '8px 0' }}>
        <Icon name="chevron-right" size={16} />
        <span className="tools-fold-title" style={{ fontSize: textSize('sm') }}>
          {summary}
        </span>
      </summary>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 10, paddingBottom: 4 }}>{children}</div>
    </details>
  );
}

function Code({ children }: { children: string }) {
  return <code style={{ fontFamily: 'var(--font-mono)', fontSize: textSize('2xs') }}>{children}</code>;
}

function Block({ children }: { children: string }) {
  return (
    <pre style={{ margin: 0, padding: '10px 12px', borderRadius: 'var(--radius-sm)', background: 'var(--surface-control)', fontFamily: 'var(--font-mono)', fontSize: textSize('2xs'), overflowX: 'auto' }}>
      {children}
    </pre>
  );
}

/** How each client that asks for a key is set up; the key is a placeholder, never a real one. */
export function ClientSetups({ address }: { address: string }) {
  const placeholder = `${MCP_KEY_PREFIX}…`;
  const desktop = JSON.stringify(
    { mcpServers: { kelvo: { command: 'npx', args: ['-y', 'mcp-remote', address, '--header', 'Authorization:${AUTH}'], env: { AUTH: `Bearer ${placeholder}` } } } },
    null,
    2,
  );
  return (
    <>
      <strong style={{ fontSize: textSize('sm') }}>Claude Code</strong>
      <Block>{`claude mcp add --transport http kelvo ${address} \\\n  --header "Authorization: Bearer ${placeholder}"`}</Block>
      <strong style={{ fontSize: textSize('sm') }}>Claude Desktop</strong>
      <Paragraph size="sm">
        L’app ne pose pas de jeton elle-même : un pont <Code>mcp-remote</Code> l’injecte. Dans <Code>claude_desktop_config.json</Code> :
      </Paragraph>
      <Block>{desktop}</Block>
      <Paragraph size="sm">
        Le jeton va dans <Code>env</Code>, pas dans <Code>args</Code> : Claude Desktop sous Windows et Cursor n’échappent pas les espaces des arguments, et
        « Bearer … » serait coupé en deux. Ailleurs, le jeton tiendrait dans <Code>args</Code> ; cette forme marche partout.
      </Paragraph>
      <strong style={{ fontSize: textSize('sm') }}>ChatGPT (Codex)</strong>
      <Paragraph size="sm">
        Côté OpenAI, c’est Codex, l’outil de code, qui se branche à Kelvo. Dans <Code>~/.codex/config.toml</Code> :
      </Paragraph>
      <Block>{`[mcp_servers.kelvo]\nurl = "${address}"\nhttp_headers = { Authorization = "Bearer ${placeholder}" }`}</Block>
      <strong style={{ fontSize: textSize('sm') }}>Cursor, Cline, Zed…</strong>
      <Paragraph size="sm">
        Tout client qui laisse poser un en-tête <Code>Authorization</Code> prend la même clé, à la même adresse.
      </Paragraph>
      <Paragraph size="sm">L’assistant web et ChatGPT n’ont pas besoin de clé : ils passent par la connexion automatique.</Paragraph>
    </>
  );
}

function KeyForm({ busy, onCreate, onCancel }: { busy: boolean; onCreate: (name: string) => void; onCancel: () => void }) {
  const [name, setName] = useState('');
  const ready = name.trim() !== '' && !busy;
  return (
    <Card>
      <form
        style={{ display: 'flex', flexDirection: 'column', gap: 12 }}
        onSubmit={(event) => {
          event.preventDefault();
          if (ready) onCreate(name);
        }}
      >
        <label style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
          <Text size="xs" tone="secondary" weight="semibold">Nom de la clé</Text>
          <input className="ds-input" name="kelvo-mcp-label" value={name} autoComplete="off" onChange={(event) => setName(event.target.value)} autoFocus
            style={{ height: 'var(--control-h-md)', padding: '0 14px', borderRadius: 'var(--radius-sm)', border: '1px solid var(--border-strong)', background: 'var(--surface-card)', color: 'var(--text-primary)', fontSize: textSize('lg') }} />
          <Text size="xs" tone="secondary">Ce qui la distingue de vos autres clés — « Mon portable », « Claude Code ».</Text>
        </label>
        <div style={{ display: 'flex', gap: 10 }}>
          <Button type="submit" disabled={!ready}>
            {busy ? 'Création…' : 'Créer la clé'}
          </Button>
          <Button variant="plain" onClick={onCancel}>
            Annuler
          </Button>
        </div>
      </form>
    </Card>
  );
}

function HowToConnect({ address, webAssistant, connections }: { address: string; webAssistant: string; connections: ReturnType<typeof useMcpConnections> }) {
  return (
    <Section label="Comment brancher une IA" size="lg">
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(280px, 1fr))', gap: 12 }}>
        <Card style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
          <strong style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
            <Icon name="link" size={18} /> Connexion automatique
          </strong>
          <Paragraph>
            Pour {webAssistant} et ChatGPT. Collez cette adresse dans l’outil, puis donnez votre accord quand il vous renvoie ici.
          </Paragraph>
          <CopyBox text={address} copyLabel="Copier l’adresse" display={breakableAddress(address)} />
          <Fold summary="Où la coller ?">
            <Paragraph size="sm">Sur {webAssistant} : Paramètres › Connecteurs › Ajouter un connecteur personnalisé.</Paragraph>
            <Paragraph size="sm">Dans ChatGPT : Paramètres › Applications et connecteurs, en mode développeur.</Paragraph>
          </Fold>
        </Card>
        <Card style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
          <strong style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
            <Icon name="key-round" size={18} /> Connexion par clé
          </strong>
          <Paragraph>Pour Claude Code, Cursor et les outils qui demandent une clé. Chaque clé vaut soixante jours.</Paragraph>
          {!connections.creating && (
            <span>
              <Button
                variant="plain"
                iconLeft={<Icon name="plus" size={16} />}
                onClick={() => {
                  connections.hideFreshKey();
                  connections.setCreating(true);
                }}
              >
                Créer une clé
              </Button>
            </span>
          )}
          <Fold summary="Comment la configurer ?">
            <ClientSetups address={address} />
          </Fold>
        </Card>
      </div>
      {connections.creating && <KeyForm busy={connections.busy} onCreate={connections.create} onCancel={() => connections.setCreating(false)} />}
      {connections.freshKey && (
        <div style={{ display: 'flex', flexDirection: 'column', gap: 10, padding: 16, borderRadius: 'var(--radius-md)', background: 'var(--accent-tonal)', color: 'var(--accent-tonal-text)' }}>
          <strong>Copiez-la maintenant : elle ne s’affichera plus.</strong>
          <CopyBox text={connections.freshKey.token} copyLabel="Copier la clé" />
        </div>
      )}
    </Section>
  );
}

export function McpAccess() {
  const { reference, sources, sourcesFailed, reloadSources } = useApp();
  const choices = useMcpChoices();
  const connections = useMcpConnections();
  const address = mcpAddress();
  const configured = reference.settings[WEB_ASSISTANT_SETTING];
  const webAssistant = typeof configured === 'string' && configured.trim() ? configured.trim() : DEFAULT_WEB_ASSISTANT;
  const open = choices.enabled === true;

  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 20 }}>
      <ToolHeader icon={<Icon name="link" tile tileSize={44} size={23} />} title="MCP" subtitle="Brancher ChatGPT, Claude, Cursor et d’autres IA à Kelvo" />
      <McpBridge letters="IA" caption="ChatGPT, Claude…" />
      <Paragraph>
        {MCP_INTRO} Kelvo fonctionne déjà avec ses propres IA : le MCP sert aux autres. Elles agissent dans Kelvo en votre nom, selon les accès que vous leur accordez.
      </Paragraph>
      {choices.enabled === false && <Alert>Votre entreprise a fermé le MCP : vous ne pouvez pas brancher d’IA à Kelvo pour l’instant.</Alert>}
      {!open && choices.failed && <Alert onRetry={choices.reload}>{choices.failed.message}</Alert>}
      {connections.failed && <Alert>{connections.failed.message}</Alert>}
      {open && <HowToConnect address={address} webAssistant={webAssistant} connections={connections} />}
      {open && sourcesFailed && <Alert onRetry={reloadSources}>{sourcesFailed.message}</Alert>}
      {open && <McpGrants groups={listedGroups(toolGroups(sources))} choices={choices} />}
      {open && (
        <Section label="Ce que votre IA sait de Kelvo" size="lg">
          <Paragraph>
            Une fois branchée, votre IA lit les compétences que Kelvo lui donne : créer un type, un tableau, un calculateur, et concevoir un traitement de données
            qui revient, puis le tester. Rien à installer : elles suivent la version de votre Kelvo.
          </Paragraph>
          <Card style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
            <strong style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
              <Icon name="message-circle" size={18} /> Pour démarrer un traitement
            </strong>
            <Paragraph>Copiez cette demande dans votre IA, puis décrivez votre cas.</Paragraph>
            <CopyBox text={WORKFLOW_REQUEST} copyLabel="Copier la demande" />
          </Card>
        </Section>
      )}
      <Section label="IA branchées" size="lg">
        {connections.loadFailed && <Alert onRetry={connections.reload}>{connections.loadFailed.message}</Alert>}
        {connections.items &&
          (connections.items.length === 0 ? (
            <Paragraph>Aucune IA branchée pour l’instant.</Paragraph>
          ) : (
            <div className="mcp-connections">
              {connections.items.map((item, at, items) => (
                <McpConnectionRow
                  key={`${item.kind}:${item.id}`}
                  item={item}
                  last={at === items.length - 1}
                  onRevoke={() => connections.setRevoking(item)}
                  rename={(name) => connections.rename(item, name)}
                />
              ))}
            </div>
          ))}
        <RevokeConfirmation model={connections} />
      </Section>
    </div>
  );
}
