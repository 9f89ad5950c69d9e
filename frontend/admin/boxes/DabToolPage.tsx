// The page of the Data API Builder tool: the GraphQL endpoint the assistant queries, tested and saved, and
// what the company enters in Data API Builder so that the endpoint trusts the instance's tokens.
import { useEffect, useState, type ReactNode } from 'react';
import Database from 'lucide-react/icons/database';
import { useSession, useNavigation } from '../../core/app';
import { timeAgo } from '../../core/dates';
import { loadDabTest, loadIssuer, putToolKey, testDab, type CompanyTool, type CompanyToolsAnswer } from '../../core/integrations';
import { PRODUCT_DOMAIN } from '../../core/settings';
import { useCopy } from '../../documents/publishing/publication';
import { useAction, useLoad } from '../../frame/errors';
import {
  Alert,
  Button,
  Icon,
  Paragraph,
  registerIcons,
  Section,
  SelectField,
  StatusPill,
  Text,
  TextField,
  textSize,
} from '../../frame/kit';
import { ModuleAccess } from '../tools/NativeToolPage';
import { SetupRow } from '../tools/ToolSetup';
import { ToolHeader, ToolLogo, ToolPageFrame } from '../tools/kit';
import { dabConfigText, dabTestText, defaultAudience, type DabConfig, type DabTest } from './dabConfig';

registerIcons({ Database });

interface Issuer {
  state: string;
  issuer?: string | null;
  jwks_uri?: string | null;
  discovery?: string | null;
  outbound_ip?: string | null;
}

