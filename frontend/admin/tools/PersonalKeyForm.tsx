// The form that sends a person's key for a tool, and the one-time code some providers ask before they keep
// it. An attempt freezes what was typed, so the code answers exactly the key it was asked for.
import { useEffect, useId, useRef, useState, type FormEvent, type KeyboardEvent } from 'react';
import { isAbortError, type Failure } from '../../core/api';
import { DEFAULT_FIELDS, attemptPersonalKey, initialValues, type KeyField, type OtpChallenge as Challenge } from '../../core/integrations';
import { Alert, Button, Modal, Text, textSize } from '../../frame/kit';
import type { ToolGroup } from './personalSources';

/** A failure after which the account may exist after all: the tool reloads and the message stays. */
export const RECOVERABLE_CODES: readonly string[] = ['connection_uncertain', 'connection_unknown', 'account_changed', 'mcp_discovery_failed'];

/** Failures after which the next attempt starts over, without the frozen values or the code. */
const START_OVER_CODES: readonly string[] = ['credentials_refused', 'connection_refused', 'account_changed', 'setup_required', 'certificate_changed', 'rate_limited'];

export interface KeyFailure {
  failed: Failure;
  code: string | null;
}

interface KeyGuide {
  steps: readonly string[];
  footer: string;
}

export const KEY_GUIDES: Readonly<Record<string, KeyGuide>> = {
  granola: {
    steps: [
      'Dans l’application Granola, ouvrez Settings, puis Connectors, puis API keys.',
      'Cliquez sur « Create new key » et copiez la clé : Granola ne la montre qu’une fois.',
      'Collez-la ci-dessous.',
    ],
    footer: 'Les clés Granola sont réservées aux offres Business et Enterprise.',
  },
  linear: {
    steps: [
      'Dans Linear, ouvrez Settings, puis Security & access.',
      'Sous « Personal API keys », cliquez sur « New API key » et copiez la clé : Linear ne la montre qu’une fois.',
      'Collez-la ci-dessous.',
    ],
    footer: 'Pas de bouton « New API key » ? Votre administrateur Linear ne l’a pas encore permis.',
  },
  pennylane_billing: {
    steps: [
      'Dans Pennylane, ouvrez Paramètres, puis Connectivité › Développeurs.',
      'Générez un jeton en lecture et écriture et copiez-le : Pennylane ne le montre qu’une fois.',
      'Collez-le ci-dessous.',
    ],
    footer: 'Il faut l’offre Essentiel ou au-dessus, et le rôle Dirigeant ou Comptable.',
  },
};

/** A tool's key guide, by its provider or its module. */
export function keyGuideOf(group: ToolGroup): KeyGuide | undefined {
  return (group.provider ? KEY_GUIDES[group.provider] : undefined) ?? KEY_GUIDES[group.modules[0]?.key ?? ''];
}

function GuideFold({ title, guide }: { title: string; guide: KeyGuide }) {
  return (
    <details>
      <summary style={{ cursor: 'pointer', color: 'var(--text-link)', fontWeight: 700, fontSize: textSize('sm') }}>{title}</summary>
      <ol style={{ margin: '10px 0', paddingLeft: 20, display: 'flex', flexDirection: 'column', gap: 6, fontSize: textSize('sm') }}>
        {guide.steps.map((step) => (
          <li key={step}>{step}</li>
        ))}
      </ol>
      <Text as="p" size="xs" tone="secondary">{guide.footer}</Text>
    </details>
  );
}

interface FormField extends KeyField {
  required?: boolean;
}

/** The values to send, or null while a required field is missing. Declared secrets go as typed. */
export function keyValues(fields: readonly FormField[], values: Readonly<Record<string, string>>, declared: boolean): Record<string, string> | null {
  const sent: Record<string, string> = {};
  for (const field of fields) {
    const typed = values[field.name] ?? '';
    const value = declared && field.secret ? typed : typed.trim();
    if (value === '') {
      if (field.required !== false) return null;
      continue;
    }
    sent[field.name] = value;
  }
  return sent;
}

export interface PersonalKeyFormProps {
  tool: ToolGroup;
  submitLabel: string;
  onSaved: () => void;
  /** reloads the tool after a failure that may have connected the account after all */
  onReload: () => void;
  onCancel?: () => void;
  failure: KeyFailure | null;
  setFailure: (failure: KeyFailure | null) => void;
  /** the account being reconnected */
  instance?: string | null;
  /** asks for the new account's name */
  named?: boolean;
}

interface Pending {
  values: Record<string, string>;
  extra: Readonly<Record<string, unknown>> | undefined;
  challenge: Challenge;
  revision: string;
  message: string;
}

