// The person's own account: name, password and devices, notifications, theme, signing out, deleting it.
import { Suspense, lazy, useEffect, useRef, useState, type ComponentType, type KeyboardEvent } from 'react';
import { useApp, useSession, useNavigation } from '../../core/app';
import { failure, type Failure } from '../../core/api';
import { isBottomNavRoute, BOTTOM_NAV_ITEMS } from '../../core/bottomNav';
import { deactivateMe, renameUser, saveUserSetting } from '../../core/data/admin';
import { hasCapability } from '../../core/rules';
import { NOTIFICATIONS_READY } from '../../core/shell';
import { logout } from '../../core/signin';
import { useAction } from '../../frame/errors';
import { notificationPermission } from '../../frame/navigation';
import { Alert, Button, Card, Icon, Page, PageHeader, Paragraph, PromptDialog, Section, SECTION_PADDING } from '../../frame/kit';
import { EditActions, ProfileHint, ProfileInput, ProfileRow, ProfileValue, Switch } from '../../admin/ProfileRow';
import { CopyValue } from '../../admin/tools/kit';
import { PasswordSection } from './PasswordSection';
import {
  EMAIL_SETTING,
  LAST_ADMIN_MESSAGE,
  LAST_ADMIN_REFUSAL,
  PUSH_SETTING,
  THEME_CHOICES,
  confirmsOwnAddress,
  notificationOn,
} from './profileRules';

type ProfileSection = 'profile' | 'mcp' | 'credits';

const SECTION_TITLES: Record<ProfileSection, string> = { profile: 'Mon profil', mcp: 'MCP', credits: 'Consommation' };

const MCP_CLOSED_TO_OCCASIONAL =
  'Le MCP n’est pas ouvert aux comptes occasionnels. Pour brancher ChatGPT, Claude ou une autre IA à Kelvo, demandez à votre administrateur de passer votre compte en membre.';

/** The tabs of other areas shown on this screen (the MCP access and the person's consumption), by route key. */
const SECTION_PAGES: Partial<Record<Exclude<ProfileSection, 'profile'>, ComponentType>> = {
  credits: lazy(() => import('../../admin/credits/MyConsumption')),
  mcp: lazy(() => import('../../admin/tools/McpAccess').then((module) => ({ default: module.McpAccess }))),
};

/** The person's home page row, shared with the company screen's note picker. */
const HomePageSetting = lazy(() => import('../../admin/company/HomePageSetting'));

function sectionOf(key: string | undefined): ProfileSection {
  return key === 'mcp' || key === 'credits' ? key : 'profile';
}

export default function ProfilePage() {
  const app = useApp();
  const { route, mobile, depth, bottomNav, me } = app;
  const section = sectionOf(route.key);
  const showTitle = !mobile || isBottomNavRoute(route, depth, bottomNav);
  const Other = section === 'profile' ? undefined : SECTION_PAGES[section];
  const mcpClosed = section === 'mcp' && !hasCapability(me.role, 'use_mcp');
  return (
    <Page gap={18} composer={!mobile} padding={mobile ? '6px 16px 24px' : undefined}>
      {showTitle && <PageHeader title={SECTION_TITLES[section]} />}
      {section === 'profile' ? (
        <ProfileSettings />
      ) : mcpClosed ? (
        <Paragraph>{MCP_CLOSED_TO_OCCASIONAL}</Paragraph>
      ) : (
        Other && <Suspense fallback={null}><Other /></Suspense>
      )}
    </Page>
  );
}

function ProfileSettings() {
  const { route } = useNavigation();
  const connexion = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (route.screen === 'connexion') connexion.current?.scrollIntoView?.({ block: 'start' });
  }, [route.screen]);
  return (
    <div className="profile-settings" style={{ display: 'flex', flexDirection: 'column', gap: 18 }}>
      <Section label="Informations personnelles" gap={0}>
        <NameRow />
        <EmailRow />
      </Section>
      <Suspense fallback={null}>
        <HomePageSetting />
      </Suspense>
      <div ref={connexion}>
        <PasswordSection />
      </div>
      <NotificationsSection />
      <AppearanceSection />
      <SignOutCard />
      <DeleteAccountCard />
    </div>
  );
}