interface Values {
  url: string;
  workspace: string;
  audience: string;
  read_role: string;
  write_role: string;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** The values sent: trimmed, the write role only when one is given. */
export function dabValues(values: Values): DabConfig {
  const sent: DabConfig = { url: values.url.trim(), audience: values.audience.trim(), read_role: values.read_role.trim() };
  if (values.write_role.trim()) sent.write_role = values.write_role.trim();
  return sent;
}

function TestAnswer({ test }: { test: DabTest }) {
  return (
    <div style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap' }}>
      <span role={test.ok ? 'status' : 'alert'}>
        <StatusPill phase={test.ok ? 'doing' : 'rejected'} dot size="sm">
          {dabTestText(test)}
        </StatusPill>
      </span>
      {!test.ok && test.message && <Paragraph size="sm">{test.message}</Paragraph>}
    </div>
  );
}

function CopyButton({ label, value, children }: { label: string; value: string; children?: ReactNode }) {
  const { result, copy } = useCopy();
  return (
    <button
      type="button"
      className="ds-icon-button dab-copy"
      aria-label={`Copier ${label}`}
      onClick={() => void copy(value)}
      style={{ display: 'inline-flex', alignItems: 'center', gap: 6, minWidth: 28, height: 28, border: 0, background: 'transparent', color: 'var(--icon-default)', cursor: 'pointer', borderRadius: 'var(--radius-sm)' }}
    >
      {children}
      <Icon name={result === 'copied' ? 'check' : 'copy'} size={15} />
      {result && <Text size="2xs">{result === 'copied' ? 'Copié' : 'La copie a échoué'}</Text>}
    </button>
  );
}

function ForDab({ issuer, config }: { issuer: Issuer; config: Values }) {
  const { mobile } = useNavigation();
  const rows: [string, string][] = [
    ['Issuer', text(issuer.issuer)],
    ['Audience', config.audience.trim()],
    ['Clés publiques', text(issuer.jwks_uri)],
    ['Découverte', text(issuer.discovery)],
    ['IP de sortie', text(issuer.outbound_ip)],
  ];
  const configText = dabConfigText(text(issuer.issuer), config.audience, config.read_role.trim(), config.write_role.trim());
  return (
    <Section label="À reporter dans DAB" size="lg">
      <div>
        {rows
          .filter(([, value]) => value !== '')
          .map(([label, value]) => (
            <SetupRow key={label} label={label} mobile={mobile}>
              <span style={{ display: 'inline-flex', alignItems: 'center', gap: 6, fontFamily: 'var(--font-mono)', fontSize: textSize('xs'), overflowWrap: 'anywhere' }}>
                {value}
                <CopyButton label={label} value={value} />
              </span>
            </SetupRow>
          ))}
      </div>
      <div style={{ background: 'var(--surface-sunken, var(--surface-control))', borderRadius: 'var(--radius-md)', padding: '8px 12px' }}>
        <CopyButton label="dab-config.json" value={configText}>
          <span style={{ fontFamily: 'var(--font-mono)', fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>dab-config.json</span>
        </CopyButton>
        <pre style={{ margin: 0, fontFamily: 'var(--font-mono)', fontSize: textSize('xs'), overflowX: 'auto', whiteSpace: 'pre' }}>{configText}</pre>
      </div>
    </Section>
  );
}

export interface DabToolPageProps {
  tool: CompanyTool;
  states: CompanyToolsAnswer['mcp_states'];
  refresh: () => void;
  back: () => void;
}

export default function DabToolPage({ tool, states, refresh, back }: DabToolPageProps) {
  const { reference } = useSession();
  const { mobile } = useNavigation();
  const page = useLoad(async () => {
    const [issuer, test] = await Promise.all([loadIssuer(), loadDabTest()]);
    return { issuer: issuer as Issuer, test: (test ?? null) as DabTest | null };
  }, []);
  const action = useAction();
  const account = tool.accounts?.[0];
  const saved: Values | null = account
    ? {
        url: text(account.values.url),
        workspace: account.workspace,
        audience: text(account.values.audience),
        read_role: text(account.values.read_role),
        write_role: text(account.values.write_role),
      }
    : null;
  const ready = page.data?.issuer.state === 'ready';
  const issuerText = page.data?.issuer.issuer;
  const fresh = (): Values => saved ?? { url: '', workspace: '', audience: ready ? defaultAudience(issuerText, PRODUCT_DOMAIN) : '', read_role: 'kelvo_reader', write_role: '' };

  const [editing, setEditing] = useState(false);
  const [values, setValues] = useState<Values>(fresh);
  const [touched, setTouched] = useState(false);
  const [shownTest, setShownTest] = useState<DabTest | null>(null);
  const [testing, setTesting] = useState(false);

  // The default audience comes with the issuer, unless the person typed already.
  useEffect(() => {
    if (!saved && !touched && ready) setValues((was) => ({ ...was, audience: defaultAudience(issuerText, PRODUCT_DOMAIN) }));
  }, [ready, issuerText]);

  const formOpen = saved === null || editing;
  const complete = values.url.trim() !== '' && values.workspace !== '' && values.audience.trim() !== '' && values.read_role.trim() !== '';
  const change = (name: keyof Values, value: string) => {
    setTouched(true);
    setShownTest(null);
    setValues((was) => ({ ...was, [name]: value }));
  };
  const workspaces = reference.workspaces
    .filter((space) => space.private_to === null && !space.archived)
    .map((space) => ({ value: space.code, label: space.label }))
    .sort((a, b) => a.label.localeCompare(b.label, 'fr'));
  const lastTest = page.data?.test ?? null;
  const connected = account !== undefined && lastTest?.ok === true;

  const test = () =>
    action.run(async () => {
      setTesting(true);
      try {
        setShownTest((await testDab({ ...dabValues(values) })) as DabTest);
        page.reload();
      } finally {
        setTesting(false);
      }
    });
  const save = () =>
    action.run(async () => {
      await putToolKey('dab', { ...dabValues(values) }, values.workspace);
      setEditing(false);
      setShownTest(null);
      refresh();
      page.reload();
    });
  const field = (label: string, name: keyof Values, htmlName: string, extra: { placeholder?: string; hint?: string } = {}) => (
    <TextField label={label} name={htmlName} mono value={values[name]} onChange={(event) => change(name, event.target.value)} {...extra} />
  );

  const shown = formOpen ? values : saved!;
  return (
    <ToolPageFrame backText="Outils de l’entreprise" onBack={back}>
      <ToolHeader
        icon={<ToolLogo logo="dab" icon="database" size={44} />}
        title={tool.label}
        subtitle="Data API Builder"
        tag={page.data && (connected ? <StatusPill phase="doing" dot size="sm">Branché</StatusPill> : <StatusPill phase="todo" dot size="sm">À brancher</StatusPill>)}
      />
      {page.failed && <Alert onRetry={page.reload}>{page.failed.message}</Alert>}
      <Section
        label="Branchement"
        size="lg"
        action={
          saved && !editing ? (
            <Button variant="plain" size="sm" onClick={() => { setValues(saved); setEditing(true); }}>
              Modifier
            </Button>
          ) : undefined
        }
      >
        {formOpen ? (
          <div style={{ display: 'flex', flexDirection: 'column', gap: 12, maxWidth: 420 }}>
            {field('Adresse GraphQL', 'url', 'kelvo-dab-url', { placeholder: 'https://…/graphql' })}
            <SelectField
              label="Espace de travail autorisé"
              placeholder="Choisir un espace de travail"
              options={workspaces}
              value={values.workspace}
              onChange={(value) => change('workspace', value)}
            />
            {field('Audience', 'audience', 'kelvo-dab-audience')}
            {field('Rôle de lecture', 'read_role', 'kelvo-dab-read-role')}
            {field('Rôle d’écriture', 'write_role', 'kelvo-dab-write-role', { hint: 'Facultatif' })}
            {shownTest && <TestAnswer test={shownTest} />}
            <div style={{ display: 'flex', gap: 10, flexWrap: 'wrap' }}>
              <Button
                variant="plain"
                disabled={!complete || !ready || action.busy}
                onClick={test}
                iconLeft={testing ? <Icon name="loader-circle" size={16} style={{ animation: 'ds-spin 1s linear infinite' }} /> : undefined}
              >
                {testing ? 'Test…' : 'Tester'}
              </Button>
              <Button disabled={!complete || action.busy} onClick={save}>
                Enregistrer
              </Button>
              {saved && (
                <Button variant="plain" disabled={action.busy} onClick={() => { setEditing(false); setShownTest(null); }}>
                  Annuler
                </Button>
              )}
            </div>
          </div>
        ) : (
          <div>
            <SetupRow label="Adresse GraphQL" mobile={mobile}><span style={{ fontFamily: 'var(--font-mono)', overflowWrap: 'anywhere' }}>{saved!.url}</span></SetupRow>
            <SetupRow label="Espace de travail autorisé" mobile={mobile}>{account?.workspace_label ?? account?.workspace}</SetupRow>
            <SetupRow label="Audience" mobile={mobile}><span style={{ fontFamily: 'var(--font-mono)' }}>{saved!.audience}</span></SetupRow>
            <SetupRow label="Rôle de lecture" mobile={mobile}><span style={{ fontFamily: 'var(--font-mono)' }}>{saved!.read_role}</span></SetupRow>
            {saved!.write_role && <SetupRow label="Rôle d’écriture" mobile={mobile}><span style={{ fontFamily: 'var(--font-mono)' }}>{saved!.write_role}</span></SetupRow>}
            {lastTest && <SetupRow label="Dernier test" mobile={mobile}>{`${dabTestText(lastTest)}${lastTest.at ? ` · ${timeAgo(lastTest.at)}` : ''}`}</SetupRow>}
          </div>
        )}
        {action.failed && <Alert>{action.failed.message}</Alert>}
      </Section>
      {page.data && (ready ? <ForDab issuer={page.data.issuer} config={shown} /> : <Paragraph>Signature des jetons non activée sur cette instance</Paragraph>)}
      <ModuleAccess tool={tool} states={states} refresh={refresh} />
    </ToolPageFrame>
  );
}
