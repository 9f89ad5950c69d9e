// Deleting an archived file or dataset for good: what will be lost, what remains, and the title retyped.
import { useState } from 'react';
import { failure, type Failure } from '../../core/api';
import { eraseFile, loadErasure } from '../../core/files';
import { useLoad } from '../../frame/errors';
import { Alert, Button, Modal, TextField } from '../../frame/kit';

/** What deleting a document takes away, as the server counts it for the user who asks. */
export interface ErasurePreview {
  title: string;
  linked: string[];
  linked_hidden: number;
  conversations: number;
  shared_objects: number;
}

const plural = (count: number, word: string) => `${count} ${word}${count > 1 ? 's' : ''}`;

export interface EraseDialogProps {
  documentId: string;
  close: () => void;
  erased: () => void;
}

export function EraseDialog({ documentId, close, erased }: EraseDialogProps) {
  const preview = useLoad(() => loadErasure<ErasurePreview>(documentId), [documentId]);
  const [typed, setTyped] = useState('');
  const [erasing, setErasing] = useState(false);
  const [failed, setFailed] = useState<Failure | null>(null);
  const loaded = preview.data;
  const confirmable = loaded !== null && !erasing && typed === loaded.title;

  const erase = () => {
    if (!confirmable) return;
    setErasing(true);
    setFailed(null);
    eraseFile(documentId, typed).then(
      () => {
        setErasing(false);
        erased();
      },
      (error: unknown) => {
        setErasing(false);
        setFailed(failure(error));
      },
    );
  };

  const shownFailure = failed ?? preview.failed;
  return (
    <Modal
      open
      onClose={close}
      tone="danger"
      icon="trash-2"
      maxWidth={520}
      title={loaded ? `Supprimer définitivement « ${loaded.title} » ?` : 'Supprimer définitivement'}
      actions={
        <>
          <Button variant="plain" onClick={close}>
            Annuler
          </Button>
          <Button variant="danger" disabled={!confirmable} onClick={erase}>
            Supprimer définitivement
          </Button>
        </>
      }
    >
      {shownFailure && <Alert onRetry={failed ? undefined : preview.reload}>{shownFailure.message}</Alert>}
      <p>
        <strong>Cette suppression est définitive.</strong> Personne ne pourra la défaire.
      </p>
      <p>Le document n’existe plus dans Kelvo dès votre confirmation : ni lui, ni le texte qui en a été extrait, ni son historique et ses liens.</p>
      {loaded && <ErasureDetail preview={loaded} />}
      <TextField label="Recopiez le titre pour confirmer" name="kelvo-erase-title" value={typed} onChange={(event) => setTyped(event.target.value)} />
    </Modal>
  );
}

function ErasureDetail({ preview }: { preview: ErasurePreview }) {
  const { linked, linked_hidden: hidden, conversations, shared_objects: shared } = preview;
  return (
    <>
      {(linked.length > 0 || hidden > 0) && (
        <>
          <p style={{ marginBottom: 4 }}>Perdent ce lien :</p>
          <ul style={{ marginTop: 0 }}>
            {linked.map((title, index) => (
              <li key={`${index}:${title}`}>{title}</li>
            ))}
            {hidden > 0 && <li>{`${linked.length > 0 ? 'et ' : ''}${hidden} que vous ne voyez pas`}</li>}
          </ul>
        </>
      )}
      <p style={{ marginBottom: 4 }}>Restent :</p>
      <ul style={{ marginTop: 0 }}>
        <li>les copies déjà téléchargées, et ce que d’autres documents en ont recopié ;</li>
        <li>
          ce que les conversations en ont lu ou reçu en pièce jointe
          {conversations > 0 && ` (${plural(conversations, 'reliée')})`} ;
        </li>
        <li>les notifications déjà envoyées ;</li>
        <li>le texte extrait, dans les sauvegardes de la base, jusqu’à leur expiration{shared > 0 ? ' ;' : '.'}</li>
        {shared > 0 && <li>{`${plural(shared, 'fichier')} que d’autres documents citent, et qui restent donc stockés.`}</li>}
      </ul>
    </>
  );
}
