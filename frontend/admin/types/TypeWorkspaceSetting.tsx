// Where new documents of a type are filed: the company's preferred workspace for it.
import { useSession, useNavigation } from '../../core/app';
import { setPreferredWorkspace } from '../../core/data/admin';
import { hasCapability } from '../../core/rules';
import { useAction } from '../../frame/errors';
import { Alert, SpacePicker, SpacePill, Text } from '../../frame/kit';
import { SheetSection } from './SheetSection';
import { NO_PREFERRED_SPACE, preferredSpaceExplanation, preferredSpaceOptions } from './typeSheet';

export function TypeWorkspaceSetting({ typeKey }: { typeKey: string }) {
  const { reference, me, refresh } = useSession();
  const { mobile } = useNavigation();
  const action = useAction();
  const current = reference.preferredWorkspaces[typeKey];
  const admin = hasCapability(me.role, 'administer');
  const options = preferredSpaceOptions(reference, current);
  const chosen = options.find((option) => option.code === current);

  const pick = (code: string) => {
    if (code === (current ?? NO_PREFERRED_SPACE)) return;
    action.run(async () => {
      await setPreferredWorkspace(typeKey, code === NO_PREFERRED_SPACE ? null : code);
      refresh();
    });
  };

  return (
    <SheetSection title="Où les ranger à la création ?">
      <div style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', justifyContent: 'space-between', gap: 12 }}>
        <div className="ds-column ds-gap-2">
          <Text weight="semibold">Espace favori</Text>
          <Text size="sm" tone="secondary">Pour les nouveaux documents de ce type.</Text>
        </div>
        {admin ? (
          <div role="group" aria-label="Espace favori du type">
            <SpacePicker
              spaces={options.map((option) => ({ code: option.code, label: option.label, meta: option.meta, dot: option.dot }))}
              value={current ?? NO_PREFERRED_SPACE}
              onPick={pick}
              label="Espace favori du type"
              showPeople={false}
              align={mobile ? 'left' : 'right'}
            />
          </div>
        ) : chosen ? (
          <SpacePill dot={chosen.dot}>{chosen.label}</SpacePill>
        ) : (
          <Text tone="secondary">Aucun</Text>
        )}
      </div>
      <p style={{ margin: 0 }}>{preferredSpaceExplanation(reference, current)}</p>
      <Text as="p" size="xs" tone="secondary">
        {admin ? 'Réglage commun à toute l’entreprise, qui ne donne aucun accès. Les documents existants restent à leur place.' : 'Un administrateur peut modifier ce réglage pour toute l’entreprise.'}
      </Text>
      {action.failed && <Alert>{action.failed.message}</Alert>}
    </SheetSection>
  );
}
