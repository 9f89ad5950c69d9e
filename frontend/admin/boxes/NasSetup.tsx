// The company NAS of the Synology tool: its address, tested and saved; a certificate no authority signed is
// accepted only by its fingerprint, on the administrator's word.
import { useEffect, useState } from 'react';
import { failure, type Failure } from '../../core/api';
import { getSynologyNas, putSynologyNas, type UntrustedCertificate } from '../../core/integrations';
import { useLoad } from '../../frame/errors';
import { Alert, Button, ConfirmDialog, Paragraph, Section, TextField } from '../../frame/kit';

interface NasState {
  server: string;
  certificate: 'valid' | 'accepted' | 'untrusted' | null;
}

const CERTIFICATE_TEXTS: Readonly<Record<string, string>> = {
  valid: 'Certificat valide',
  accepted: 'Certificat accepté manuellement',
  untrusted: 'Certificat non reconnu',
};

export interface NasSetupProps {
  labelWidth: number;
  onReload: () => void;
}

export default function NasSetup({ labelWidth, onReload }: NasSetupProps) {
  const nas = useLoad(async () => (await getSynologyNas()) as NasState, []);
  const [server, setServer] = useState('');
  const [running, setRunning] = useState(false);
  const [prompt, setPrompt] = useState<{ server: string; untrusted: UntrustedCertificate } | null>(null);
  const [failed, setFailed] = useState<Failure | null>(null);
  const saved = nas.data?.server ?? '';

  // The field starts with the saved address, and follows it after each save.
  useEffect(() => {
    if (nas.data) setServer(nas.data.server ?? '');
  }, [nas.data]);

  const save = async (address: string, fingerprint: string | null) => {
    setRunning(true);
    setFailed(null);
    setPrompt(null);
    try {
      const result = await putSynologyNas(address, fingerprint);
      if (result.saved) {
        nas.reload();
        onReload();
      } else {
        setPrompt({ server: address, untrusted: result.untrusted });
      }
    } catch (error) {
      setFailed(failure(error));
    }
    setRunning(false);
  };

  const certificate = nas.data?.certificate;
  const showCertificate = certificate && server.trim() === saved && saved !== '' && !failed && !running && !prompt;
  return (
    <Section label="NAS de l’entreprise" size="lg">
      {nas.failed && <Alert onRetry={nas.reload}>{nas.failed.message}</Alert>}
      <form
        style={{ display: 'flex', flexDirection: 'column', gap: 12, maxWidth: 420 }}
        onSubmit={(event) => {
          event.preventDefault();
          if (server.trim() && !nas.loading && !running) void save(server.trim(), null);
        }}
      >
        <TextField
          label="Adresse du NAS"
          name="kelvo-synology-server"
          placeholder="nas.exemple.fr:5001"
          mono
          value={server}
          onChange={(event) => {
            setServer(event.target.value);
            setPrompt(null);
          }}
        />
        {showCertificate && (
          <div className="tool-setup-row" style={{ gridTemplateColumns: `${labelWidth}px 1fr` }}>
            <span className="tool-setup-label">Certificat</span>
            <span>{CERTIFICATE_TEXTS[certificate]}</span>
          </div>
        )}
        <div>
          <Button type="submit" disabled={!server.trim() || nas.loading || running}>
            {running ? 'Vérification…' : 'Tester et enregistrer'}
          </Button>
        </div>
      </form>
      {failed && <Alert>{failed.message}</Alert>}
      <ConfirmDialog
        open={prompt !== null}
        onClose={() => setPrompt(null)}
        title="Accepter le certificat du NAS ?"
        confirmLabel="Accepter"
        onConfirm={() => {
          if (prompt) void save(prompt.server, prompt.untrusted.sha256);
        }}
      >
        {prompt && (
          <>
            <Paragraph>{prompt.untrusted.message}</Paragraph>
            <Paragraph size="sm" style={{ fontFamily: 'var(--font-mono)', overflowWrap: 'anywhere' }}>{`Empreinte SHA-256 : ${prompt.untrusted.sha256}`}</Paragraph>
          </>
        )}
      </ConfirmDialog>
    </Section>
  );
}
