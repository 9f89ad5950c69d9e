// One connected IMAP box: renamed, given a new password when the server refused the old one, or disconnected.
import { useState, type KeyboardEvent, type ReactNode } from 'react';
import Unlink from 'lucide-react/icons/unlink';
import { formatDate } from '../../core/dates';
import { deleteMailbox, renameMailbox, setMailboxPassword, type ImapMailbox } from '../../core/integrations/imap';
import { useAction } from '../../frame/errors';
import { Alert, Button, ConfirmDialog, Icon, IconButton, Paragraph, PasswordField, Row, StatusPill, TextField, registerIcons } from '../../frame/kit';
import { SECRET_HINT, WAITING_STATUS } from './ImapSetup';
import { cutLabel } from './imapRules';

registerIcons({ Unlink });

export interface MailboxRowProps {
  mailbox: ImapMailbox;
  last: boolean;
  onReload: () => void;
}

type Form = { kind: 'rename'; label: string } | { kind: 'password'; password: string } | null;

const FORM_STYLE = { display: 'flex', flexDirection: 'column', gap: 12, maxWidth: 420, padding: '4px 0 12px' } as const;

export default function MailboxRow({ mailbox, last, onReload }: MailboxRowProps) {
  const action = useAction();
  const [form, setForm] = useState<Form>(null);
  const [confirming, setConfirming] = useState(false);
  const reconnect = mailbox.status === 'reconnect';

  const run = (work: () => Promise<unknown>) =>
    action.run(async () => {
      await work();
      setForm(null);
      onReload();
    });
  // Escape leaves a form, unless it is saving.
  const closeOnEscape = (event: KeyboardEvent) => {
    if (event.key === 'Escape' && !action.busy) setForm(null);
  };
  const buttons = (submit: string, busyText: string, ready: boolean): ReactNode => (
    <div style={{ display: 'flex', gap: 10 }}>
      <Button type="submit" disabled={!ready || action.busy}>
        {action.busy ? busyText : submit}
      </Button>
      <Button variant="plain" disabled={action.busy} onClick={() => setForm(null)}>
        Annuler
      </Button>
    </div>
  );

  return (
    <div>
      <Row
        leading={<Icon name="mail" tile tileSize={36} size={18} />}
        title={mailbox.label}
        subtitle={`${mailbox.email} · branchée le ${formatDate(mailbox.connected_at)}`}
        meta={reconnect ? <StatusPill phase="todo" size="sm">À rebrancher</StatusPill> : undefined}
        padding="12px 0"
        last={last && form === null}
        trailing={
          <span style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
            {reconnect && (
              <Button variant="plain" size="sm" disabled={action.busy} onClick={() => setForm({ kind: 'password', password: '' })}>
                Rebrancher
              </Button>
            )}
            <IconButton size={36} label={`Renommer ${mailbox.label}`} onClick={() => setForm({ kind: 'rename', label: mailbox.label })}>
              <Icon name="pencil" size={17} />
            </IconButton>
            <IconButton size={36} label={`Débrancher ${mailbox.label}`} onClick={() => setConfirming(true)}>
              <Icon name="unlink" size={17} color="var(--danger)" />
            </IconButton>
          </span>
        }
      />
      {form?.kind === 'rename' && (
        <form
          aria-label={`Nom de la boîte ${mailbox.email}`}
          style={FORM_STYLE}
          onKeyDown={closeOnEscape}
          onSubmit={(event) => {
            event.preventDefault();
            const label = form.label.trim();
            if (!label || action.busy) return;
            if (label === mailbox.label) setForm(null);
            else run(() => renameMailbox(mailbox.instance, label));
          }}
        >
          <TextField label="Nom de la boîte" name="kelvo-imap-rename" value={form.label} onChange={(event) => setForm({ kind: 'rename', label: cutLabel(event.target.value) })} />
          {buttons('Enregistrer', 'Enregistrement…', form.label.trim() !== '')}
        </form>
      )}
      {form?.kind === 'password' && (
        <form
          aria-label={`Rebrancher ${mailbox.email}`}
          style={FORM_STYLE}
          onKeyDown={closeOnEscape}
          onSubmit={(event) => {
            event.preventDefault();
            if (form.password && !action.busy) run(() => setMailboxPassword(mailbox.instance, form.password));
          }}
        >
          <Paragraph size="sm">{`Le mot de passe de ${mailbox.email} a été refusé au dernier essai. Saisissez le nouveau.`}</Paragraph>
          <PasswordField
            label="Nouveau mot de passe"
            name="kelvo-imap-secret"
            value={form.password}
            hint={SECRET_HINT}
            autoComplete="new-password"
            onChange={(event) => setForm({ kind: 'password', password: event.target.value })}
          />
          {action.busy && <div role="status"><Paragraph size="sm">{WAITING_STATUS}</Paragraph></div>}
          {buttons('Rebrancher', 'Vérification…', form.password !== '')}
        </form>
      )}
      {action.failed && <Alert>{action.failed.message}</Alert>}
      <ConfirmDialog
        open={confirming}
        onClose={() => setConfirming(false)}
        danger
        title={`Débrancher « ${mailbox.label} » ?`}
        confirmLabel="Débrancher"
        onConfirm={() => {
          setConfirming(false);
          run(() => deleteMailbox(mailbox.instance));
        }}
      >
        {`Votre assistant n’aura plus accès à ${mailbox.email} et Kelvo oublie son mot de passe. Vous pourrez la rebrancher plus tard avec un mot de passe.`}
      </ConfirmDialog>
    </div>
  );
}
