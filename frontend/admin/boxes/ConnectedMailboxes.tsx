// The IMAP section of the personal tool page: the connected boxes, and the form that connects another.
import { useCallback, useState } from 'react';
import { loadMailboxes } from '../../core/integrations/imap';
import { useLoad } from '../../frame/errors';
import { Alert, Button, Icon, Section } from '../../frame/kit';
import ImapSetup from './ImapSetup';
import MailboxRow from './MailboxRow';

export interface ConnectedMailboxesProps {
  /** Reloads the tool, whose state follows the boxes. */
  onReload: () => void;
}

export default function ConnectedMailboxes({ onReload }: ConnectedMailboxesProps) {
  const boxes = useLoad(loadMailboxes, []);
  const [adding, setAdding] = useState(false);
  const reload = useCallback(() => {
    boxes.reload();
    onReload();
  }, [boxes.reload, onReload]);

  if (boxes.failed) return <Alert onRetry={boxes.reload}>{boxes.failed.message}</Alert>;
  if (!boxes.data) return null;
  const list = boxes.data;
  return (
    <>
      {list.length > 0 && (
        <Section
          label="Boîtes branchées"
          size="lg"
          action={
            !adding && (
              <Button variant="plain" size="sm" iconLeft={<Icon name="plus" size={16} />} onClick={() => setAdding(true)}>
                Brancher une boîte
              </Button>
            )
          }
        >
          <div>
            {list.map((mailbox, at) => (
              <MailboxRow key={mailbox.instance} mailbox={mailbox} last={at === list.length - 1} onReload={reload} />
            ))}
          </div>
        </Section>
      )}
      {(adding || list.length === 0) && (
        <Section label="Brancher une boîte" size="lg">
          <ImapSetup
            onDone={() => {
              setAdding(false);
              reload();
            }}
            onCancel={list.length > 0 ? () => setAdding(false) : undefined}
          />
        </Section>
      )}
    </>
  );
}