function NameRow() {
  const { me, edit, set, refresh } = useApp();
  const editing = edit === 'name';
  const [name, setName] = useState(me.name ?? '');
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState<Failure | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const wasEditing = useRef(false);

  useEffect(() => {
    if (editing) {
      setName(me.name ?? '');
      setFailed(null);
    } else if (wasEditing.current) {
      button.current?.focus();
    }
    wasEditing.current = editing;
    // Only the start or end of editing resets the field.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editing]);

  const save = async () => {
    setSaving(true);
    setFailed(null);
    try {
      await renameUser(me.id, name.trim() || (me.name ?? ''));
      refresh();
      set({ edit: null });
    } catch (error) {
      setFailed(failure(error));
    } finally {
      setSaving(false);
    }
  };
  const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter' && !event.nativeEvent.isComposing && !saving && name.trim()) void save();
    if (event.key === 'Escape' && !saving) set({ edit: null });
  };

  return (
    <ProfileRow
      label="Nom"
      editing={editing}
      action={
        !editing && (
          <Button ref={button} variant="plain" size="sm" label="Modifier votre nom" onClick={() => set({ edit: 'name' })}>
            Modifier
          </Button>
        )
      }
    >
      {editing ? (
        <>
          <ProfileInput
            className="profile-name-input"
            aria-label="Nom"
            aria-describedby="profile-name-hint"
            name="kelvo-account-label"
            autoFocus
            value={name}
            onChange={(event) => setName(event.target.value)}
            onKeyDown={onKey}
          />
          <ProfileHint id="profile-name-hint">Le nom affiché à vos collègues.</ProfileHint>
          {failed && <Alert>{failed.message}</Alert>}
          <EditActions busy={saving} busyLabel="Enregistrement…" onSave={() => void save()} onCancel={() => set({ edit: null })} />
        </>
      ) : (
        <ProfileValue>{me.name}</ProfileValue>
      )}
    </ProfileRow>
  );
}

function EmailRow() {
  const { me } = useSession();
  return (
    <ProfileRow label="Adresse e-mail">
      <ProfileValue>
        <CopyValue value={me.email} />
      </ProfileValue>
      <ProfileHint>Votre identifiant de connexion. Contactez votre administrateur pour le modifier.</ProfileHint>
    </ProfileRow>
  );
}

/** The phone's permission, asked again when the push setting changes and when the mobile shell says it is ready. */
function usePhonePermission(pushOn: boolean): string | null {
  const [permission, setPermission] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    const ask = () => void notificationPermission().then((state) => current && setPermission(state), () => current && setPermission(null));
    ask();
    window.addEventListener(NOTIFICATIONS_READY, ask);
    return () => {
      current = false;
      window.removeEventListener(NOTIFICATIONS_READY, ask);
    };
  }, [pushOn]);
  return permission;
}

function NotificationSwitch({ setting, label, rowLabel, texts }: { setting: string; label: string; rowLabel: string; texts: (on: boolean) => string }) {
  const { me, reference, refresh } = useSession();
  const on = notificationOn(reference.userSettings[me.id]?.[setting], reference.settings[setting]);
  const { busy: saving, failed, run } = useAction();
  const toggle = () =>
    run(async () => {
      await saveUserSetting(me.id, setting, !on);
      refresh();
    });
  return (
    <ProfileRow
      label={rowLabel}
      action={
<Switch label={label} checked={on} disabled={saving} onChange={toggle} />
      }
    >
      <ProfileValue style={{ color: 'var(--text-secondary)' }}>{texts(on)}</ProfileValue>
      {failed && <Alert>{failed.message}</Alert>}
    </ProfileRow>
  );
}

function NotificationsSection() {
  const { me, reference } = useSession();
  const pushOn = notificationOn(reference.userSettings[me.id]?.[PUSH_SETTING], reference.settings[PUSH_SETTING]);
  const permission = usePhonePermission(pushOn);
  return (
    <Section label="Notifications" gap={0}>
      <ProfileHint>Les alertes envoyées par vos automatisations.</ProfileHint>
      <NotificationSwitch
        setting={PUSH_SETTING}
        rowLabel="Sur le téléphone"
        label="Notifications sur le téléphone"
        texts={(on) =>
          on
            ? permission === 'denied'
              ? 'Activées dans Kelvo, mais refusées dans les réglages de cet iPhone.'
              : 'Envoi immédiat sur vos appareils autorisés.'
            : 'Visibles dans Kelvo, sans alerte sur vos appareils.'
        }
      />
      <NotificationSwitch
        setting={EMAIL_SETTING}
        rowLabel="Par e-mail"
        label="Notifications par e-mail"
        texts={(on) => (on ? 'Envoi immédiat à votre adresse e-mail.' : 'Visibles dans Kelvo, sans envoi par e-mail.')}
      />
    </Section>
  );
}

