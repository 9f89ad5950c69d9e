// A search list to pick one person: a combobox over a listbox, driven by the keyboard or the pointer.
import { useDeferredValue, useEffect, useId, useMemo, useRef, useState } from 'react';
import { useSession, useNavigation } from '../core/app';
import type { User } from '../core/data/records';
import {
  arrowHighlight,
  comboboxInputProps,
  haystackHolds,
  PersonAvatar,
  searchHaystack,
  SearchInput,
  searchWords,
  textSize,
  TRUNCATE,
} from '../frame/kit';

/** Options drawn above and below those in view. */
const OVERSCAN = 4;

export interface PersonPickerProps {
  people: readonly User[];
  /** What the person is added to, as in "Ajouter quelqu’un à « <label> »". */
  label: string;
  onPick: (person: User) => void;
  onClose: () => void;
}

export function PersonPicker({ people, label, onPick, onClose }: PersonPickerProps) {
  const { me } = useSession();
  const { mobile } = useNavigation();
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(-1);
  const boxRef = useRef<HTMLDivElement>(null);
  const listId = useId();
  // Names and addresses folded once; the list follows the field in renders that yield to the next keystroke.
  const folded = useMemo(() => people.map((person) => searchHaystack(person.name, person.email)), [people]);
  const listedQuery = useDeferredValue(query);
  const matches = useMemo(() => {
    const words = searchWords(listedQuery);
    return people.filter((_person, index) => haystackHolds(folded[index]!, words));
  }, [people, folded, listedQuery]);
  const activePerson = active >= 0 ? matches[active] : undefined;
  const optionId = (person: User) => `${listId}-${person.id}`;
  const activeId = activePerson ? optionId(activePerson) : undefined;

  useEffect(() => {
    boxRef.current?.scrollIntoView?.({ block: 'nearest' });
  }, []);

  // Only the options in view are drawn: the highlight is brought into view by scrolling to its place.
  const listRef = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const rowHeight = mobile ? 54 : 48;
  const maxHeight = mobile ? 286 : 264;
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - OVERSCAN);
  const last = Math.min(matches.length, Math.ceil((scrollTop + maxHeight) / rowHeight) + OVERSCAN);
  useEffect(() => {
    const list = listRef.current;
    if (!list || active < 0) return;
    const top = active * rowHeight;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (top + rowHeight > list.scrollTop + list.clientHeight) list.scrollTop = top + rowHeight - list.clientHeight;
    setScrollTop(list.scrollTop);
  }, [active, rowHeight]);

  return (
    <div
      ref={boxRef}
      // Leaves the composer, which floats over the page's foot on desktop, off the picker.
      style={{ display: 'flex', flexDirection: 'column', gap: 4, scrollMarginBottom: mobile ? 16 : 'calc(var(--composer-h, 0px) + 30px)' }}
    >
      <SearchInput
        value={query}
        onChange={(text) => {
          setQuery(text);
          setActive(text.trim() ? 0 : -1);
        }}
        placeholder="Rechercher quelqu’un…"
        label={`Ajouter quelqu’un à « ${label} »`}
        name="kelvo-workspace-member-search"
        mobile={mobile}
        autoFocus
        closeButton
        onClose={onClose}
        inputProps={comboboxInputProps(listId, activeId)}
        onKeyDown={(event) => {
          const next = arrowHighlight(event.key, active, matches.length);
          if (next !== null) {
            event.preventDefault();
            setActive(next);
          } else if (event.key === 'Enter') {
            event.preventDefault();
            if (activePerson) onPick(activePerson);
          }
        }}
      />
      <div
        ref={listRef}
        id={listId}
        role="listbox"
        aria-label={`Ajouter quelqu’un à « ${label} »`}
        className="ds-scroll"
        onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}
        style={{ position: 'relative', maxHeight, overflowY: 'auto' }}
      >
        <div style={{ position: 'relative', height: matches.length * rowHeight }}>
        {matches.slice(first, last).map((person, offset) => {
          const index = first + offset;
          const highlighted = person === activePerson;
          const name = `${person.name || person.email}${person.id === me.id ? ' — vous' : ''}`;
          return (
            <div
              key={person.id}
              id={optionId(person)}
              role="option"
              aria-selected={highlighted}
              aria-setsize={matches.length}
              aria-posinset={index + 1}
              onMouseMove={() => setActive(index)}
              // Keeps the focus in the search field, so the keyboard goes on working after a pointer pick.
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => onPick(person)}
              style={{
                position: 'absolute',
                top: index * rowHeight,
                left: 0,
                right: 0,
                display: 'flex',
                alignItems: 'center',
                gap: 10,
                height: rowHeight - 2,
                padding: '4px 10px',
                borderRadius: 'var(--radius-sm)',
                background: highlighted ? 'var(--surface-row-hover)' : 'transparent',
                cursor: 'pointer',
              }}
            >
              <span aria-hidden="true" style={{ display: 'flex' }}>
                <PersonAvatar name={person.name ?? person.email} size={26} />
              </span>
              <span style={{ display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0 }}>
                <span style={{ ...TRUNCATE, fontSize: textSize('sm'), color: 'var(--text-primary)' }}>{name}</span>
                <span style={{ ...TRUNCATE, fontSize: textSize('2xs'), color: 'var(--text-secondary)' }}>{person.email}</span>
              </span>
            </div>
          );
        })}
        </div>
        {matches.length === 0 && (
          <div style={{ textAlign: 'center', fontSize: textSize('sm'), color: 'var(--text-secondary)', padding: '14px 10px' }}>
            Personne ne correspond à « {query.trim()} ».
          </div>
        )}
      </div>
    </div>
  );
}
