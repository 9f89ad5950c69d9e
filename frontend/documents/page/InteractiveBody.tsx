// A document's interactive content (a page or a calculator) where a document screen shows its body. The
// content host comes in its own chunk; the engine and frames follow only when a page mounts.
import { lazy, Suspense } from 'react';
import { useApp } from '../../core/app';
import type { Node } from '../../core/data/records';
import { focusComposer } from '../discussion';
import { Text } from '../../frame/kit';

const InteractiveContent = lazy(() => import('../../interactive/InteractiveContent'));

export function InteractiveBody({ node, editable, reload }: { node: Node; editable: boolean; reload: () => void }) {
  const { set, go } = useApp();
  return (
    <Suspense fallback={<Text as="p" tone="secondary">Chargement du contenu interactif…</Text>}>
      <InteractiveContent
        node={node}
        editable={editable}
        onSaved={reload}
        onRan={reload}
        onAsk={(text) => focusComposer(set, text)}
        onOpen={(key) => go({ screen: 'fiche', key })}
      />
    </Suspense>
  );
}
