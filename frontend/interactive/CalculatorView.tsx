// A calculator on its document's page: its saved parameters, the user's choices, a run and its result.
import { useState, type ReactNode } from 'react';
import FileSpreadsheet from 'lucide-react/icons/file-spreadsheet';
import { isAbortError } from '../core/api';
import type { Json, JsonObject, Node } from '../core/data/records';
import {
  InteractiveError,
  loadInteractive,
  runCalculator,
  saveCalculatorParameters,
  type CalculatorDocument,
  type CalculatorRun,
  type CalculatorSchema,
} from '../core/interactive';
import { counted } from '../conversations/runs/text';
import { Alert, Button, Heading, Icon, registerIcons, Text, textSize } from '../frame/kit';
import { SchemaForm } from './SchemaForm';
import { convertValues, fieldShapes, initialValues, type FormValues } from './schemaFields';

registerIcons({ FileSpreadsheet });

export const CALCULATOR_CHANGED = 'Le calculateur a changé entre-temps. La page affiche sa dernière version : vérifiez, puis recommencez.';
const SAVE_FAILED = 'Les paramètres n’ont pas pu être enregistrés.';
const RUN_FAILED = 'Le calcul n’a pas pu aboutir.';

export interface CalculatorViewProps {
  node: Pick<Node, 'id' | 'workspace'>;
  document: CalculatorDocument;
  editable: boolean;
  onSaved?: () => void;
  onOpen?: (documentKey: string) => void;
  onRan?: () => void;
}

export function isRunnable(calculator: CalculatorDocument): boolean {
  return calculator.published && calculator.status === 'active' && !calculator.archived;
}

function statusLine(calculator: CalculatorDocument): string {
  let line = calculator.status === 'active' ? 'Publié' : 'Inactif';
  if (calculator.source_version !== null) line += ` · version ${calculator.source_version}`;
  if (calculator.draft_changed) line += ' · le code contient des modifications non publiées';
  return line;
}

/** The choices typed before a reload, kept where the new schema still has them. */
function keptChoices(schema: CalculatorSchema, typed: FormValues): FormValues {
  const fresh = initialValues(fieldShapes(schema), null);
  for (const key of Object.keys(fresh)) if (Object.hasOwn(typed, key)) fresh[key] = typed[key]!;
  return fresh;
}

type Notice = { tone: 'ok' | 'error'; text: string } | null;

export function CalculatorView({ node, document, editable, onSaved, onOpen, onRan }: CalculatorViewProps) {
  const [calculator, setCalculator] = useState(document);
  const [params, setParams] = useState(() => initialValues(fieldShapes(document.params_schema), document.params));
  const [choices, setChoices] = useState(() => initialValues(fieldShapes(document.choices_schema), null));
  const [busy, setBusy] = useState<'save' | 'run' | 'apply' | null>(null);
  const [saveNotice, setSaveNotice] = useState<Notice>(null);
  const [runNotice, setRunNotice] = useState<Notice>(null);
  const [run, setRun] = useState<CalculatorRun | null>(null);

  if (!calculator.published) {
    return (
      <Alert>
        {calculator.status === 'inactive' ? 'Ce calculateur est inactif. Aucune publication active n’est accessible.' : 'Ce brouillon n’a pas encore de version publiée et vérifiée.'}
      </Alert>
    );
  }
  const runnable = isRunnable(calculator);
  const paramFields = fieldShapes(calculator.params_schema);
  const choiceFields = fieldShapes(calculator.choices_schema);

  /** Shows the latest calculator after someone else changed it; the choices typed are kept where they still fit. */
  const reloadChanged = async (show: (notice: Notice) => void) => {
    try {
      const latest = await loadInteractive(node.id);
      if (latest.kind === 'calculator') {
        setCalculator(latest);
        setParams(initialValues(fieldShapes(latest.params_schema), latest.params));
        setChoices((typed) => keptChoices(latest.choices_schema, typed));
      }
    } catch (error) {
      if (isAbortError(error)) return;
    }
    show({ tone: 'error', text: CALCULATOR_CHANGED });
  };

  const failed = (error: unknown, fallback: string, show: (notice: Notice) => void) => {
    if (isAbortError(error)) return;
    if (error instanceof InteractiveError && (error.code === 'STALE_CALCULATOR' || error.code === 'CONFLICT')) {
      void reloadChanged(show);
      return;
    }
    show({ tone: 'error', text: error instanceof Error && error.message ? error.message : fallback });
  };

  const save = async () => {
    const converted = convertValues(paramFields, params);
    if ('error' in converted) {
      setSaveNotice({ tone: 'error', text: converted.error });
      return;
    }
    setBusy('save');
    setSaveNotice(null);
    try {
      const saved = await saveCalculatorParameters(node.id, { if_version: calculator.version, revision: calculator.revision, params: converted.values });
      setCalculator((was) => ({ ...was, params: saved.params, version: saved.version }));
      setParams(initialValues(paramFields, saved.params));
      setSaveNotice({ tone: 'ok', text: 'Paramètres enregistrés et validés.' });
      onSaved?.();
    } catch (error) {
      failed(error, SAVE_FAILED, setSaveNotice);
    } finally {
      setBusy(null);
    }
  };

  const compute = async (apply: boolean) => {
    const converted = convertValues(choiceFields, choices);
    if ('error' in converted) {
      setRunNotice({ tone: 'error', text: converted.error });
      return;
    }
    setBusy(apply ? 'apply' : 'run');
    setRunNotice(null);
    try {
      setRun(await runCalculator(node.id, { revision: calculator.revision, choices: converted.values, apply }));
    } catch (error) {
      setRun(null);
      failed(error, RUN_FAILED, setRunNotice);
    } finally {
      setBusy(null);
      onRan?.();
    }
  };

  const lineCount = calculator.code ? calculator.code.replace(/\n$/, '').split('\n').length : 0;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 20 }}>
      <Text as="p" size="xs" tone="secondary">{statusLine(calculator)}</Text>
      {!runnable && <Alert>Réactivez ce calculateur pour modifier ses paramètres ou le lancer.</Alert>}
      <Part title="Paramètres">
        <SchemaForm
          fields={paramFields}
          values={params}
          onChange={(key, value) => setParams((was) => ({ ...was, [key]: value }))}
          prefix="params"
          disabled={!editable}
          workspace={node.workspace}
          empty="Aucun paramètre."
        />
        <NoticeLine notice={saveNotice} />
        <div>
          <Button size="sm" disabled={!runnable || !editable || busy !== null} onClick={() => void save()}>
            {busy === 'save' ? 'Enregistrement…' : 'Enregistrer'}
          </Button>
        </div>
      </Part>
      <Part title="Calcul">
        <SchemaForm
          fields={choiceFields}
          values={choices}
          onChange={(key, value) => setChoices((was) => ({ ...was, [key]: value }))}
          prefix="choices"
          workspace={node.workspace}
        />
        <NoticeLine notice={runNotice} />
        <div className="ds-wrap ds-gap-8">
          <Button size="sm" disabled={!runnable || busy !== null} onClick={() => void compute(false)}>
            {busy === 'run' ? 'Calcul…' : 'Calculer'}
          </Button>
          {calculator.writes && (
            <Button variant="plain" size="sm" disabled={!runnable || busy !== null} onClick={() => void compute(true)}>
              Appliquer aux documents
            </Button>
          )}
        </div>
        {run && <RunResult run={run} schema={calculator.result_schema} onOpen={onOpen} />}
      </Part>
      {calculator.code && (
        <Part title="Code">
          <details>
            <summary style={{ cursor: 'pointer', fontSize: textSize('xs') }}>Afficher le code publié ({counted(lineCount, 'ligne', 'lignes')})</summary>
            <pre className="ds-scroll" style={{ maxHeight: 480, overflow: 'auto', margin: '8px 0 0', padding: 12, borderRadius: 'var(--radius-sm)', background: 'var(--surface-sunken)', fontFamily: 'var(--font-mono)', fontSize: textSize('2xs') }}>
              {calculator.code}
            </pre>
          </details>
        </Part>
      )}
    </div>
  );
}

