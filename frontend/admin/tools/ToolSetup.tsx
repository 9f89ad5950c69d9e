// Connecting a native company tool: its OAuth application (with the Google and Microsoft Entra guides), or its key.
import { Suspense, lazy, useEffect, useRef, useState, type ReactNode } from 'react';
import { useSession } from '../../core/app';
import { formatDate } from '../../core/dates';
import {
  DEFAULT_FIELDS,
  deleteToolKey,
  initialValues,
  putSsoApp,
  putToolApp,
  putToolKey,
  registerToolApp,
  type CompanyTool,
  type ToolKeyField,
  type ToolPresentation,
} from '../../core/integrations';
import { spaceDotColor } from '../../core/rules';
import {
  Button,
  ConfirmDialog,
  Icon,
  Paragraph,
  PasswordField,
  Section,
  SpacePicker,
  Text,
  TextField,
  textSize,
  type Space,
} from '../../frame/kit';
import { AccessPill, CopyValue, SetupState } from './kit';
import { ENTRA_365_GUIDE, ENTRA_SIGN_IN_GUIDE, GOOGLE_GUIDE, type SetupGuideContent } from './guides';

const NasSetup = lazy(() => import('../boxes/NasSetup'));

const isMicrosoft = (tool: CompanyTool) => tool.provider === 'sso_microsoft' || tool.provider === 'microsoft';

/** Domains typed as "a.fr, b.fr": each trimmed, empty entries dropped. */
export function parseDomains(text: string): string[] {
  return text
    .split(',')
    .map((domain) => domain.trim())
    .filter((domain) => domain !== '');
}

export function SetupGuide({ title, guide }: { title: string; guide: SetupGuideContent }) {
  return (
    <details className="tool-guide">
      <summary>{title}</summary>
      <ol>
        {guide.steps.map((step) => (
          <li key={step.text}>
            <p>{step.text}</p>
            {step.image && <img src={step.image} alt={step.alt} loading="lazy" />}
          </li>
        ))}
      </ol>
      <Paragraph size="sm">{guide.footer}</Paragraph>
    </details>
  );
}

export function InfoTip({ text }: { text: string }) {
  return (
    <span title={text} aria-label={text} role="img" style={{ display: 'inline-flex', marginLeft: 6, color: 'var(--icon-list)' }}>
      <Icon name="info" size={14} />
    </span>
  );
}

/** "Brancher" while the tool waits for its set-up, else "Enregistrer" with "Annuler". */
function SetupButtons({ setupMode, ready, busy, onSave, onCancel }: { setupMode: boolean; ready: boolean; busy: boolean; onSave: () => void; onCancel: () => void }) {
  return (
    <div style={{ display: 'flex', gap: 10 }}>
      <Button disabled={!ready || busy} onClick={onSave}>
        {setupMode ? (busy ? 'Branchement…' : 'Brancher') : busy ? 'Enregistrement…' : 'Enregistrer'}
      </Button>
      {!setupMode && (
        <Button variant="plain" onClick={onCancel}>
          Annuler
        </Button>
      )}
    </div>
  );
}

/** The state and audience rows of a connected tool's read view. */
function StateRows({ presentation, mobile }: { presentation: ToolPresentation; mobile: boolean }) {
  return (
    <>
      <SetupRow label="État" mobile={mobile}><SetupState setup={presentation.setup} /></SetupRow>
      {presentation.access && <SetupRow label="Pour qui" mobile={mobile}><AccessPill access={presentation.access} /></SetupRow>}
    </>
  );
}

export function SetupRow({ label, children, mobile, narrowWidth = 110 }: { label: ReactNode; children: ReactNode; mobile: boolean; narrowWidth?: number }) {
  return (
    <div className="tool-setup-row" style={{ gridTemplateColumns: `${mobile ? narrowWidth : 118}px 1fr` }}>
      <span className="tool-setup-label">{label}</span>
      <span>{children}</span>
    </div>
  );
}

interface FormProps {
  tool: CompanyTool;
  presentation: ToolPresentation;
  mobile: boolean;
  busy: boolean;
  run: (action: () => Promise<unknown>) => void;
  reload: () => void;
  autofocus: boolean;
}

/** Focuses the form's first field when a desktop page opens on a tool to set up. */
function useFirstFieldFocus(active: boolean) {
  const form = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (active) form.current?.querySelector<HTMLInputElement>('input')?.focus();
  }, [active]);
  return form;
}

