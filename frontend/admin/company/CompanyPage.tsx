// The company screen's "Général" section: the company's name, and for administrators the pages shown at sign-in.
import { useState, type KeyboardEvent } from 'react';
import { useSession } from '../../core/app';
import { saveCompanySetting } from '../../core/data/admin';
import { hasCapability } from '../../core/rules';
import { useAction } from '../../frame/errors';
import { Alert, Button, Section, textSize } from '../../frame/kit';
import { EditActions, ProfileHint, ProfileInput, ProfileRow, ProfileValue } from '../ProfileRow';
import { SignInPages } from './SignInPages';

export default function CompanyPage() {
  const { me } = useSession();
  const admin = hasCapability(me.role, 'administer');
  return (
    <>
      <Section gap={0}>
        <CompanyNameRow admin={admin} />
      </Section>
      {admin && <SignInPages />}
    </>
  );
}

function CompanyNameRow({ admin }: { admin: boolean }) {
  const { companyName, refresh } = useSession();
  const [editing, setEditing] = useState(false);
  const [name, setName] = useState('');
  const saving = useAction();

  const start = () => {
    setName(companyName);
    setEditing(true);
  };
  const save = () => {
    const trimmed = name.trim();
    if (!trimmed || trimmed === companyName) return setEditing(false);
    saving.run(async () => {
      await saveCompanySetting('company.name', trimmed);
      setEditing(false);
      refresh();
    });
  };
  const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter' && !event.nativeEvent.isComposing && !saving.busy && name.trim()) save();
    if (event.key === 'Escape' && !saving.busy) setEditing(false);
  };

  return (
    <ProfileRow
      label="Nom de l’entreprise"
      editing={editing}
      action={
        admin &&
        !editing && (
          <Button variant="plain" size="sm" label="Modifier le nom de l’entreprise" onClick={start}>
            Modifier
          </Button>
        )
      }
    >
      {editing ? (
        <>
          <ProfileInput aria-label="Nom" name="kelvo-company-name" autoFocus value={name} onChange={(event) => setName(event.target.value)} onKeyDown={onKey} />
          {saving.failed && <Alert>{saving.failed.message}</Alert>}
          <EditActions busy={saving.busy} canSave={Boolean(name.trim())} busyLabel="Enregistrement…" onSave={save} onCancel={() => setEditing(false)} />
        </>
      ) : (
        <>
          <ProfileValue style={companyName ? { fontSize: textSize('3xl'), fontWeight: 700 } : { color: 'var(--text-secondary)' }}>{companyName || 'Non renseigné'}</ProfileValue>
          {!admin && <ProfileHint>Seul un administrateur peut modifier ce nom.</ProfileHint>}
        </>
      )}
    </ProfileRow>
  );
}
