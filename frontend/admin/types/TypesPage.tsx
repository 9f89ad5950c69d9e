// The company's document types: a searchable list, each row opening the type's sheet.
import { useRef } from 'react';
import { useApp } from '../../core/app';
import { useScreenFilters } from '../../core/screenFilters';
import { hasCapability, typeKinds } from '../../core/rules';
import { focusComposer } from '../../documents/discussion';
import {
  AddRow,
  countLabel,
  EmptySearch,
  Icon,
  ListCard,
  Page,
  PageHeader,
  Row,
  SearchBar,
  Sentence,
  Text,
} from '../../frame/kit';
import { firstSentence, matchingTypes, pluralLabel, type TypeOrder } from './typeSheet';

const ORDERS: readonly { key: TypeOrder; label: string; phrase: string }[] = [
  { key: 'asc', label: 'De A à Z', phrase: 'de A à Z' },
  { key: 'desc', label: 'De Z à A', phrase: 'de Z à A' },
];

export const TYPES_INTRO = 'Catégories et propriétés des documents, utilisables par l’IA.';
export const NEW_TYPE_REQUEST = 'J’aimerais un nouveau type de document : ';

export default function TypesPage() {
  const { reference, set, go, mobile, me } = useApp();
  const { typeQuery, typeOrder } = useScreenFilters();
  const search = useRef<HTMLInputElement>(null);
  const shown = matchingTypes(reference.types, typeQuery, typeOrder);
  const order = ORDERS.find((entry) => entry.key === typeOrder) ?? ORDERS[0]!;
  const total = reference.types.length;
  const clear = () => {
    set({ typeQuery: '' });
    search.current?.focus();
  };

  return (
    <Page gap={20} composer={!mobile} padding={mobile ? '6px 16px 16px' : undefined}>
      {mobile ? (
        <Text as="p" tone="secondary">{TYPES_INTRO}</Text>
      ) : (
        <PageHeader title="Types de documents">{TYPES_INTRO}</PageHeader>
      )}
      <ListCard
        toolbar={
          <SearchBar
            mobile={mobile}
            search={{ value: typeQuery, onChange: (text) => set({ typeQuery: text }), placeholder: 'Rechercher un type…', name: 'kelvo-types-search', inputRef: search }}
            count={countLabel(shown.length, total, 'type', 'types')}
            sentence={
              <Sentence
                size="panel"
                lines={[
                  [
                    'Triés',
                    {
                      key: 'type-order',
                      title: 'Trier les types',
                      kind: 'one',
                      value: order.phrase,
                      selected: order.key,
                      options: ORDERS.map((entry) => ({ key: entry.key, label: entry.label })),
                      onPick: (key) => set({ typeOrder: key === 'desc' ? 'desc' : 'asc' }),
                    },
                  ],
                ]}
              />
            }
          />
        }
      >
        {shown.length === 0 && typeQuery.trim() !== '' ? (
          <EmptySearch onClear={clear}>Aucun type ne correspond à « {typeQuery.trim()} ».</EmptySearch>
        ) : (
          <div role="list" aria-label="Types de documents">
            {shown.map((type, index) => {
              const summary = firstSentence(type.description);
              const kinds = typeKinds(type).map((kind) => kind.label).join(' · ');
              return (
                <div role="listitem" key={type.type}>
                  <Row
                    leading={<Icon name={type.icon ?? 'file-text'} size={18} tile tileSize={34} />}
                    title={
                      <span style={{ display: 'flex', flexDirection: mobile ? 'column' : 'row', alignItems: mobile ? 'flex-start' : 'baseline', gap: mobile ? 2 : 10, minWidth: 0 }}>
                        <Text weight="semibold">{pluralLabel(type)}</Text>
                        {summary && <Text size="sm" tone="secondary" weight="regular">{summary}</Text>}
                      </span>
                    }
                    subtitle={kinds || undefined}
                    chevron
                    last={index === shown.length - 1 && !hasCapability(me.role, 'administer')}
                    onClick={() => go({ screen: 'type', key: type.type })}
                  />
                </div>
              );
            })}
          </div>
        )}
        {hasCapability(me.role, 'administer') && <AddRow onClick={() => focusComposer(set, NEW_TYPE_REQUEST)}>Un nouveau type de document</AddRow>}
      </ListCard>
    </Page>
  );
}