export interface KeyAttemptOptions {
  /** the provider the key is for, sent as one path segment */
  provider: string;
  /** the provider's name in the code dialog's title */
  vendor: string;
  failure: KeyFailure | null;
  setFailure: (failure: KeyFailure | null) => void;
  onSaved: (sent: Record<string, string>) => void;
  /** reloads the tool after a failure that may have connected the account after all */
  onReload: () => void;
}

/**
 * Sending a personal key, with the code dialog a provider may ask for before it keeps it. Every form that
 * sends a key goes through here, so a challenge is never taken for a success or a refusal.
 */
export function usePersonalKeyAttempt({ provider, vendor, failure, setFailure, onSaved, onReload }: KeyAttemptOptions) {
  const [running, setRunning] = useState(false);
  const [pending, setPending] = useState<Pending | null>(null);
  const [code, setCode] = useState('');
  const aborter = useRef<AbortController | null>(null);
  const focusAfter = useRef<HTMLElement | null>(null);

  useEffect(() => () => aborter.current?.abort(), []);

  const restoreFocus = () => {
    const element = focusAfter.current;
    focusAfter.current = null;
    if (element?.isConnected) setTimeout(() => element.focus(), 0);
  };

  const run = async (toSend: Record<string, string>, extra: Pending['extra'], challenge: Pending | null, otp: string | null) => {
    if (aborter.current) return;
    const controller = new AbortController();
    aborter.current = controller;
    focusAfter.current ??= document.activeElement as HTMLElement | null;
    setRunning(true);
    setFailure(null);
    try {
      const outcome = await attemptPersonalKey(provider, toSend, { otp, expectedRevision: challenge?.revision ?? null, signal: controller.signal, extra });
      if (controller.signal.aborted) return;
      if (outcome.ok && !outcome.result.saved) {
        const { challenge: asked, revision, message } = outcome.result;
        setPending({ values: toSend, extra, challenge: asked, revision, message });
        setCode('');
      } else if (outcome.ok) {
        setPending(null);
        restoreFocus();
        onSaved(toSend);
      } else {
        setFailure({ failed: outcome.failed, code: outcome.code });
        if (outcome.code && RECOVERABLE_CODES.includes(outcome.code)) onReload();
        if (outcome.code && START_OVER_CODES.includes(outcome.code)) {
          setPending(null);
          restoreFocus();
        }
      }
    } catch (error) {
      if (!isAbortError(error)) throw error;
    } finally {
      if (aborter.current === controller) {
        aborter.current = null;
        if (!controller.signal.aborted) setRunning(false);
      }
    }
  };

  const closeChallenge = () => {
    if (running) return;
    setPending(null);
    if (!failure?.code || !RECOVERABLE_CODES.includes(failure.code)) setFailure(null);
    restoreFocus();
  };

  /** Sends a key; ignored while one is sent or its code is asked. */
  const send = (values: Record<string, string>, extra?: Pending['extra']) => {
    if (running || pending) return;
    void run(values, extra, null, null);
  };

  const dialog = pending && (
    <OtpChallenge
      vendor={vendor}
      challenge={pending.challenge}
      message={pending.message}
      busy={running}
      failure={failure}
      code={code}
      setCode={setCode}
      submit={() => void run(pending.values, pending.extra, pending, code)}
      close={closeChallenge}
    />
  );

  return { running, challenged: pending !== null, send, dialog };
}