function secretExpiry(tool: CompanyTool, mobile: boolean): ReactNode {
  const expiration = tool.expiration;
  if (!expiration) {
    if (isMicrosoft(tool) && tool.app) {
      return (
        <SetupRow label="Secret expire le" mobile={mobile}>
          <span className="tool-secondary">Date non renseignée</span>
        </SetupRow>
      );
    }
    return null;
  }
  const day = formatDate(`${expiration.date}T23:59:59`);
  if (expiration.late) {
    return (
      <SetupRow label="Secret expiré le" mobile={mobile}>
        <Text tone="danger">{`${day} · ${expiration.text}`}</Text>
      </SetupRow>
    );
  }
  return (
    <SetupRow label="Secret expire le" mobile={mobile}>
      {day} <span className="tool-secondary">{expiration.text}</span>
    </SetupRow>
  );
}

function AppSetup({ tool, presentation, mobile, busy, run, reload, autofocus }: FormProps) {
  const setupMode = presentation.needsSetup;
  const microsoft = isMicrosoft(tool);
  const signIn = tool.provider === 'sso_microsoft';
  const savedTenant = (signIn ? tool.sso?.tenant : tool.app?.tenant) ?? '';
  const savedClientId = tool.app?.client_id ?? '';
  const savedDomains = (tool.sso?.domains ?? []).join(', ');
  const [editing, setEditing] = useState(false);
  const [tenant, setTenant] = useState(savedTenant);
  const [clientId, setClientId] = useState(savedClientId);
  const [secret, setSecret] = useState('');
  const [expires, setExpires] = useState('');
  const [domains, setDomains] = useState(savedDomains);
  const formOpen = setupMode || editing;
  const form = useFirstFieldFocus(formOpen && setupMode && autofocus && !mobile);
  const title = setupMode ? `Brancher ${tool.label}` : 'Branchement';

  if (tool.registration === 'dynamic') {
    return (
      <Section size="lg" label={title}>
        {setupMode ? (
          <>
            <Paragraph>{`Kelvo crée automatiquement le branchement chez ${tool.label}. Chacun pourra ensuite brancher son propre compte.`}</Paragraph>
            <div>
              <Button disabled={busy} onClick={() => run(async () => { await registerToolApp(tool.provider!); reload(); })}>
                {busy ? 'Branchement…' : 'Brancher'}
              </Button>
            </div>
          </>
        ) : (
          <div>
            <StateRows presentation={presentation} mobile={mobile} />
          </div>
        )}
      </Section>
    );
  }

  /** Every field back to the saved application, the form open or closed. */
  const restore = (open: boolean) => {
    setTenant(savedTenant);
    setClientId(savedClientId);
    setSecret('');
    setExpires('');
    setDomains(savedDomains);
    setEditing(open);
  };
  const ready = clientId.trim() !== '' && secret.trim() !== '' && (!microsoft || tenant.trim() !== '');
  const save = () =>
    run(async () => {
      if (signIn) {
        await putSsoApp({ tenant: tenant.trim(), clientId: clientId.trim(), clientSecret: secret.trim(), domains: parseDomains(domains), secretExpiresAt: expires });
      } else {
        await putToolApp(tool.provider!, { clientId: clientId.trim(), clientSecret: secret.trim(), secretExpiresAt: expires, tenant: tenant.trim() });
      }
      setSecret('');
      setExpires('');
      setEditing(false);
      reload();
    });
  const steps = tool.provider === 'google' ? GOOGLE_GUIDE : signIn ? ENTRA_SIGN_IN_GUIDE : tool.provider === 'microsoft' ? ENTRA_365_GUIDE : null;
  const guideTitle =
    tool.provider === 'google'
      ? setupMode ? 'Pas encore d’app chez Google ? Le mode d’emploi en 6 étapes' : 'Comment créer l’app chez Google'
      : setupMode ? `Pas encore d’app chez Microsoft ? Le mode d’emploi en ${steps?.steps.length ?? 0} étapes` : 'Comment créer l’app chez Microsoft';
  const tip = 'À copier sur la page « Vue d’ensemble » de l’app, sous « Bases ». Ne prenez pas « ID de l’objet ».';

  return (
    <Section
      size="lg"
      label={title}
      action={!setupMode && !editing ? <Button variant="plain" size="sm" onClick={() => restore(true)}>Changer l’app</Button> : undefined}
    >
      {formOpen ? (
        <div ref={form} className="tool-setup-form">
          {steps && <SetupGuide title={guideTitle} guide={steps} />}
          <div className="tool-setup-field">
            <span className="tool-setup-label">{microsoft ? 'URI de redirection à déclarer dans Microsoft Entra' : `Adresse de retour à déclarer chez ${tool.label}`}</span>
            {tool.redirect_uri ? (
              <span style={{ fontFamily: 'var(--font-mono)', fontSize: textSize('xs') }}>
                <CopyValue value={tool.redirect_uri} icon />
              </span>
            ) : (
              <Paragraph size="sm">L’adresse de retour n’est pas connue sur cette instance : CLIENT_DOMAIN manque.</Paragraph>
            )}
          </div>
          {microsoft && (
            <TextField label={<>ID de l’annuaire (locataire)<InfoTip text={tip} /></>} name="kelvo-sso-tenant" mono value={tenant} onChange={(event) => setTenant(event.target.value)} />
          )}
          <TextField
            label={microsoft ? <>ID d’application (client)<InfoTip text={tip} /></> : 'Identifiant client'}
            name="kelvo-tool-client-id"
            value={clientId}
            onChange={(event) => setClientId(event.target.value)}
          />
          <PasswordField
            label={microsoft ? <>Valeur du secret client<InfoTip text="La colonne « Valeur » du secret, pas « ID de secret ». Microsoft ne l’affiche qu’une fois." /></> : 'Secret client'}
            name="kelvo-tool-client-secret"
            value={secret}
            onChange={(event) => setSecret(event.target.value)}
          />
          <TextField
            label="Date d’expiration du secret"
            name="kelvo-tool-secret-expires"
            type="date"
            value={expires}
            onChange={(event) => setExpires(event.target.value)}
            hint={
              microsoft
                ? 'Facultatif. La « Date d’expiration » de la ligne du secret dans Microsoft Entra : Kelvo l’affiche ici, pour que vous le renouveliez à temps.'
                : 'Facultatif. Si votre fournisseur donne une date d’expiration pour ce secret, Kelvo l’affiche ici, pour que vous le renouveliez à temps.'
            }
          />
          {signIn && (
            <TextField
              label="Domaines admis"
              name="kelvo-sso-domains"
              value={domains}
              onChange={(event) => setDomains(event.target.value)}
              hint="Facultatif. Le domaine de vos adresses e-mail, par exemple atelier-lumiere.fr. Les personnes qui ont déjà un compte Kelvo avec une adresse de ce domaine entrent avec Microsoft sans invitation. Plusieurs domaines : séparez-les par une virgule."
            />
          )}
          {!setupMode && clientId.trim() !== savedClientId && (
            <Paragraph size="sm">{signIn ? 'Changer d’app oblige chacun à se reconnecter avec Microsoft.' : 'Changer d’app oblige chacun à rebrancher son compte.'}</Paragraph>
          )}
          <SetupButtons setupMode={setupMode} ready={ready} busy={busy} onSave={save} onCancel={() => restore(false)} />
        </div>
      ) : (
        <div>
          <SetupRow label="Mode" mobile={mobile}>Une app</SetupRow>
          <StateRows presentation={presentation} mobile={mobile} />
          {presentation.setup.copy && (
            <SetupRow label={presentation.setup.detail ?? ''} mobile={mobile}>
              <CopyValue value={presentation.setup.copy} icon />
            </SetupRow>
          )}
          {secretExpiry(tool, mobile)}
          {savedTenant && <SetupRow label="Annuaire" mobile={mobile}><CopyValue value={savedTenant} icon /></SetupRow>}
          {signIn && <SetupRow label="Domaines admis" mobile={mobile}>{savedDomains || 'Aucun : il faut inviter chaque personne'}</SetupRow>}
        </div>
      )}
    </Section>
  );
}

