// Each person's credits in the cycle, grouped by how they are counted, with what consumed the most.
import { useRef, useState } from 'react';
import { personTopConsumption, type PersonCredits } from '../../core/data';
import { useLoad } from '../../frame/errors';
import {
  Alert,
  Button,
  Card,
  countLabel,
  EmptySearch,
  Icon,
  matchesSearch,
  PersonAvatar,
  SearchBar,
  Text,
  textSize,
  TRUNCATE,
} from '../../frame/kit';
import { formatCount, formatPercent } from './figures';
import { CREDIT_PARTS, partSegments } from './parts';
import { Legend, StackedBar } from './StackedBar';
import { TopConsumers } from './Usage';

export const PEOPLE_PAGE = 8;

export interface PeopleGroups {
  standard: PersonCredits[];
  occasional: PersonCredits[];
  outside: PersonCredits[];
}

/** Licensed people by share of their quota, occasional ones and those outside any quota by credits used. */
export function groupPeople(people: readonly PersonCredits[]): PeopleGroups {
  const byUsed = (a: PersonCredits, b: PersonCredits) => b.used - a.used;
  return {
    standard: people.filter((p) => p.quota > 0 && p.role !== 'occasional').sort((a, b) => b.used / b.quota - a.used / a.quota),
    occasional: people.filter((p) => p.quota > 0 && p.role === 'occasional').sort(byUsed),
    outside: people.filter((p) => p.quota <= 0).sort(byUsed),
  };
}

const PART_LEGEND = CREDIT_PARTS.map((part) => ({ key: part.key, label: part.label, value: 0, color: part.color }));

export function PeopleLegend() {
  return <Legend segments={PART_LEGEND} amounts={false} />;
}

export function PeopleConsumption({ people }: { people: readonly PersonCredits[] }) {
  const [query, setQuery] = useState('');
  const [shown, setShown] = useState(PEOPLE_PAGE);
  const searchRef = useRef<HTMLInputElement>(null);
  const matching = people.filter((person) => matchesSearch(query, person.name));
  const groups = groupPeople(matching);
  const search = (text: string) => {
    setQuery(text);
    setShown(PEOPLE_PAGE);
  };
  const left = groups.standard.length - shown;
  return (
    <div className="ds-column ds-gap-14">
      <SearchBar
        surface="flat"
        search={{ value: query, onChange: search, placeholder: 'Rechercher un collaborateur…', name: 'kelvo-credits-search', inputRef: searchRef }}
        count={countLabel(matching.length, people.length, 'collaborateur', 'collaborateurs')}
      />
      {matching.length === 0 ? (
        <EmptySearch
          onClear={() => {
            search('');
            searchRef.current?.focus();
          }}
        >
          Aucun collaborateur ne correspond à « {query.trim()} ».
        </EmptySearch>
      ) : (
        <>
          {groups.standard.length > 0 && (
            <PeopleGroup>
              {groups.standard.slice(0, shown).map((person) => (
                <PersonRow key={person.user_id} person={person} />
              ))}
              {left > 0 && (
                <Button variant="ghost" size="sm" onClick={() => setShown((n) => n + PEOPLE_PAGE)} style={{ alignSelf: 'flex-start' }}>
                  {`Afficher plus · ${formatCount(left)} autres`}
                </Button>
              )}
            </PeopleGroup>
          )}
          {groups.occasional.length > 0 && (
            <PeopleGroup
              title="Occasionnels"
              note={`Utilisateurs gratuits jusqu’à ${formatCount(groups.occasional[0]!.quota)} crédits, puis Standard à la facturation qui suit le dépassement.`}
            >
              {groups.occasional.map((person) => (
                <PersonRow key={person.user_id} person={person} />
              ))}
            </PeopleGroup>
          )}
          {groups.outside.length > 0 && (
            <PeopleGroup title="Intégrateurs et éditeur" note="Hors quota : leur consommation compte dans celle de l’entreprise, sans licence.">
              {groups.outside.map((person) => (
                <PersonRow key={person.user_id} person={person} />
              ))}
            </PeopleGroup>
          )}
        </>
      )}
    </div>
  );
}