export function PersonalKeyForm({ tool, submitLabel, onSaved, onReload, onCancel, failure, setFailure, instance = null, named = false }: PersonalKeyFormProps) {
  const module = tool.modules[0];
  const provider = tool.provider ?? tool.key;
  const declared = Boolean(module?.fields?.length);
  const fields: FormField[] = declared ? (module!.fields as FormField[]) : [...DEFAULT_FIELDS];
  const multi = module?.multi_instance === true;
  const [values, setValues] = useState<Record<string, string>>(() => initialValues(fields, multi ? null : module?.values));
  const [label, setLabel] = useState('');
  const formId = useId();
  const attempt = usePersonalKeyAttempt({
    provider,
    vendor: tool.vendor,
    failure,
    setFailure,
    onReload,
    onSaved: (sent) => {
      setValues(Object.fromEntries(fields.map((field) => [field.name, field.secret ? '' : (sent[field.name] ?? '')])));
      setLabel('');
      onSaved();
    },
  });
  const { running, challenged: frozen } = attempt;

  const sent = keyValues(fields, values, declared);

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (!sent) return;
    const name = label.trim();
    attempt.send(sent, instance ? { instance } : named && name ? { label: name } : undefined);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter' && !event.nativeEvent.isComposing) submit(event);
  };

  const disabled = running || frozen;
  const guide = keyGuideOf(tool);
  const inputStyle = {
    height: 'var(--control-h-md)', padding: '0 14px', borderRadius: 'var(--radius-sm)', border: '1px solid var(--border-strong)',
    background: 'var(--surface-card)', color: 'var(--text-primary)', fontSize: textSize('lg'), width: '100%', boxSizing: 'border-box',
  } as const;
  const field = (name: string, text: string, value: string, onChange: (value: string) => void, options: { secret?: boolean; hint?: string } = {}) => (
    <label key={name} style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
      <Text size="xs" tone="secondary" weight="semibold">{text}</Text>
      <input
        className="ds-input"
        name={name}
        type={options.secret ? 'password' : 'text'}
        autoComplete="off"
        spellCheck={false}
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={onKeyDown}
        style={inputStyle}
      />
      {options.hint && <Text size="xs" tone="secondary">{options.hint}</Text>}
    </label>
  );

  return (
    <div className="ds-column ds-gap-14">
      {guide && <GuideFold title={`Où trouver votre clé ${tool.vendor} ?`} guide={guide} />}
      <form id={formId} onSubmit={submit} style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
        {named && field(`kelvo-${provider}-label`, 'Nom du compte', label, setLabel, { hint: 'Facultatif : le nom du compte sera utilisé par défaut.' })}
        {fields.map((one) =>
          field(`kelvo-${provider}-${one.name}`, declared ? one.label : `Votre clé ${tool.vendor}`, values[one.name] ?? '', (value) => setValues((current) => ({ ...current, [one.name]: value })), {
            secret: one.secret,
            hint: one.required === false ? 'Facultatif' : undefined,
          }),
        )}
        {failure && !frozen && <Alert>{failure.failed.message}</Alert>}
        <div style={{ display: 'flex', gap: 10 }}>
          <Button type="submit" disabled={!sent || disabled}>
            {running && !frozen ? 'Enregistrement…' : submitLabel}
          </Button>
          {onCancel && (
            <Button variant="plain" disabled={running} onClick={onCancel}>
              Annuler
            </Button>
          )}
        </div>
      </form>
      {attempt.dialog}
    </div>
  );
}

export interface OtpChallengeProps {
  vendor: string;
  challenge: Challenge;
  message: string;
  busy: boolean;
  failure: KeyFailure | null;
  code: string;
  setCode: (code: string) => void;
  submit: () => void;
  close: () => void;
}

/** The code dialog: digits only, cut to the length asked; it cannot be closed while the code is checked. */
export function OtpChallenge({ vendor, challenge, message, busy, failure, code, setCode, submit, close }: OtpChallengeProps) {
  const input = useRef<HTMLInputElement>(null);
  const inputId = useId();
  useEffect(() => {
    if (busy) return;
    input.current?.focus();
    input.current?.select();
  }, [busy, failure]);
  const complete = code.length === challenge.length;
  const invalid = failure?.code === 'otp_invalid';
  return (
    <Modal open onClose={() => !busy && close()} closeOnBackdrop={!busy} maxWidth={420} title={`Vérifier votre compte ${vendor}`}>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (complete && !busy) submit();
        }}
        style={{ display: 'flex', flexDirection: 'column', gap: 14 }}
      >
        {message && <p style={{ margin: 0 }}>{message}</p>}
        <label htmlFor={inputId} style={{ fontSize: textSize('xs'), fontWeight: 600, color: 'var(--text-secondary)' }}>
          Code de vérification
        </label>
        <input
          ref={input}
          id={inputId}
          name="kelvo-verification-code"
          inputMode="numeric"
          autoComplete="one-time-code"
          value={code}
          readOnly={busy}
          aria-invalid={invalid || undefined}
          onChange={(event) => setCode(event.target.value.replace(/\D/g, '').slice(0, challenge.length))}
          style={{
            height: 48, padding: '0 14px', borderRadius: 'var(--radius-sm)', fontSize: textSize('4xl'), letterSpacing: '.12em', fontVariantNumeric: 'tabular-nums',
            border: `1px solid ${invalid ? 'var(--danger)' : 'var(--border-strong)'}`, background: 'var(--surface-card)', color: 'var(--text-primary)',
          }}
        />
        {failure && <Alert>{failure.failed.message}</Alert>}
        <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 10 }}>
          <Button variant="plain" disabled={busy} onClick={close}>
            Annuler
          </Button>
          <Button type="submit" disabled={!complete || busy}>
            {busy ? 'Vérification…' : 'Vérifier'}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
