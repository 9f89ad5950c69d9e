// Putting a scheduled document in service runs it in the user's name: that pick is confirmed first.
import { useState, type ReactNode } from 'react';
import { cronLabel } from '../../core/dates';
import type { Node, NodeType } from '../../core/data/records';
import { statusPhase } from '../../core/rules';
import { ConfirmDialog, Paragraph } from '../../frame/kit';

/** A schedulable document without run-as user that enters a `doing` status asks first. */
export function asksGoLive(type: NodeType | undefined, node: Pick<Node, 'run_as'>, status: string): boolean {
  return type?.behaviors?.schedulable === true && !node.run_as && statusPhase(type, status) === 'doing';
}

export interface GoLive {
  asking: string | null;
  cancel: () => void;
  pick: (status: string) => void;
  dialog: ReactNode;
}

export function useGoLive(type: NodeType | undefined, node: Pick<Node, 'run_as' | 'title' | 'cron'>, apply: (status: string) => void): GoLive {
  const [asking, setAsking] = useState<string | null>(null);
  const cancel = () => setAsking(null);
  const pick = (status: string) => {
    if (asksGoLive(type, node, status)) setAsking(status);
    else apply(status);
  };
  const dialog = (
    <ConfirmDialog
      open={asking !== null}
      onClose={cancel}
      title={`Mettre « ${node.title} » en service ?`}
      confirmLabel="Mettre en service"
      onConfirm={() => {
        const status = asking;
        setAsking(null);
        if (status !== null) apply(status);
      }}
    >
      <Paragraph>Elle sera exécutée {cronLabel(node.cron, true)}, en votre nom, avec vos droits et vos outils branchés.</Paragraph>
      <Paragraph>Personne d’autre ne pourra ensuite la modifier ; les autres membres pourront la mettre en pause.</Paragraph>
    </ConfirmDialog>
  );
  return { asking, cancel, pick, dialog };
}