function PeopleGroup({ title, note, children }: { title?: string; note?: string; children: React.ReactNode }) {
  return (
    <section aria-label={title ?? 'Standard'} className="ds-column ds-gap-4">
      {title && <h3 style={{ margin: '8px 0 0', fontSize: textSize('sm'), fontWeight: 600 }}>{title}</h3>}
      {note && <Text as="p" size="xs" tone="secondary">{note}</Text>}
      {children}
    </section>
  );
}

const OVER_OCCASIONAL =
  'Cet utilisateur a dépassé l’utilisation accordée à un utilisateur occasionnel. Il passera automatiquement en Standard à la prochaine facturation.';

function PersonRow({ person }: { person: PersonCredits }) {
  const [open, setOpen] = useState(false);
  const [explained, setExplained] = useState(false);
  const name = person.name || 'Sans nom';
  const occasional = person.role === 'occasional';
  const outside = person.quota <= 0;
  const over = !outside && person.used > person.quota;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', borderBottom: 'var(--hairline)' }}>
      <div role="group" aria-label={name} style={{ display: 'grid', gridTemplateColumns: '30% 18% 1fr 20%', alignItems: 'center', gap: 12, minHeight: 48 }}>
        <button
          type="button"
          aria-expanded={open}
          onClick={() => setOpen((o) => !o)}
          className="ds-hover"
          style={{ display: 'flex', alignItems: 'center', gap: 8, minWidth: 0, border: 0, background: 'transparent', padding: '6px 4px', cursor: 'pointer', fontFamily: 'var(--font-sans)', fontSize: textSize('sm'), color: 'var(--text-primary)' }}
        >
          <span aria-hidden="true" style={{ display: 'flex' }}>
            <PersonAvatar name={name} size={26} />
          </span>
          <span style={{ ...TRUNCATE, flex: 1, textAlign: 'left' }}>{name}</span>
          <Icon name={open ? 'chevron-down' : 'chevron-right'} size={13} color="var(--icon-quiet)" />
        </button>
        <span style={{ fontVariantNumeric: 'tabular-nums', fontSize: textSize('sm') }}>
          {formatCount(person.used)}
          {!occasional && !outside && <Text tone="secondary">{` / ${formatCount(person.quota)}`}</Text>}
        </span>
        <span>{!outside && <StackedBar segments={partSegments(person)} max={person.quota} marker={person.quota} height={8} />}</span>
        <span style={{ textAlign: 'right', fontSize: textSize('sm') }}>
          {outside ? null : occasional && over ? (
            <button
              type="button"
              aria-expanded={explained}
              onClick={() => setExplained((e) => !e)}
              style={{ display: 'inline-flex', alignItems: 'center', gap: 4, padding: '2px 8px', borderRadius: 999, border: 0, fontSize: textSize('2xs'), fontWeight: 600, background: 'var(--warning-bg, #FDF1DC)', color: 'var(--warning, #9A5B00)', cursor: 'pointer' }}
            >
              <Icon name="triangle-alert" size={12} />
              Passe en Standard
            </button>
          ) : (
            <span style={{ fontWeight: over ? 700 : 400, fontVariantNumeric: 'tabular-nums' }}>{formatPercent(person.used / person.quota)}</span>
          )}
        </span>
      </div>
      {explained && <p style={{ margin: '0 0 8px', fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>{OVER_OCCASIONAL}</p>}
      {open && <PersonTop userId={person.user_id} />}
    </div>
  );
}

function PersonTop({ userId }: { userId: string }) {
  const loaded = useLoad(() => personTopConsumption(userId), [userId]);
  return (
    <Card padding={14} style={{ margin: '4px 0 10px' }}>
      {loaded.failed ? (
        <Alert onRetry={loaded.reload}>{loaded.failed.message}</Alert>
      ) : loaded.data ? (
        <TopConsumers items={loaded.data} />
      ) : (
        <Text size="xs" tone="secondary">Chargement…</Text>
      )}
    </Card>
  );
}