function Part({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="ds-column ds-gap-12">
      <Heading level={3} size="md">{title}</Heading>
      {children}
    </section>
  );
}

function NoticeLine({ notice }: { notice: Notice }) {
  if (!notice) return null;
  if (notice.tone === 'error') return <Alert>{notice.text}</Alert>;
  return (
    <p role="status" style={{ margin: 0, fontSize: textSize('sm'), color: 'var(--success, var(--text-secondary))' }}>
      {notice.text}
    </p>
  );
}

function valueText(value: Json): string {
  if (typeof value === 'number') return value.toLocaleString('fr-FR', { maximumFractionDigits: 10 });
  if (typeof value === 'string') return value;
  if (typeof value === 'boolean') return value ? 'Oui' : 'Non';
  if (value === null) return '—';
  return JSON.stringify(value, null, 2);
}

function RunResult({ run, schema, onOpen }: { run: CalculatorRun; schema: CalculatorSchema; onOpen?: (key: string) => void }) {
  const properties = (schema.properties ?? {}) as Record<string, { title?: unknown; description?: unknown; ['x-unit']?: unknown }>;
  const result = run.result;
  const entries: [string, Json][] = typeof result === 'object' && result !== null && !Array.isArray(result) ? Object.entries(result as JsonObject) : [['', result]];
  return (
    <div className="ds-column ds-gap-12">
      {run.summary && <pre style={{ margin: 0, whiteSpace: 'pre-wrap', fontFamily: 'var(--font-mono)', fontSize: textSize('xs') }}>{run.summary}</pre>}
      <dl aria-label="Résultat" style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(200px, 1fr))', gap: 12, margin: 0 }}>
        {entries.map(([key, value]) => {
          const property = Object.hasOwn(properties, key) ? properties[key]! : {};
          const title = typeof property.title === 'string' ? property.title : key || 'Résultat';
          const unit = typeof property['x-unit'] === 'string' ? property['x-unit'] : null;
          const structured = typeof value === 'object' && value !== null;
          return (
            <div key={key} style={{ padding: 12, borderRadius: 'var(--radius-sm)', background: 'var(--surface-sunken)' }}>
              <dt style={{ fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>{title}</dt>
              <dd style={{ margin: '4px 0 0', fontWeight: 600 }}>
                {structured ? <pre style={{ margin: 0, fontSize: textSize('2xs') }}>{valueText(value)}</pre> : `${valueText(value)}${unit ? ` ${unit}` : ''}`}
              </dd>
              {typeof property.description === 'string' && <dd style={{ margin: '4px 0 0', fontSize: textSize('2xs'), color: 'var(--text-secondary)' }}>{property.description}</dd>}
            </div>
          );
        })}
      </dl>
      {run.documents.length > 0 && (
        <div className="ds-wrap ds-gap-8">
          {run.documents.map((file) => (
            <Button key={file.document} variant="plain" size="sm" iconLeft={<Icon name="file-spreadsheet" size={16} />} onClick={() => onOpen?.(file.document)}>
              {file.filename}
            </Button>
          ))}
        </div>
      )}
    </div>
  );
}
