// A dataset's data: what it is, its CSV to download, and a new version to deposit.
import { useRef } from 'react';
import { useSession } from '../../core/app';
import { datasetCsvUrl, replaceDatasetFile, uploadedKey } from '../../core/datasets';
import { formatDate } from '../../core/dates';
import { uploadChatFile } from '../../core/files';
import type { Node } from '../../core/data/records';
import { shellBridge, openUrl } from '../../core/shell';
import { useAction } from '../../frame/errors';
import { Alert, Button, Icon, PropertyRow, Section } from '../../frame/kit';
import { FileChooser } from './FileChooser';
import { datasetAccept, datasetInfoRows, datasetText } from './rules';

/** Inside the desktop shell the system opens the address; in a browser the page goes to it. */
function openCsv(url: string): void {
  if (shellBridge()) openUrl(url);
  else window.location.assign(url);
}

export function DatasetSection({ node, readOnly, editable, onReplaced }: { node: Node; readOnly: boolean; editable: boolean; onReplaced: () => void }) {
  const { assistantName, reference } = useSession();
  const action = useAction();
  const chooser = useRef<HTMLInputElement>(null);
  const personName = (id: string) => reference.users.find((user) => user.id === id)?.name || 'Un compte désactivé';
  const rows = datasetInfoRows(node.content_json, readOnly, assistantName, personName, (date) => formatDate(date));
  const download = (
    <Button key="csv" variant={readOnly ? 'plain' : 'primary'} size="sm" disabled={action.busy} iconLeft={<Icon name="download" size={16} />} onClick={() => action.run(async () => openCsv(await datasetCsvUrl(node.key)))}>
      Télécharger en CSV
    </Button>
  );
  const deposit = editable ? (
    <Button key="deposit" variant={readOnly ? 'primary' : 'plain'} size="sm" disabled={action.busy} iconLeft={<Icon name="upload" size={16} />} onClick={() => chooser.current?.click()}>
      {readOnly ? 'Déposer un nouvel export' : 'Déposer une version modifiée'}
    </Button>
  ) : null;
  return (
    <Section label="Données">
      <p style={{ margin: 0 }}>{datasetText(readOnly, assistantName)}</p>
      {action.failed && <Alert>{action.failed.message}</Alert>}
      <div className="ds-wrap ds-gap-8">{readOnly ? [deposit, download] : [download, deposit]}</div>
      <FileChooser
        ref={chooser}
        accept={datasetAccept(readOnly, node.content_json)}
        onChoose={([file]) =>
          action.run(async () => {
            await replaceDatasetFile(node.key, uploadedKey(await uploadChatFile(file!)));
            onReplaced();
          })
        }
      />
      {rows.length > 0 && (
        <div>
          {rows.map((row, index) => (
            <PropertyRow key={row.label} first={index === 0} label={row.label} value={row.value} mono={row.mono} />
          ))}
        </div>
      )}
    </Section>
  );
}