function KeySetup({ tool, presentation, mobile, busy, run, reload, autofocus }: FormProps) {
  const { reference, me } = useSession();
  const fields: readonly ToolKeyField[] = tool.fields ?? DEFAULT_FIELDS;
  const account = tool.accounts?.[0];
  const setupMode = presentation.needsSetup;
  const shared = reference.workspaces.filter((space) => space.private_to === null && !space.archived);
  const others = shared.filter((space) => space.code !== 'common');
  const savedSpecific = account && account.workspace !== 'common' && others.some((space) => space.code === account.workspace);
  const [values, setValues] = useState(() => initialValues(fields, account?.values));
  const [specific, setSpecific] = useState(Boolean(savedSpecific));
  const [workspace, setWorkspace] = useState(savedSpecific ? account!.workspace : (others[0]?.code ?? 'common'));
  const [editing, setEditing] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const formOpen = setupMode || editing;
  const form = useFirstFieldFocus(formOpen && setupMode && autofocus && !mobile);
  const fieldName = (field: ToolKeyField) => (tool.fields ? `kelvo-${tool.provider}-${field.name}` : 'kelvo-tool-key');
  const ready = fields.every((field) => field.required === false || (values[field.name] ?? '').trim() !== '');
  const membersOf = (code: string) => reference.memberships.filter((membership) => membership.workspace === code);
  const spaces: Space[] = others.map((space) => {
    const count = membersOf(space.code).length;
    return { code: space.code, label: space.label, dot: spaceDotColor(space.code), meta: `${count} personne${count > 1 ? 's' : ''}` };
  });
  const people = membersOf(workspace)
    .filter((membership) => membership.user_id !== me.id)
    .map((membership) => ({ name: reference.users.find((user) => user.id === membership.user_id)?.name ?? '' }));

  const save = () =>
    run(async () => {
      const sent: Record<string, string> = {};
      for (const field of fields) {
        const value = (values[field.name] ?? '').trim();
        if (field.required !== false || value !== '') sent[field.name] = value;
      }
      await putToolKey(tool.provider!, sent, specific ? workspace : 'common');
      setEditing(false);
      reload();
    });

  return (
    <Section
      size="lg"
      label={setupMode ? `Brancher ${tool.label}` : 'Branchement'}
      action={
        !setupMode && !editing ? (
          <span style={{ display: 'flex', gap: 8 }}>
            <Button variant="plain" size="sm" onClick={() => setEditing(true)}>
              {account ? 'Changer la clé' : 'Brancher votre clé'}
            </Button>
            {account && (
              <Button variant="plain" size="sm" onClick={() => setConfirming(true)}>
                Débrancher
              </Button>
            )}
          </span>
        ) : undefined
      }
    >
      {formOpen ? (
        <div ref={form} className="tool-setup-form">
          {fields.map((field) => {
            const Field = field.secret ? PasswordField : TextField;
            return (
              <Field
                key={field.name}
                label={field.label}
                name={fieldName(field)}
                value={values[field.name] ?? ''}
                hint={field.required === false ? 'Facultatif' : undefined}
                onChange={(event) => setValues({ ...values, [field.name]: event.target.value })}
              />
            );
          })}
          {others.length > 0 && (
            <label className="tool-setup-check">
              <input type="checkbox" checked={specific} onChange={(event) => setSpecific(event.target.checked)} />
              Espace de travail spécifique
            </label>
          )}
          {specific && others.length > 0 && <SpacePicker spaces={spaces} value={workspace} onPick={setWorkspace} people={people} label="Espace de travail" align="left" />}
          <Paragraph size="sm">
            {specific ? 'Payée par votre entreprise, ouverte aux membres de l’espace choisi.' : 'Payée par votre entreprise, ouverte à tout le monde.'}
          </Paragraph>
          <SetupButtons setupMode={setupMode} ready={ready} busy={busy} onSave={save} onCancel={() => setEditing(false)} />
        </div>
      ) : (
        <div>
          <SetupRow label="Mode" mobile={mobile}>Une clé</SetupRow>
          <StateRows presentation={presentation} mobile={mobile} />
        </div>
      )}
      <ConfirmDialog
        open={confirming}
        onClose={() => setConfirming(false)}
        title={`Débrancher la clé « ${tool.label} » ?`}
        confirmLabel="Débrancher"
        danger
        onConfirm={() => {
          setConfirming(false);
          run(async () => {
            await deleteToolKey(tool.provider!);
            reload();
          });
        }}
      >
        Sans clé branchée, l’assistant reprend la clé de l’instance si elle existe, pour tout le monde. Pour couper l’outil, éteignez-le.
      </ConfirmDialog>
    </Section>
  );
}

export interface ToolSetupProps extends FormProps {}

/** The set-up section of a native tool page: the NAS form, the application form or the key form. */
export default function ToolSetup(props: ToolSetupProps) {
  if (props.tool.provider === 'synology') {
    return (
      <Suspense fallback={null}>
        <NasSetup labelWidth={props.mobile ? 110 : 118} onReload={props.reload} />
      </Suspense>
    );
  }
  if (props.presentation.who !== 'admin') return null;
  return props.tool.family === 'app' ? <AppSetup {...props} /> : <KeySetup {...props} />;
}