function AppearanceSection() {
  const { themePreference, setThemePreference, mobile, bottomNav, go } = useApp();
  const { busy: saving, failed, run } = useAction();
  const choose = (value: (typeof THEME_CHOICES)[number]['value']) => run(() => setThemePreference(value));
  const chosen = THEME_CHOICES.find((choice) => choice.value === themePreference) ?? THEME_CHOICES[2];
  const barLabels = bottomNav.map((key) => BOTTOM_NAV_ITEMS.find((item) => item.key === key)?.label ?? key);
  return (
    <Section label="Apparence" gap={0}>
      <ProfileRow label="Thème" wide>
        <div className="profile-segmented" role="radiogroup" aria-label="Thème" style={{ display: 'inline-flex', gap: 4, padding: 3, borderRadius: 'var(--radius-pill)', background: 'var(--surface-sunken, var(--neutral-100))', alignSelf: 'flex-start' }}>
          {THEME_CHOICES.map((choice) => (
            <label key={choice.value} style={{ position: 'relative', padding: '6px 14px', borderRadius: 'var(--radius-pill)', fontSize: 14, fontWeight: 600, cursor: saving ? 'default' : 'pointer', background: choice.value === chosen.value ? 'var(--surface-card)' : 'transparent', boxShadow: choice.value === chosen.value ? 'var(--shadow-card)' : undefined }}>
              <input
                type="radio"
                name="kelvo-theme"
                value={choice.value}
                checked={choice.value === chosen.value}
                disabled={saving}
                onChange={() => choose(choice.value)}
                style={{ position: 'absolute', opacity: 0, inset: 0, margin: 0, cursor: 'inherit' }}
              />
              {choice.label}
            </label>
          ))}
        </div>
        <ProfileValue style={{ color: 'var(--text-secondary)' }}>{chosen.sentence}</ProfileValue>
        {failed && <Alert>{failed.message}</Alert>}
      </ProfileRow>
      {mobile && (
        <ProfileRow
          label="Barre du bas"
          action={
            <Button variant="plain" size="sm" label="Modifier la barre du bas" onClick={() => go({ screen: 'bottomNav' })}>
              Modifier
            </Button>
          }
        >
          <button
            type="button"
            aria-label={barLabels.join(', ')}
            onClick={() => go({ screen: 'bottomNav' })}
            style={{ display: 'flex', gap: 18, padding: 0, border: 0, background: 'transparent', transform: 'scale(0.8)', transformOrigin: 'left center', cursor: 'pointer', color: 'var(--text-primary)' }}
          >
            {bottomNav.map((key) => {
              const item = BOTTOM_NAV_ITEMS.find((entry) => entry.key === key);
              return item ? <Icon key={key} name={item.icon} size={24} /> : null;
            })}
          </button>
        </ProfileRow>
      )}
    </Section>
  );
}

function ActionCard({ title, text, children }: { title: string; text: string; children: React.ReactNode }) {
  return (
    // The padding of the sections above it, so that every card's text starts at the same place.
    <Card padding={SECTION_PADDING} style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 14 }}>
      <div style={{ flex: '1 1 220px', display: 'flex', flexDirection: 'column', gap: 4 }}>
        <h2 style={{ margin: 0, fontSize: 15, fontWeight: 600 }}>{title}</h2>
        <ProfileHint>{text}</ProfileHint>
      </div>
      {children}
    </Card>
  );
}

function SignOutCard() {
  return (
    <ActionCard title="Se déconnecter" text="Ferme votre session sur cet appareil.">
      <Button variant="plain" onClick={() => void logout().then(() => window.location.reload())}>
        Se déconnecter
      </Button>
    </ActionCard>
  );
}

function DeleteAccountCard() {
  const { me } = useSession();
  const [asking, setAsking] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const confirm = async (typed: string) => {
    setAsking(false);
    if (!confirmsOwnAddress(typed, me.email)) {
      setProblem('Cette adresse e-mail n’est pas la vôtre : votre compte n’a pas été supprimé.');
      return;
    }
    setProblem(null);
    try {
      await deactivateMe();
    } catch (error) {
      const { message } = failure(error);
      setProblem(message.includes(LAST_ADMIN_REFUSAL) ? LAST_ADMIN_MESSAGE : message);
      return;
    }
    await logout();
    window.location.reload();
  };
  return (
    <>
      <ActionCard title="Supprimer mon compte" text="Désactive votre compte. Votre administrateur pourra le réactiver.">
        <Button variant="danger" onClick={() => setAsking(true)}>
          Supprimer
        </Button>
        {problem && <Alert style={{ flexBasis: '100%' }}>{problem}</Alert>}
      </ActionCard>
      <PromptDialog
        open={asking}
        onClose={() => setAsking(false)}
        title="Supprimer votre compte ?"
        label="Pour confirmer, saisissez votre adresse e-mail"
        confirmLabel="Supprimer mon compte"
        onConfirm={(typed) => void confirm(typed)}
      >
        <ul style={{ margin: 0, paddingLeft: 20, display: 'flex', flexDirection: 'column', gap: 6, color: 'var(--text-body)' }}>
          <li>Votre compte est désactivé tout de suite : vous êtes déconnecté de tous vos appareils.</li>
          <li>Votre administrateur pourra le réactiver.</li>
          <li>Votre nom et votre adresse e-mail sont effacés dans un délai de 6 mois.</li>
          <li>Les documents partagés avec votre entreprise lui appartiennent : ils restent à sa disposition.</li>
        </ul>
      </PromptDialog>
    </>
  );
}
